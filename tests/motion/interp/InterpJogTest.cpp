// Continuous jogging in the built-in interpolator: the direction factors and
// the speed limits, the per-axis ramps, braking before the soft and machine
// limits, and the end of a jog with its synchronisation.
#include "InterpTestSupport.h"

#include <algorithm>

using namespace interptest;

namespace {

// Each axis has two bits, minus below plus, at twice its index: X is axis 0, Y axis 1, and A is
// axis 3, so its minus bit is 1 << 6 = 0x40.
constexpr int kXMinus = 0x1;
constexpr int kXPlus = 0x2;
constexpr int kYMinus = 0x4;
constexpr int kYPlus = 0x8;
constexpr int kAMinus = 0x40;

// A machine whose axes ramp at 100 units/s^2 both ways, limits off.
SettingsData JogSettings() { return UniformSettings(1000, 100); }

// A jog run: Begin at start, the Jog command, End.
struct JogRun {
    explicit JogRun(const SettingsData& s, const Axes& start = {}, const Axes& backlashState = {}) : h(s)
    {
        h.Begin(start, backlashState);
        h.Write(Simple(MotionCmd::Jog));
        h.End();
    }

    // Steps with the request bits at speed for at most steps steps, or until
    // the interpolator leaves the jog.
    void Hold(int bits, double speed, long steps)
    {
        // The request is set once and stays in the engine, so it is still held when the loop
        // returns.
        h.engine.SetJog(bits, speed);
        for (long i = 0; i < steps; ++i) {
            h.interp.SwitchState();
            // The first steps take the Begin and Jog commands, before PhaseJog is entered; leaving
            // the phase counts as the end only after it has been seen. The flag outlives the call,
            // so a second Hold carries on the same jog.
            if (began && h.interp.phase != PhaseJog)
                return;
            began = began || h.interp.phase == PhaseJog;
        }
    }
    // Releases and runs to the end.
    int Release()
    {
        // The return value is the state in which the run came to its end, within at most a million
        // steps.
        h.engine.SetJog(0, 0.0);
        return h.Run(1000000);
    }

    std::vector<Axes> Points() const
    {
        std::vector<Axes> points;
        // Outputs that only report a backlash change are left out, as they are not points of the
        // movement.
        for (const Emitted& e : h.out)
            if (e.type == MotionCmd::Jog && !e.backlashOnly)
                points.push_back(e.pos);
        return points;
    }
    double Lowest(int axis) const
    {
        // With no points this stays at 1e300, so a lower bound checked against it passes; Highest
        // mirrors this with -1e300.
        double low = 1e300;
        for (const Axes& p : Points())
            low = std::min(low, p[axis]);
        return low;
    }
    double Highest(int axis) const
    {
        double high = -1e300;
        for (const Axes& p : Points())
            high = std::max(high, p[axis]);
        return high;
    }

    Harness h;
    bool began = false;
};

} // namespace

