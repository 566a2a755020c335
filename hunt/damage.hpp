// A trigger relay that hands the animal to the player on foot who touches it.
#pragma once
#include "engine/core/reflect.hpp"
#include "engine/physics/collider.hpp"

namespace game {

class Damage : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Damage>& t);

    engine::Ref<engine::GameObject> rootObject;  // the animal carrying Enemy2

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
