// The start of a run, the walk through ring positions, the look-ahead's
// stop rules, the backward velocity pass and the limits per region.
#include "InterpTestSupport.h"

#include "motion/interp/PathPlan.h"

using namespace interptest;

// One SwitchState takes the Begin record, and the backlash state it carries for X is then compared
// in every field that receives it. With 0.2 set for the axis, a recorded 0.5 is cut to 0.2 in the
// state fields, while backlashOffset keeps the full 0.5. Of the two types tried, type 2 takes the
// offset off the start position, giving 9.5, and type 1 leaves it at 10. The 1e-11 case pins that
// a tiny state is carried through and not rounded to zero.
TEST(InterpInit, BacklashStateOfTheBeginCommand)
{
    struct Case {
        int type;
        double state;
        double expectedState; // backlashPrev, backlashCur, backlashLimit
        double expectedStart;
    } cases[] = {
        { 2, 0.5, 0.2, 10.0 - 0.5 },
        { 1, 0.5, 0.2, 10.0 },
        { 2, 1e-11, 1e-11, 10.0 - 1e-11 },
    };
    for (const Case& c : cases) {
        SettingsData s = PlainSettings();
        s.motorBacklashType = c.type;
        s.motorBacklash[0] = 0.2;
        Harness h(s);
        Axes state{};
        state[0] = c.state;
        h.Begin(XYZ(10, 0), state);
        h.interp.SwitchState();
        ASSERT_EQ(h.interp.state, StateAnalyze);
        EXPECT_EQ(h.interp.backlashPrev[0], c.expectedState);
        EXPECT_EQ(h.interp.backlashCur[0], c.expectedState);
        EXPECT_EQ(h.interp.backlashLimit[0], c.expectedState);
        EXPECT_EQ(h.interp.backlashOffset[0], c.state);
        EXPECT_EQ(h.interp.position[0], c.expectedStart);
        EXPECT_EQ(h.interp.backlash.offset[0], c.expectedState);
        ASSERT_EQ(h.out.size(), 1u);
        EXPECT_EQ(h.out[0].type, MotionCmd::Begin);
    }
}

// Steps through one slot with two sub-records, then on to the next slot, and finally over the end
// of the ring.
TEST(InterpInit, ReadNextPointWalksSubRecordsAndWraps)
{
    Harness h(PlainSettings(), 32);
    // Fills slots 0 to 30 of the 32, so a record's line equals its slot index and slot 31 stays
    // unwritten.
    for (int i = 0; i < 31; ++i)
        h.Write(Simple(MotionCmd::Delay, i));
    h.ring.Peek(5)->DataExAdd()->line = 105;
    h.ring.Peek(5)->DataExAdd()->line = 205;
    Data* cmd = nullptr;
    // ReadNextPoint gets only the address of index yet also changes sub, so it relies on sub
    // directly following index in RingPos.
    RingPos pos{ 5, 0 };
    // The caller supplies the number of sub-records of the slot it stands on. On moving to slot 6,
    // which has none, the call sets the count back to 0.
    int subCount = 2;
    h.interp.ReadNextPoint(cmd, &pos.index, subCount);
    EXPECT_EQ(pos.index, 5);
    EXPECT_EQ(pos.sub, 1);
    EXPECT_EQ(cmd->line, 105);
    h.interp.ReadNextPoint(cmd, &pos.index, subCount);
    EXPECT_EQ(pos.sub, 2);
    EXPECT_EQ(cmd->line, 205);
    h.interp.ReadNextPoint(cmd, &pos.index, subCount);
    EXPECT_EQ(pos.index, 6);
    EXPECT_EQ(pos.sub, 0);
    EXPECT_EQ(subCount, 0);
    EXPECT_EQ(cmd->line, 6);
    // From 30 the walk goes to 31, though nothing was written there, and then wraps to 0: it
    // follows the ring's size and not the amount of data.
    pos = { 30, 0 };
    subCount = 0;
    h.interp.ReadNextPoint(cmd, &pos.index, subCount);
    EXPECT_EQ(pos.index, 31);
    h.interp.ReadNextPoint(cmd, &pos.index, subCount);
    EXPECT_EQ(pos.index, 0);
}

