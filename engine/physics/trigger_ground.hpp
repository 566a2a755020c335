// Trigger-against-heightfield pairs without Bullet's contact generation.
//
// A trigger only needs to know whether it touches the ground. Bullet's convex-against-concave
// path runs GJK (and EPA once they overlap) on every heightfield triangle under the trigger's
// bounds, every step, to build contacts nobody uses. For box, sphere and capsule triggers the
// configuration below tests the same triangles exactly (distance against the shape's margin),
// stops at the first one touched and leaves one contact point in the pair's manifold, which
// is all the trigger scan reads. Every other pair keeps Bullet's own algorithms.
//
// The same exact tests tell a sphere cast that it passes well clear of a heightfield, so the
// cast can leave it out instead of sweeping against each triangle under it.
#pragma once
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <LinearMath/btVector3.h>

#include <memory>

#include "engine/physics/terrain.hpp"

class btCollisionObject;

namespace engine::physics_detail {

class TriggerGroundConfiguration final : public btDefaultCollisionConfiguration {
public:
    TriggerGroundConfiguration();
    ~TriggerGroundConfiguration() override;
    TriggerGroundConfiguration(const TriggerGroundConfiguration&) = delete;
    TriggerGroundConfiguration& operator=(const TriggerGroundConfiguration&) = delete;

    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0,
                                                                    int proxyType1) override;

private:
    std::unique_ptr<btCollisionAlgorithmCreateFunc>
        convexGround_;  // trigger first, heightfield second
    std::unique_ptr<btCollisionAlgorithmCreateFunc> groundConvex_;  // the other way round
};

/// Whether a sphere of `radius` moved from `from` to `to` (world space) stays farther than
/// `clearance` from every triangle of the heightfield `field`: a sweep of it finds no hit there.
[[nodiscard]] bool SweepClearsHeightfield(const btCollisionObject& field, const btVector3& from,
                                          const btVector3& to, btScalar radius, btScalar clearance);

/// A cheaper first answer to the same question: whether the sphere stays more than `reach`
/// (its radius and the clearance) above every height sample under the sweep. `corner` is where
/// the heightfield's (0, 0) sample lies at height 0, in world space.
[[nodiscard]] bool SweepAboveHeights(const TerrainData& data, const btVector3& corner,
                                     const btVector3& from, const btVector3& to, btScalar reach);

}  // namespace engine::physics_detail
