// Motion and motor limit checks: lines clipped to end exactly on the limit,
// arcs cut where their circle crosses it, moves from beyond a limit allowed
// only back in, the limit modes, and moves the controller cannot represent.
#include "LookaheadTestSupport.h"

#include "motion/lookahead/Geometry.h"

#include <random>

using namespace lookaheadtest;

namespace {

SettingsData LimitSettings()
{
    SettingsData s = DefaultSettings(); // X -20..200, Y -20..350, Z -10..40 checked
    s.motorBacklashType = 0;
    return s;
}

// The first angle along the arc (sampled finely, then bisected) at which
// axis coordinate crosses value, or NaN when it never does.
double FirstCrossing(const Data& arc, int axis, double value)
{
    const auto coordinate = [&](double turn) {
        const double a = arc.move.angleStart + turn;
        return arc.move.center[axis] + arc.move.radius * (axis == 0 ? std::cos(a) : std::sin(a));
    };
    const double sweep = arc.move.angle;
    const int steps = 20000;
    const double side = coordinate(0) - value;
    for (int i = 1; i <= steps; ++i) {
        double hi = sweep * i / steps;
        if ((coordinate(hi) - value) * side > 0)
            continue;
        double lo = sweep * (i - 1) / steps;
        for (int k = 0; k < 100; ++k) {
            const double mid = (lo + hi) / 2;
            if ((coordinate(mid) - value) * side > 0)
                lo = mid;
            else
                hi = mid;
        }
        return (lo + hi) / 2;
    }
    return std::nan("");
}

} // namespace

TEST(MotionLimits, EffectiveLimitModeCombinesTheCommandWithTheSetting)
{
    SettingsData s = LimitSettings();
    Analyzer an(s);
    struct Case {
        int command, setting, expected;
    } cases[] = {
        { 0, 0, 0 }, { 0, 1, 1 }, { 0, 2, 2 }, { 0, 3, 3 }, { 1, 0, 1 }, { 1, 1, 3 }, { 1, 2, 2 },
        { 1, 3, 3 }, { 2, 0, 2 }, { 2, 1, 1 }, { 2, 2, 3 }, { 3, 0, 3 }, { 3, 2, 3 },
    };
    for (const Case& c : cases) {
        an.settings.ignoreLimits = c.setting;
        Data move = Line(XYZ(0, 0), XYZ(1, 0));
        move.move.limitMode = c.command;
        EXPECT_EQ(an.backlash.EffectiveLimitMode(move), c.expected) << c.command << " " << c.setting;
        Data spindle;
        spindle.type = MotionCmd::Spindle;
        EXPECT_EQ(an.backlash.EffectiveLimitMode(spindle), c.setting);
    }
}

TEST(MotionLimits, ModesChooseWhichLimitsAreChecked)
{
    // Motion limit X 200, motor limit X 150; a move to 250.
    struct Case {
        int command, setting;
        double expectedEnd;
    } cases[] = {
        { 0, 0, 150 }, { 1, 1, 250 }, { 1, 2, 150 }, { 0, 1, 200 }, { 0, 2, 150 }, { 3, 0, 250 }, { 2, 0, 150 },
    };
    for (const Case& c : cases) {
        SettingsData s = LimitSettings();
        s.ignoreLimits = c.setting;
        s.motorLimitPos[0] = 150;
        Analyzer an(s);
        an.Start();
        Data move = Line(XYZ(100, 0), XYZ(250, 0));
        move.move.limitMode = c.command;
        const Data* out = an.Take(move);
        EXPECT_NEAR(out->move.end[0], c.expectedEnd, 1e-12) << c.command << " " << c.setting;
        EXPECT_EQ(an.backlash.limitReached, c.expectedEnd != 250) << c.command << " " << c.setting;
    }
}