// Begin lies in slot 0 and the Jog in slot 1. The second SwitchState must put both the analysis
// position and its limit on slot 1, so the look-ahead does not reach past the jog.
TEST(InterpPlan, JogCommandMovesTheAnalysisOntoIt)
{
    Harness h(PlainSettings());
    h.Begin();
    h.Write(Simple(MotionCmd::Jog));
    h.End();
    h.interp.SwitchState(); // Begin
    h.interp.SwitchState(); // takes the Jog
    EXPECT_EQ(h.interp.analyzePos.index, 1);
    EXPECT_EQ(h.interp.analyzeLimit, 1);
    // The jog itself is not run yet: it ends where it started and the run goes on.
    EXPECT_EQ(h.Run(), StateFinished);
}

// A programmed speed of 0 ends the run with its own state. As the very first move it must not
// produce a single move point.
TEST(InterpPlan, ZeroSpeedMoveStopsTheRun)
{
    {
        Harness h(PlainSettings());
        h.Begin();
        h.LineTo(XYZ(10, 0), 0.0);
        h.End();
        EXPECT_EQ(h.Run(), StateZeroSpeed);
        EXPECT_TRUE(h.MovePoints().empty());
    }
    {
        // The moves analysed before it are run to a standstill first (the
        // move read just before it is not analysed yet: its end may still
        // change at the next corner).
        Harness h(PlainSettings());
        h.Begin();
        h.LineTo(XYZ(10, 0), 10);
        h.LineTo(XYZ(20, 0), 10);
        h.LineTo(XYZ(30, 0), 0.0);
        h.End();
        EXPECT_EQ(h.Run(), StateZeroSpeed);
        // X stands at 10 and not at 20: the second move was read but not yet analysed when the
        // zero speed turned up, so it is not run.
        EXPECT_EQ(h.interp.position[0], 10.0);
        const Measured m = Measure(h.MovePoints(), XYZ(0, 0), h.settings.cycleTime);
        ASSERT_FALSE(m.pathSpeed.empty());
        // At 25 per second squared and 1 ms a cycle changes the speed by 0.025, so a last speed
        // below 0.2 means a braked stop. A run cut off at full speed would show about 10.
        EXPECT_LT(m.pathSpeed.back(), 0.2);
    }
}

// The first move leaves the allowed X range and the second would lead back into it. The run must
// still end on the limit and not skip ahead to the second move.
TEST(InterpPlan, LimitStopsTheRunOnTheLimit)
{
    SettingsData s = PlainSettings();
    s.ignoreLimits = 0; // X -20 .. 200
    Harness h(s);
    h.Begin(XYZ(100, 0));
    h.LineTo(XYZ(250, 50), 20);
    h.LineTo(XYZ(0, 0), 20);
    h.End();
    EXPECT_EQ(h.Run(), StateLimit);
    EXPECT_EQ(h.interp.position[0], 200.0);
    // X covers 100 of its 150 units before it meets 200, so Y has covered the same 2/3 of its 50,
    // which is 33.3: the stop lies on the programmed line.
    EXPECT_NEAR(h.interp.position[1], 100.0 / 3, 1e-9);
    const Measured m = Measure(h.MovePoints(), XYZ(100, 0), h.settings.cycleTime);
    ASSERT_FALSE(m.pathSpeed.empty());
    EXPECT_LT(m.pathSpeed.back(), 0.2);
}

