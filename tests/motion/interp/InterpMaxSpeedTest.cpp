// Max-speed mode of the built-in interpolator: the turning values of a
// pair of commands, the per-axis accelerations toward the next direction,
// and whole runs with the mode on (and never a max-speed phase with it off).
#include "InterpTestSupport.h"

#include <algorithm>

using namespace interptest;

namespace {

SettingsData MaxSpeedSettings()
{
    SettingsData s = UniformSettings(1000, 100);
    s.motionMaxSpeed = 10;
    return s;
}

// An interpolator standing at position between the target move and the next.
struct Pair {
    Pair(const Data& targetMove, const Data& nextMove, const Axes& at) : target(targetMove), next(nextMove)
    {
        settings = MaxSpeedSettings();
        ip.SetSettings(&settings);
        ip.interpCmd = &target;
        ip.readCmd = &next;
        for (int i = 0; i < 9; ++i)
            ip.position[i] = at[i];
    }
    SettingsData settings;
    Data target;
    Data next;
    Interpolator_v1 ip;
};

} // namespace

TEST(InterpMaxSpeed, ARightAngleBeginsToTurnHalfAUnitBeforeTheCorner)
{
    Pair pair(LineRecord(XYZ(0, 0), XYZ(10, 0), 10), LineRecord(XYZ(10, 0), XYZ(10, 10), 10), XYZ(5, 0));
    pair.ip.maxSpeedVelocity = 10;
    EXPECT_FALSE(pair.ip.CalcTurningPoint());
    EXPECT_EQ(pair.ip.maxSpeedRequest, 10);
    EXPECT_EQ(pair.ip.maxSpeedAxisAccel[0], -100); // X stops
    EXPECT_EQ(pair.ip.maxSpeedAxisAccel[1], 100);  // Y starts
    EXPECT_NEAR(pair.ip.maxSpeedStopDistance[0], 4.5, 1e-12);
    EXPECT_EQ(pair.ip.maxSpeedAxisTravel[0], 0.0);
}

TEST(InterpMaxSpeed, CollinearMovesAreLeftOnlyAtTheirEnd)
{
    Pair pair(LineRecord(XYZ(0, 0), XYZ(10, 0), 10), LineRecord(XYZ(10, 0), XYZ(20, 0), 10), XYZ(3, 0));
    pair.ip.maxSpeedVelocity = 10;
    EXPECT_FALSE(pair.ip.CalcTurningPoint());
    EXPECT_NEAR(pair.ip.maxSpeedStopDistance[0], 7.0, 1e-12); // S = 0
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pair.ip.maxSpeedAxisAccel[i], 0.0);
}

TEST(InterpMaxSpeed, ATargetWithoutLengthOrWithoutAFollowerGivesNoTurn)
{
    Pair noFollower(LineRecord(XYZ(0, 0), XYZ(10, 0), 10), Simple(MotionCmd::End), XYZ(4, 0));
    EXPECT_FALSE(noFollower.ip.CalcTurningPoint());
    EXPECT_NEAR(noFollower.ip.maxSpeedStopDistance[0], 6.0, 1e-12);
    Pair noLength(Simple(MotionCmd::Spindle), LineRecord(XYZ(4, 0), XYZ(10, 0), 10), XYZ(4, 0));
    EXPECT_FALSE(noLength.ip.CalcTurningPoint());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(noLength.ip.maxSpeedStopDistance[i], 0.0);
}

TEST(InterpMaxSpeed, RoundedDirectionsStillCompareAngles)
{
    // The next command's direction rounds to a cosine just above 1: its
    // angle is 0, so the position counts as nearer to the next command.
    Pair pair(LineRecord(XYZ(0, 0), XYZ(10, 10), 10), LineRecord(XYZ(10, 0), XYZ(20, 0), 10), XYZ(5, 0));
    pair.next.move.ratio[0] = 1.0 + 4e-16;
    EXPECT_TRUE(pair.ip.CalcTurningPoint());
}

TEST(InterpMaxSpeed, AxisAccelerationsTowardTheNextDirection)
{
    SettingsData s = MaxSpeedSettings();
    s.motorMaxAcceleration[0] = 30;
    s.motorMaxDeceleration[0] = 70;
    Interpolator_v1 ip;
    ip.SetSettings(&s);
    const struct {
        double from;
        double to;
        double expected;
    } cases[] = {
        { 1, 1, 0 },      // no change
        { 0, 1, 30 },     // speeding up positive
        { 1, 0, -70 },    // stopping from positive
        { -1, 0, 70 },    // stopping from negative
        { 0, -1, -30 },   // speeding up negative
        { 1, -1, -30 },   // reversing toward negative
    };
    for (const auto& c : cases) {
        const Axes from = XYZ(c.from, 0);
        const Axes to = XYZ(c.to, 0);
        ip.CalMaxSpeedAcceleration(10, 10, from.data(), to.data());
        EXPECT_EQ(ip.maxSpeedAxisAccel[0], c.expected) << c.from << " to " << c.to;
    }
}

