// A simple damage receiver with its own health that, at 0, gives way to a ragdoll copy of
// itself in the same pose.
#pragma once
#include "engine/core/reflect.hpp"
#include "kits/weapons/ragdoll.hpp"

namespace game {

class Status3 : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Status3>& t);

    engine::List<engine::TemplateRef> deadbody;  // ragdoll copies; one is chosen at death
    int hp = 100;

    /// Takes `damage` off `hp` unless already dead; at 0 or below gives way to a ragdoll copy
    /// picked at random. `velosity` is not used.
    void ApplyDamage(int damage, engine::Vec3 velosity);
    /// The same with the ragdoll copy `deadIndex`.
    void ApplyDamage(int damage, engine::Vec3 velosity, int deadIndex);

private:
    void Dead(int index);
    void CopyTransformsRecurse(engine::Transform& src, engine::Transform& dst);

    engine::Ref<kits::ActionCamera> actioncam;
    engine::Ref<kits::Ragdoll> ragdollReplace;
};

}  // namespace game
