#include "view3d/scene/ToolpathHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Scene::ToolpathHistory;

namespace {

const double kNoOrigin[9] = {};

void Add(ToolpathHistory& h, double x, double y = 0, double z = 0)
{
    const double p[9] = {x, y, z, 10 * x, 0, 0, 20 * x, 0, 0};
    h.AddPosition(p, kNoOrigin);
}

// An allocator that fails for counts above a limit and records each count asked for.
struct LimitedMemory {
    int largest;
    std::vector<int> asked;
    ToolpathHistory::SlotAllocator Allocator()
    {
        return [this](int n) -> std::unique_ptr<ToolpathHistory::Slot[]> {
            asked.push_back(n);
            if (n > largest)
                return nullptr;
            return std::make_unique<ToolpathHistory::Slot[]>(static_cast<std::size_t>(n));
        };
    }
};

} // namespace

TEST(ToolpathHistory, StartsEmptyWith8192SlotsAndNothingToRedraw)
{
    ToolpathHistory h;
    EXPECT_EQ(h.SlotCount(), 8192);
    EXPECT_EQ(h.Size(), 0);
    EXPECT_FALSE(h.TakeDirty());
    EXPECT_TRUE(h.CopyStrip(0).empty());
}

TEST(ToolpathHistory, After8193AdditionsTheStripRunsFromTheNewestToTheSecond)
{
    ToolpathHistory h;
    for (int i = 1; i <= 8193; ++i)
        Add(h, i);
    EXPECT_EQ(h.Size(), 8192);
    const std::vector<float> strip = h.CopyStrip(0);
    ASSERT_EQ(strip.size(), 8192u * 3);
    EXPECT_FLOAT_EQ(strip.front(), 8193.0f);       // newest first
    EXPECT_FLOAT_EQ(strip[3], 8192.0f);
    EXPECT_FLOAT_EQ(strip[strip.size() - 3], 2.0f); // the first one added is gone
    for (std::size_t i = 0; i + 3 < strip.size(); i += 3)
        ASSERT_FLOAT_EQ(strip[i] - strip[i + 3], 1.0f) << "at " << i;
}

TEST(ToolpathHistory, EachGroupTakesItsThreeComponentsPlusTheOrigin)
{
    ToolpathHistory h;
    const double p[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double origin[9] = {100, 200, 300, 0, 0, 0, -7, 0, 0.5};
    h.AddPosition(p, origin);
    EXPECT_EQ(h.CopyStrip(0), (std::vector<float>{101, 202, 303}));
    EXPECT_EQ(h.CopyStrip(1), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(h.CopyStrip(2), (std::vector<float>{0, 8, 9.5f}));
    EXPECT_TRUE(h.CopyStrip(3).empty());
}

TEST(ToolpathHistory, AdditionsAndResetsMarkTheStripsDirtyOnce)
{
    ToolpathHistory h;
    Add(h, 1);
    EXPECT_TRUE(h.TakeDirty());
    EXPECT_FALSE(h.TakeDirty());
    h.Reset(h.SlotCount());
    EXPECT_TRUE(h.TakeDirty());
}

TEST(ToolpathHistory, ResetEmptiesTheTrail)
{
    ToolpathHistory h;
    for (int i = 0; i < 100; ++i)
        Add(h, i);
    h.Reset(h.SlotCount());
    EXPECT_EQ(h.SlotCount(), 8192);
    EXPECT_EQ(h.Size(), 0);
    EXPECT_TRUE(h.CopyStrip(0).empty());
    Add(h, 42);
    EXPECT_EQ(h.CopyStrip(0), (std::vector<float>{42, 0, 0}));
}

TEST(ToolpathHistory, AFailedAllocationHalvesUntilOneSucceeds)
{
    LimitedMemory memory{1000, {}};
    ToolpathHistory h(memory.Allocator());
    EXPECT_EQ(memory.asked, (std::vector<int>{8192, 4096, 2048, 1024, 512}));
    EXPECT_EQ(h.SlotCount(), 512);
    for (int i = 1; i <= 513; ++i)
        Add(h, i);
    EXPECT_EQ(h.Size(), 512);
    const std::vector<float> strip = h.CopyStrip(0);
    EXPECT_FLOAT_EQ(strip[strip.size() - 3], 2.0f); // the oldest kept
}

TEST(ToolpathHistory, WithoutAnyMemoryItHoldsNothingAndTakesNothing)
{
    LimitedMemory memory{0, {}};
    ToolpathHistory h(memory.Allocator());
    // 8192 down to 2: the last count tried is the first one below 4.
    EXPECT_EQ(memory.asked, (std::vector<int>{8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2}));
    EXPECT_EQ(h.SlotCount(), 0);
    Add(h, 1);
    EXPECT_EQ(h.Size(), 0);
    EXPECT_TRUE(h.CopyStrip(0).empty());
}

TEST(ToolpathHistory, ColourIsTakenAsRedGreenBlueAlphaFloats)
{
    ToolpathHistory h;
    h.SetColour(0x80ff4000u);
    float c[4];
    h.GetColour(c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 64 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_FLOAT_EQ(c[3], 128 / 255.0f);
}

// The three users at once, as in the program: the render thread compiles
// the strips (and rebuilds the scene), the position timer adds positions,
// the View command clears the trail. Run under ThreadSanitizer.
TEST(ToolpathHistoryThreads, RenderTimerAndCommandShareTheRing)
{
    ToolpathHistory h;
    std::atomic<bool> stop{false};
    std::atomic<int> added{0};
    std::thread timer([&] {
        for (int i = 0; i < 20000; ++i) {
            Add(h, i);
            ++added;
        }
        stop = true;
    });
    // The command and the rebuilds come every so many additions (a clear
    // allocates and fills the whole ring under the write lock: in a tight
    // loop they would starve the timer).
    std::thread command([&] {
        int last = 0;
        while (!stop) {
            const int now = added.load();
            if (now - last >= 100) {
                h.Reset(h.SlotCount());
                last = now;
            }
            std::this_thread::yield();
        }
    });
    int frames = 0;
    int lastRebuild = 0;
    while (!stop || frames == 0) {
        if (h.TakeDirty()) {
            for (int g = 0; g < 3; ++g) {
                const std::vector<float> strip = h.CopyStrip(g);
                ASSERT_EQ(strip.size() % 3, 0u);
                ASSERT_LE(strip.size(), 8192u * 3);
            }
        }
        ++frames;
        if (added.load() - lastRebuild >= 500) {
            lastRebuild = added.load();
            h.Reset(ToolpathHistory::kDefaultSlots); // a scene rebuild
        }
    }
    timer.join();
    command.join();
    EXPECT_EQ(added.load(), 20000);
    EXPECT_EQ(h.SlotCount(), 8192);
    EXPECT_LE(h.Size(), 8192);
}
