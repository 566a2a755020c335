#include "engine/physics/bullet_memory.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/block_pool.hpp"

namespace engine::physics_detail {

namespace {

// In front of every block: what PoolFree needs back. Sixteen bytes keep Bullet's usual
// alignment; a 48-byte tree node then fills one 64-byte block, on one cache line, beside the
// other nodes instead of straddling two lines wherever the heap put it.
struct Header {
    std::uint32_t total;   // bytes asked of the pool
    std::uint32_t offset;  // from the pool's block to the block handed out
    std::uint64_t unused;
};
static_assert(sizeof(Header) == 16);

void* Allocate(std::size_t size, int alignment) {
    const std::size_t align = alignment > 16 ? static_cast<std::size_t>(alignment) : 16;
    const std::size_t total = size + sizeof(Header) + (align > 16 ? align : 0);
    auto* base = static_cast<unsigned char*>(detail::PoolAllocate(total));
    const auto first = reinterpret_cast<std::uintptr_t>(base) + sizeof(Header);
    auto* block = reinterpret_cast<unsigned char*>((first + align - 1) & ~(align - 1));
    const Header header{static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(block - base),
                        0};
    std::memcpy(block - sizeof(Header), &header, sizeof(Header));
    return block;
}

void Free(void* memory) {
    if (memory == nullptr) return;
    auto* block = static_cast<unsigned char*>(memory);
    Header header{};
    std::memcpy(&header, block - sizeof(Header), sizeof(Header));
    detail::PoolFree(block - header.offset, header.total);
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