// A NaN in a move's start direction ends the run in the same state as an axis limit, with the
// machine at rest no further than the end of the last good move.
TEST(InterpPlan, DamagedMoveStopsTheRunBeforeIt)
{
    Harness h(PlainSettings());
    h.Begin();
    h.LineTo(XYZ(10, 0), 10);
    h.LineTo(XYZ(20, 0), 10);
    Data bad = LineRecord(XYZ(20, 0), XYZ(30, 0), 10);
    bad.move.dirStart[0] = std::nan("");
    h.Write(bad);
    h.LineTo(XYZ(40, 0), 10);
    h.End();
    EXPECT_EQ(h.Run(), StateLimit);
    // Goes through all output, not just the move points, because commands carry a position too and
    // a NaN there would also reach the consumer.
    for (const Emitted& e : h.out)
        for (double v : e.pos)
            ASSERT_TRUE(std::isfinite(v));
    EXPECT_LE(h.interp.position[0], 20.0);
    EXPECT_NEAR(h.interp.velocity, 0.0, 1e-9);
}

// The two cases differ only in the Y and Z deceleration, yet the distance for a pure X move
// changes: with 25 it is 100^2 / (2 * 25) = 200. The weakest of the linear axes therefore counts
// even if it does not travel. The result is split by axis, so Y gets 0.
TEST(InterpPlan, MinimumBrakingDistance)
{
    struct Case {
        double yzDeceleration;
        double expected;
    } cases[] = { { 1000, 20 }, { 25, 200 } };
    for (const Case& c : cases) {
        SettingsData s = PlainSettings();
        s.motorMaxDeceleration[0] = 1000;
        s.motorMaxDeceleration[1] = s.motorMaxDeceleration[2] = c.yzDeceleration;
        s.motionMaxDeceleration = 500;
        Harness h(s);
        Data move = LineRecord(XYZ(0, 0), XYZ(100, 0), 100);
        double out[3];
        h.interp.CalcMinDistance(&move, out);
        EXPECT_DOUBLE_EQ(out[0], c.expected);
        EXPECT_EQ(out[1], 0.0);
    }
}

// The ring keeps the records after the run, so the planned speeds can be read back from them. Slot
// 0 holds Begin, which puts the two moves in slots 1 and 2.
TEST(InterpPlan, BackwardPassEndsAtStandstillAndJoinsCollinearMoves)
{
    Harness h(PlainSettings());
    h.Begin();
    h.LineTo(XYZ(10, 0), 50);
    h.LineTo(XYZ(20, 0), 50);
    h.End();
    ASSERT_EQ(h.Run(), StateFinished);
    const Data& first = *h.ring.Peek(1);
    const Data& second = *h.ring.Peek(2);
    // Region 3 spans the whole of a line without transitions, so its deceleration is the one the
    // backward pass brakes with.
    const double d = second.move.decelerationMax[3];
    EXPECT_EQ(second.move.velocityEnd[6], 0.0);
    // Regions 0 to 2 are empty here, so velocityEnd[0] is the speed at the move's start: the
    // highest from which 10 units are enough to stop, capped by the programmed 50.
    EXPECT_NEAR(second.move.velocityEnd[0], std::min(50.0, std::sqrt(2 * d * 10)), 1e-12);
    // The backward pass hands the second move's start speed to the first as its end speed; a
    // difference would be a velocity jump at the joint.
    EXPECT_NEAR(first.move.velocityEnd[6], second.move.velocityEnd[0], 1e-12);
    EXPECT_EQ(h.MovePoints().back()[0], 20.0);
}

