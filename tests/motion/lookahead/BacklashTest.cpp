// Backlash at corners: the offsets, the take-up placed where an axis
// reverses (three ways, by motionBlendBacklash), compensation by the
// controller, and the chain rule that says how far the interpolator may plan.
#include "LookaheadTestSupport.h"

#include "motion/lookahead/Geometry.h"

#include <limits>

using namespace lookaheadtest;

namespace {

// Type 0 means no compensation, 1 compensation by the controller and 2 by the planner. x and y are
// the play of the first two motors; the other axes keep their defaults.
SettingsData BacklashSettings(int type, double x = 0.05, double y = 0.05)
{
    SettingsData s = DefaultSettings();
    s.motorBacklashType = type;
    s.motorBacklash[0] = x;
    s.motorBacklash[1] = y;
    return s;
}


// A record without travel, used to show that it neither ends nor advances the chain of moves
// around it.
Data Spindle()
{
    Data d;
    d.type = MotionCmd::Spindle;
    d.spindle.state = 1;
    d.spindle.rpm = 1000;
    return d;
}

} // namespace

// Going back, X first takes up 0.05 from 10 to 9.95 and the whole move is then shifted, so it ends
// at -0.05. Going forward again it takes up the play from -0.05 to 0 and ends at the programmed
// 10. The offset is therefore 0 while X runs positive and 0.05 while it runs negative.
TEST(BacklashCorner, PlannerTakesUpAReversalBeforeTheNextMove)
{
    // X +10, -10, +10 with 0.05 of play on X; blending on and off.
    for (bool blending : { true, false }) {
        Analyzer an(BacklashSettings(2));
        an.Start();
        an.Take(MotionModeRecord(blending, blending ? 0.1 : 0.0));
        const Data* out = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
        EXPECT_EQ(out->move.end[0], 10.0);
        EXPECT_EQ(out->move.transitionStart.length[0], 0.0);

        const Data* back = an.Take(Line(XYZ(10, 0), XYZ(0, 0)));
        const MotionCmd::TransitionBlock& t = back->move.transitionStart;
        EXPECT_NEAR(t.point[0], 9.95, 1e-15) << blending;
        EXPECT_NEAR(t.length[0], 0.05, 1e-15);
        // A full reversal has no corner to round, so the radius is 0 and the results are the same
        // with blending on and off.
        EXPECT_EQ(t.radius[0], 0.0);
        EXPECT_EQ(t.dir[0], -1.0);
        EXPECT_NEAR(back->move.end[0], -0.05, 1e-15);
        EXPECT_EQ(back->move.transitionEnd.backlashDir[0], 0.05);
        // Slot 1 holds the mode record and slot 2 the first move. The take-up sits in the start
        // transition of the reversing move, so neither of them gets an extra record.
        EXPECT_EQ(an.ring[1].DataExCount() + an.ring[2].DataExCount(), 0);

        const Data* again = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
        EXPECT_NEAR(again->move.transitionStart.point[0], 0.0, 1e-15);
        EXPECT_NEAR(again->move.transitionStart.length[0], 0.05, 1e-15);
        EXPECT_EQ(again->move.transitionStart.dir[0], 1.0);
        EXPECT_EQ(again->move.end[0], 10.0);
        EXPECT_EQ(again->move.transitionEnd.backlashDir[0], 0.0);
    }
}

// The stop is written into the earlier move only once the reversing one has been analyzed, which
// is why the same record is checked before and after. Nothing is shifted here; backlashDir carries
// the play that applies on each axis.
TEST(BacklashCorner, ControllerCompensationStopsBeforeTheReversalAndKeepsTheProgrammedPath)
{
    Analyzer an(BacklashSettings(1));
    an.Start();
    Data* out = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
    EXPECT_EQ(out->move.stopAtEnd, 0);
    const Data* back = an.Take(Line(XYZ(10, 0), XYZ(0, 0)));
    EXPECT_EQ(out->move.stopAtEnd, 1);
    EXPECT_EQ(back->move.end[0], 0.0);
    EXPECT_EQ(back->move.transitionStart.length[0], 0.0);
    EXPECT_EQ(back->move.transitionEnd.backlashDir[0], 0.05);
    EXPECT_EQ(back->move.transitionEnd.backlashDir[1], 0.0);
    EXPECT_EQ(back->DataExCount(), 0);
}

// From the top the arc runs counterclockwise to (-10, 0). Its start direction has no Y part to
// take a sign from, yet Y falls at once, so the sign has to come from a point further on. Both
// axes end up running negative with their 0.05 offset.
TEST(BacklashCorner, ArcStartingAtAReversalDecidesFromFurtherAlongTheArc)
{
    // A quarter circle from the top (start direction -X, no Y component).
    Analyzer an(BacklashSettings(2));
    an.Start(XYZ(0, 10));
    an.Take(Arc(XYZ(0, 0), 10, kPi / 2, kPi / 2));
    EXPECT_EQ(an.backlash.offset[1], 0.05) << "Y falls either way from the top";
    EXPECT_EQ(an.backlash.offset[0], 0.05);
    EXPECT_NEAR(an.backlash.takeUp[1], -0.05, 1e-15);
}

