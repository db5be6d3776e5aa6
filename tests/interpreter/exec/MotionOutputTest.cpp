// The road of motion records to the owner: the pending chain and the merging
// of nearly collinear line moves, the output to the motion and segment
// callbacks, refusing callbacks, partial-run silence, and the speed of line
// moves by feed mode.
#include "interpreter/ExecTestSupport.h"

#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Interpreter;
using exectest::Axes;
using exectest::RecordSink;

namespace {

// As a speed argument this leaves the speed to the feed mode; as the F argument it stands for a
// line without an F word.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Aggregate initialisation lets a path list only X, Y and Z. A fourth value is the A axis and a
// fifth the speed, so {20, 0, 0, 5.0} turns A to 5 while {20, 0, 0, 0.0, 5.0} slows the move to 5.
struct Point {
    double x, y, z;
    double a = 0.0;
    double speed = 10.0; // units per second
};

// Each move takes the speed of the point it ends on, so the speed of the first point has no
// effect. The expected texts name a run by its last move, with the line number counted from 1.
struct MergeCase {
    const char* name;
    int pathMode;
    double tolerance;
    std::vector<Point> points; // the path from the first point on
    std::vector<std::string> expected;
};

// An interpreter in the path mode whose line moves merge within tolerance,
// handing its records to sink.
std::unique_ptr<InterpCls> MergingInterp(RecordSink& sink, int pathMode, double tolerance)
{
    auto interp = exectest::MakeInterp();
    sink.Attach(*interp);
    interp->runtime.modal.pathMode = pathMode;
    interp->runtime.modal.mergeTolerance = tolerance;
    return interp;
}

// Feeds the moves between successive points, then a pause that releases the
// chain; returns the moves the owner received.
std::vector<std::string> RunMoves(const MergeCase& c)
{
    RecordSink sink;
    auto interp = MergingInterp(sink, c.pathMode, c.tolerance);
    // Move i ends on point i and carries i as its line. The brief text prints line + 1, so a run
    // that ends on point 3 reads "MoveLine@4".
    for (std::size_t i = 1; i < c.points.size(); ++i) {
        const Point& from = c.points[i - 1];
        const Point& to = c.points[i];
        AxisVector start = Axes(from.x, from.y, from.z);
        AxisVector end = Axes(to.x, to.y, to.z);
        start.A = from.a;
        end.A = to.a;
        // The checks here are EXPECT because this function returns a value; the ASSERT macros of
        // GoogleTest return without one and compile only in void functions.
        EXPECT_EQ(interp->exec.MotionCmd_MoveLine(static_cast<int>(i), start, end, to.speed, kNaN), 0);
    }
    MotionCmd::Data pause;
    pause.type = MotionCmd::Pause;
    pause.line = 99;
    EXPECT_EQ(interp->exec.MotionCmd_Process(pause), 0);
    std::vector<std::string> moves = sink.Briefs();
    // rfind with position 0 tests only the beginning of the text, so this is a "starts with"
    // check. The pause is then dropped, leaving just the moves to compare.
    EXPECT_EQ(moves.back().rfind("Pause@100", 0), 0u) << moves.back();
    moves.pop_back();
    return moves;
}

} // namespace

