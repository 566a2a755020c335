#include "engine/core/memory_policy.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

bool ApplyMemoryPolicy() noexcept {
#if defined(__GLIBC__)
    // Fixed values also end the C library's own tuning of the first two, which raises them only
    // after a large block has already been unmapped once. M_MXFAST 0: no deferred merging.
    static const bool applied = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeMemory)) == 1 &&
                                mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingSize)) == 1 &&
                                mallopt(M_MXFAST, 0) == 1;
    return applied;
#else
    return false;
#endif
}

}  // namespace engine
