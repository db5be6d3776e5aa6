// The point store: layout of a point, chunks and their growth, and the
// search by length that the simulation slider uses.
#include "view3d/loader/ToolpathPointStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kChunk = ToolpathPointStore::kChunkPoints;

// A store of n points whose lengths are lengthOf(i).
template <typename LengthOf>
void Fill(ToolpathPointStore& store, int n, LengthOf lengthOf)
{
    // Appends to what the store already holds, so a second call continues after the first, while i
    // and the line numbers start again at 0. A null from Append ends the filling early with a
    // failed test.
    for (int i = 0; i < n; ++i) {
        ToolpathPoint* const p = store.Append();
        ASSERT_NE(p, nullptr);
        p->length = lengthOf(i);
        p->line = i;
    }
}

} // namespace

TEST(ToolpathPoint, PacksTheColourBytesInMemoryOrder)
{
    ToolpathPoint point{};
    point.typeOrColour = PackPointColour(0x11, 0x22, 0x33, 0x44);
    // The colour must lie at byte 36 of a point. Reading the raw bytes checks both that offset and
    // the order red, green, blue, alpha in memory, which a comparison of the packed integer would
    // not show.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&point) + 36;
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
    uint8_t rgba[4];
    UnpackPointColour(point.typeOrColour, rgba);
    EXPECT_EQ(rgba[3], 0x44);
}

TEST(ToolpathPointStore, AppendsZeroFilledPointsAcrossChunks)
{
    ToolpathPointStore store;
    EXPECT_EQ(store.Get(0), nullptr);
    for (int i = 0; i < kChunk + 5; ++i) {
        ToolpathPoint* const p = store.Append();
        ASSERT_NE(p, nullptr);
        // Checked before the line is written: a new point must not carry values left over from
        // anything else.
        ASSERT_EQ(p->length, 0.0f);
        ASSERT_EQ(p->line, 0);
        p->line = i;
    }
    EXPECT_EQ(store.PointCount(), kChunk + 5);
    EXPECT_EQ(store.ChunkCount(), 2);
    EXPECT_EQ(store.ChunkPointCount(0), kChunk);
    EXPECT_EQ(store.ChunkPointCount(1), 5);
    EXPECT_EQ(store.Get(kChunk)->line, kChunk);
    // Index kChunk is the first point of the second chunk, so the index splits into chunk and slot
    // without a gap.
    EXPECT_EQ(store.Get(kChunk), store.ChunkPoints(1));
    EXPECT_EQ(store.Get(-1), nullptr);
    EXPECT_EQ(store.Get(kChunk + 5), nullptr);
    // The pointer is taken before another point is appended, to show that growth leaves stored
    // points where they are.
    const ToolpathPoint* const first = store.Get(0);
    Fill(store, 1, [](int) { return 0.0f; });
    EXPECT_EQ(store.Get(0), first) << "points never move";
    store.Clear();
    EXPECT_EQ(store.PointCount(), 0);
    EXPECT_EQ(store.ChunkCount(), 0);
    // Clear gives back the pointer array as well as the chunks, so the memory figure returns to 0.
    EXPECT_EQ(store.Capacity(), 0);
    EXPECT_EQ(store.MemoryBytes(), 0);
}

TEST(ToolpathPointStore, PointerArrayGrowsByHalfAndEightRoundedToEight)
{
    // The new size is the old one plus 1, plus half the old one, plus 8, rounded down to a
    // multiple of 8.
    EXPECT_EQ(ToolpathPointStore::GrownCapacity(0), 8);   // 1 + 0 + 8 = 9 -> 8
    EXPECT_EQ(ToolpathPointStore::GrownCapacity(8), 16);  // 9 + 4 + 8 = 21 -> 16
    EXPECT_EQ(ToolpathPointStore::GrownCapacity(16), 32); // 17 + 8 + 8 = 33 -> 32
    EXPECT_EQ(ToolpathPointStore::GrownCapacity(32), 56); // 33 + 16 + 8 = 57 -> 56
    ToolpathPointStore store;
    Fill(store, 9 * kChunk, [](int) { return 0.0f; });
    EXPECT_EQ(store.ChunkCount(), 9);
    // Eight chunks fit the first pointer array; the ninth makes it grow from 8 to 16.
    EXPECT_EQ(store.Capacity(), 16);
    // Nine chunks of points plus 16 pointers of 8 bytes; the unused pointer slots count too.
    EXPECT_EQ(store.MemoryBytes(), 9 * int64_t(ToolpathPointStore::kChunkBytes) + 16 * 8);
}

