// A collider's Bullet object and shape live in the block pool, held by their base type: each
// must go back to the size class it came from, or the next block of that class would overlap
// another object.
#include <gtest/gtest.h>

#include "engine/core/block_pool.hpp"
#include "engine/physics/physics_internal.hpp"

namespace {

using engine::physics_detail::MakePooledSized;
using engine::physics_detail::SizedPoolPtr;

template <typename Base, typename Made, typename... Args>
void ExpectFreedToItsOwnSize(Args... args) {
    SizedPoolPtr<Base> held = MakePooledSized<Made>(args...);
    EXPECT_EQ(held.get_deleter().size, sizeof(Made));
    const void* block = held.get();
    held.reset();
    // The pool hands out the block freed last of a size class first.
    void* again = engine::detail::PoolAllocate(sizeof(Made));
    if (engine::detail::kPooled) {
        EXPECT_EQ(again, block);
    }
    engine::detail::PoolFree(again, sizeof(Made));
}

TEST(PhysicsPool, ShapesAndObjectsHeldByTheirBaseGoBackToTheirOwnSize) {
    ExpectFreedToItsOwnSize<btCollisionShape, btBoxShape>(btVector3(1, 2, 1));
    ExpectFreedToItsOwnSize<btCollisionShape, btSphereShape>(btScalar(0.8));
    ExpectFreedToItsOwnSize<btCollisionShape, btCapsuleShapeX>(btScalar(0.3), btScalar(2));
    ExpectFreedToItsOwnSize<btCollisionShape, btCapsuleShapeZ>(btScalar(0.3), btScalar(2));
    ExpectFreedToItsOwnSize<btCollisionObject, btCollisionObject>();
}

}  // namespace
