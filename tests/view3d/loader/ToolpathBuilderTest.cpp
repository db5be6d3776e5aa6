// Recording moves into a toolpath: repeated start points, pad points, runs,
// extents, lengths, time, colours and the runs given to lines without moves.
#include "view3d/loader/ToolpathBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr int kChunk = ToolpathPointStore::kChunkPoints;

struct Move {
    int line;
    double x, y, z;
    int type;
    double feed;
};

// Copies the spans that ForEachRun hands to the callback, in the order given. A span is the index
// of its first point and a number of points; a line without runs gives an empty list.
std::vector<ToolpathRunSpan> RunsOf(const Toolpath& t, int line)
{
    std::vector<ToolpathRunSpan> runs;
    t.ForEachRun(line, [&](ToolpathRunSpan r) { runs.push_back(r); });
    return runs;
}

bool SameRuns(const std::vector<ToolpathRunSpan>& a, const std::vector<ToolpathRunSpan>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || a[i].count != b[i].count)
            return false;
    }
    return true;
}

// Feeds moves straight into a ToolpathBuilder, without an interpreter or a thread, and reads the
// toolpath while it grows. Point indices in the tests count the repeated start points and pad
// points too, not just the moves.
class Builder : public ::testing::Test {
protected:
    // Replaces the builder, so a test can start afresh several times. References taken from T() or
    // P() before the call are invalid after it. The stop flag keeps its value.
    void Make(int lines, const PreviewSettings& s = PreviewSettings())
    {
        builder = std::make_unique<ToolpathBuilder>(s, lines, &stop, nullptr);
        ASSERT_TRUE(builder->Begin());
    }
    bool Add(const Move& m)
    {
        // The builder reads nine axes. The tests move only the first three, and the other six stay
        // at zero.
        const double p[9] = {m.x, m.y, m.z, 0, 0, 0, 0, 0, 0};
        return builder->OnMove(m.line, p, m.type, m.feed);
    }
    const Toolpath& T() { return builder->Result(); }
    // Dereferences without a check, so the index must be below PointCount().
    const ToolpathPoint& P(int i) { return *T().Point(i); }

    // Declared before the builder, which holds its address, and therefore destroyed after it.
    std::atomic<int> stop{0};
    std::unique_ptr<ToolpathBuilder> builder;
};

} // namespace

TEST_F(Builder, AFirstArcStartsAtTheZeroPositionAndAFirstTraverseDoesNot)
{
    PreviewSettings s;
    s.origin[0] = 100.0;
    s.origin[2] = -5.0;
    Make(10, s);
    ASSERT_TRUE(Add({1, 3, 4, 0, kMoveArcChord, 600}));
    ASSERT_EQ(T().PointCount(), 2);
    EXPECT_EQ(P(0).position[0], 100.0f) << "zero plus the display origin";
    EXPECT_EQ(P(0).position[2], -5.0f);
    EXPECT_EQ(P(0).line, 1);
    EXPECT_EQ(P(0).typeOrColour, kMoveArcChord);
    EXPECT_EQ(P(1).position[0], 103.0f);
    EXPECT_TRUE(SameRuns(RunsOf(T(), 1), {{1, 1}}));
    EXPECT_EQ(T().Figures().totalLength, 0.0) << "the first move has no known start";

    // A traverse or a line as the first move stores its end point alone, and here the run begins
    // at point 0.
    for (const int type : {kMoveTraverse, kMoveLine}) {
        Make(10);
        ASSERT_TRUE(Add({0, 3, 4, 0, type, 600}));
        EXPECT_EQ(T().PointCount(), 1) << type;
        EXPECT_TRUE(SameRuns(RunsOf(T(), 0), {{0, 1}}));
    }
}

