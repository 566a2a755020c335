// Software prefetch for walks over objects spread over the heap. A per-frame walk over a large
// herd touches a few cache lines of each object, and once the herd no longer fits in the caches
// each of those is a wait on memory; asking for the objects a few places ahead overlaps the
// waits. A prefetch never faults, so a pointer that is null or about to go is harmless.
#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

/// How many places ahead a walk asks for the objects it will reach.
inline constexpr std::size_t kPrefetchAhead = 8;
/// Walks that ask in stages (an object, then what it points at, then what that points at) ask
/// for the later stages this many places ahead.
inline constexpr std::size_t kPrefetchNear = kPrefetchAhead / 2;
inline constexpr std::size_t kPrefetchClose = 2;
/// Walks over handles ask for the handles' table entries this many places ahead, so that the
/// look-up at kPrefetchAhead (which gives the object to ask for) finds its entry in the cache.
inline constexpr std::size_t kPrefetchFar = 2 * kPrefetchAhead;

/// Asks for every cache line (64 bytes) that the `bytes` from `p` on touch; does nothing for
/// null.
inline void Prefetch(const void* p, std::size_t bytes = 1) noexcept {
    if (p == nullptr || bytes == 0) return;
    const auto first = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63};
    const auto last = reinterpret_cast<std::uintptr_t>(p) + bytes - 1;
    for (std::uintptr_t line = first; line <= last; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 0, 3);
}

}  // namespace engine
