/*
 * Counts health down and starts the death animation on the hit that uses it up.
 */
#include "hunt/status2.hpp"

#include "engine/anim/animation.hpp"
#include "engine/physics/rigidbody.hpp"

namespace game {

using namespace engine;

void Status2::Reflect(TypeBuilder<Status2>& t) {
    t.Field(ENGINE_NAMED(&Status2::Myself))
        .Field(ENGINE_NAMED(&Status2::hp))
        .Method(ENGINE_NAMED(&Status2::ApplyDamage));
}

void Status2::ApplyDamage(int damage, Vec3 /*velosity*/) {
    // This makes death happen once: after hits of 60 and 60, hp stays at -20.
    if (hp <= 0) return;
    hp -= damage;
    if (hp > 0) return;
    Ref<Animation>(Myself->gameObject().GetComponent<Animation>())->CrossFade("death");
    Ref<Rigidbody>(GetComponent<Rigidbody>())->SetIsKinematic(true);
}

}  // namespace game