TEST_F(Builder, RunsFollowLinesAndTypes)
{
    Make(10);
    ASSERT_TRUE(Add({0, 0, 0, 0, kMoveTraverse, 600}));  // point 0
    ASSERT_TRUE(Add({1, 1, 0, 0, kMoveTraverse, 600}));  // 1: another line
    ASSERT_TRUE(Add({1, 2, 0, 0, kMoveTraverse, 600}));  // 2: same line and type
    ASSERT_TRUE(Add({1, 2, 1, 0, kMoveLine, 600}));      // 3 repeated start, 4
    ASSERT_TRUE(Add({2, 2, 2, 0, kMoveArcChord, 600}));  // 5 repeated start, 6
    ASSERT_TRUE(Add({2, 2, 3, 0, kMoveArcChord, 600}));  // 7
    EXPECT_EQ(T().PointCount(), 8);
    EXPECT_TRUE(SameRuns(RunsOf(T(), 0), {{0, 1}}));
    EXPECT_TRUE(SameRuns(RunsOf(T(), 1), {{1, 2}, {3, 2}})) << "a type change inside a line";
    EXPECT_TRUE(SameRuns(RunsOf(T(), 2), {{6, 2}})) << "the repeated start of a new line is not in its run";
    EXPECT_EQ(P(3).position[0], 2.0f);
    EXPECT_EQ(P(3).position[1], 0.0f);
    EXPECT_EQ(P(3).typeOrColour, kMoveLine);
    // The repeated start lies where the last point lies, so the length along the path does not
    // grow between them.
    EXPECT_EQ(P(3).length, P(2).length);
    EXPECT_EQ(P(5).line, 2);
    EXPECT_EQ(T().RunCount(1), 2);
    EXPECT_EQ(T().RunCount(3), 0);
}

TEST_F(Builder, AChunkBoundaryRepeatsTheLastPointAndTheRunGrowsByTwo)
{
    Make(4);
    // Every move has the same line and type, so no starts are repeated and the points fill the
    // first chunk exactly.
    for (int i = 0; i < kChunk; ++i)
        ASSERT_TRUE(Add({1, double(i), 0, 0, kMoveLine, 600}));
    ASSERT_EQ(T().PointCount(), kChunk);
    ASSERT_TRUE(SameRuns(RunsOf(T(), 1), {{0, kChunk}}));
    ASSERT_TRUE(Add({1, double(kChunk), 0, 0, kMoveLine, 600}));
    // One move adds two points here: the copy at index kChunk and the real end at kChunk + 1. The
    // copy joins the run, which stays one unbroken span of kChunk + 2 points.
    ASSERT_EQ(T().PointCount(), kChunk + 2);
    EXPECT_EQ(P(kChunk).position[0], P(kChunk - 1).position[0]) << "the new chunk starts where the last ended";
    EXPECT_EQ(P(kChunk).length, P(kChunk - 1).length);
    EXPECT_EQ(P(kChunk + 1).position[0], float(kChunk));
    EXPECT_TRUE(SameRuns(RunsOf(T(), 1), {{0, kChunk + 2}}));
}

