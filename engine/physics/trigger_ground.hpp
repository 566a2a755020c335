// Trigger-against-heightfield pairs without Bullet's contact generation.
//
// A trigger only needs to know whether it touches the ground. Bullet's convex-against-concave
// path runs GJK (and EPA once they overlap) on every heightfield triangle under the trigger's
// bounds, every step, to build contacts nobody uses. For box, sphere and capsule triggers the
// configuration below tests the same triangles exactly (distance against the shape's margin),
// stops at the first one touched and leaves one contact point in the pair's manifold, which
// is all the trigger scan reads. Every other pair keeps Bullet's own algorithms.
#pragma once
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <memory>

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

}  // namespace engine::physics_detail
