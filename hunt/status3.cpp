/*
 * Swaps an object whose health has run out for a ragdoll in the same pose. Both ApplyDamage
 * overloads end in Dead, one with a random index and one with the caller's. Dead creates the copy,
 * points the action camera at it, copies the pose and destroys the original last.
 */
#include "hunt/status3.hpp"

#include "engine/scene/blueprint.hpp"

namespace game {

using namespace engine;

// The cast is needed because ApplyDamage is overloaded; it picks the form with two parameters.
void Status3::Reflect(TypeBuilder<Status3>& t) {
    t.Field(ENGINE_NAMED(&Status3::deadbody))
        .Field(ENGINE_NAMED(&Status3::hp))
        .Field(ENGINE_NAMED(&Status3::actioncam), FieldRole::Code)
        .Field(ENGINE_NAMED(&Status3::ragdollReplace), FieldRole::Code)
        .Method("ApplyDamage", static_cast<void (Status3::*)(int, Vec3)>(&Status3::ApplyDamage));
}

void Status3::ApplyDamage(int damage, Vec3 /*velosity*/) {
    if (hp <= 0) return;
    hp -= damage;
    if (hp <= 0) Dead(Random::Range(0, deadbody.Count()));
}

void Status3::ApplyDamage(int damage, Vec3 /*velosity*/, int deadIndex) {
    if (hp <= 0) return;
    hp -= damage;
    if (hp <= 0) Dead(deadIndex);
}

void Status3::Dead(int index) {
    if (index < 0 || deadbody.empty() || index >= deadbody.Count()) return;
    GameObject& copy = Instantiate(deadbody[static_cast<std::size_t>(index)],
                                   transform().position(), math::Identity());
    ragdollReplace = copy.GetComponent<kits::Ragdoll>();
    actioncam = Engine::Current().FindObjectOfType<kits::ActionCamera>();
    if (kits::ActionCamera* camera = actioncam.Get()) camera->lookAt = copy;
    CopyTransformsRecurse(transform(), copy.transform());
    Destroy(gameObject());
}

void Status3::CopyTransformsRecurse(Transform& src, Transform& dst) {
    // The parent is placed before its children, because moving it afterwards would carry the
    // finished limbs along.
    dst.SetPositionAndRotation(src.position(), src.rotation());
    kits::ActionCamera* camera = actioncam.Get();
    if (camera != nullptr && camera->lookAtRoot.Get() == &gameObject() && ragdollReplace) {
        camera->lookAt = ragdollReplace->lookAt;
    }
    for (Transform* child : dst.children()) {
        for (Transform* candidate : src.children()) {
            // Children pair up by name and the first match wins. A ragdoll child without a
            // namesake is not posed, nor is anything below it.
            if (candidate->gameObject().name() == child->gameObject().name()) {
                CopyTransformsRecurse(*candidate, *child);
                break;
            }
        }
    }
}

}  // namespace game