TEST(InterpJog, DirectionFactorsAreNormalisedByTheLongestGroup)
{
    // Opposite bits of one axis cancel. X and Y share a group, so their diagonal has length 1.414
    // and each gets 0.7071; X and A are in different groups, each of length 1, and both keep the
    // full factor.
    const struct {
        unsigned bits;
        Axes expected;
    } cases[] = {
        { kXPlus | kYMinus, { 0.70710678118654752, -0.70710678118654752, 0, 0, 0, 0, 0, 0, 0 } },
        { kXMinus | kXPlus, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { kXPlus | kAMinus, { 1, 0, 0, -1, 0, 0, 0, 0, 0 } },
        { kXMinus, { -1, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0x20000, { 0, 0, 0, 0, 0, 0, 0, 0, 1 } }, // W+
        { 0, {} },
    };
    for (const auto& c : cases) {
        SettingsData s = JogSettings();
        Interpolator_v1 ip;
        ip.SetSettings(&s);
        ip.GetJogDirection(c.bits);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(ip.jogDirection[i], c.expected[i], 1e-15) << "bits " << c.bits << " axis " << i;
    }
}

TEST(InterpJog, TheSpeedIsLimitedByThePathAndEachAxis)
{
    // An axis limit is divided by the direction factor of that axis, and the smallest result wins.
    // For X 20 and Y 40 on the diagonal that is 28.28 against 56.57 and the path limit of 40. A
    // limit of 0 means none.
    const struct {
        unsigned bits;
        double motionMax;
        double xMax;
        double yMax;
        double expected;
    } cases[] = {
        { kXPlus, 40, 1000, 1000, 40 },
        { kXPlus | kYPlus, 40, 20, 40, 20 / 0.70710678118654752 },
        { kXPlus, 0, 0, 0, 100 },       // no limit set
        { kAMinus, 40, 1000, 1000, 100 }, // ABC does not count in the path
    };
    for (const auto& c : cases) {
        SettingsData s = JogSettings();
        s.motionMaxSpeed = c.motionMax;
        s.motorMaxSpeed[0] = c.xMax;
        s.motorMaxSpeed[1] = c.yMax;
        s.motorMaxSpeed[3] = 0;
        Interpolator_v1 ip;
        ip.SetSettings(&s);
        // The direction has to be set first, since the limits depend on its factors; CheckJogSpeed
        // then lowers jogSpeed in place.
        ip.GetJogDirection(c.bits);
        ip.jogSpeed = 100;
        ip.CheckJogSpeed();
        EXPECT_NEAR(ip.jogSpeed, c.expected, 1e-9) << "bits " << c.bits;
    }
    EXPECT_NEAR(20 / 0.70710678118654752, 28.284, 1e-3);
}

TEST(InterpJog, TheAxisLimitsFollowTheGroupRule)
{
    SettingsData s = JogSettings();
    s.motorMaxAcceleration[0] = 500; // above the path limit
    s.motorMaxAcceleration[1] = 50;  // below it
    s.motorMaxAcceleration[2] = 0;   // none
    s.motorMaxAcceleration[3] = 500; // ABC does not count: its own
    s.motionMaxAcceleration = 100;
    Interpolator_v1 ip;
    ip.SetSettings(&s);
    EXPECT_EQ(ip.CalcJogAcc(0), 100);
    EXPECT_EQ(ip.CalcJogAcc(1), 50);
    EXPECT_EQ(ip.CalcJogAcc(2), 100);
    EXPECT_EQ(ip.CalcJogAcc(3), 500);
    EXPECT_EQ(ip.CalcJogDec(0), 100);
    // The distance is v^2 / (2a) = 10^2 / 200 = 0.5, with the deceleration as the first argument.
    // Without a deceleration the result is 0 instead of a division by zero.
    EXPECT_EQ(ip.CalcJogStopDist(100, 10), 0.5);
    EXPECT_EQ(ip.CalcJogStopDist(0, 10), 0.0);
}

TEST(InterpJog, FromStandstillTheAxisRampsToItsTarget)
{
    JogRun run(JogSettings());
    run.Hold(kXPlus, 10, 3); // Begin, the Jog command, the first step
    ASSERT_EQ(run.h.interp.phase, PhaseJog);
    std::vector<Axes> points = run.Points();
    ASSERT_EQ(points.size(), 1u);
    // One step of 0.001 s at 100 units/s^2 adds 0.1 to the speed. The travel uses the mean of the
    // old and new speed: 0.05 x 0.001 = 0.00005.
    EXPECT_NEAR(run.h.interp.jogVelocity[0], 0.1, 1e-12);
    EXPECT_NEAR(points[0][0], 0.00005, 1e-15);
    // This makes 99 jog steps and a speed of 9.9, just short of the target. The hundredth reaches
    // 10, after half of 10 x 0.1 s = 0.5 units.
    run.Hold(kXPlus, 10, 98);
    EXPECT_LT(run.h.interp.jogVelocity[0], 10.0);
    run.Hold(kXPlus, 10, 1);
    EXPECT_NEAR(run.h.interp.jogVelocity[0], 10.0, 1e-9); // after 100 steps
    EXPECT_NEAR(run.Points().back()[0], 0.5, 1e-9);
    EXPECT_EQ(run.Release(), StateFinished);
}

TEST(InterpJog, AnAxisWithoutARampJumpsToItsTarget)
{
    SettingsData s = JogSettings();
    // Both limits must be zero: with only the motor's removed, the axis would still ramp at the
    // path limit.
    s.motorMaxAcceleration[0] = 0;
    s.motionMaxAcceleration = 0;
    JogRun run(s);
    run.Hold(kXPlus, 10, 3);
    EXPECT_EQ(run.h.interp.jogVelocity[0], 10.0);
    // The first step already runs at full speed, 10 x 0.001 s = 0.01.
    EXPECT_NEAR(run.Points().back()[0], 0.01, 1e-15);
}

TEST(InterpJog, ReleasingRampsDownAndSynchronises)
{
    JogRun run(JogSettings());
    run.Hold(kXPlus | kYPlus, 10, 300);
    run.h.engine.SetJog(0, 0.0);
    // Stepping ends as soon as the phase is left, so the synchronisation is still the last output
    // and the End command has not gone out yet.
    for (int i = 0; i < 1000 && run.h.interp.phase == PhaseJog; ++i)
        run.h.interp.SwitchState();
    EXPECT_EQ(run.h.interp.state, StateAnalyze);
    EXPECT_EQ(run.h.interp.phase, PhaseCollect);
    const std::vector<Emitted>& out = run.h.out;
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2].type, MotionCmd::Jog);
    EXPECT_EQ(out.back().type, MotionCmd::Synchronize);
    EXPECT_EQ(out.back().pos, out[out.size() - 2].pos);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(run.h.interp.jogVelocity[i], 0.0);
    // The diagonal ran at 0.7071 of the speed on each axis: both moved alike.
    EXPECT_EQ(out.back().pos[0], out.back().pos[1]);
    EXPECT_EQ(run.h.Run(), StateFinished);
}

