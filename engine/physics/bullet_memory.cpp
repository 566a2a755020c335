#include "engine/physics/bullet_memory.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine/core/block_pool.hpp"

namespace engine::physics_detail {

namespace {

// A block of the pool for anything small enough (its size class found again from its address
// when it goes back), the heap for the rest. No header in front: a 56-byte tree node fills
// one 64-byte block, on one cache line, beside the other nodes.
void* Allocate(std::size_t size, int alignment) {
    const std::size_t align = alignment > 16 ? static_cast<std::size_t>(alignment) : 16;
    if (detail::kPooled && size > 0 && size <= detail::kPoolLargest && align <= detail::kPoolLine)
        return detail::PoolAllocate(size);
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    void* block = std::aligned_alloc(align, rounded);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void Free(void* memory) {
    if (memory != nullptr && !detail::PoolFreeOwned(memory)) std::free(memory);
}

}  // namespace

bool InstallBulletMemory() noexcept {
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(&Allocate, &Free);
        return true;
    }();
    return installed;
}

}  // namespace engine::physics_detail
