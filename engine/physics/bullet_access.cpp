/*
 * Forwards to WorldImpl, so that callers need not include physics_internal.hpp.
 */
#include "engine/physics/bullet_access.hpp"

#include "engine/physics/physics_internal.hpp"

namespace engine {

btRigidBody* BulletBody(const Rigidbody& body) noexcept {
    return physics_detail::WorldImpl::BulletBody(body);
}

}  // namespace engine
