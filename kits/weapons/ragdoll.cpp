/*
 * Gives a ragdoll one physics body on its own object for Push to shove, and turns a camera's
 * object toward a target late in the frame.
 */
#include "kits/weapons/ragdoll.hpp"

#include "engine/core/engine.hpp"
#include "engine/physics/rigidbody.hpp"

namespace kits {

using namespace engine;

void Ragdoll::Reflect(TypeBuilder<Ragdoll>& t) {
    t.Field(ENGINE_NAMED(&Ragdoll::lookAt))
        .Field(ENGINE_NAMED(&Ragdoll::mass))
        .Method(ENGINE_NAMED(&Ragdoll::Push));
}

void Ragdoll::Awake() {
    if (!lookAt) lookAt = &gameObject();
    // A body already present keeps its own mass and drag; `mass` applies only to one added here.
    if (GetComponent<Rigidbody>() == nullptr) {
        auto& body = gameObject().AddComponent<Rigidbody>();
        body.SetMass(mass);
        body.SetAngularDrag(0.5f);
    }
}

void Ragdoll::Push(Vec3 velocity) {
    if (Rigidbody* body = GetComponent<Rigidbody>())
        body->AddForce(velocity, ForceMode::VelocityChange);
}

void ActionCamera::Reflect(TypeBuilder<ActionCamera>& t) {
    t.Field(ENGINE_NAMED(&ActionCamera::lookAt))
        .Field(ENGINE_NAMED(&ActionCamera::lookAtRoot))
        .Field(ENGINE_NAMED(&ActionCamera::turnSpeed));
}

void ActionCamera::LateUpdate() {
    const GameObject* target = lookAt.Get();
    if (target == nullptr) return;
    Transform& self = transform();
    const Vec3 to = target->transform().position() - self.position();
    if (glm::length(to) < 1e-4f) return;
    const Quat wanted = math::LookRotation(to);
    // At turnSpeed 5, a 0.02 s frame blends a tenth of the way to the wanted rotation.
    self.SetRotation(math::Lerp(self.rotation(), wanted, Time::DeltaTime() * turnSpeed));
}

}  // namespace kits
