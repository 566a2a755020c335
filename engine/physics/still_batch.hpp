// A big batch of still (static, asleep) objects joining a Bullet world at once, as a level's
// thousands of props do when it loads. Bullet adds an object by a walk down its moving set's tree
// and a search of both trees for its pairs; two steps later it moves the entry again, into the
// tree of still ones: a removal and a second insertion. For a batch this builds the entries'
// subtree top-down and hangs it straight into the still ones' tree, where they end up anyway.
// What the rest of the world sees is what one addCollisionObject after the other would give:
// the same world list, the same ids, the same pairs added in the same order.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

#include <cstddef>

namespace engine::physics_detail {

/// Batches smaller than this join one by one: a level of a few hundred props keeps Bullet's own
/// tree, and so exactly the simulation it always had.
inline constexpr std::size_t kStillBatchMin = 2048;

/// Adds `objects` (each with its shape and pose set, in no world yet) to `world`, whose
/// broadphase is `broadphase`, in the order given, all with the same group and mask, and puts
/// them to sleep.
void AddStillBatch(btCollisionWorld& world, btDbvtBroadphase& broadphase,
                   btCollisionObject* const* objects, std::size_t count, int group, int mask);

}  // namespace engine::physics_detail
