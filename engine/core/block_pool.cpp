#include "engine/core/block_pool.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine::detail {

namespace {

// `size` bytes of fresh pages on a boundary of `size`, asked to be backed by huge pages: the
// per-frame walks over thousands of objects then need one address-translation entry for
// every 2 MiB instead of one for every 4 KiB, which is what runs out first as a herd grows.
// The advice may be refused; the memory is as good either way. Null if the system has none.
void* MapAligned(std::size_t size) noexcept {
#if defined(__linux__)
    void* raw = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (base + size - 1) & ~(std::uintptr_t{size} - 1);
    if (aligned > base) munmap(raw, aligned - base);
    if (const std::uintptr_t tail = base + 2 * size - (aligned + size); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    auto* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(memory, size, MADV_HUGEPAGE);
#endif
    return memory;
#else
    (void)size;
    return nullptr;
#endif
}

[[nodiscard]] constexpr std::size_t ClassOf(std::size_t size) noexcept {
    return (size + kPoolLine - 1) / kPoolLine - 1;
}

#ifndef ENGINE_POOL_BYPASS
BlockPool& ThePool() {
    static auto* pool = new BlockPool();  // never destroyed: objects may be freed at exit
    return *pool;
}
#endif

}  // namespace

BlockPool::~BlockPool() {
    for (const Slab& slab : slabs_) {
        auto* memory = reinterpret_cast<void*>(slab.base);
#if defined(__linux__)
        if (slab.mapped) {
            munmap(memory, kSlab);
            continue;
        }
#endif
        ::operator delete (memory, std::align_val_t{kSlab});
    }
}

// Every slab lies on a boundary of its size, so a block's slab is found from its address alone.
char* BlockPool::NewChunk(std::size_t sizeClass) {
    if (slabNext_ == slabEnd_) {
        slabs_.reserve(slabs_.size() + 1);
        void* memory = MapAligned(kSlab);
        const bool mapped = memory != nullptr;
        if (!mapped) memory = ::operator new (kSlab, std::align_val_t{kSlab});
        Slab slab{reinterpret_cast<std::uintptr_t>(memory), mapped, {}};
        slab.classOf.fill(kNoClass);
        slabs_.insert(SlabFrom(slab.base), slab);
        slabNext_ = static_cast<char*>(memory);
        slabEnd_ = slabNext_ + kSlab;
    }
    char* chunk = slabNext_;
    slabNext_ += kChunk;
    const auto address = reinterpret_cast<std::uintptr_t>(chunk);
    Slab* slab = FindSlab(address);
    slab->classOf[(address - slab->base) / kChunk] = static_cast<std::uint8_t>(sizeClass);
    return chunk;
}

// The first slab at or after `base` (the slabs are in the order of their addresses).
std::vector<BlockPool::Slab>::iterator BlockPool::SlabFrom(std::uintptr_t base) noexcept {
    return std::lower_bound(slabs_.begin(), slabs_.end(), base,
                            [](const Slab& s, std::uintptr_t b) { return s.base < b; });
}

BlockPool::Slab* BlockPool::FindSlab(std::uintptr_t address) noexcept {
    const std::uintptr_t base = address & ~(std::uintptr_t{kSlab} - 1);
    const auto at = SlabFrom(base);
    return at != slabs_.end() && at->base == base ? &*at : nullptr;
}

void BlockPool::PushFree(std::size_t sizeClass, void* block) noexcept {
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = classes_[sizeClass].free;
    classes_[sizeClass].free = freed;
}

void* BlockPool::Allocate(std::size_t size) {
    const std::size_t blockSize = (ClassOf(size) + 1) * kPoolLine;
    const std::lock_guard<std::mutex> hold(lock_);
    SizeClass& c = classes_[ClassOf(size)];
    if (c.free != nullptr) {
        FreeBlock* block = c.free;
        c.free = block->next;
        return block;
    }
    if (c.next == nullptr || c.end - c.next < static_cast<std::ptrdiff_t>(blockSize)) {
        char* chunk = NewChunk(ClassOf(size));
        c.next = chunk;
        c.end = chunk + kChunk;
    }
    void* block = c.next;
    c.next += blockSize;
    return block;
}

void BlockPool::Free(void* block, std::size_t size) noexcept {
    const std::lock_guard<std::mutex> hold(lock_);
    PushFree(ClassOf(size), block);
}

bool BlockPool::FreeOwned(void* block) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::lock_guard<std::mutex> hold(lock_);
    const Slab* slab = FindSlab(address);
    if (slab == nullptr) return false;
    const std::uint8_t sizeClass = slab->classOf[(address - slab->base) / kChunk];
    if (sizeClass == kNoClass) return false;
    PushFree(sizeClass, block);
    return true;
}

void* PoolAllocate(std::size_t size) {
#ifdef ENGINE_POOL_BYPASS
    return ::operator new(size);
#else
    if (size == 0 || size > kPoolLargest) return ::operator new(size);
    return ThePool().Allocate(size);
#endif
}

bool PoolFreeOwned([[maybe_unused]] void* block) noexcept {
#ifdef ENGINE_POOL_BYPASS
    return false;
#else
    return block != nullptr && ThePool().FreeOwned(block);
#endif
}

void PoolFree(void* block, [[maybe_unused]] std::size_t size) noexcept {
    if (block == nullptr) return;
#ifdef ENGINE_POOL_BYPASS
    ::operator delete(block);
#else
    if (size == 0 || size > kPoolLargest) {
        ::operator delete(block);
        return;
    }
    ThePool().Free(block, size);
#endif
}

}  // namespace engine::detail
