// Getting out of the car, the player looks where the car was heading, eyes level, rather than
// at whatever the walker last faced (often the car's own door, a hand's breadth away).
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class ExitView : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<ExitView>& t);

    void Update() override;

private:
    bool wasInCar_ = false;
};

}  // namespace game
