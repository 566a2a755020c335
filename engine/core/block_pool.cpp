#include "engine/core/block_pool.hpp"

#include <array>
#include <mutex>
#include <new>
#include <vector>

namespace engine::detail {

#ifndef ENGINE_POOL_BYPASS
namespace {

constexpr std::size_t kLine = kPoolLine;
constexpr std::size_t kLargest = kPoolLargest;  // bigger objects are few: the ordinary heap
constexpr std::size_t kClasses = kLargest / kLine;
constexpr std::size_t kChunk = 256 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* next = nullptr;  // the unused rest of the newest chunk
    char* end = nullptr;
};

// Chunks live as long as the program: blocks are reused, never returned.
struct Pool {
    std::mutex lock;
    std::array<SizeClass, kClasses> classes{};
    std::vector<void*> chunks;
};

Pool& ThePool() {
    static Pool* pool = new Pool();  // never destroyed: objects may be freed at exit
    return *pool;
}

[[nodiscard]] constexpr std::size_t ClassOf(std::size_t size) noexcept {
    return (size + kLine - 1) / kLine - 1;
}

}  // namespace
#endif

void* PoolAllocate(std::size_t size) {
#ifdef ENGINE_POOL_BYPASS
    return ::operator new(size);
#else
    if (size == 0 || size > kLargest) return ::operator new(size);
    const std::size_t blockSize = (ClassOf(size) + 1) * kLine;
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    SizeClass& c = pool.classes[ClassOf(size)];
    if (c.free != nullptr) {
        FreeBlock* block = c.free;
        c.free = block->next;
        return block;
    }
    if (c.next == nullptr || c.end - c.next < static_cast<std::ptrdiff_t>(blockSize)) {
        pool.chunks.reserve(pool.chunks.size() + 1);
        char* chunk = static_cast<char*>(::operator new(kChunk, std::align_val_t{kLine}));
        pool.chunks.push_back(chunk);
        c.next = chunk;
        c.end = chunk + kChunk;
    }
    void* block = c.next;
    c.next += blockSize;
    return block;
#endif
}

void PoolFree(void* block, [[maybe_unused]] std::size_t size) noexcept {
    if (block == nullptr) return;
#ifdef ENGINE_POOL_BYPASS
    ::operator delete(block);
#else
    if (size == 0 || size > kLargest) {
        ::operator delete(block);
        return;
    }
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    SizeClass& c = pool.classes[ClassOf(size)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = c.free;
    c.free = freed;
#endif
}

}  // namespace engine::detail