TEST_F(Builder, ATypeChangeWithOneFreeSlotGetsAPadPoint)
{
    Make(4);
    // Leaves exactly one slot free in the first chunk, while a type change needs two points, a
    // repeated start and an end.
    for (int i = 0; i < kChunk - 1; ++i)
        ASSERT_TRUE(Add({1, double(i), 0, 0, kMoveLine, 600}));
    ASSERT_EQ(T().PointCount(), kChunk - 1);
    ASSERT_TRUE(Add({2, 5, 5, 0, kMoveTraverse, 600}));
    // Three points are added to kChunk - 1: the pad in the last slot, the repeated start at kChunk
    // and the end at kChunk + 1. Thanks to the pad, the repeated start and the end lie in the same
    // chunk.
    ASSERT_EQ(T().PointCount(), kChunk + 2);
    const ToolpathPoint& pad = P(kChunk - 1);
    EXPECT_EQ(pad.position[0], float(kChunk - 2));
    EXPECT_EQ(pad.typeOrColour, kMoveLine) << "the pad keeps the last move's type and line";
    EXPECT_EQ(pad.line, 1);
    const ToolpathPoint& start = P(kChunk);
    EXPECT_EQ(start.position[0], float(kChunk - 2)) << "the repeated start opens the next chunk";
    EXPECT_EQ(start.typeOrColour, kMoveTraverse);
    EXPECT_EQ(start.line, 2);
    EXPECT_TRUE(SameRuns(RunsOf(T(), 1), {{0, kChunk - 1}}));
    EXPECT_TRUE(SameRuns(RunsOf(T(), 2), {{kChunk + 1, 1}}));

    // Within one line the new run takes the repeated start along.
    Make(4);
    for (int i = 0; i < kChunk - 1; ++i)
        ASSERT_TRUE(Add({1, double(i), 0, 0, kMoveLine, 600}));
    ASSERT_TRUE(Add({1, 5, 5, 0, kMoveTraverse, 600}));
    EXPECT_TRUE(SameRuns(RunsOf(T(), 1), {{0, kChunk - 1}, {kChunk, 2}}));
}

TEST_F(Builder, LengthsTimeAndExtentsAddUpByKind)
{
    Make(6);
    ASSERT_TRUE(Add({0, 0, 0, 10, kMoveTraverse, 0}));
    ASSERT_TRUE(Add({1, 30, 40, 10, kMoveTraverse, 600}));  // 50 at 600/min: 5 s
    ASSERT_TRUE(Add({2, 30, 40, -2, kMoveLine, 120}));      // 12 at 120/min: 6 s, no X/Y change
    ASSERT_TRUE(Add({3, 33, 44, -2, kMoveLine, 0}));        // 5, no feed: no time
    ASSERT_TRUE(Add({4, 33, 44, -1, kMoveProbe, 60}));      // 1 at 60/min: 1 s
    ASSERT_TRUE(builder->FinishColours()); // settles the extents
    const ToolpathFigures& f = T().Figures();
    // 50 + 12 + 5 + 1. The probe's 1 is in the total only, which is why traverse and feed lengths
    // add up to 67.
    EXPECT_DOUBLE_EQ(f.totalLength, 68.0);
    EXPECT_DOUBLE_EQ(f.traverseLength, 50.0);
    EXPECT_DOUBLE_EQ(f.feedLength, 17.0);
    // 5 s + 6 s + 1 s. The move with feed 0 adds its length but no time, so nothing is divided by
    // zero.
    EXPECT_DOUBLE_EQ(f.totalTime, 12.0);
    EXPECT_EQ(f.minAll.Z, -2.0);
    EXPECT_EQ(f.maxAll.Z, 10.0);
    EXPECT_EQ(f.maxAll.X, 33.0);
    EXPECT_EQ(f.maxFeed.Z, -2.0) << "the probe move counts for all moves only";
    EXPECT_EQ(f.maxTraverse.X, 30.0);
    EXPECT_EQ(f.minFeed.X, 30.0);
    EXPECT_EQ(f.maxFeed.Y, 44.0);
    EXPECT_EQ(f.minFeed.Z, -2.0);
    EXPECT_EQ(f.minCut.X, 33.0) << "only feed moves that move in X, Y, U or V";
    EXPECT_EQ(P(4).length, 67.0f);
}

