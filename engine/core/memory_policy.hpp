// How the engine's process keeps the memory it frees. A level's worth of objects is freed at an
// unload and asked for again by the next load. The C library's defaults suit neither:
//  - it gives the top of the heap back to the system as soon as 128 KiB lie free there, and
//    serves every block over 128 KiB with a mapping of its own, so each level change unmapped
//    tens of megabytes only to fault them back in, page by page, while the next level loaded;
//  - it keeps small freed blocks aside unmerged and merges them all whenever a large block is
//    freed: after an unload that is one more walk over every small block of the level, long
//    after they left the cache. Merged as they are freed, each is still in the cache.
#pragma once
#include <cstddef>

namespace engine {

/// Freed memory below this much stays with the process for the next level.
inline constexpr std::size_t kKeptFreeMemory = std::size_t{256} << 20;
/// Blocks at least this big (whole textures, large terrains) still get mappings of their own,
/// given back to the system when freed.
inline constexpr std::size_t kOwnMappingSize = std::size_t{32} << 20;

/// Sets the policy once per process (later calls do nothing). True when the C library took it.
bool ApplyMemoryPolicy() noexcept;

}  // namespace engine