// The rotary group has no travel in this move. If the stray direction were used, the axis would
// get an offset of 0.1 without being programmed to turn.
TEST(BacklashCorner, AGroupWithoutLengthKeepsItsOffsets)
{
    SettingsData s = BacklashSettings(2);
    s.motorBacklash[3] = 0.1;
    Analyzer an(s);
    an.Start();
    Data move = Line(XYZ(0, 0), XYZ(10, 0));
    move.move.dirStart[3] = -1.0; // a direction without travel
    an.Take(move);
    EXPECT_EQ(an.backlash.offset[3], 0.0);
}

TEST(BacklashCorner, WithoutBacklashOnlyTheMotorLimitsAndBlendingApply)
{
    // Two ways of having no backlash: type 0 with play entered, and type 2 with the play set to
    // zero. Both must behave alike.
    for (int type : { 0, 2 }) {
        SettingsData s = BacklashSettings(type, type == 0 ? 0.05 : 0.0, 0.0);
        s.motorLimitPos[0] = 150; // tighter than the motion limit of 200
        Analyzer an(s);
        an.Start();
        Data* out = an.Take(Line(XYZ(0, 0), XYZ(180, 0)));
        EXPECT_TRUE(an.backlash.limitReached) << type;
        EXPECT_EQ(out->move.end[0], 150.0);
        // Starts at 150, where the limit cut the first move off, and not at the programmed 180.
        an.Take(Line(XYZ(150, 0), XYZ(150, 10)));
        EXPECT_GT(out->move.transitionEnd.length[0], 0.0) << "blended";
        EXPECT_EQ(out->move.transitionEnd.backlashDir[0], 0.0);
    }
}

TEST(BacklashCorner, MotionModeSetsBlendingAndLowersTheTolerance)
{
    Analyzer an(BacklashSettings(0));
    an.Start();
    struct Case {
        bool blend;
        double tolerance;
        double expected;
    } cases[] = {
        { true, 0.02, 0.02 },
        { true, 5.0, 1.5 },
        { false, 0.0, 0.0 },
        { true, -1.0, 0.0 },
        { true, std::numeric_limits<double>::quiet_NaN(), 1.5 },
    };
    for (const Case& c : cases) {
        an.Take(MotionModeRecord(c.blend, c.tolerance));
        EXPECT_EQ(an.backlash.blend.blendEnabled, c.blend);
        for (double t : an.backlash.blend.tolerance)
            EXPECT_EQ(t, c.expected) << c.tolerance;
        // A mode record ends the chain, so the next move is not blended with one planned under the
        // earlier mode.
        EXPECT_EQ(an.backlash.prevIndex, -1);
    }
}

TEST(BacklashCorner, TakeUpAbsorbedByMovingTheCorner)
{
    // +X then +Y while Y last moved negative: Y takes up 0.05 at the corner.
    for (bool blendAfter : { false, true }) {
        SettingsData s = BacklashSettings(2);
        s.motionBlendBacklash = 2;
        // The right angle of pi/2, about 1.57, is above this limit, so the blend is skipped and
        // the moved corner can be checked by itself.
        if (!blendAfter)
            s.motionBreakAngle[0] = 1.0; // the right angle is then an exact stop
        Analyzer an(s);
        // The second argument gives Y an offset of 0.05 at the start, as if it had last run
        // negative. The first move therefore ends at Y -0.05, and Y reverses at the corner.
        an.Start({}, XYZ(0, 0.05));
        an.Take(MotionModeRecord(true, 0.1));
        Data* first = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
        EXPECT_NEAR(first->move.end[1], -0.05, 1e-15);
        Data* second = an.Take(Line(XYZ(10, 0), XYZ(10, 10)));
        EXPECT_TRUE(an.backlash.cornerMoved[0]);
        EXPECT_EQ(first->DataExCount(), 0);
        EXPECT_EQ(second->move.transitionStart.dir[1], 0.0) << "no take-up transition";
        EXPECT_EQ(second->move.end[1], 10.0);
        if (!blendAfter) {
            // s = 0: the corner stays at the first move's end, the second
            // move runs from there to its shifted end.
            EXPECT_NEAR(first->move.end[0], 10.0, 1e-15);
            EXPECT_NEAR(first->move.end[1], -0.05, 1e-15);
            EXPECT_NEAR(first->move.length[0], 10.0, 1e-15);
            // The second move absorbs the take-up: it runs from Y -0.05 to 10, so it is 10.05
            // long.
            EXPECT_NEAR(second->move.length[0], 10.05, 1e-12);
            EXPECT_EQ(second->move.transitionStart.length[0], 0.0);
        } else {
            // The blend then rounds the moved corner.
            const double d = first->move.transitionEnd.radius[0]; // right angle: d = r
            EXPECT_GT(d, 0.0);
            EXPECT_NEAR(first->move.length[0], 10.0 - d, 1e-12);
            EXPECT_NEAR(second->move.length[0], 10.05 - d, 1e-12);
            EXPECT_NEAR(second->move.transitionStart.point[1], -0.05 + d, 1e-12);
        }
    }
}