TEST_F(Builder, ColoursGetTheDepthAlphaOfTheirCuttingHeight)
{
    PreviewSettings s;
    s.origin[2] = 50.0; // the stored Z carries it, the shading does not
    s.depthAlpha = 0.2;
    // The setting holds alpha, red, green and blue from the top byte down. The cast is needed
    // because a value with the top bit set does not fit a signed 32-bit number.
    s.colourTraverse = int32_t(0xff102030);
    s.colourLine = int32_t(0x80405060);
    s.colourArc = int32_t(0xff708090);
    Make(6, s);
    ASSERT_TRUE(Add({0, 0, 0, 0, kMoveTraverse, 600}));
    ASSERT_TRUE(Add({1, 10, 0, -10, kMoveLine, 600}));  // cut at -10
    ASSERT_TRUE(Add({2, 20, 0, 0, kMoveLine, 600}));    // cut at 0
    ASSERT_TRUE(Add({3, 20, 0, -5, kMoveLine, 600}));   // no X/Y change: not a cut
    // Until this call typeOrColour holds the move type; afterwards it holds the packed colour.
    // Checks of the type must therefore come before it.
    ASSERT_TRUE(builder->FinishColours());
    uint8_t c[4];
    UnpackPointColour(P(0).typeOrColour, c);
    EXPECT_EQ(c[0], 0x10);
    EXPECT_EQ(c[1], 0x20);
    EXPECT_EQ(c[2], 0x30);
    EXPECT_EQ(c[3], 255) << "traverses are opaque";
    UnpackPointColour(P(2).typeOrColour, c); // line 1 after the repeated start
    EXPECT_EQ(c[0], 0x40);
    // The alpha comes from the depth alone: the 0x80 in colourLine shows up neither here nor in
    // the highest cut.
    EXPECT_EQ(c[3], 51) << "the lowest cut: 0.2 x 255";
    UnpackPointColour(P(3).typeOrColour, c);
    EXPECT_EQ(c[3], 255) << "the highest cut";
    // A plunge does not widen the range of cutting heights, but its point is shaded within it: -5
    // lies halfway between -10 and 0.
    UnpackPointColour(P(4).typeOrColour, c);
    EXPECT_EQ(c[3], 153) << "halfway: (0.5 x 0.8 + 0.2) x 255";
}

TEST_F(Builder, ExtentsNoMoveReachedReadZero)
{
    Make(3);
    ASSERT_TRUE(Add({0, 1, 2, 3, kMoveTraverse, 600}));
    // The only move is a traverse, so the feed and cut extents never receive a value. This call
    // settles them to 0, and the tests of such figures must come after it.
    ASSERT_TRUE(builder->FinishColours());
    const ToolpathFigures& f = T().Figures();
    EXPECT_EQ(f.maxAll.Y, 2.0);
    EXPECT_EQ(f.minFeed.X, 0.0);
    EXPECT_EQ(f.maxFeed.X, 0.0);
    EXPECT_EQ(f.minCut.Z, 0.0);
}

TEST_F(Builder, LinesWithoutMovesGetTheRunsOfTheNearestEarlierLine)
{
    Make(8);
    ASSERT_TRUE(Add({2, 0, 0, 0, kMoveTraverse, 600}));
    ASSERT_TRUE(Add({2, 1, 0, 0, kMoveLine, 600}));
    ASSERT_TRUE(Add({5, 2, 0, 0, kMoveLine, 600}));
    ASSERT_TRUE(builder->CopyRuns(false, 0));
    EXPECT_EQ(T().RunCount(0), 0) << "lines before the first move";
    EXPECT_EQ(T().RunCount(1), 0);
    const auto two = RunsOf(T(), 2);
    EXPECT_TRUE(SameRuns(RunsOf(T(), 3), two));
    EXPECT_TRUE(SameRuns(RunsOf(T(), 4), two));
    EXPECT_TRUE(SameRuns(RunsOf(T(), 6), RunsOf(T(), 5)));
    EXPECT_TRUE(SameRuns(RunsOf(T(), 7), RunsOf(T(), 5)));

    // After a limit stop at line 4, lines from 4 on get nothing.
    Make(8);
    ASSERT_TRUE(Add({2, 0, 0, 0, kMoveTraverse, 600}));
    ASSERT_TRUE(builder->CopyRuns(true, 4));
    EXPECT_EQ(T().RunCount(3), 1);
    EXPECT_EQ(T().RunCount(4), 0);
    EXPECT_EQ(T().RunCount(7), 0);
}

