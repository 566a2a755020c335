// Counts heap allocations, so benchmarks can show that a hot path allocates nothing.
#pragma once
#include <cstddef>

namespace bench {
[[nodiscard]] std::size_t AllocationCount() noexcept;
}