// In this mode the take-up becomes a line of its own, from (10, -0.05) to (10, 0), appended to the
// first move. The corner therefore lies between the first move and the take-up, and the second
// move simply continues in +Y.
TEST(BacklashCorner, TakeUpBlendedAsAMoveOfItsOwn)
{
    SettingsData s = BacklashSettings(2);
    s.motionBlendBacklash = 1;
    Analyzer an(s);
    an.Start({}, XYZ(0, 0.05));
    an.Take(MotionModeRecord(true, 0.1));
    Data* first = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
    Data* second = an.Take(Line(XYZ(10, 0), XYZ(10, 10)));
    ASSERT_EQ(first->DataExCount(), 1);
    const Data& t = *first->DataEx(0);
    EXPECT_EQ(t.type, MotionCmd::MoveLine);
    // The extra record belongs to the first move, so it carries that move's ring slot, program
    // line and speed.
    EXPECT_EQ(t.ringIndex, first->ringIndex);
    EXPECT_EQ(t.line, first->line);
    EXPECT_EQ(t.move.speed, first->move.speed);
    EXPECT_NEAR(t.move.end[0], 10.0, 1e-15);
    EXPECT_NEAR(t.move.end[1], 0.0, 1e-15);
    EXPECT_EQ(t.move.dirStart[1], 1.0);
    EXPECT_EQ(t.move.transitionEnd.backlashDir[1], 0.0);
    EXPECT_EQ(t.move.angleToNext[0], 0.0) << "the take-up runs on in the second move's direction";
    // The corner before the take-up is blended within half its length.
    EXPECT_GT(first->move.transitionEnd.length[0], 0.0);
    EXPECT_EQ(first->move.angleToNext[0], 0.0);
    // The blend eats into the start of the 0.05 long take-up and may use at most half of it,
    // 0.025. The 1e-15 allows for rounding.
    EXPECT_NEAR(t.move.length[0], 0.05 - first->move.transitionEnd.radius[0], 1e-12);
    EXPECT_LE(first->move.transitionEnd.radius[0], 0.025 + 1e-15);
    EXPECT_EQ(second->move.transitionStart.length[0], 0.0);
}

TEST(BacklashCorner, TurningAnglesOfATakeUpNeverTurnNaN)
{
    // Directions a rounding step longer than one: acos of 1 + 2e-16.
    Analyzer an(BacklashSettings(2));
    // The records are built by hand and the take-up is set directly, so that the directions can be
    // made slightly too long. Their product lies just above 1, where acos gives NaN; an angle of 0
    // shows that this did not get through.
    Data prev = Line(XYZ(0, 0), XYZ(10, 0));
    prev.move.dirEnd[0] = std::nextafter(1.0, 2.0);
    Data cmd = Line(XYZ(10, 0), XYZ(20, 0));
    cmd.move.dirStart[0] = std::nextafter(1.0, 2.0);
    an.backlash.takeUp[0] = 0.05;
    an.backlash.AppendCornerBacklash(&prev, &cmd);
    EXPECT_EQ(prev.move.angleToNext[0], 0.0);
    ASSERT_EQ(prev.DataExCount(), 1);
    EXPECT_EQ(prev.DataEx(0)->move.angleToNext[0], 0.0);
}