// Whether the first move ends at zero speed depends on the angle and on the move type: a small
// turn is passed without blending, while traverses stop even with no turn at all.
TEST(InterpPlan, CornerRules)
{
    struct Case {
        const char* what;
        double turn;
        bool traverse;
        bool stops;
    } cases[] = {
        { "right angle, not blended", kPi / 2, false, true },
        { "exactly join + 0.001", 0.001, false, false },
        { "collinear traverses", 0.0, true, true },
    };
    for (const Case& c : cases) {
        Harness h(PlainSettings());
        h.Begin();
        h.Write(MotionModeRecord(false, 0.0));
        const MotionCmd::Type type = c.traverse ? MotionCmd::MoveTraverse : MotionCmd::MoveLine;
        h.LineTo(XYZ(10, 0), 20, type);
        // The second move is 10 long and leaves the corner at the given angle: a turn of pi / 2
        // leads to (10, 10), a turn of 0 to (20, 0).
        h.LineTo(XYZ(10 + 10 * std::cos(c.turn), 10 * std::sin(c.turn)), 20, type);
        h.End();
        if (!c.traverse) {
            // The ring measured the angle between the two directions.
            h.interp.SwitchState();
        }
        ASSERT_EQ(h.Run(), StateFinished) << c.what;
        // Begin and the motion mode record take slots 0 and 1, so the first move is in slot 2.
        const Data& first = *h.ring.Peek(2);
        EXPECT_EQ(first.move.velocityEnd[6] == 0.0, c.stops) << c.what;
    }
}

// A shallow unblended corner at full acceleration: beside ramps at the whole
// limit no velocity jump fits into a cycle, so the plan runs the cycle on
// each side of the corner at constant speed and passes it much faster,
// with every axis within its limit in every cycle.
TEST(InterpPlan, ShallowCornerIsPassedFasterWithACycleAtConstantSpeedOnBothSides)
{
    // The join angle of 0.05 set below must stay above the turn of 0.04, or the corner would call
    // for a stop and there would be no passing speed to compare.
    SettingsData s = UniformSettings(50, 500);
    for (double& angle : s.motionJoinAngle)
        angle = 0.05;
    Harness h(s);
    h.Begin();
    h.Write(MotionModeRecord(false, 0.0));
    const double turn = 0.04;
    h.LineTo(XYZ(20, 0), 50);
    h.LineTo(XYZ(20 + 20 * std::cos(turn), 20 * std::sin(turn)), 50);
    h.End();
    h.interp.SwitchState();
    ASSERT_EQ(h.Run(), StateFinished);
    const Data& first = *h.ring.Peek(2);
    const Data& second = *h.ring.Peek(3);
    const PathPlan::Frame frame{ &h.settings, { 1, 0, 1 }, 1.0, 1.0 };
    // Computed again from the finished records, to compare the plan's stored speeds with the rule
    // itself. With a 1 ms cycle the held speed is 0.5 / sin(0.04), about 12.5, well below the
    // programmed 50.
    const PathPlan::Handover limits = PathPlan::HandoverLimits(frame, first, second);
    // Y's jump E sin(turn) within one cycle at its whole limit.
    EXPECT_NEAR(limits.held, 500 * s.cycleTime / std::sin(turn), 1e-6);
    EXPECT_GT(limits.held, 3.0 * limits.limit);
    // Both sides of the corner must store the same held speed, since the end of one move and the
    // start of the next share the constant-speed stretch.
    EXPECT_EQ(first.move.holdEnd, limits.held);
    EXPECT_EQ(second.move.holdStart, limits.held);
    EXPECT_NEAR(first.move.velocityEnd[6], limits.held, 1e-9);
    const Measured m = Measure(h.MovePoints(), XYZ(0, 0), s.cycleTime);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(m.maxAccel[i], 500 * 1.01) << i;
    EXPECT_EQ(h.MovePoints().back(), XYZ(20 + 20 * std::cos(turn), 20 * std::sin(turn)));
}

