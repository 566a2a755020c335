#include "engine/core/block_pool.hpp"

#include <new>

namespace engine::detail {

namespace {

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
    for (void* chunk : chunks_) ::operator delete (chunk, std::align_val_t{kPoolLine});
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
        chunks_.reserve(chunks_.size() + 1);
        auto* chunk = static_cast<char*>(::operator new (kChunk, std::align_val_t{kPoolLine}));
        chunks_.push_back(chunk);
        c.next = chunk;
        c.end = chunk + kChunk;
    }
    void* block = c.next;
    c.next += blockSize;
    return block;
}

void BlockPool::Free(void* block, std::size_t size) noexcept {
    const std::lock_guard<std::mutex> hold(lock_);
    SizeClass& c = classes_[ClassOf(size)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = c.free;
    c.free = freed;
}

void* PoolAllocate(std::size_t size) {
#ifdef ENGINE_POOL_BYPASS
    return ::operator new(size);
#else
    if (size == 0 || size > kPoolLargest) return ::operator new(size);
    return ThePool().Allocate(size);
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
