// Bullet's own allocations (broadphase tree nodes and entries, contact manifolds' arrays, the
// bodies and shapes the engine does not make itself) served by the engine's block pool.
#pragma once

namespace engine::physics_detail {

/// Hands Bullet's aligned allocator to the block pool. Done once, before the first Bullet
/// object is made: a block must go back to the allocator it came from, so this runs while the
/// program starts (see physics_world.cpp) and never again. True once installed.
bool InstallBulletMemory() noexcept;

}  // namespace engine::physics_detail