TEST(InterpJog, BrakingBeforeALimitBringsTheAxisToRestOnIt)
{
    const struct {
        const char* name;
        bool soft;
        int bits;
        double start;
        double limit;
        int backlashType;
        double rest;
    } cases[] = {
        { "soft negative", true, kXMinus, -19, -20, 0, -20 },
        { "soft positive", true, kXPlus, 19, 20, 0, 20 },
        { "machine negative", false, kXMinus, -19, -20, 0, -20 },
        { "machine positive", false, kXPlus, 19, 20, 0, 20 },
        // The planner's frame is the programmed position minus the play.
        { "soft negative with planner backlash", true, kXMinus, -19, -20, 2, -20.1 },
    };
    for (const auto& c : cases) {
        SettingsData s = JogSettings();
        s.ignoreLimits = 0;
        s.motorBacklashType = c.backlashType;
        s.motorBacklash[0] = c.backlashType != 0 ? 0.1 : 0.0;
        // Each case picks one of four limit arrays and the matching activation flags, so a single
        // limit is active at a time and the stop can be put down to it.
        double* limit = c.soft ? (c.bits == kXMinus ? s.motionLimitNeg : s.motionLimitPos)
                               : (c.bits == kXMinus ? s.motorLimitNeg : s.motorLimitPos);
        int32_t* active = c.soft ? (c.bits == kXMinus ? s.motionLimitNegAct : s.motionLimitPosAct)
                                 : (c.bits == kXMinus ? s.motorLimitNegAct : s.motorLimitPosAct);
        limit[0] = c.limit;
        active[0] = 1;
        // Starting one unit away leaves just enough room: 0.5 units to reach a speed of 10 and 0.5
        // to brake from it.
        JogRun run(s, XYZ(c.start, 0));
        // The step count is only an upper bound; Hold returns when the limit ends the jog, with
        // the request bits still set.
        run.Hold(c.bits, 10, 100000); // held, the jog still ends on the limit
        EXPECT_EQ(run.h.interp.state, StateAnalyze) << c.name;
        const Axes last = run.Points().back();
        EXPECT_NEAR(last[0], c.rest, 1e-9) << c.name;
        // The end point alone would not show an axis that overshot and came back, so the extreme
        // of all points is checked too.
        if (c.bits == kXMinus)
            EXPECT_GE(run.Lowest(0), c.rest - 1e-9) << c.name;
        else
            EXPECT_LE(run.Highest(0), c.rest + 1e-9) << c.name;
        EXPECT_EQ(run.h.out.back().type, MotionCmd::Synchronize) << c.name;
        if (c.backlashType == 2) {
            EXPECT_NEAR(run.h.interp.backlashOffset[0], 0.1, 1e-12) << c.name;
        }
    }
}

