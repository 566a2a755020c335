// Storage for the engine's many small, long-lived objects (game objects, components, physics
// entries). Blocks of one size class are cut one after another from large chunks, each on a
// cache line of its own, and freed blocks are reused. So the behaviours of one kind in a herd
// of thousands lie side by side, in the order they were made, and the per-frame walks over
// them read memory in a stream instead of hopping over the heap. The chunks lie in slabs of
// one huge page each, so those walks also stay within few address translations, and a block's
// size class is known from its address alone. Under AddressSanitizer the blocks come from the
// ordinary heap, so its checks still see every object.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_POOL_BYPASS 1
#endif
#endif

namespace engine::detail {

#ifdef ENGINE_POOL_BYPASS
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
/// The block size of one size class and the largest size pooled, in bytes.
inline constexpr std::size_t kPoolLine = 64, kPoolLargest = 2048;

/// Blocks of up to kPoolLargest bytes in size classes of kPoolLine, cut from chunks it owns.
/// The engine's one pool lives as long as the program; tests make their own.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();

    /// A block of `size` bytes (1 … kPoolLargest), aligned to kPoolLine.
    [[nodiscard]] void* Allocate(std::size_t size);
    /// Takes back a block of this pool for reuse by its size class.
    void Free(void* block, std::size_t size) noexcept;
    /// Takes back a block whose size is not known to the caller: false, and nothing done, if
    /// it is not a block of this pool.
    bool FreeOwned(void* block) noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        char* next = nullptr;  // the unused rest of the newest chunk
        char* end = nullptr;
    };
    static constexpr std::size_t kChunk = 256 * 1024;
    /// Chunks are cut from slabs of one huge page, on a boundary of their size.
    static constexpr std::size_t kSlab = 2 * 1024 * 1024;
    static constexpr std::uint8_t kNoClass = 0xff;
    struct Slab {
        std::uintptr_t base;
        bool mapped;  // from the system's pages, else from the heap
        std::array<std::uint8_t, kSlab / kChunk> classOf;  // each chunk's size class
    };

    char* NewChunk(std::size_t sizeClass);
    std::vector<Slab>::iterator SlabFrom(std::uintptr_t base) noexcept;
    Slab* FindSlab(std::uintptr_t address) noexcept;
    void PushFree(std::size_t sizeClass, void* block) noexcept;

    std::mutex lock_;
    std::array<SizeClass, kPoolLargest / kPoolLine> classes_{};
    std::vector<Slab> slabs_;   // in the order of their addresses
    char* slabNext_ = nullptr;  // the unused rest of the newest slab
    char* slabEnd_ = nullptr;
};

/// A block of at least `size` bytes, aligned to 64; larger sizes go to the ordinary heap.
[[nodiscard]] void* PoolAllocate(std::size_t size);
/// Gives back a block from PoolAllocate with the same `size`.
void PoolFree(void* block, std::size_t size) noexcept;
/// Gives back a block of at most kPoolLargest bytes from PoolAllocate whose size the caller
/// does not keep (false, and nothing done, for any other memory). Under AddressSanitizer the
/// pool owns nothing, so this is always false there.
bool PoolFreeOwned(void* block) noexcept;

}  // namespace engine::detail

/// Class-scope allocation through the pool, for a class and everything derived from it
/// (sized delete: a virtual destructor passes the size of the derived object).
#define ENGINE_POOLED_ALLOCATION                                                                 \
    static void* operator new(std::size_t size) { return ::engine::detail::PoolAllocate(size); } \
    static void operator delete(void* block, std::size_t size) noexcept {                        \
        ::engine::detail::PoolFree(block, size);                                                 \
    }