// Each case gives a path and the exact texts the owner must see. For the tolerance pair, the
// middle point is 0.5 or 0.5000001 away from the line to (20,0,0): the first still merges since
// the limit is inclusive, the second splits. Both coordinates print as 0.5, so it is the number of
// moves that tells the two cases apart.
TEST(MotionMerge, CasesAtTheToleranceBoundary)
{
    const MergeCase cases[] = {
        {"three collinear moves become one", 0, 0.01,
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}},
         {"MoveLine@4 (0,0,0)->(30,0,0) v=10"}},
        {"a point exactly at the tolerance merges", 0, 0.5,
         {{0, 0, 0}, {10, 0.5, 0}, {20, 0, 0}},
         {"MoveLine@3 (0,0,0)->(20,0,0) v=10"}},
        {"a point just beyond the tolerance does not", 0, 0.5,
         {{0, 0, 0}, {10, 0.5000001, 0}, {20, 0, 0}},
         {"MoveLine@2 (0,0,0)->(10,0.5,0) v=10", "MoveLine@3 (10,0.5,0)->(20,0,0) v=10"}},
        {"every pending point is checked, not only the newest", 0, 0.5,
         {{0, 0, 0}, {10, 0.4, 0}, {20, 0.8, 0}, {30, 0, 0}},
         {"MoveLine@3 (0,0,0)->(20,0.8,0) v=10", "MoveLine@4 (20,0.8,0)->(30,0,0) v=10"}},
        {"a reversal is never merged", 0, 0.5,
         {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}},
         {"MoveLine@2 (0,0,0)->(10,0,0) v=10", "MoveLine@3 (10,0,0)->(5,0,0) v=10"}},
        {"a bend beyond the tolerance releases the merged run first", 0, 0.01,
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {30, 10, 0}},
         {"MoveLine@4 (0,0,0)->(30,0,0) v=10", "MoveLine@5 (30,0,0)->(30,10,0) v=10"}},
        {"a move without X Y Z change starts a new chain", 0, 0.5,
         {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}},
         {"MoveLine@2 (0,0,0)->(10,0,0) v=10", "MoveLine@3 (10,0,0)->(10,0,0) v=10"}},
        {"different speeds never merge", 0, 0.5,
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0, 0.0, 5.0}},
         {"MoveLine@2 (0,0,0)->(10,0,0) v=10", "MoveLine@3 (10,0,0)->(20,0,0) v=5"}},
        {"a rotary axis change never merges", 0, 0.5,
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0, 5.0}},
         {"MoveLine@2 (0,0,0)->(10,0,0) v=10", "MoveLine@3 (10,0,0)->(20,0,0) A5 v=10"}},
        {"tolerance 0 merges nothing", 0, 0.0,
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}},
         {"MoveLine@2 (0,0,0)->(10,0,0) v=10", "MoveLine@3 (10,0,0)->(20,0,0) v=10"}},
        {"exact stop merges nothing", 1, 0.5,
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}},
         {"MoveLine@2 (0,0,0)->(10,0,0) v=10", "MoveLine@3 (10,0,0)->(20,0,0) v=10"}},
    };
    for (const MergeCase& c : cases)
        EXPECT_EQ(RunMoves(c), c.expected) << c.name;
}

namespace {

// The merge rule written out plainly: a move joins while every end of the
// run lies within the tolerance of the line from the run's start to the new
// end. The runs it gives, as the index of each run's last point.
std::vector<std::size_t> ReferenceRuns(const std::vector<Point>& points, double tolerance)
{
    // Distance of p from the segment s to e, not from the endless line. The division by dd needs s
    // and e apart; the generated paths meet this because one of their coordinates grows at each
    // step.
    auto distance = [](const Point& p, const Point& s, const Point& e) {
        const double d[3] = {e.x - s.x, e.y - s.y, e.z - s.z};
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        double t = ((p.x - s.x) * d[0] + (p.y - s.y) * d[1] + (p.z - s.z) * d[2]) / dd;
        // Without the clamp a reversal would look collinear. For the run 0 to 10 to 5 along X, the
        // point at 10 gives t = 2, is clamped to the end at 5 and so lies 5 away instead of 0.
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x - (s.x + t * d[0]), p.y - (s.y + t * d[1]), p.z - (s.z + t * d[2]));
    };
    // Needs at least two points. The scan starts at point 2 because the first move has nothing to
    // join.
    std::vector<std::size_t> ends;
    std::size_t start = 0;
    for (std::size_t i = 2; i < points.size(); ++i) {
        bool joins = true;
        // Measures all the inner ends again for each new end, since a new end turns the line under
        // the older ones too. The cost grows with the square of the run length, which is
        // acceptable for a reference. Directly after a split the range holds only the one shared
        // point.
        for (std::size_t k = start + 1; k < i && joins; ++k)
            joins = distance(points[k], points[start], points[i]) <= tolerance;
        // The move that does not fit opens the next run, which therefore starts at the previous
        // point. For X 0, 10, 20, 30 and then a corner to (30,10), the failure at i = 4 records 3,
        // and the last push adds 4: two runs.
        if (!joins) {
            ends.push_back(i - 1);
            start = i - 1;
        }
    }
    // The last run has no following move to close it, so it is recorded here.
    ends.push_back(points.size() - 1);
    return ends;
}

} // namespace