TEST(InterpJog, AnAxisStandingAtALimitDoesNotMoveFurther)
{
    SettingsData s = JogSettings();
    s.ignoreLimits = 0;
    s.motionLimitNeg[0] = -20;
    s.motionLimitNegAct[0] = 1;
    JogRun run(s, XYZ(-20, 0));
    run.Hold(kXMinus, 10, 100);
    EXPECT_EQ(run.h.interp.state, StateAnalyze); // cleared at once, nothing moved
    // If no jog point was output at all, the loop has nothing to check, which is also a correct
    // result here.
    for (const Axes& p : run.Points())
        EXPECT_EQ(p[0], -20.0);
}

TEST(InterpJog, AnAxisBeyondALimitCanOnlyComeBack)
{
    SettingsData s = JogSettings();
    s.ignoreLimits = 0;
    s.motionLimitNeg[0] = -20;
    s.motionLimitNegAct[0] = 1;
    {
        JogRun run(s, XYZ(-21, 0));
        // Jogging outward from beyond the limit must end the jog without going below -21, and the
        // axis must be marked as outside.
        run.Hold(kXMinus, 10, 100);
        EXPECT_EQ(run.h.interp.state, StateAnalyze);
        EXPECT_GE(run.Lowest(0), -21.0);
        EXPECT_TRUE(run.h.interp.backlash.outsideMotionNeg[0]);
    }
    JogRun run(s, XYZ(-21, 0));
    // After the Begin and Jog steps about 398 remain: 0.5 units of ramp and nearly 3 at full
    // speed, which brings X to about -17.5, well inside the limit.
    run.Hold(kXPlus, 10, 400);
    EXPECT_GT(run.Points().back()[0], -20.0);
    EXPECT_FALSE(run.h.interp.backlash.outsideMotionNeg[0]); // back inside
    EXPECT_EQ(run.Release(), StateFinished);
}

TEST(InterpJog, WithoutLimitTestsNothingStopsTheAxis)
{
    SettingsData s = JogSettings();
    // With this value neither the soft nor the machine limit is tested, although both are active
    // at -20 below.
    s.ignoreLimits = 3;
    s.motionLimitNeg[0] = -20;
    s.motionLimitNegAct[0] = 1;
    s.motorLimitNeg[0] = -20;
    s.motorLimitNegAct[0] = 1;
    JogRun run(s, XYZ(-19, 0));
    run.Hold(kXMinus, 10, 300);
    EXPECT_EQ(run.h.interp.phase, PhaseJog);
    // Nearly 300 steps travel about 2.5 units, so from -19 the axis ends near -21.5, clearly past
    // both limits.
    EXPECT_LT(run.Points().back()[0], -20.5);
    EXPECT_EQ(run.Release(), StateFinished);
}

