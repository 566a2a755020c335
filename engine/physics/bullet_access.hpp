// The Bullet objects behind the engine's bodies, for packages built on Bullet's own dynamics
// (the vehicle kit drives a btRaycastVehicle on a car's body). Everything else goes through
// Rigidbody and the queries of physics_world.hpp.
#pragma once

class btRigidBody;

namespace engine {

class Rigidbody;

/// The Bullet body of `body` while it is in a physics world, else nullptr. It stays the same
/// object while the body is in the world (a change of colliders, mass or centre of mass rebuilds
/// it in place); a body that leaves and joins again gets a new one, so fetch it each step rather
/// than keep it. Its world transform sits at the centre of mass (Rigidbody::centerOfMass() in the
/// body's local space), not at the object's origin.
[[nodiscard]] btRigidBody* BulletBody(const Rigidbody& body) noexcept;

}  // namespace engine