// A short look-ahead must cost only speed: with each window size the run finishes and reaches the
// last point exactly.
TEST(InterpPlan, SmallWindowsAndRingsStillRunToTheEnd)
{
    for (int readAhead : { 2, 3, 10 }) {
        SettingsData s = PlainSettings();
        s.readAhead = readAhead;
        Harness h(s);
        h.Begin();
        h.Write(MotionModeRecord(true, 0.1));
        // Y alternates between 0.5 and 0, so each inner corner turns by 2 atan(0.5), about 53
        // degrees, and needs a blend. The last index is even, which puts the end at Y 0.
        for (int i = 1; i <= 40; ++i)
            h.LineTo(XYZ(i, (i % 2) * 0.5), 20);
        h.End();
        ASSERT_EQ(h.Run(), StateFinished) << readAhead;
        EXPECT_EQ(h.MovePoints().back(), XYZ(40, 0));
        // Such a window stops at every command, so the path brakes on the
        // blend arcs too: the braking and the centripetal acceleration (each
        // within the limit) then add up on an axis to at most sqrt(2) of it.
        const Measured m = Measure(h.MovePoints(), XYZ(0, 0), s.cycleTime);
        EXPECT_LE(m.maxAccel[0], 25 * std::sqrt(2.0)) << readAhead;
        EXPECT_LE(m.maxAccel[1], 25 * std::sqrt(2.0)) << readAhead;
    }
}

// Calls the region calculations directly, without a run, on a line, a diagonal, an arc and a
// rotary move.
TEST(InterpRegions, LimitsPerRegionOfLinesAndArcs)
{
    SettingsData s = PlainSettings();
    s.motorMaxSpeed[0] = s.motorMaxSpeed[1] = 40;
    s.motionMaxSpeed = 60;
    Harness h(s);
    Interpolator_v1& ip = h.interp;
    // Set by hand because no run is started here before the limits are calculated.
    ip.feedOverride = 1.0;

    Data line = LineRecord(XYZ(0, 0), XYZ(10, 0), 100);
    ip.CalcRegions(&line);
    ip.CalcMaxVelocityRegions(&line);
    // Without transitions the regions 0 to 2 are empty at the start, region 3 covers the whole
    // move and 4 to 6 are empty at its end. The empty ones still get a velocity limit.
    const double ends[7] = { 0, 0, 0, 1, 1, 1, 1 };
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(line.move.regionEnd[r], ends[r]);
        EXPECT_EQ(line.move.velocityMax[r], 40.0) << r;
    }

    Data diagonal = LineRecord(XYZ(0, 0), XYZ(10, 10), 100);
    ip.CalcRegions(&diagonal);
    ip.CalcMaxVelocityRegions(&diagonal);
    // Each axis has a share of 1 / sqrt(2) in the path speed, so axes at 40 allow 56.6 on the
    // path, still under the path limit of 60.
    EXPECT_NEAR(diagonal.move.velocityMax[3], 40 * std::sqrt(2.0), 1e-9);

    h.settings.motorMaxAcceleration[0] = h.settings.motorMaxAcceleration[1] = 25;
    h.settings.motorMaxDeceleration[0] = h.settings.motorMaxDeceleration[1] = 25;
    Data arc = ArcRecord(XYZ(0, 0), 4, 0, kPi, 100);
    ip.CalcRegions(&arc);
    ip.CalcMaxAccelerationRegions(&arc);
    ip.CalcMaxDecelerationRegions(&arc);
    ip.CalcMaxVelocityRegions(&arc);
    // The arc runs up to nearly the speed at which the centripetal
    // acceleration takes all of the 25/s^2; what is left for speeding up and
    // slowing down falls with the speed, as on a whole circle in the axes'
    // plane: 25 sqrt(1 - (v / 10)^4).
    const double top = MoveGeometry::kCurveBandTop[MoveGeometry::kCurveBands - 1];
    // On radius 4 the centripetal v^2 / 4 reaches 25 at v = 10; the highest band's top is a
    // fraction of that speed.
    EXPECT_NEAR(arc.move.velocityMax[3], top * std::sqrt(25.0 * 4), 1e-9);
    EXPECT_NEAR(arc.move.curveSpeed[3], -10.0, 1e-9);
    const double left = 25.0 * std::sqrt(1.0 - std::pow(top, 4));
    EXPECT_NEAR(arc.move.accelerationMax[3], left, 1e-9);
    EXPECT_NEAR(arc.move.decelerationMax[3], left, 1e-9);
    const MoveGeometry::RegionRates rates = MoveGeometry::RatesOf(arc, 3);
    ASSERT_GT(rates.bands, 1);
    for (int k = 0; k < rates.bands; ++k) {
        // The last band takes its upper end from the region's velocity limit, not from the top
        // array.
        const double v = k + 1 < rates.bands ? rates.top[k] : arc.move.velocityMax[3];
        const double centripetal = v * v / 4.0;
        // Every band accelerates no harder than what is left at its top speed.
        EXPECT_LE(rates.accel[k], std::sqrt(25.0 * 25.0 - centripetal * centripetal) + 1e-9) << k;
        EXPECT_LE(rates.decel[k], std::sqrt(25.0 * 25.0 - centripetal * centripetal) + 1e-9) << k;
    }
    // The first band ends at 0.3 of 10, so at v = 3 the centripetal part is 2.25 and about 24.9 of
    // the 25 remains.
    EXPECT_NEAR(rates.accel[0], 25.0 * std::sqrt(1.0 - std::pow(0.3, 4)), 1e-9);

    // Rotary travel alone is limited by its axes, not by the path limits.
    h.settings.motorMaxSpeed[3] = 90;
    // Far below the expected 90, so the check fails if the path limit is applied to rotary travel.
    h.settings.motionMaxSpeed = 5;
    Axes to{};
    to[3] = 90;
    Data rotary = LineRecord(Axes{}, to, 1000);
    ip.CalcRegions(&rotary);
    ip.CalcMaxVelocityRegions(&rotary);
    EXPECT_EQ(rotary.move.velocityMax[3], 90.0);
}

