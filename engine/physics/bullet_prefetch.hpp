// Asking for the lines of a Bullet object that a pass over many of them will read (see
// engine/core/prefetch.hpp). A Bullet body is a dozen cache lines; a pass reads two or three.
#pragma once
#include <btBulletDynamicsCommon.h>

#include "engine/core/prefetch.hpp"

namespace engine::physics_detail {

// Where the fields lie that have no getter by reference.
struct CollisionObjectFields : btCollisionObject {
    // From the broadphase entry on: shape, flags, island, activation state and its clock.
    static constexpr btBroadphaseProxy* btCollisionObject::*kState =
        &CollisionObjectFields::m_broadphaseHandle;
    // From the internal type on: user data, hit fraction, swept motion threshold.
    static constexpr int btCollisionObject::*kHit = &CollisionObjectFields::m_internalType;
    // The objects it must not collide with, whose array its destructor frees.
    static constexpr btAlignedObjectArray<const btCollisionObject*> btCollisionObject::*kIgnored =
        &CollisionObjectFields::m_objectsWithoutCollisionCheck;
};

/// Flags, activation state, broadphase entry and shape pointer.
inline void PrefetchState(const btCollisionObject* o) noexcept {
    Prefetch(&(o->*CollisionObjectFields::kState), 64);
}

/// What freeing an object reads and writes: its table of virtual functions, its broadphase
/// entry and the array its destructor frees.
inline void PrefetchFreed(const btCollisionObject* o) noexcept {
    Prefetch(o);
    PrefetchState(o);
    Prefetch(&(o->*CollisionObjectFields::kIgnored));
}

/// Hit fraction and swept motion threshold.
inline void PrefetchHit(const btCollisionObject* o) noexcept {
    Prefetch(&(o->*CollisionObjectFields::kHit), 40);
}

/// What a body's motion in a step reads and writes: pose, interpolation pose and its
/// velocities, activation, velocities, forces, damping and sleeping thresholds.
inline void PrefetchMotion(const btRigidBody* b) noexcept {
    Prefetch(&b->getWorldTransform(), sizeof(btTransform));
    Prefetch(&b->getInterpolationWorldTransform(), sizeof(btTransform) + 2 * sizeof(btVector3));
    PrefetchState(b);
    Prefetch(&b->getLinearVelocity(), 2 * sizeof(btVector3));
    Prefetch(&b->getTotalForce(), 128);
}

}  // namespace engine::physics_detail
