// A simple damage receiver with its own health: at 0 it plays the dying clip and stops moving.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class Status2 : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Status2>& t);

    engine::Ref<engine::Transform> Myself;  // carries the animation component with "death"
    int hp = 100;

    /// Takes `damage` off `hp` unless already dead; at 0 or below plays "death" on `Myself` and
    /// makes this object's body kinematic. `velosity` is not used.
    void ApplyDamage(int damage, engine::Vec3 velosity);
};

}  // namespace game