TEST(MotionMerge, LongRunsMergeAsIfEveryPointWereCheckedEachTime)
{
    // Straight runs, gentle curves and noise around the tolerance: the runs
    // must be those of the plain rule, however the check is made.
    std::mt19937 random(12345);
    // The fixed seed repeats the same paths from run to run with a given standard library, so a
    // failure can be reproduced.
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (const double tolerance : {0.001, 0.01, 0.05}) {
        // The wobble is a multiple of the tolerance: at 0.01 and 0.6 the Y noise stays within
        // 0.006 and the Z noise within 0.003. At 0 only the bend can split a run, while at 1.5
        // single points can stray beyond the tolerance by themselves.
        for (const double wobble : {0.0, 0.2, 0.6, 1.5}) {
            SCOPED_TRACE("tolerance " + std::to_string(tolerance) + " wobble " + std::to_string(wobble));
            MergeCase c{"random", 0, tolerance, {}, {}};
            c.points.push_back({0, 0, 0});
            for (int i = 1; i <= 3000; ++i) {
                // In each 700 points the first 350 are straight and the rest follow a parabola,
                // squared in the next statement. It climbs to about 0.0195 at i = 699 and drops
                // back to 0 at i = 700, so the path also contains a sudden step.
                const double bend = i % 700 < 350 ? 0.0 : 0.0004 * (i % 700 - 350);
                // Braced initialisers are evaluated from left to right, so Y takes its random
                // number before Z and the sequence is well defined.
                c.points.push_back({i * 0.1, bend * bend + wobble * tolerance * noise(random),
                                    wobble * tolerance * 0.5 * noise(random)});
            }
            const std::vector<std::size_t> runs = ReferenceRuns(c.points, tolerance);
            const std::vector<std::string> moves = RunMoves(c);
            // Must stop the test on a mismatch, because the loop below indexes both lists by the
            // same r.
            ASSERT_EQ(moves.size(), runs.size());
            // The run's last point index equals the line of its last move, hence the + 1 of the
            // printed form. The space after the number keeps "MoveLine@3" from also accepting
            // "MoveLine@30".
            for (std::size_t r = 0; r < runs.size(); ++r)
                EXPECT_EQ(moves[r].rfind("MoveLine@" + std::to_string(runs[r] + 1) + " ", 0), 0u) << moves[r];
        }
    }
}

namespace {

// A coordinate as a program writes it, with four decimals.
double Rounded(double value)
{
    // Scales to whole ten-thousandths, rounds halves away from zero and scales back: 1.23456
    // becomes 12345.6, then 12346, then 1.2346. The result is the nearest double, so it may still
    // differ slightly from the decimal value.
    return std::round(value * 1e4) / 1e4;
}

} // namespace