// Linear and third-group travel are both 10 long. A transition of length t takes t / (10 + t) of
// the move: 0.5 / 10.5 = 1/21 at the start from one group, 0.3 / 10.3 = 3/103 at the end from the
// other. Both cuts apply to the one common parameter.
TEST(InterpRegions, TransitionsOfTwoGroupsCutTheMove)
{
    Harness h(PlainSettings());
    Interpolator_v1& ip = h.interp;
    Axes to = XYZ(10, 0);
    to[6] = 10;
    Data move = LineRecord(Axes{}, to, 10);
    move.move.transitionStart.length[0] = 0.5;
    move.move.transitionEnd.length[2] = 0.3;
    ip.CalcRegions(&move);
    const double expected[7] = { 0, 0, 1.0 / 21, 1 - 3.0 / 103, 1, 1, 1 };
    for (int r = 0; r < 7; ++r)
        EXPECT_NEAR(move.move.regionEnd[r], expected[r], 1e-15) << r;
}

TEST(InterpRegions, NoDecelerationTurnsTheRampsOff)
{
    SettingsData s = PlainSettings();
    // The path's and the axes' decelerations must all be zero, as one that is left set would still
    // give a ramp.
    s.motionMaxDeceleration = 0;
    for (double& d : s.motorMaxDeceleration)
        d = 0;
    Harness h(s);
    Data line = LineRecord(XYZ(0, 0), XYZ(10, 0), 10);
    h.interp.CalcRegions(&line);
    h.interp.CalcMaxDecelerationRegions(&line);
    for (double d : line.move.decelerationMax)
        EXPECT_EQ(d, 0.0);
    EXPECT_EQ(h.interp.rampEnabled, 0);
    // The run itself still ends, and a pause then stops at once.
    h.Begin();
    h.LineTo(XYZ(10, 0), 10);
    h.End();
    EXPECT_EQ(h.Run(), StateFinished);
    EXPECT_EQ(h.MovePoints().back()[0], 10.0);
}