TEST(InterpJog, ASpeedRaisedNearTheLimitStillStopsOnIt)
{
    SettingsData s = JogSettings();
    s.ignoreLimits = 0;
    s.motionLimitPos[0] = 5;
    s.motionLimitPosAct[0] = 1;
    JogRun run(s);
    // At a speed of 2 this covers almost 4 units, leaving about one to the limit.
    run.Hold(kXPlus, 2, 2000);
    // Speeding up from 2 to 30 alone would take (900 - 4) / 200 = 4.48 units. The axis therefore
    // has to begin braking at a speed of about 10, before it ever reaches the one requested.
    run.Hold(kXPlus, 30, 100000);
    EXPECT_EQ(run.h.interp.state, StateAnalyze);
    EXPECT_NEAR(run.Points().back()[0], 5.0, 1e-9);
    EXPECT_LE(run.Highest(0), 5.0 + 1e-9);
}

TEST(InterpJog, ABacklashChangeIsToldTheControllerFirst)
{
    SettingsData s = JogSettings();
    s.motorBacklashType = 1;
    s.motorBacklash[0] = 0.2;
    JogRun run(s);
    run.Hold(kXMinus, 10, 5);
    int backlashOnly = 0;
    for (const Emitted& e : run.h.out) {
        backlashOnly += e.backlashOnly ? 1 : 0;
        if (e.backlashOnly) {
            EXPECT_EQ(e.type, MotionCmd::Jog); // not the run's Begin again
        }
    }
    // The change is reported once for the reversal, not again with each of the following points.
    EXPECT_EQ(backlashOnly, 1);
    EXPECT_EQ(run.h.interp.backlashCur[0], 0.2);
}

TEST(InterpJog, ARefusedPointEndsTheJog)
{
    JogRun run(JogSettings());
    run.Hold(kXPlus, 10, 50);
    run.h.accept = false;
    // A single step is enough: the state changes with the first point that is refused.
    run.h.interp.SwitchState();
    EXPECT_EQ(run.h.interp.state, StateOutputFailed);
}

TEST(InterpJog, AnAxisWithoutADecelerationLimitStopsOnTheLimitItself)
{
    SettingsData s = JogSettings();
    s.ignoreLimits = 0;
    // Both deceleration limits are removed, as the path limit would otherwise still provide a
    // ramp; the stopping distance is then 0.
    s.motorMaxDeceleration[0] = 0;
    s.motionMaxDeceleration = 0;
    s.motionLimitNeg[0] = -20;
    s.motionLimitNegAct[0] = 1;
    // The steps do not meet the limit by themselves: after 14 the axis has moved 0.0098 and after
    // 15 it would have moved 0.01125. The last step has to be cut to 0.01 to end exactly on -20.
    JogRun run(s, XYZ(-19.99, 0));
    run.Hold(kXMinus, 3, 100000);
    EXPECT_EQ(run.h.interp.state, StateAnalyze);
    EXPECT_EQ(run.Points().back()[0], -20.0);
    EXPECT_GE(run.Lowest(0), -20.0);
}

TEST(InterpJog, APauseOrSoftStopRampsTheJogDownAndEndsItStopped)
{
    for (const MotionCmd::Ctrl request : { MotionCmd::Ctrl::PauseBegin, MotionCmd::Ctrl::StopSoftBegin }) {
        JogRun run(JogSettings());
        run.Hold(kXPlus, 10, 300); // at 10 per second
        const size_t before = run.Points().size();
        run.h.engine.SetCtrl(request);
        // Both requests end in StateStopSoft: a jog does not wait in StatePaused to be resumed.
        EXPECT_EQ(run.h.Run(1000), StateStopSoft);
        // Down at 100 per s^2: a tenth of a second, half a unit further.
        EXPECT_NEAR(static_cast<double>(run.Points().size() - before), 100.0, 1.0);
        const std::vector<Axes> points = run.Points();
        // The entry at before - 1 is the last point output ahead of the request, so the difference
        // is the braking distance alone.
        EXPECT_NEAR(points.back()[0] - points[before - 1][0], 0.5, 1e-3);
        EXPECT_EQ(run.h.out.back().type, MotionCmd::Synchronize);
    }
}