TEST(MotionLimits, LineIsCutBackToEndOnTheLimit)
{
    Analyzer an(LimitSettings());
    an.Start(XYZ(100, 0));
    const Data* out = an.Take(Line(XYZ(100, 0), XYZ(250, 50)));
    EXPECT_EQ(out->move.end[0], 200.0);
    EXPECT_NEAR(out->move.end[1], 100.0 / 3, 1e-12);
    EXPECT_NEAR(out->move.length[0], std::hypot(150, 50) * 2 / 3, 1e-12);
    EXPECT_TRUE(an.backlash.limitReached);
    EXPECT_EQ(an.backlash.limitPos.index, out->ringIndex);
}

TEST(MotionLimits, FromBeyondALimitOnlyMovesBackInAreAllowed)
{
    Analyzer an(LimitSettings());
    an.Start(XYZ(210, 0));
    EXPECT_TRUE(an.backlash.outsideMotionPos[0]);
    EXPECT_TRUE(an.backlash.outsideMotorPos[0]);
    const Data* further = an.Take(Line(XYZ(210, 0), XYZ(220, 0)));
    EXPECT_NEAR(further->move.end[0], 210.0, 1e-12);
    for (double length : further->move.length)
        EXPECT_EQ(length, 0.0);
    EXPECT_TRUE(an.backlash.limitReached);
    const Data* along = an.Take(Line(XYZ(210, 0), XYZ(215, 10), 10));
    EXPECT_NEAR(along->move.end[0], 210.0, 1e-12) << "any move further out is cancelled";
    const Data* sideways = an.Take(Line(XYZ(210, 0), XYZ(210, 10)));
    EXPECT_EQ(sideways->move.end[1], 10.0) << "a move that does not move X is allowed";
    EXPECT_FALSE(an.backlash.limitReached);
    EXPECT_TRUE(an.backlash.outsideMotionPos[0]);
    const Data* back = an.Take(Line(XYZ(210, 10), XYZ(150, 10)));
    EXPECT_EQ(back->move.end[0], 150.0);
    EXPECT_FALSE(an.backlash.limitReached);
    EXPECT_FALSE(an.backlash.outsideMotionPos[0]);
}

TEST(MotionLimits, AxisBeyondALimitWithoutItsFlagGivesNoInfiniteEnd)
{
    // The motor frame puts X beyond its limit while the move does not move X.
    Analyzer an(LimitSettings());
    Data move = Line(XYZ(250, 0), XYZ(250, 10));
    move.ringIndex = 3;
    EXPECT_FALSE(an.backlash.CheckMotionLimits(&move, 0));
    EXPECT_TRUE(AllFinite(move));
    EXPECT_EQ(move.move.end[0], 250.0);
    EXPECT_EQ(move.move.end[1], 10.0);
    // A move that heads back in while still ending beyond is left as well.
    Data in = Line(XYZ(260, 0), XYZ(250, 0));
    EXPECT_FALSE(an.backlash.CheckMotionLimits(&in, 0));
    EXPECT_EQ(in.move.end[0], 250.0);
}

TEST(MotionLimits, RandomLinesEndOnTheFirstLimitTheyCross)
{
    const SettingsData s = LimitSettings();
    const double lo[3] = { -20, -20, -10 };
    const double hi[3] = { 200, 350, 40 };
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    int clippedCount = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        Axes a{};
        Axes b{};
        for (int k = 0; k < 3; ++k) {
            a[k] = lo[k] + (hi[k] - lo[k]) * uni(rng);
            b[k] = lo[k] - 100 + (hi[k] - lo[k] + 200) * uni(rng);
        }
        // The first crossing, computed here: the smallest fraction of the
        // travel at which some axis reaches its limit.
        double fraction = 1.0;
        int axis = -1;
        for (int k = 0; k < 3; ++k) {
            const double delta = b[k] - a[k];
            const double limit = b[k] > hi[k] ? hi[k] : (b[k] < lo[k] ? lo[k] : NAN);
            if (std::isnan(limit))
                continue;
            const double f = (limit - a[k]) / delta;
            if (f < fraction) {
                fraction = f;
                axis = k;
            }
        }
        Analyzer an(s);
        an.Start(a);
        const Data* out = an.Take(Line(a, b));
        const double full = Line(a, b).move.length[0];
        ASSERT_EQ(an.backlash.limitReached, axis >= 0) << trial;
        if (axis < 0)
            continue;
        ++clippedCount;
        EXPECT_EQ(out->move.end[axis], b[axis] > hi[axis] ? hi[axis] : lo[axis]) << "exactly on the limit";
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out->move.end[k], a[k] + fraction * (b[k] - a[k]), 1e-9);
            EXPECT_GE(out->move.end[k], lo[k] - 1e-9);
            EXPECT_LE(out->move.end[k], hi[k] + 1e-9);
        }
        EXPECT_NEAR(out->move.length[0], fraction * full, 1e-9);
    }
    EXPECT_GT(clippedCount, 500);
}

