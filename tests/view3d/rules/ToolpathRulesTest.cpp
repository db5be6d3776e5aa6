// The toolpath's drawing rules: chunk pieces, the completed point, picking
// colours, throttled redraws and moved positions.
#include "view3d/rules/RedrawRules.h"
#include "view3d/rules/ToolpathRules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Scene;

namespace {

bool SamePieces(const std::vector<ChunkPiece>& a, const std::vector<ChunkPiece>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].chunk != b[i].chunk || a[i].first != b[i].first || a[i].count != b[i].count)
            return false;
    return true;
}

} // namespace

TEST(ChunkSplit, PiecesOfAPointRange)
{
    const struct {
        int s, c;
        std::vector<ChunkPiece> pieces;
    } cases[] = {
        {10, 5, {{0, 10, 6}}},
        {32760, 10, {{0, 32760, 8}, {1, 0, 3}}},
        {32767, 1, {{0, 32767, 1}, {1, 0, 1}}},
        {100, 70000, {{0, 100, 32668}, {1, 0, 32768}, {2, 0, 70100 - 65536 + 1}}},
        {-1, 3, {}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SamePieces(SplitPointRange(c.s, c.c), c.pieces)) << c.s << " " << c.c;
}

TEST(ChunkSplit, ARunStartingAtAChunkBoundaryHasItsPieces)
{
    // A run whose first point is 32768 draws from point 32767 (end of chunk 0).
    const std::vector<ChunkPiece> pieces = RunPieces(32768, 4);
    EXPECT_TRUE(SamePieces(pieces, {{0, 32767, 1}, {1, 0, 4}}));
    EXPECT_TRUE(RunPieces(0, 5).empty());
    EXPECT_TRUE(SamePieces(RunPieces(1, 2), {{0, 0, 3}}));
}

TEST(CompletedPoint, OnlyLinesWithRunsAfterTheFirst)
{
    EXPECT_FALSE(CompletedPointOf(0, 10, 5).Exists());
    EXPECT_FALSE(CompletedPointOf(3, 10, -1).Exists());
    EXPECT_FALSE(CompletedPointOf(10, 10, 5).Exists());
    EXPECT_FALSE(CompletedPointOf(3, 10, 0).Exists()); // d = 0 gives a = -1
    const CompletedPoint p = CompletedPointOf(3, 10, 40000);
    EXPECT_EQ(p.chunk, 1);
    EXPECT_EQ(p.offset, 40000 - 1 - 32768);
}

TEST(PickColour, LineIndexBytesRoundTripAndWhiteIsNone)
{
    for (int32_t line : {0, 1, 255, 256, 65535, 16777216, 123456789}) {
        uint8_t rgba[4];
        EncodePickColour(line, rgba);
        EXPECT_EQ(DecodePickPixel(rgba), line);
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    EXPECT_EQ(DecodePickPixel(white), -1);
    const uint8_t red[4] = {7, 1, 0, 0};
    EXPECT_EQ(DecodePickPixel(red), 263);
}

TEST(PickColour, SelectedUnderTheMouseKeepsOnlyTheTopAlphaBit)
{
    EXPECT_EQ(SelectedUnderHover(RgbaFromArgb(0xc0112233u)).a, 0x80);
    EXPECT_EQ(SelectedUnderHover(RgbaFromArgb(0x7f112233u)).a, 0x00);
    const Rgba c = RgbaFromArgb(0x80112233u);
    EXPECT_EQ(c.r, 0x11);
    EXPECT_EQ(c.b, 0x33);
}

TEST(Redraw, ThrottleSchedulesOneTrailingFrame)
{
    EXPECT_EQ(DecideRedraw(true, 250, 1000, 0).kind, RedrawDecision::Ignore);
    EXPECT_EQ(DecideRedraw(false, 250, 1000, 800).kind, RedrawDecision::Now);
    const RedrawDecision later = DecideRedraw(false, 250, 1030, 1000);
    EXPECT_EQ(later.kind, RedrawDecision::Later);
    EXPECT_EQ(later.delayMs, 70u);
    // At or below 100 ms refresh there is no throttle.
    EXPECT_EQ(DecideRedraw(false, 100, 1030, 1000).kind, RedrawDecision::Now);
    // The counter wraps.
    EXPECT_EQ(DecideRedraw(false, 250, 5, 0xfffffff0u).kind, RedrawDecision::Later);
}

TEST(Redraw, EngineMovesWhileJoggingOrRunningBelowInterpolatorStateThree)
{
    EXPECT_TRUE(EngineMoves(2, 0));
    EXPECT_TRUE(EngineMoves(3, 2));
    EXPECT_FALSE(EngineMoves(3, 3));
    EXPECT_FALSE(EngineMoves(0, 0));
    EXPECT_FALSE(EngineMoves(5, 1));
}

TEST(Redraw, APositionWithAnUnsetAxisNeverMoved)
{
    double last[9] = {};
    double now[9] = {};
    EXPECT_FALSE(PositionMoved(now, last));
    now[3] = 1e-10;
    EXPECT_TRUE(PositionMoved(now, last));
    now[8] = std::nan("");
    EXPECT_FALSE(PositionMoved(now, last));
    double same[9] = {};
    same[0] = 5e-12;
    EXPECT_FALSE(PositionMoved(same, last));
}

// A view that stands still draws every point; one being turned thins the
// path just enough for the frame's budget, never beyond a strip of 33
// points a chunk, and not at all while the renderer's speed is not known.
TEST(Thinning, TurningThinsWhatDoesNotFitTheBudgetAndStandingStillDrawsAll)
{
    const struct {
        int64_t points;
        bool moving;
        double pointsPerMs;
        int stride;
    } cases[] = {
        {30000000, false, 1000, 1},   // still: whole
        {30000000, true, 0, 1},       // speed not known yet: whole, which teaches it
        {40000, true, 1000, 1},       // fits: 40 ms of 50
        {50000, true, 1000, 1},       // just fits
        {50001, true, 1000, 2},
        {1000000, true, 1000, 20},    // 1000 ms: every 20th point, 50 ms
        {30000000, true, 1000, 600},  // 600 ms: every 600th point
        {100000000, true, 1000, 1000}, // 2000 would be needed: the limit
        {0, true, 1000, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scene::ThinningStride(c.points, c.moving, c.pointsPerMs), c.stride)
            << c.points << " " << c.moving << " " << c.pointsPerMs;
    EXPECT_EQ(Scene::ThinningStride(1000000, true, 1000, 100.0), 10);
    EXPECT_EQ(Scene::ThinningStride(1000000, true, std::nan(""), 50.0), 1);
}

// A thinned chunk is drawn as dashes of the path's own segments: four
// segments of every 4 x stride points, and a piece uses only the pairs that
// lie inside it.
TEST(Thinning, DashesAreTheFirstSegmentsOfEachPeriodAndAPieceKeepsItsOwn)
{
    const std::vector<uint16_t> two = Scene::DashIndices(2);
    const std::vector<uint16_t> start(two.begin(), two.begin() + 10);
    EXPECT_EQ(start, (std::vector<uint16_t>{0, 1, 1, 2, 2, 3, 3, 4, 8, 9}));
    // 32768 points: the last dash starts at 32760 and ends at 32764.
    EXPECT_EQ(two.back(), 32764);
    const struct {
        int count, stride, indices;
    } cases[] = {
        {0, 2, 0}, {1, 2, 0}, {2, 2, 2}, {5, 2, 8}, {6, 2, 8}, {9, 2, 8}, {10, 2, 10}, {13, 2, 16},
        {Scene::kChunkPoints, 1000, static_cast<int>(Scene::DashIndices(1000).size())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scene::DashIndexCount(c.count, c.stride), c.indices) << c.count << " " << c.stride;
    // Every count agrees with the pairs of the whole chunk's list whose
    // points lie inside it, and every pair is one segment of the path.
    for (int stride : {2, 3, 7, 100, 1000}) {
        const std::vector<uint16_t> all = Scene::DashIndices(stride);
        for (size_t i = 0; i + 1 < all.size(); i += 2)
            ASSERT_EQ(all[i + 1], all[i] + 1) << stride;
        for (int count : {0, 1, 2, 3, 4, 5, 50, 4 * stride + 1, 4 * stride + 3, 30000, Scene::kChunkPoints}) {
            int inside = 0;
            for (size_t i = 0; i + 1 < all.size(); i += 2)
                if (all[i + 1] < count)
                    inside += 2;
            EXPECT_EQ(Scene::DashIndexCount(count, stride), inside) << count << " " << stride;
        }
    }
}
