// Backlash on arcs: the reversal table, and arcs cut at every reversal they
// pass, with a take-up piece (planner) or a stop (controller) there.
#include "LookaheadTestSupport.h"

#include "motion/lookahead/Geometry.h"

using namespace lookaheadtest;

namespace {

// Type 2 makes the planner insert take-up pieces, type 1 leaves the compensation to the
// controller. x and y are the play of the first two motors.
SettingsData ArcSettings(int type, double x = 0.05, double y = 0.05)
{
    SettingsData s = DefaultSettings();
    s.motorBacklashType = type;
    s.motorBacklash[0] = x;
    s.motorBacklash[1] = y;
    s.ignoreLimits = 3;
    return s;
}

// The pieces of an arc command in the order they run.
std::vector<const Data*> Pieces(const Data& cmd)
{
    // The command itself is the first piece: cutting shortens it in place and appends the rest to
    // it as extra records.
    std::vector<const Data*> pieces{ &cmd };
    for (int i = 0; i < cmd.DataExCount(); ++i)
        pieces.push_back(cmd.DataEx(i));
    return pieces;
}

// Measures from the piece's own center, which is shifted along with the backlash offsets. The end
// angle may lie outside the range of atan2, so it is wrapped first: 1.5 pi becomes -pi/2.
void ExpectOnCircle(const Data& arc, const char* what)
{
    const double dx = arc.move.end[0] - arc.move.center[0];
    const double dy = arc.move.end[1] - arc.move.center[1];
    EXPECT_NEAR(std::hypot(dx, dy), arc.move.radius, 1e-9) << what;
    EXPECT_NEAR(std::atan2(dy, dx), std::remainder(arc.move.angleEnd, 2 * kPi), 1e-9) << what;
}

} // namespace

// The expected results are six different angles, from -pi to 1.5 pi in quarter turns, which agrees
// with the count of six. The extra turn at the ends lets a search that starts at pi or -pi find
// its next reversal without wrapping. A start within 1e-11 of a reversal counts as being on it:
// just above -pi, going backwards, the answer is pi/2 and not -pi.
TEST(BacklashArcTable, NextReversalInTheDirectionOfTravel)
{
    Blend b;
    SettingsData s = DefaultSettings();
    b.SetSettings(&s);
    ASSERT_TRUE(b.CalcBacklashAngleArray(nullptr));
    ASSERT_EQ(b.angleCount, 6);
    struct Case {
        double a, sweep, expected;
    } cases[] = {
        { 0.3, 1, kPi / 2 },       { 0.3, -1, 0.0 },         { 0.0, 1, kPi / 2 },
        { 0.0, -1, -kPi / 2 },     { kPi, 1, 1.5 * kPi },    { kPi, -1, kPi / 2 },
        { -3.0, -1, -kPi },        { -3.0, 1, -kPi / 2 },    { 3.0, 1, kPi },
        { 5.0, 1, 0.0 },           { 0.3, 0, 0.0 },          { -kPi + 1e-11, -1, kPi / 2 },
        { -kPi + 1e-11, 1, 1.5 * kPi }, { kPi / 2 + 1e-11, 1, kPi }, { 2 * kPi, -1, -kPi / 2 },
    };
    for (const Case& c : cases) {
        const double r = b.FindBacklashAngle(c.a, c.sweep);
        EXPECT_NEAR(r, c.expected, 1e-12) << c.a << " " << c.sweep;
        if (c.sweep != 0) {
            // Compared after wrapping, because the result may be given in another turn. From 5.0
            // going forward the answer is 0.0; the difference of -5.0 wraps to about 1.28, which
            // is ahead.
            EXPECT_GT(Lookahead::WrapAngle(r - c.a) * c.sweep, 0.0) << "ahead in the direction of travel";
        }
    }
    // For these kinematics no table is built. A fresh Blend is used so that no angles from the
    // first one can linger, and a lookup in the empty table gives 0.0.
    s.motionKinematics = 2;
    Blend other;
    other.SetSettings(&s);
    EXPECT_FALSE(other.CalcBacklashAngleArray(nullptr));
    EXPECT_EQ(other.angleCount, 0);
    EXPECT_EQ(other.FindBacklashAngle(0.3, 1), 0.0);
}

