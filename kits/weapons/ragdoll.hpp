// Ragdolls and the action camera.
//
// Ragdoll sits on the root of a ragdoll copy of a creature: a tree of bones (children named
// like the living model's, so a pose can be copied onto them bone by bone) with colliders.
// The copy falls as one body: the Rigidbody on its root, which the ragdoll adds when the
// template has none. `lookAt` is the bone an action camera should watch (the root when unset).
//
// ActionCamera turns its object smoothly toward `lookAt` each frame; `lookAtRoot` names the
// root object whose copy is being watched.
#pragma once
#include "engine/core/reflect.hpp"

namespace kits {

class Ragdoll : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Ragdoll>& t);

    engine::Ref<engine::GameObject> lookAt;
    float mass = 60.0f;  // kilograms, for the body the ragdoll adds itself

    /// Adds `velocity` (world units per second) to the falling body: the push of the shot.
    void Push(engine::Vec3 velocity);

    void Awake() override;
};

class ActionCamera : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<ActionCamera>& t);

    engine::Ref<engine::GameObject> lookAt;
    engine::Ref<engine::GameObject> lookAtRoot;
    float turnSpeed = 5.0f;  // blend factor per second toward the look-at direction

    void LateUpdate() override;
};

}  // namespace kits
