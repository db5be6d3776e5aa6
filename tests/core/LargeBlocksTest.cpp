// The allocator of big vectors: large blocks are mapped on their own and
// kept for the next ones up to the cache's bound; vectors hold what was put
// into them whatever the block's origin.
#include "core/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using BigVector = std::vector<uint32_t, LargeBlockAllocator<uint32_t>>;

} // namespace

TEST(LargeBlocks, BigAndSmallVectorsHoldWhatWasPutIntoThem)
{
    LargeBlocks::ReleaseCache();
    for (size_t count : {size_t(10), size_t(1) << 20, size_t(3) << 20, size_t(5) << 20}) {
        BigVector values;
        for (size_t i = 0; i < count; ++i) // grows through small and large blocks
            values.push_back(static_cast<uint32_t>(i * 7));
        ASSERT_EQ(values.size(), count);
        for (size_t i = 0; i < count; i += 4099)
            ASSERT_EQ(values[i], static_cast<uint32_t>(i * 7)) << count;
        // Large blocks start on a 2 MB boundary (huge pages).
        if (values.capacity() * sizeof(uint32_t) >= LargeBlocks::kLargeBlockBytes) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % (uintptr_t(2) << 20), 0u) << count;
        }
    }
}

TEST(LargeBlocks, AGivenBackBlockIsTakenAgainAndTheCacheIsBounded)
{
    LargeBlocks::ReleaseCache();
    const size_t count = (size_t(8) << 20) / sizeof(uint32_t);
    const uint32_t* first = nullptr;
    {
        BigVector values(count, 1u);
        first = values.data();
    }
    {
        // The same size (or up to twice it kept) takes the kept block.
        BigVector again(count / 2 + 1024, 2u);
        EXPECT_EQ(again.data(), first);
        EXPECT_EQ(again.back(), 2u);
    }
    EXPECT_GT(LargeBlocks::ReleaseCache(), 0u);
    EXPECT_EQ(LargeBlocks::ReleaseCache(), 0u);

    // Blocks beyond the bound go back to the system at once.
    {
        std::vector<BigVector> many;
        for (size_t bytes = 0; bytes <= LargeBlocks::kCacheBytes + (size_t(64) << 20); bytes += size_t(64) << 20)
            many.emplace_back((size_t(64) << 20) / sizeof(uint32_t), 3u);
    }
    EXPECT_LE(LargeBlocks::ReleaseCache(), LargeBlocks::kCacheBytes);
}