// The arc runs counterclockwise from (0, -10) through (10, 0) to (0, 10), so X turns round at
// angle 0. The result is a quarter arc, a line of 0.05 in -X and a second quarter arc whose center
// is shifted by the same 0.05. Each quarter is 10 * pi/2 = 5 pi long.
TEST(BacklashArc, HalfCircleIsCutAtItsOneReversalWithATakeUp)
{
    Analyzer an(ArcSettings(2));
    an.Start(XYZ(0, -10));
    Data* arc = an.Take(Arc(XYZ(0, 0), 10, -kPi / 2, kPi));
    ASSERT_EQ(arc->DataExCount(), 2) << "the end at pi/2 is not cut";
    const Data& t = *arc->DataEx(0);
    const Data& rest = *arc->DataEx(1);

    EXPECT_NEAR(arc->move.angle, kPi / 2, 1e-12);
    EXPECT_NEAR(arc->move.angleEnd, 0.0, 1e-12);
    EXPECT_NEAR(arc->move.end[0], 10.0, 1e-12);
    EXPECT_NEAR(arc->move.end[1], 0.0, 1e-12);
    EXPECT_NEAR(arc->move.length[0], 5 * kPi, 1e-12);
    // The arc arrives heading +Y and the take-up leaves along -X, hence a right angle.
    EXPECT_NEAR(arc->move.angleToNext[0], kPi / 2, 1e-15) << "stops at the reversal";

    EXPECT_EQ(t.type, MotionCmd::MoveLine);
    EXPECT_NEAR(t.move.end[0], 9.95, 1e-12);
    EXPECT_NEAR(t.move.end[1], 0.0, 1e-12);
    EXPECT_NEAR(t.move.length[0], 0.05, 1e-15);
    EXPECT_EQ(t.move.dirStart[0], -1.0);
    EXPECT_EQ(t.move.transitionEnd.backlashDir[0], 0.05);
    EXPECT_NEAR(t.move.angleToNext[0], kPi / 2, 1e-15);

    EXPECT_EQ(rest.type, MotionCmd::MoveArc);
    EXPECT_EQ(rest.ringIndex, arc->ringIndex);
    EXPECT_NEAR(rest.move.angleStart, 0.0, 1e-12);
    EXPECT_NEAR(rest.move.angle, kPi / 2, 1e-12);
    EXPECT_NEAR(rest.move.center[0], -0.05, 1e-15);
    EXPECT_NEAR(rest.move.end[0], -0.05, 1e-12);
    EXPECT_NEAR(rest.move.end[1], 10.0, 1e-12);
    EXPECT_NEAR(rest.move.length[0], 5 * kPi, 1e-12);
    EXPECT_NEAR(rest.move.dirStart[0], 0.0, 1e-12);
    EXPECT_NEAR(rest.move.dirStart[1], 1.0, 1e-12);
    EXPECT_EQ(rest.move.transitionEnd.backlashDir[0], 0.05);
    EXPECT_EQ(rest.move.transitionStart.length[0], 0.0);
    ExpectOnCircle(*arc, "first piece");
    ExpectOnCircle(rest, "rest");
    // The next move is planned from the shifted end, so the offset has to be part of the stored
    // position.
    EXPECT_NEAR(an.backlash.lastPos[0], -0.05, 1e-12);
    EXPECT_NEAR(an.backlash.lastPos[1], 10.0, 1e-12);
}

// A circle meets a reversal every quarter turn. Starting at 0.3 or 2.0 it passes all four, while
// starting on a reversal leaves three inside, since the shared start and end point is not cut.
// Each cut appends two records, a take-up line and the remaining arc.
TEST(BacklashArc, FullCircleIsCutAtEachReversalInside)
{
    struct Case {
        double start;
        int cuts;
    } cases[] = { { 0.0, 3 }, { 0.3, 4 }, { -kPi / 2, 3 }, { 2.0, 4 } };
    for (const Case& c : cases) {
        for (double sweep : { 2 * kPi, -2 * kPi }) {
            Analyzer an(ArcSettings(2));
            an.Start(XYZ(10 * std::cos(c.start), 10 * std::sin(c.start)));
            Data* arc = an.Take(Arc(XYZ(0, 0), 10, c.start, sweep));
            ASSERT_EQ(arc->DataExCount(), 2 * c.cuts) << c.start << " " << sweep;
            double total = 0.0;
            double length = 0.0;
            for (const Data* piece : Pieces(*arc)) {
                // The take-up lines add no sweep; the arcs alone have to add up to the full turn
                // and to 2 pi * 10 = 20 pi of length.
                if (piece->type != MotionCmd::MoveArc)
                    continue;
                EXPECT_GT(piece->move.angle * sweep, 0.0);
                total += piece->move.angle;
                length += piece->move.length[0];
                ExpectOnCircle(*piece, "piece");
            }
            EXPECT_NEAR(total, sweep, 1e-9);
            EXPECT_NEAR(length, 20 * kPi, 1e-9);
            // Every reversal taken up: the end is the programmed end less the final offsets.
            const Data* last = Pieces(*arc).back();
            for (int i = 0; i < 2; ++i)
                EXPECT_NEAR(last->move.end[i], (i == 0 ? 10 * std::cos(c.start) : 10 * std::sin(c.start)) -
                                                   an.backlash.offset[i], 1e-9);
        }
    }
}

