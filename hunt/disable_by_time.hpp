// Deactivates its object a set time after each enabling.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class DisableByTime : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<DisableByTime>& t);

    float delay = 5;  // seconds of game time

    void OnEnable() override;

private:
    engine::Routine DisableLater();
};

}  // namespace game