TEST(ToolpathPointStore, RefusesChunksBeyondItsLimitAndChangesNothing)
{
    ToolpathPointStore store;
    store.SetChunkLimit(1);
    Fill(store, kChunk, [](int) { return 0.0f; });
    EXPECT_EQ(store.Append(), nullptr);
    EXPECT_EQ(store.PointCount(), kChunk);
    EXPECT_EQ(store.ChunkCount(), 1);
}

TEST(ToolpathPointStore, FindByLengthOnAnEmptyStoreIsZero)
{
    ToolpathPointStore store;
    EXPECT_EQ(store.FindByLength(5.0f), 0);
}

TEST(ToolpathPointStore, FindByLengthAnswersTheEndOfTheSegmentHoldingTheLength)
{
    // Lengths 0, 10, 20, ... 90.
    ToolpathPointStore store;
    Fill(store, 10, [](int i) { return 10.0f * i; });
    struct Case {
        float length;
        int index;
    } cases[] = {
        {-5.0f, 0}, {0.0f, 0},  {5.0f, 1},  {9.99f, 1}, {10.0f, 2}, {15.0f, 2}, {20.0f, 3},
        {44.0f, 5}, {80.0f, 9}, {85.0f, 9}, {90.0f, 9}, {1000.0f, 9},
    };
    // A length that falls exactly on a point belongs to the segment that begins there, so 10 gives
    // index 2 and 9.99 gives 1. Lengths before the path give 0, and from 80 on the answer stays at
    // the last point, 9.
    for (const Case& c : cases)
        EXPECT_EQ(store.FindByLength(c.length), c.index) << c.length;
    // A NaN compares false with every length. The answer is then the point count, one past the
    // last valid index, so a caller has to check it before using it with Get.
    EXPECT_EQ(store.FindByLength(std::nanf("")), 10) << "not found";
}

TEST(ToolpathPointStore, FindByLengthAtExactlyWholeChunksSearchesTheLastChunkToItsEnd)
{
    // With whole chunks the point count leaves no remainder when divided by kChunk, so a remainder
    // of 0 must mean a full last chunk and not an empty one.
    for (const int chunks : {1, 2, 3}) {
        ToolpathPointStore store;
        Fill(store, chunks * kChunk, [](int i) { return static_cast<float>(i); });
        const int last = chunks * kChunk - 1;
        // Inside the last chunk, up to its very last point.
        EXPECT_EQ(store.FindByLength(static_cast<float>(last) - 0.5f), last) << chunks;
        EXPECT_EQ(store.FindByLength(static_cast<float>(last)), last) << chunks;
        EXPECT_EQ(store.FindByLength(static_cast<float>(last) + 100.0f), last) << chunks;
        const int start = (chunks - 1) * kChunk;
        // The first segment of the last chunk runs from index start to start + 1.
        EXPECT_EQ(store.FindByLength(static_cast<float>(start) + 0.5f), start + 1) << chunks;
    }
}

TEST(ToolpathPointStore, FindByLengthTakesTheEarlierChunkWhereTwoShareALength)
{
    // As the preview stores them: every chunk starts with a copy of the
    // point that ended the chunk before, with the same length.
    ToolpathPointStore store;
    Fill(store, kChunk, [](int i) { return static_cast<float>(i); });
    // Index kChunk + i gets length kChunk - 1 + i, so indices kChunk - 1 and kChunk share a
    // length.
    Fill(store, 10, [](int i) { return static_cast<float>(kChunk - 1 + i); });
    EXPECT_EQ(store.FindByLength(static_cast<float>(kChunk - 1)), kChunk - 1);
    // The length lies between index kChunk, at kChunk - 1, and index kChunk + 1, at kChunk. The
    // copy shifts every later index by one against its length.
    EXPECT_EQ(store.FindByLength(static_cast<float>(kChunk) - 0.5f), kChunk + 1);
    EXPECT_EQ(store.FindByLength(static_cast<float>(kChunk + 8)), kChunk + 9);
}