TEST(MotionMerge, RoundedCoordinatesMergeAsIfEveryPointWereCheckedEachTime)
{
    // Shapes whose ends mostly lie on the faces of the run's hull, where
    // rounding decides: zigzags across a line in a plane, ends scattered on a
    // lattice in space, and flat arcs whose runs have hundreds of corners.
    struct Shape {
        const char* name;
        double tolerance;
        // A plain function pointer is enough since the lambdas below capture nothing. They leave
        // out A and speed, so all moves have the same speed and no rotary change, and geometry
        // alone decides the merging.
        Point (*at)(int i);
    };
    // A zigzag puts its points on two parallel lines, so a run starting on one sees the other at
    // the full gap. With 0.0004 to either side the gap is 0.0008 in Y, about 0.00078 square to the
    // slope of 0.2, which fits in 0.001. With 0.0006 it is about 0.00118 and runs must split.
    const Shape shapes[] = {
        {"zigzag inside the tolerance", 0.001,
         [](int i) { return Point{Rounded(i * 0.01), Rounded(i * 0.002 + (i % 2 ? 0.0004 : -0.0004)), 0.0}; }},
        {"zigzag at the tolerance", 0.001,
         [](int i) { return Point{Rounded(i * 0.01), Rounded(i * 0.002 + (i % 2 ? 0.0005 : -0.0005)), 0.0}; }},
        {"zigzag beyond the tolerance", 0.001,
         [](int i) { return Point{Rounded(i * 0.01), Rounded(i * 0.002 + (i % 3 ? 0.0006 : -0.0006)), 0.0}; }},
        {"zigzag in a vertical plane", 0.001,
         [](int i) { return Point{5.0, Rounded(i * 0.01), Rounded(-i * 0.003 + (i % 2 ? 0.0004 : -0.0004))}; }},
        {"lattice in space", 0.001,
         [](int i) {
             // The remainders run from -500 to 499, so the offsets stay within 0.0003. Rounding to
             // four decimals then leaves at most seven levels per axis, which makes many points
             // coincide with the same lattice planes. The products stay below 2^31 for i up to
             // 3000.
             return Point{Rounded(i * 0.01), Rounded(i * 0.003 + ((i * 7919) % 1000 - 500) * 6e-7),
                          Rounded(-i * 0.002 + ((i * 104729) % 1000 - 500) * 6e-7)};
         }},
        {"flat arc", 0.001,
         [](int i) { return Point{Rounded(2000.0 * std::sin(i * 5e-6)), Rounded(2000.0 * (1.0 - std::cos(i * 5e-6))), 0.0}; }},
        {"flat helix", 0.002,
         [](int i) {
             // Ignoring the rounding, a chord of length L on radius R strays by L * L / (8 * R).
             // For R = 3000 and 0.002 that allows about 6.9, or some 770 moves of 0.009 each; the
             // flat arc above allows 4, or 400 moves of 0.01.
             return Point{Rounded(3000.0 * std::sin(i * 3e-6)), Rounded(3000.0 * (1.0 - std::cos(i * 3e-6))), Rounded(i * 1e-4)};
         }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MergeCase c{shape.name, 0, shape.tolerance, {}, {}};
        for (int i = 0; i <= 3000; ++i)
            c.points.push_back(shape.at(i));
        const std::vector<std::size_t> runs = ReferenceRuns(c.points, shape.tolerance);
        const std::vector<std::string> moves = RunMoves(c);
        ASSERT_EQ(moves.size(), runs.size());
        for (std::size_t r = 0; r < runs.size(); ++r)
            EXPECT_EQ(moves[r].rfind("MoveLine@" + std::to_string(runs[r] + 1) + " ", 0), 0u) << moves[r];
    }
}

TEST(MotionMerge, KeptCornersStayFewWhateverTheRunLength)
{
    // A hundred thousand moves of one run: the pending chain keeps a handful
    // of its ends, and the run still goes out as one line.
    RecordSink sink;
    auto interp = MergingInterp(sink, 0, 0.001);
    // The peak is sampled after each move, so a brief growth in the middle of the run counts as
    // well as the final state.
    std::size_t most = 0;
    AxisVector from = Axes(0, 0, 0);
    for (int i = 1; i <= 100000; ++i) {
        // The zigzag stays 0.0004 to either side of its centre line and the run starts at the
        // origin on that line, so the whole path fits the tolerance of 0.001 and no move releases
        // the chain.
        const AxisVector to = Axes(Rounded(i * 0.01), Rounded(i * 0.002 + (i % 2 ? 0.0004 : -0.0004)), 0.0);
        ASSERT_EQ(interp->exec.MotionCmd_MoveLine(i, from, to, 10.0, kNaN), 0);
        from = to;
        most = std::max(most, interp->exec.PendingRun().KeptCount());
    }
    // The count is of the moves that joined, not of the ends kept for checking, so it reaches the
    // full number while KeptCount stays small.
    EXPECT_EQ(interp->exec.PendingCount(), 100000);
    EXPECT_LE(most, 2 * MergeRun::kMaxHullEnds);
    EXPECT_LT(interp->exec.PendingRun().LargestAllowance(), 1e-9);
    ASSERT_EQ(interp->exec.MotionCmd_FlushPending(false), 0);
    ASSERT_EQ(sink.records.size(), 1u);
    // Exact comparison is right here: Rounded turns 100000 * 0.01 into precisely 1000.
    EXPECT_EQ(sink.records[0].move.end[0], 1000.0);
}

// Two 3-4-5 moves in one direction make a run from the origin to (6,8,0). Its length is hypot(6,
// 8) = 10 and its direction (0.6, 0.8), so values left over from either single move, with length
// 5, would fail the checks.
TEST(MotionMerge, CombinedLineHasTheGeometryOfTheWholeRun)
{
    RecordSink sink;
    auto interp = MergingInterp(sink, 0, 0.1);
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(1, Axes(0, 0, 0), Axes(3, 4, 0), 7.0, kNaN), 0);
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(2, Axes(3, 4, 0), Axes(6, 8, 0), 7.0, kNaN), 0);
    EXPECT_TRUE(sink.records.empty()) << "line moves wait for the next record";
    // While moves are pending, chainStart holds the start of the first one. Once the chain is
    // empty it is NaN again, as the end of this test checks.
    EXPECT_EQ(interp->exec.chainStart.X, 0.0);
    ASSERT_EQ(interp->exec.MotionCmd_FlushPending(false), 0);
    ASSERT_EQ(sink.records.size(), 1u);
    const MotionCmd::MovePayload& m = sink.records[0].move;
    EXPECT_DOUBLE_EQ(m.length[0], 10.0);
    EXPECT_DOUBLE_EQ(m.delta[0], 6.0);
    EXPECT_DOUBLE_EQ(m.dirStart[0], 0.6);
    EXPECT_DOUBLE_EQ(m.dirEnd[1], 0.8);
    EXPECT_DOUBLE_EQ(m.ratio[1], 0.8);
    EXPECT_EQ(m.speed, 7.0);
    // A merged record reports the line of the last move it took in, not the first.
    EXPECT_EQ(sink.records[0].line, 2);
    EXPECT_FALSE(interp->exec.HasPending());
    EXPECT_TRUE(std::isnan(interp->exec.chainStart.X));
}