TEST(InterpInterface, GroupMagnitudesAndBacklashByType)
{
    for (int type : { 0, 1, 2 }) {
        SettingsData s = PlainSettings();
        s.motorBacklashType = type;
        MotionInterpTrivial trivial;
        trivial.interpolator.SetSettings(&s);
        // Nine axes form three groups of three: (3, 4, 0) gives 5 and (0, 0, 6) gives 6. Without
        // an argument the result matches the largest group, not the 7.8 of all axes combined.
        const double velocity[9] = { 3, 4, 0, 0, 0, 0, 0, 0, 6 };
        std::copy(velocity, velocity + 9, trivial.interpolator.axisVelocity);
        trivial.interpolator.backlashCur[0] = 0.1;
        trivial.interpolator.backlashOffset[0] = 0.2;
        EXPECT_EQ(trivial.GetVelocity(0), 5.0);
        EXPECT_EQ(trivial.GetVelocity(2), 6.0);
        EXPECT_EQ(trivial.GetVelocity(), 6.0);
        // A group index out of range gives 0, as does axis 9 for the backlash below.
        EXPECT_EQ(trivial.GetVelocity(7), 0.0);
        // Type 1 reports the current state, type 2 the offset and type 0 nothing. GetBacklashValue
        // answers for type 2 alone.
        EXPECT_EQ(trivial.GetBacklash(0), type == 1 ? 0.1 : (type == 2 ? 0.2 : 0.0));
        EXPECT_EQ(trivial.GetBacklashValue(0), type == 2 ? 0.2 : 0.0);
        EXPECT_EQ(trivial.GetBacklash(9), 0.0);
        trivial.SetState(StatePaused);
        EXPECT_EQ(trivial.GetState(), StatePaused);
    }
}

// With type 1 the planner sends an extra point that only reports the backlash state, while X rests
// at 20 before turning back.
TEST(InterpBacklash, ControllerIsToldTheNewStateBeforeTheMove)
{
    SettingsData s = PlainSettings();
    s.motorBacklashType = 1;
    s.motorBacklash[0] = 0.1;
    Harness h(s);
    h.Begin();
    h.LineTo(XYZ(10, 0), 10);
    h.LineTo(XYZ(20, 0), 10);
    h.LineTo(XYZ(5, 0), 10);
    h.End();
    ASSERT_EQ(h.Run(), StateFinished);
    int backlashPoints = 0;
    for (size_t i = 0; i < h.out.size(); ++i) {
        if (!h.out[i].backlashOnly)
            continue;
        ++backlashPoints;
        EXPECT_EQ(h.out[i].ring, 3) << "only before the move that reverses X";
        EXPECT_EQ(h.out[i].pos[0], 20.0);
    }
    // The first move and the one continuing in its direction must not cause such a point.
    EXPECT_EQ(backlashPoints, 1);
    // The end is the programmed 5 without an offset, unlike type 2, where the planned positions
    // are shifted.
    EXPECT_EQ(h.MovePoints().back()[0], 5.0);
}

// X and Y each run forward and then back around the square, so each reverses once and ends in
// negative travel. That leaves both at 0 - 0.05.
TEST(InterpBacklash, PlannerTakesUpTheReversals)
{
    SettingsData s = PlainSettings();
    s.motorBacklashType = 2;
    s.motorBacklash[0] = s.motorBacklash[1] = 0.05;
    Harness h(s);
    h.Begin();
    h.Write(MotionModeRecord(true, 0.1));
    h.LineTo(XYZ(10, 0), 10);
    h.LineTo(XYZ(10, 10), 10);
    h.LineTo(XYZ(0, 10), 10);
    h.LineTo(XYZ(0, 0), 10);
    h.End();
    ASSERT_EQ(h.Run(), StateFinished);
    // The planned end lies at the programmed end less the offsets in force.
    const Axes end = h.MovePoints().back();
    EXPECT_NEAR(end[0], -0.05, 1e-12);
    EXPECT_NEAR(end[1], -0.05, 1e-12);
    const Measured m = Measure(h.MovePoints(), XYZ(0, 0), s.cycleTime);
    // The backlash take-up is part of the planned motion, so it has to fit within the axis limit
    // of 25 too, here with 2 percent slack.
    EXPECT_LE(m.maxAccel[0], 25 * 1.02);
    EXPECT_LE(m.maxAccel[1], 25 * 1.02);
}