TEST_F(Builder, ALongRunBeyondTheInlineCountKeepsCounting)
{
    Make(2);
    // More than the 65535 that an unsigned 16-bit number can hold.
    const int n = 70000;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(Add({1, double(i), 0, 0, kMoveLine, 600}));
    const auto runs = RunsOf(T(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    // With one line and one type, every stored point belongs to the run, including the copies at
    // the chunk boundaries. That is why the count is compared with PointCount() and not with n.
    EXPECT_EQ(runs[0].count, T().PointCount());
}

TEST_F(Builder, MovesThatCannotBeStoredStopTheBuildWithTheReason)
{
    Make(3);
    EXPECT_FALSE(Add({3, 0, 0, 0, kMoveLine, 600}));
    EXPECT_EQ(builder->GetFailure(), ToolpathBuilder::Failure::LineOutsideProgram);
    EXPECT_TRUE(builder->FailureText().contains("line 4"));

    Make(3);
    EXPECT_FALSE(Add({-1, 0, 0, 0, kMoveLine, 600}));
    EXPECT_EQ(builder->GetFailure(), ToolpathBuilder::Failure::LineOutsideProgram);

    Make(3);
    EXPECT_FALSE(Add({1, std::nan(""), 0, 0, kMoveLine, 600}));
    EXPECT_EQ(builder->GetFailure(), ToolpathBuilder::Failure::PositionNotFinite);

    Make(3);
    // Both positions are finite doubles, but their distance is 3.4e308, beyond the largest double
    // of about 1.8e308. The check must therefore look at the length as well as at the positions.
    ASSERT_TRUE(Add({0, -1.7e308, 0, 0, kMoveLine, 600}));
    EXPECT_FALSE(Add({1, 1.7e308, 0, 0, kMoveLine, 600}));
    EXPECT_EQ(builder->GetFailure(), ToolpathBuilder::Failure::LengthNotFinite);

    Make(3);
    // The limit belongs to this builder and has to be set after Make. The loop fills the only
    // chunk allowed, and the next move needs a second one.
    builder->SetChunkLimit(1);
    for (int i = 0; i < kChunk; ++i)
        ASSERT_TRUE(Add({1, double(i), 0, 0, kMoveLine, 600}));
    EXPECT_FALSE(Add({1, 0, 1, 0, kMoveLine, 600}));
    EXPECT_EQ(builder->GetFailure(), ToolpathBuilder::Failure::OutOfMemory);
    EXPECT_TRUE(builder->FailureText().startsWith("Out of memory"));
}

TEST_F(Builder, HugeCoordinatesAreStoredWithinFloatRange)
{
    Make(3);
    ASSERT_TRUE(Add({0, 1e30, -1e30, 0, kMoveLine, 600}));
    // 1e300 is far beyond the float maximum of about 3.4e38, so a plain conversion would not give
    // a finite position. Squaring it overflows even a double, so the length must not come from a
    // plain sum of squares either.
    ASSERT_TRUE(Add({1, 1e300, 0, 0, kMoveLine, 600}));
    EXPECT_EQ(P(0).position[0], 1e30f);
    EXPECT_TRUE(std::isfinite(P(1).position[0]));
    EXPECT_TRUE(std::isfinite(T().Figures().totalLength));
}

TEST_F(Builder, AStopRequestEndsTheBuild)
{
    Make(3);
    ASSERT_TRUE(Add({0, 1, 0, 0, kMoveLine, 600}));
    stop = 1;
    EXPECT_FALSE(Add({1, 2, 0, 0, kMoveLine, 600}));
    // A stop makes OnMove return false just as an error does. Only the failure value None tells
    // them apart, so callers must look at it before they report a reason.
    EXPECT_EQ(builder->GetFailure(), ToolpathBuilder::Failure::None);
    EXPECT_FALSE(builder->FinishColours());
    EXPECT_FALSE(builder->CopyRuns(false, 0));
}