// The second move continues the first in a straight line at the same speed and well within the
// tolerance, so as an ordinary line it would merge. Only the segment kind or the speed mode sets
// it apart.
TEST(MotionMerge, SynchronisedAndProbeMovesReleaseTheChainAndAreNeverMerged)
{
    for (const bool probe : {false, true}) {
        RecordSink sink;
        auto interp = MergingInterp(sink, 0, 0.5);
        ASSERT_EQ(interp->exec.MotionCmd_MoveLine(1, Axes(0, 0, 0), Axes(10, 0, 0), 10.0, kNaN), 0);
        MotionCmd::Data special;
        special.type = MotionCmd::MoveLine;
        special.line = 2;
        // Gives all nine axes a value, so that start and end differ in X alone.
        for (int i = 0; i < 9; ++i)
            special.move.start[i] = special.move.end[i] = 0.0;
        special.move.start[0] = 10.0;
        special.move.end[0] = 20.0;
        special.move.speed = 10.0;
        if (probe)
            special.move.segmentKind = 2;
        else
            special.move.speedMode = 3;
        // Derives the length and direction fields from start and end, so it has to come after both
        // are filled in.
        special.CalcLength();
        ASSERT_EQ(interp->exec.MotionCmd_Process(special), 0);
        // Two records already, without a flush: the pending line went out first and the special
        // move followed at once instead of waiting in the chain.
        ASSERT_EQ(sink.records.size(), 2u);
        EXPECT_EQ(sink.records[0].line, 1);
        EXPECT_EQ(sink.records[1].line, 2);
        EXPECT_FALSE(interp->exec.HasPending());
    }
}

TEST(MotionOutput, SeparateFlushOutputsEveryPendingMoveInOrder)
{
    RecordSink sink;
    auto interp = MergingInterp(sink, 0, 0.5);
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(0, Axes(0, 0, 0), Axes(10, 0, 0), 10.0, kNaN), 0);
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(1, Axes(10, 0, 0), Axes(20, 0, 0), 10.0, kNaN), 0);
    // These two moves are collinear and could go out as one line. Passing true hands them over one
    // by one, where false gives the combined line.
    ASSERT_EQ(interp->exec.MotionCmd_FlushPending(true), 0);
    EXPECT_EQ(sink.Briefs(), (std::vector<std::string>{"MoveLine@1 (0,0,0)->(10,0,0) v=10",
                                                      "MoveLine@2 (10,0,0)->(20,0,0) v=10"}));
    EXPECT_FALSE(interp->exec.HasPending());
}