// The ring has six slots. A plain move is held back, because its end may still change when the
// next move arrives: the planner may go one slot behind it, and prevIndex names the held move. A
// move whose end is settled releases its own slot and sets prevIndex to -1.
TEST(BacklashChain, EachCommandSaysHowFarThePlannerMayGo)
{
    Analyzer an(BacklashSettings(0), 6);
    an.Start(); // slot 0
    Data stopping = Line(XYZ(1, 0), XYZ(2, 0));
    stopping.move.stopAtEnd = 1;
    Data following = Line(XYZ(2, 0), XYZ(3, 0));
    following.move.speedMode = 4;
    Data delay;
    delay.type = MotionCmd::Delay;
    struct Step {
        Data record;
        int analyzeIndex;
        int prevIndex;
    } steps[] = {
        { Line(XYZ(0, 0), XYZ(1, 0)), 0, 1 },                             // slot 1: one behind
        { Spindle(), 0, 1 },                                              // slot 2: no change
        { stopping, 3, -1 },                                              // slot 3: stops there
        { Line(XYZ(2, 0), XYZ(3, 0), 10, MotionCmd::MoveTraverse), 4, -1 }, // slot 4
        { following, 5, -1 },                                             // slot 5: follows the spindle
        { Line(XYZ(3, 0), XYZ(4, 0)), 5, 0 },                             // slot 0: wraps round
        { delay, 1, -1 },                                                 // slot 1
    };
    for (const Step& step : steps) {
        const Data* cmd = an.Take(step.record);
        EXPECT_EQ(an.lastIndex, step.analyzeIndex) << "slot " << cmd->ringIndex;
        EXPECT_EQ(an.backlash.prevIndex, step.prevIndex) << "slot " << cmd->ringIndex;
    }
    Data line = Line(XYZ(4, 0), XYZ(5, 0));
    // The slot is set by hand to ask for the index directly. Slot 3 is held back, giving 2; with
    // maxSpeedMode on, the same move is released at once, giving 3 and no held move.
    line.ringIndex = 3;
    EXPECT_EQ(an.backlash.GetAnalyzeIndex(&line), 2);
    EXPECT_EQ(an.backlash.prevIndex, 3);
    an.backlash.maxSpeedMode = true;
    EXPECT_EQ(an.backlash.GetAnalyzeIndex(&line), 3);
    EXPECT_EQ(an.backlash.prevIndex, -1);
}

// The spindle record leaves prevIndex alone, so the second line still finds the first one two
// slots back and can change its end.
TEST(BacklashChain, MovesAroundASpindleCommandAreBlendedAsNeighbours)
{
    Analyzer an(BacklashSettings(0));
    an.Start();
    Data* first = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
    an.Take(Spindle());
    Data* second = an.Take(Line(XYZ(10, 0), XYZ(10, 10)));
    EXPECT_GT(first->move.transitionEnd.length[0], 0.0);
    EXPECT_GT(second->move.transitionStart.length[0], 0.0);
}

TEST(BacklashChain, ExactStopModeLeavesCornersAlone)
{
    Analyzer an(BacklashSettings(0));
    an.Start();
    an.Take(MotionModeRecord(false, 0.0));
    Data* first = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
    an.Take(Line(XYZ(10, 0), XYZ(10, 10)));
    EXPECT_EQ(first->move.transitionEnd.length[0], 0.0);
    EXPECT_EQ(first->move.end[0], 10.0);
}

// Two straight lines that meet lie in one plane, so they pass even out of XY. Once an arc is
// involved, the neighbour has to stay in the arc's plane, and a rise along the axis of the arc
// rules the corner out on either side.
TEST(BacklashPlane, OnlyCornersInOnePlaneWithoutAHelixAreBlendable)
{
    Backlash b;
    // These lines end at the origin and the arcs start there, so each pair built from them meets
    // in a real corner.
    const Data lineXY = Line(XYZ(-10, 0), XYZ(0, 0));
    const Data lineXZ = Line(XYZ(-10, 0, -10), XYZ(0, 0, 0));
    const Data arcXY = Arc(XYZ(0, 5), 5, -kPi / 2, 1.0);
    const Data arcXY2 = Arc(XYZ(0, 5), 5, -kPi / 2, 1.0);
    const Data arcYZ = Arc(XYZ(0, 5, 0), 5, kPi, 1.0, 10.0, -1);
    const Data arcYZ2 = Arc(XYZ(0, 0, 5), 5, -kPi / 2, 1.0, 10.0, -1);
    const Data helix = Arc(XYZ(0, 5), 5, -kPi / 2, 1.0, 10.0, 0, 2.0);
    struct Case {
        const Data* first;
        const Data* second;
        bool expected;
        const char* what;
    } cases[] = {
        { &lineXY, &lineXZ, true, "two lines" },
        { &arcXY, &arcXY2, true, "two arcs in one plane" },
        { &arcXY, &arcYZ, false, "arcs in two planes" },
        { &arcYZ, &arcYZ2, true, "two arcs in YZ" },
        { &lineXZ, &arcXY, false, "a line out of the arc's plane" },
        { &lineXY, &arcYZ, false, "arc and line outside XY" },
        { &lineXY, &helix, false, "a helix" },
        { &helix, &arcXY, false, "a helix first" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.AnalyzePlane(c.first, c.second), c.expected) << c.what;
    // A line meeting the arc at an angle within the XY plane.
    const Data slanted = Line(XYZ(-10, 5), XYZ(0, 0));
    EXPECT_TRUE(b.AnalyzePlane(&slanted, &arcXY));
    // The order is swapped as well, since the arc may come before or after the line.
    EXPECT_TRUE(b.AnalyzePlane(&arcXY, &slanted));
}