TEST(MotionLimits, FullCircleStopsWhereItFirstMeetsTheLimit)
{
    Analyzer an(LimitSettings());
    an.Start(XYZ(185, 0));
    const Data* out = an.Take(Arc(XYZ(195, 0), 10, kPi, 2 * kPi));
    EXPECT_NEAR(out->move.angle, 2 * kPi / 3, 1e-9);
    EXPECT_NEAR(out->move.angleEnd, -kPi / 3, 1e-9);
    EXPECT_NEAR(out->move.end[0], 200.0, 1e-9);
    EXPECT_NEAR(out->move.end[1], -10 * std::sin(kPi / 3), 1e-9);
    EXPECT_NEAR(out->move.length[0], 10 * 2 * kPi / 3, 1e-9);
    EXPECT_TRUE(an.backlash.limitReached);
}

TEST(MotionLimits, RandomArcsStopAtTheAnalyticCrossing)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        SettingsData s = LimitSettings();
        for (int axis : { 0, 1 }) {
            s.motionLimitPos[axis] = s.motorLimitPos[axis] = 100;
            s.motionLimitNeg[axis] = s.motorLimitNeg[axis] = -100;
        }
        const double r = 1 + 30 * uni(rng);
        const double cx = (uni(rng) * 2 - 1) * 90;
        const double cy = (uni(rng) * 2 - 1) * 90;
        const double a0 = 2 * kPi * uni(rng);
        // Start inside.
        if (std::fabs(cx + r * std::cos(a0)) > 99 || std::fabs(cy + r * std::sin(a0)) > 99)
            continue;
        const double sweep = (uni(rng) < 0.5 ? -1 : 1) * (0.1 + 2 * kPi * uni(rng));
        Analyzer an(s);
        an.Start(XYZ(cx + r * std::cos(a0), cy + r * std::sin(a0)));
        const Data arc = Arc(XYZ(cx, cy), r, a0, sweep);
        const Data* out = an.Take(arc);
        double expected = sweep;
        for (int axis : { 0, 1 })
            for (double limit : { -100.0 - 1e-10, 100.0 + 1e-10 }) {
                const double turn = FirstCrossing(arc, axis, limit);
                if (!std::isnan(turn) && std::fabs(turn) < std::fabs(expected))
                    expected = turn;
            }
        EXPECT_NEAR(out->move.angle, expected, 1e-7) << trial;
        EXPECT_EQ(an.backlash.limitReached, expected != sweep);
        for (int axis : { 0, 1 }) {
            EXPECT_LE(std::fabs(out->move.end[axis]), 100 + 1e-7);
        }
    }
}

TEST(MotionLimits, HelixShortensAlongItsPathUntilTheAxisEndsOnTheLimit)
{
    Analyzer an(LimitSettings());
    an.Start(XYZ(60, 50, 0));
    // Half a turn falling 20 while Z may go down to -10.
    const Data* out = an.Take(Arc(XYZ(50, 50, 0), 10, 0, kPi, 10, 0, -20));
    EXPECT_NEAR(out->move.angle, kPi / 2, 1e-12);
    EXPECT_NEAR(out->move.end[2], -10.0, 1e-12);
    EXPECT_NEAR(out->move.end[0], 50.0, 1e-12);
    EXPECT_NEAR(out->move.end[1], 60.0, 1e-12);
    EXPECT_NEAR(out->move.length[0], std::hypot(10 * kPi, 20) / 2, 1e-12);
    EXPECT_TRUE(an.backlash.limitReached);
}