// The line move itself succeeds because it only enters the chain. The refusal appears when the
// synchronise record forces it out, so that later call is the one that returns 2. The chain must
// be empty afterwards, or the refused move would be offered again by the next flush.
TEST(MotionOutput, RefusingMotionCallbackStopsWithTwoAndEmptiesTheChain)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    // Counts records from 0, so the very first one is refused.
    sink.refuseAt = 0;
    sink.Attach(*interp);
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(0, Axes(0, 0, 0), Axes(10, 0, 0), 10.0, kNaN), 0);
    MotionCmd::Data sync;
    sync.type = MotionCmd::Synchronize;
    EXPECT_EQ(interp->exec.MotionCmd_Process(sync), 2);
    EXPECT_EQ(interp->parsedLine.errorCode, 2);
    EXPECT_FALSE(interp->exec.HasPending());
    EXPECT_TRUE(std::isnan(interp->exec.chainStart.X));
    const auto& trace = interp->error.GetTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_STREQ(trace.front().functionName, "Interpreter::LineExecCls::MotionCmd_Process");
    EXPECT_EQ(interp->GetErrorText(), juce::String()) << "a stop carries no message";
}

TEST(MotionOutput, RefusingSegmentCallbackStopsWithTwo)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    sink.refuseSegments = true;
    // The second argument also connects the segment callback; here the refusal comes from that
    // callback, yet gives the same result 2 as a refused record.
    sink.Attach(*interp, true);
    MotionCmd::Data rapid;
    rapid.type = MotionCmd::MoveTraverse;
    EXPECT_EQ(interp->exec.MotionCmd_Process(rapid), 2);
}

// Rapid, arc and ordinary line moves each yield a segment, with kinds 2, 4 and 3, while the
// synchronised line and the spindle record yield none. The records still all arrive: five from the
// loop and the raw spindle record make six.
TEST(MotionOutput, SegmentsByRecordKind)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    sink.Attach(*interp, true);
    interp->runtime.modal.feedPerMinute = 1234.0;

    auto move = [](MotionCmd::Type type, int line, double x) {
        MotionCmd::Data r;
        r.type = type;
        r.line = line;
        for (int i = 0; i < 9; ++i)
            r.move.start[i] = r.move.end[i] = 0.0;
        r.move.end[0] = x;
        return r;
    };
    MotionCmd::Data rapid = move(MotionCmd::MoveTraverse, 1, 5.0);
    MotionCmd::Data arc = move(MotionCmd::MoveArc, 2, 6.0);
    MotionCmd::Data synch = move(MotionCmd::MoveLine, 3, 7.0);
    synch.move.speedMode = 4;
    MotionCmd::Data spindle;
    spindle.type = MotionCmd::Spindle;
    MotionCmd::Data line = move(MotionCmd::MoveLine, 4, 8.0);
    // The order matters: the plain line comes last and stays pending, so its segment exists only
    // after the raw record below has released it.
    for (MotionCmd::Data* r : {&rapid, &arc, &synch, &spindle, &line})
        ASSERT_EQ(interp->exec.MotionCmd_Process(*r), 0);
    ASSERT_EQ(interp->exec.Cmd_Raw(spindle), 0); // releases the pending line

    ASSERT_EQ(sink.segments.size(), 3u);
    EXPECT_EQ(sink.segments[0].kind, 2);
    EXPECT_EQ(sink.segments[0].x, 5.0);
    EXPECT_EQ(sink.segments[1].kind, 4);
    EXPECT_EQ(sink.segments[1].x, 6.0);
    EXPECT_EQ(sink.segments[2].kind, 3);
    EXPECT_EQ(sink.segments[2].line, 4);
    EXPECT_EQ(sink.segments[2].feed, 1234.0);
    EXPECT_EQ(sink.records.size(), 6u);
}

// With output off the calls still return 0, and a line move does not even enter the chain. Nothing
// is therefore left over that a later flush could send out.
TEST(MotionOutput, RecordsVanishWithoutErrorWhileOutputIsOff)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    sink.Attach(*interp, true);
    interp->runtime.outputOn = false;
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(0, Axes(0, 0, 0), Axes(10, 0, 0), 10.0, kNaN), 0);
    EXPECT_FALSE(interp->exec.HasPending());
    MotionCmd::Data pause;
    pause.type = MotionCmd::Pause;
    EXPECT_EQ(interp->exec.MotionCmd_Process(pause), 0);
    EXPECT_EQ(interp->exec.Cmd_Raw(pause), 0);
    EXPECT_TRUE(sink.records.empty());
    EXPECT_TRUE(sink.segments.empty());
}

