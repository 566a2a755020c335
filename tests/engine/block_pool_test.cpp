// The pool that game objects, components and physics entries are made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/block_pool.hpp"

namespace {

using engine::detail::PoolAllocate;
using engine::detail::PoolFree;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(BlockPool, BlocksOfEverySizeAreSeparateAndKeepWhatIsWritten) {
    struct Held {
        unsigned char* block;
        std::size_t size;
    };
    std::vector<Held> held;
    for (std::size_t size : {1u, 8u, 63u, 64u, 65u, 128u, 200u, 496u, 1000u, 2048u, 2049u, 5000u}) {
        for (int copy = 0; copy < 3; ++copy) {
            auto* block = static_cast<unsigned char*>(PoolAllocate(size));
            ASSERT_NE(block, nullptr);
            if (engine::detail::kPooled && size <= engine::detail::kPoolLargest) {
                EXPECT_EQ(Address(block) % engine::detail::kPoolLine, 0u) << size;
            }
            std::memset(block, static_cast<int>(held.size() & 0xff), size);
            held.push_back({block, size});
        }
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
        const unsigned char want = static_cast<unsigned char>(i & 0xff);
        EXPECT_EQ(held[i].block[0], want) << held[i].size;
        EXPECT_EQ(held[i].block[held[i].size - 1], want) << held[i].size;
    }
    for (const Held& h : held) PoolFree(h.block, h.size);
    PoolFree(nullptr, 64);  // nothing to give back
}

TEST(BlockPool, OneSizeMadeInTurnLiesSideBySideAndAFreedBlockIsReused) {
    if (!engine::detail::kPooled) GTEST_SKIP() << "the sanitizer build uses the ordinary heap";
    constexpr std::size_t kSize = 1900;  // a size class nothing else in these tests uses
    constexpr std::size_t kBlock = 1920;
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(PoolAllocate(kSize));
    int adjacent = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        if (Address(blocks[i]) == Address(blocks[i - 1]) + kBlock) ++adjacent;
    }
    // Only where a chunk runs out does the next block start elsewhere.
    EXPECT_GE(adjacent, 36);
    void* freed = blocks[7];
    PoolFree(freed, kSize);
    void* again = PoolAllocate(kSize - 10);  // the same size class
    EXPECT_EQ(again, freed);
    blocks[7] = again;
    for (void* b : blocks) PoolFree(b, kSize);
}

}  // namespace