TEST(MotionLimits, ArcsAreNotRunFromBeyondALimit)
{
    Analyzer an(LimitSettings());
    an.Start(XYZ(210, 0));
    const Data* out = an.Take(Arc(XYZ(200, 0), 10, 0, kPi));
    EXPECT_EQ(out->move.angle, 0.0);
    EXPECT_NEAR(out->move.end[0], 210.0, 1e-12);
    EXPECT_EQ(out->move.length[0], 0.0);
}

TEST(MotionLimits, TakeUpThatWouldCrossAMotorLimitStopsBeforeIt)
{
    SettingsData s = LimitSettings();
    s.motorBacklashType = 2;
    s.motorBacklash[0] = 0.05;
    s.motorLimitPos[0] = 9.98;
    Analyzer an(s);
    // X last moved negative: the motors stand at 9.95.
    an.Start(XYZ(10, 0), XYZ(0.05, 0));
    const Data* stop = an.Take(Line(XYZ(10, 0), XYZ(10, 5)));
    EXPECT_FALSE(an.backlash.limitReached);
    const Data* out = an.Take(Line(XYZ(10, 5), XYZ(10.02, 5)));
    EXPECT_TRUE(an.backlash.limitReached);
    EXPECT_EQ(an.backlash.limitPos.index, stop->ringIndex);
    EXPECT_EQ(out->move.transitionStart.length[0], 0.0);
    EXPECT_EQ(out->DataExCount(), 0);
}

TEST(MotionLimits, ControllerCompensationChecksTheMotorPositions)
{
    SettingsData s = LimitSettings();
    s.motorBacklashType = 1;
    s.motorBacklash[0] = 0.05;
    s.motorLimitNeg[0] = -0.02;
    Analyzer an(s);
    an.Start();
    an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
    // Back to X 0: the motors go to -0.05, beyond the motor limit.
    const Data* out = an.Take(Line(XYZ(10, 0), XYZ(0, 0)));
    EXPECT_TRUE(an.backlash.limitReached);
    EXPECT_NEAR(out->move.end[0], 0.03, 1e-12) << "the programmed end of the motor limit";
    // From X 0 the motors stand at -0.05 + 0.05 after the take-up, at X 0: allowed.
    an.backlash.outsideMotorNeg[0] = false;
    Analyzer ok(s);
    ok.Start(XYZ(0, 0), XYZ(0.05, 0));
    ok.Take(Line(XYZ(0, 0), XYZ(10, 0)));
    EXPECT_FALSE(ok.backlash.limitReached);
}

TEST(MotionLimits, MovesTheControllerCannotRepresentAreRefused)
{
    struct Case {
        int type;
        double stepsPerUnit;
        double backlash;
        double end;
        bool refused;
    } cases[] = {
        { 0, 20000000, 0.0, 150, true },    // 3e9 steps
        { 0, 10000000, 0.0, 150, false },   // 1.5e9 steps
        { 1, 1000000, 0.05, 10, true },     // 50000 backlash steps
        { 1, 100000, 0.05, 10, false },     // 5000
        { 2, 1000000, 0.05, 10, true },     // 50000: sent with each move as well
        { 2, 100000, 0.05, 10, false },     // 5000
    };
    for (const Case& c : cases) {
        SettingsData s = LimitSettings();
        s.motorBacklashType = c.type;
        s.motorBacklash[0] = c.backlash;
        s.motorStepsPerUnit[0] = c.stepsPerUnit;
        Analyzer an(s);
        an.Start(XYZ(1, 0));
        const Data* out = an.Take(Line(XYZ(1, 0), XYZ(c.end, 0)));
        EXPECT_EQ(an.backlash.limitReached, c.refused) << c.type << " " << c.stepsPerUnit;
        if (c.refused) {
            EXPECT_EQ(out->move.end[0], 1.0);
            EXPECT_EQ(out->move.length[0], 0.0);
            EXPECT_EQ(an.backlash.limitPos.index, out->ringIndex);
            EXPECT_EQ(an.lastIndex, out->ringIndex);
        }
    }
}