TEST(MotionOutput, AppendRefusesOtherRecords)
{
    auto interp = exectest::MakeInterp();
    MotionCmd::Data pause;
    pause.type = MotionCmd::Pause;
    EXPECT_EQ(interp->exec.MotionCmd_MoveLineAppend(pause), 1);
    EXPECT_STREQ(interp->error.message, "Unexpected");
}

// The flush after the clearing finds an empty chain, which is not an error: it returns 0 and sends
// nothing.
TEST(MotionOutput, ClearPendingDropsTheChainWithoutOutput)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    sink.Attach(*interp);
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(0, Axes(0, 0, 0), Axes(10, 0, 0), 10.0, kNaN), 0);
    interp->exec.ClearPending();
    ASSERT_EQ(interp->exec.MotionCmd_FlushPending(false), 0);
    EXPECT_TRUE(sink.records.empty());
}

// The pending line has to leave first, or the owner would receive the jog ahead of a move
// programmed before it. The raw record keeps its own line number 41.
TEST(MotionOutput, RawRecordGoesOutUnchangedAfterThePendingLine)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    sink.Attach(*interp);
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(0, Axes(0, 0, 0), Axes(10, 0, 0), 10.0, kNaN), 0);
    MotionCmd::Data jog;
    jog.type = MotionCmd::Jog;
    jog.line = 41;
    ASSERT_EQ(interp->exec.Cmd_Raw(jog), 0);
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[0].type, MotionCmd::MoveLine);
    EXPECT_EQ(sink.records[1].type, MotionCmd::Jog);
    EXPECT_EQ(sink.records[1].line, 41);
}

TEST(MotionOutput, LineSpeedByFeedMode)
{
    struct SpeedCase {
        int feedMode;
        double F;
        int spindleRPMSource;
        int result;
        int speedMode;
        double speed;
        double speedValue;
    };
    // A 30 mm move; feed 600 mm/min, 0.1 mm per revolution at 1200 rpm.
    const SpeedCase cases[] = {
        {0, kNaN, 0, 0, 0, 10.0, 10.0},
        {1, 2.0, 0, 0, 1, 1.0, 2.0},
        {1, kNaN, 0, 1, 1, 0.0, 0.0},
        {2, kNaN, 0, 0, 0, 2.0, 2.0},   // the programmed speed stands for the real one
        {2, kNaN, 3, 0, 2, 2.0, 0.1},   // any other source keeps the per-revolution mode
        {5, kNaN, 0, 1, 5, 0.0, 0.0},
    };
    // The setting is global and would leak into other tests, so it is put back after the loop. The
    // loop uses only EXPECT checks, since a failing ASSERT would return before the restoring line.
    const int savedSource = theSettings.displaySpindleRPM;
    for (const SpeedCase& c : cases) {
        auto interp = exectest::MakeInterp();
        ModalState& modal = interp->runtime.modal;
        modal.feedMode = c.feedMode;
        modal.feedPerMinute = 600.0;
        modal.feedPerRevolution = 0.1;
        modal.spindleSpeed = 1200.0;
        theSettings.displaySpindleRPM = c.spindleRPMSource;
        MotionCmd::Data move;
        move.type = MotionCmd::MoveLine;
        for (int i = 0; i < 9; ++i)
            move.move.start[i] = move.move.end[i] = 0.0;
        move.move.end[0] = 30.0;
        move.CalcLength();
        const int result = interp->exec.MotionCmd_MoveLineSetSpeed(move, c.F);
        EXPECT_EQ(result, c.result) << "mode " << c.feedMode;
        // Checked for failing cases as well: the mode is already set in the record when the call
        // returns 1.
        EXPECT_EQ(move.move.speedMode, c.speedMode) << "mode " << c.feedMode;
        if (result == 0) {
            EXPECT_DOUBLE_EQ(move.move.speed, c.speed) << "mode " << c.feedMode;
            EXPECT_DOUBLE_EQ(move.move.speedValue, c.speedValue) << "mode " << c.feedMode;
        }
        if (c.feedMode == 1 && result != 0) {
            EXPECT_STREQ(interp->error.message, "Inverse time move without F word is not valid");
        }
    }
    theSettings.displaySpindleRPM = savedSource;
}

