// Software prefetch for walks over objects spread over the heap. A per-frame walk over a large
// herd touches a few cache lines of each object, and once the herd no longer fits in the caches
// each of those is a wait on memory; asking for the objects a few places ahead overlaps the
// waits. A prefetch never faults, so a pointer that is null or about to go is harmless.
#pragma once
#include <cstddef>

namespace engine {

/// How many places ahead a walk asks for the objects it will reach.
inline constexpr std::size_t kPrefetchAhead = 8;

/// Asks for the `lines` cache lines (64 bytes each) from `p` on; does nothing for null.
inline void Prefetch(const void* p, int lines = 1) noexcept {
    if (p == nullptr) return;
    const char* c = static_cast<const char*>(p);
    for (int i = 0; i < lines; ++i) __builtin_prefetch(c + 64 * i, 0, 3);
}

}  // namespace engine
