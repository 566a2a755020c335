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
    engine::detail::BlockPool pool;  // its own pool, so the sanitizer build runs it too
    constexpr std::size_t kSize = 1900;
    constexpr std::size_t kBlock = 1920;
    std::vector<void*> blocks;
    for (int i = 0; i < 400; ++i) {
        blocks.push_back(pool.Allocate(kSize));
        EXPECT_EQ(Address(blocks.back()) % engine::detail::kPoolLine, 0u);
        std::memset(blocks.back(), i & 0xff, kSize);
    }
    int adjacent = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        if (Address(blocks[i]) == Address(blocks[i - 1]) + kBlock) ++adjacent;
    }
    // Only where a chunk runs out does the next block start elsewhere (136 blocks a chunk).
    EXPECT_GE(adjacent, 396);
    // The chunks come from one slab on a boundary of its size: one huge page holds them all.
    constexpr std::uintptr_t kSlab = 2u << 20;
    for (void* b : blocks) EXPECT_EQ(Address(b) / kSlab, Address(blocks.front()) / kSlab);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        ASSERT_EQ(bytes[0], i & 0xff);
        ASSERT_EQ(bytes[kSize - 1], i & 0xff);
    }
    void* freed = blocks[7];
    pool.Free(freed, kSize);
    void* again = pool.Allocate(kSize - 10);  // the same size class
    EXPECT_EQ(again, freed);
    EXPECT_NE(pool.Allocate(kSize), freed);  // reused once only
    // Another size class never hands out this class's blocks.
    void* other = pool.Allocate(64);
    for (void* b : blocks) EXPECT_NE(b, other);
}

// Bullet gives blocks back without their size: the pool finds their size class from the
// address, and refuses memory it does not own rather than taking it into a free list.
TEST(BlockPool, ABlockGivenBackWithoutItsSizeGoesToItsOwnClass) {
    engine::detail::BlockPool pool;
    void* small = pool.Allocate(56);
    void* large = pool.Allocate(700);
    EXPECT_TRUE(pool.FreeOwned(small));
    EXPECT_TRUE(pool.FreeOwned(large));
    EXPECT_EQ(pool.Allocate(64), small);  // each back in its own class, not the other's
    EXPECT_EQ(pool.Allocate(640 + 1), large);

    std::vector<unsigned char> heap(256);
    EXPECT_FALSE(pool.FreeOwned(heap.data()));
    // The same slab, in its last chunk, which no size class has been given yet.
    constexpr std::uintptr_t kSlab = 2u << 20, kChunk = 256u << 10;
    auto* unused = reinterpret_cast<void*>((Address(small) & ~(kSlab - 1)) + 7 * kChunk);
    EXPECT_FALSE(pool.FreeOwned(unused));
    // The refused memory went into no free list.
    void* fresh = pool.Allocate(56);
    EXPECT_NE(fresh, static_cast<void*>(heap.data()));
    EXPECT_NE(fresh, unused);
}

}  // namespace