TEST(MotionOutput, ExplicitSpeedIsUsedAsIs)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    sink.Attach(*interp);
    interp->runtime.modal.feedMode = 1; // would need an F
    // Inverse time without an F word is refused when the speed is left open. An explicit 3.5
    // bypasses the feed mode, so the call succeeds and the record goes out with speed mode 0.
    ASSERT_EQ(interp->exec.MotionCmd_MoveLine(0, Axes(0, 0, 0), Axes(10, 0, 0), 3.5, kNaN), 0);
    ASSERT_EQ(interp->exec.MotionCmd_FlushPending(false), 0);
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].move.speedMode, 0);
    EXPECT_EQ(sink.records[0].move.speed, 3.5);
    EXPECT_EQ(sink.records[0].move.speedValue, 3.5);
}

TEST(MotionOutput, MoveAloneInItsChainGoesOutWithTheGeometryOfItsOwnEnds)
{
    struct AloneCase {
        const char* name;
        AxisVector start;
        AxisVector end;
        double speed; // NaN: by the feed mode
        int feedMode;
        double F;
    };
    // Takes the vector by value and returns the changed copy, so one axis beyond X, Y and Z can be
    // set within the table.
    auto with = [](AxisVector v, int axis, double value) {
        *v.AxisPtr(axis) = value;
        return v;
    };
    const AloneCase cases[] = {
        {"along X", Axes(0, 0, 0), Axes(10, 0, 0), 10.0, 0, kNaN},
        {"in space", Axes(1.5, -2, 3), Axes(4.5, 2, 15), 10.0, 0, kNaN},
        {"no travel", Axes(1.5, -2, 3), Axes(1.5, -2, 3), 10.0, 0, kNaN},
        {"signed zeros", Axes(-0.0, 0.0, -0.0), Axes(0.0, -0.0, 2.0), 10.0, 0, kNaN},
        {"rotary only", Axes(0, 0, 0), with(Axes(0, 0, 0), 3, 90.0), 10.0, 0, kNaN},
        {"linear and rotary", Axes(1, 1, 1), with(Axes(4, 5, 1), 4, -30.0), 10.0, 0, kNaN},
        {"third group", Axes(0, 0, 0), with(Axes(0, 1, 0), 6, 5.0), 10.0, 0, kNaN},
        {"feed per minute", Axes(0, 0, 0), Axes(3, 4, 0), kNaN, 0, kNaN},
        {"inverse time", Axes(0, 0, 0), Axes(3, 4, 0), kNaN, 1, 2.0},
    };
    // A single move must give the same record whether merging is possible or switched off by
    // tolerance 0.
    for (const bool merging : {true, false}) {
        for (const AloneCase& c : cases) {
            RecordSink sink;
            auto interp = MergingInterp(sink, 0, merging ? 0.01 : 0.0);
            interp->runtime.modal.feedMode = c.feedMode;
            interp->runtime.modal.feedPerMinute = 600.0;
            ASSERT_EQ(interp->exec.MotionCmd_MoveLine(7, c.start, c.end, c.speed, c.F), 0) << c.name;
            ASSERT_EQ(interp->exec.MotionCmd_FlushPending(false), 0) << c.name;
            ASSERT_EQ(sink.records.size(), 1u) << c.name;
            // The long way: the line from the chain's start to its end,
            // every derived field worked out again.
            MotionCmd::Data expected = sink.records[0];
            // Writes the case's own start into the copy and derives the remaining fields afresh.
            // If the chain had changed the start or kept stale geometry, the two records would
            // differ.
            for (int axis = 0; axis < kAxisCount; ++axis)
                expected.move.start[axis] = c.start.GetAxis(axis);
            expected.CalcLength();
            // Compares bits rather than values, so 0.0 and -0.0 count as different, which is what
            // the signed zeros case relies on, and identical NaN fields count as equal, which ==
            // would deny.
            EXPECT_EQ(std::memcmp(&sink.records[0], &expected, sizeof expected), 0) << c.name;
            EXPECT_EQ(sink.records[0].line, 7) << c.name;
        }
    }
}
