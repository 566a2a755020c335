// A marker floating above the player's car, turned with it.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class CarArrow : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarArrow>& t);

    float offsetY = 20;  // world units above the car

    void Start() override;
    void FixedUpdate() override;

private:
    engine::Ref<engine::Transform> target;
    engine::Vec3 offset{0, 0, 0};
};

}  // namespace game