// The reversal lies at angle 0 and the arc ends at 0 plus beyond. Up to 1e-10 past it the arc
// stays whole, which avoids a sliver of an arc; at 2e-10 it is cut into arc, take-up and rest.
TEST(BacklashArc, ReversalWithinToleranceOfTheEndIsNotCut)
{
    for (double beyond : { -5e-11, 5e-11, 2e-10 }) {
        Analyzer an(ArcSettings(2));
        an.Start(XYZ(0, -10));
        Data* arc = an.Take(Arc(XYZ(0, 0), 10, -kPi / 2, kPi / 2 + beyond));
        EXPECT_EQ(arc->DataExCount(), beyond > 1e-10 ? 2 : 0) << beyond;
    }
}

// With type 1 a cut appends just the remaining arc, so there is one extra record and no take-up
// line. The first piece stops at the reversal, and the change of backlashDir from 0 to 0.05 marks
// X as reversed.
TEST(BacklashArc, ControllerCompensationStopsAtEachReversal)
{
    Analyzer an(ArcSettings(1));
    an.Start(XYZ(0, -10));
    Data* arc = an.Take(Arc(XYZ(0, 0), 10, -kPi / 2, kPi));
    ASSERT_EQ(arc->DataExCount(), 1);
    const Data& rest = *arc->DataEx(0);
    EXPECT_EQ(arc->move.stopAtEnd, 1);
    // Both pieces share the tangent at the cut, so the stop comes from stopAtEnd and not from a
    // corner angle.
    EXPECT_EQ(arc->move.angleToNext[0], 0.0);
    EXPECT_EQ(arc->move.transitionEnd.backlashDir[0], 0.0);
    EXPECT_EQ(rest.move.transitionEnd.backlashDir[0], 0.05);
    EXPECT_EQ(rest.move.center[0], 0.0) << "not shifted";
    EXPECT_NEAR(rest.move.end[0], 0.0, 1e-12);
    EXPECT_NEAR(rest.move.end[1], 10.0, 1e-12);
    EXPECT_EQ(rest.move.stopAtEnd, 0);
}

// X turns round at angle 0 but has no play. The cut is still made with both records, so the layout
// stays the same, and the zero-length take-up must carry a zero direction instead of one divided
// by its length.
TEST(BacklashArc, ReversalOfAnAxisWithoutPlayIsCutWithAnEmptyTakeUp)
{
    Analyzer an(ArcSettings(2, 0.0, 0.05));
    an.Start(XYZ(0, -10));
    Data* arc = an.Take(Arc(XYZ(0, 0), 10, -kPi / 2, kPi));
    ASSERT_EQ(arc->DataExCount(), 2);
    const Data& t = *arc->DataEx(0);
    EXPECT_EQ(t.move.length[0], 0.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t.move.dirStart[i], 0.0);
    EXPECT_NEAR(arc->DataEx(1)->move.end[0], 0.0, 1e-12);
}

// The same kinematics id for which the reversal table is refused, so there is no angle to cut at.
TEST(BacklashArc, OtherKinematicsLeaveArcsUncut)
{
    SettingsData s = ArcSettings(2);
    s.motionKinematics = 2;
    Analyzer an(s);
    an.Start(XYZ(0, -10));
    Data* arc = an.Take(Arc(XYZ(0, 0), 10, -kPi / 2, kPi));
    EXPECT_EQ(arc->DataExCount(), 0);
}

TEST(BacklashArc, RotaryTravelIsSharedInProportion)
{
    Analyzer an(ArcSettings(2));
    an.Start(XYZ(0, -10));
    Data move = Arc(XYZ(0, 0), 10, -kPi / 2, kPi);
    // The rotary axis is added after the arc was built, so the lengths have to be calculated
    // again. The cut halfway round gives each arc 45 of the 90 degrees, and the axis stands still
    // during the take-up.
    move.move.start[3] = 0;
    move.move.end[3] = 90;
    move.CalcLength();
    Data* arc = an.Take(move);
    ASSERT_EQ(arc->DataExCount(), 2);
    const Data& t = *arc->DataEx(0);
    const Data& rest = *arc->DataEx(1);
    EXPECT_NEAR(arc->move.length[1], 45.0, 1e-9);
    EXPECT_NEAR(rest.move.length[1], 45.0, 1e-9);
    EXPECT_EQ(t.move.length[1], 0.0);
    EXPECT_NEAR(arc->move.end[3], 45.0, 1e-9);
    EXPECT_NEAR(t.move.end[3], 45.0, 1e-9);
    EXPECT_NEAR(rest.move.end[3], 90.0, 1e-12);
}

// A sweep of 1e7 radians would pass more than six million reversals. At most 1024 cuts are made,
// each with two extra records, so the count stays finite and memory bounded.
TEST(BacklashArc, DamagedSweepCutsABoundedNumberOfTimes)
{
    Analyzer an(ArcSettings(2));
    an.Start(XYZ(10, 0));
    Data move = Arc(XYZ(0, 0), 10, 0.1, 1e7);
    Data* arc = an.Take(move);
    EXPECT_LE(arc->DataExCount(), 2 * 1024);
    EXPECT_GT(arc->DataExCount(), 0);
}