TEST(InterpMaxSpeed, ARunFollowsTheCornersOnTheAxesLimitsAndEndsAtTheEnd)
{
    SettingsData s = MaxSpeedSettings();
    s.readAhead = 8;
    Harness h(s);
    h.interp.maxSpeedMode = 1;
    h.Begin();
    h.LineTo(XYZ(10, 0), 10);
    h.LineTo(XYZ(10, 10), 10);
    h.LineTo(XYZ(0, 10), 10);
    h.End();
    bool maxSpeedPhase = false;
    EXPECT_EQ(h.Run(10000000, [&](Harness& run) {
        maxSpeedPhase = maxSpeedPhase || run.interp.phase == PhaseMaxSpeed || run.interp.phase == PhaseMaxSpeedStop;
    }), StateFinished);
    EXPECT_TRUE(maxSpeedPhase);
    std::vector<Axes> points = h.MovePoints();
    ASSERT_GT(points.size(), 100u);
    // The axes end exactly on the last end point, from less than one cycle's
    // travel at full speed before it.
    const Axes last = points.back();
    points.pop_back();
    EXPECT_EQ(last[0], 0.0);
    EXPECT_EQ(last[1], 10.0);
    EXPECT_LT(Dist(last, points.back()), 0.01);
    const Measured m = Measure(points, XYZ(0, 0), s.cycleTime);
    EXPECT_LE(m.maxPathSpeed, 10.0 + 1e-6);
    EXPECT_LE(m.maxAccel[0], 100.0 + 1e-6);
    EXPECT_LE(m.maxAccel[1], 100.0 + 1e-6);
    // The corners are cut inside the path, never overshot.
    for (const Axes& p : points) {
        EXPECT_LE(p[0], 10.0 + 1e-9);
        EXPECT_LE(p[1], 10.0 + 1e-9);
    }
    EXPECT_EQ(h.out.back().type, MotionCmd::End);
}

TEST(InterpMaxSpeed, AnAxisBelowItsShareRunsAtItsOwnMaximum)
{
    SettingsData s = MaxSpeedSettings();
    s.motorMaxSpeed[0] = 3;
    Data diagonal = LineRecord(XYZ(0, 0), XYZ(20, 20), 10);
    Interpolator_v1 ip;
    ip.SetSettings(&s);
    ip.interpCmd = &diagonal;
    ip.phase = PhaseMaxSpeed;
    ip.state = StateInterpolate;
    ip.dt = 0.001;
    ip.nextRegion = 0;
    ip.maxSpeedRequest = 10;
    ip.maxSpeedVelocity = 10;
    ip.maxSpeedAxisVelocity[0] = 3;
    ip.maxSpeedAxisVelocity[1] = 10 / std::sqrt(2.0);
    ip.maxSpeedStopDistance[0] = ip.maxSpeedStopDistance[1] = 20;
    ip.InterpolateMaxSpeed();
    EXPECT_NEAR(ip.position[0], 0.003, 1e-12);
    EXPECT_NEAR(ip.position[1], 0.001 * 10 / std::sqrt(2.0), 1e-12); // keeps its share of the speed
    EXPECT_EQ(ip.nextRegion, 0);

    Harness h(s);
    h.interp.maxSpeedMode = 1;
    h.Begin();
    h.LineTo(XYZ(20, 20), 10);
    h.End();
    EXPECT_EQ(h.Run(), StateFinished);
    const Measured m = Measure(h.MovePoints(), XYZ(0, 0), s.cycleTime);
    EXPECT_NEAR(m.maxSpeed[0], 3.0, 1e-6);
    EXPECT_EQ(h.MovePoints().back(), XYZ(20, 20));
}

TEST(InterpMaxSpeed, WithTheModeOffNoMaxSpeedPhaseOccurs)
{
    Harness h(MaxSpeedSettings());
    h.Begin();
    h.LineTo(XYZ(10, 0), 10);
    h.LineTo(XYZ(10, 10), 10);
    h.End();
    EXPECT_EQ(h.Run(10000000, [](Harness& run) {
        EXPECT_NE(run.interp.phase, PhaseMaxSpeed);
        EXPECT_NE(run.interp.phase, PhaseMaxSpeedStop);
    }), StateFinished);
}
