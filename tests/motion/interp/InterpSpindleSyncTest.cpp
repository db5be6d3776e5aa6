// Spindle-synchronised moves in the built-in interpolator: the stage cycle
// in, reversed, out, reversed and back to the start, a spindle that stops,
// the limit checks before and during the move, pauses, and the planning
// around the move. The stand-alone engine reverses its spindle at once.
#include "InterpTestSupport.h"

#include "motion/interp/SpindleSteps.h"

#include <algorithm>

using namespace interptest;

namespace {

constexpr double kRpm = 600;
constexpr double kPitch = 1.0; // 10 units per second at kRpm

SettingsData SyncSettings()
{
    SettingsData s = UniformSettings(1000, 1000);
    s.speedTraverse = 6000;
    return s;
}

Data SyncMove(const Axes& from, const Axes& to)
{
    Data d = LineRecord(from, to, kRpm * kPitch / 60.0);
    d.move.speedMode = 4;
    d.move.speedValue = kPitch;
    return d;
}

// A run of Begin, the moves before, one synchronised move, End; the stages
// the move went through and where they changed.
struct SyncRun {
    explicit SyncRun(const SettingsData& s, const std::vector<Axes>& before = {}, const Axes& to = XYZ(0, 0, -10))
        : h(s)
    {
        h.engine.SetSpindleRPM(kRpm);
        h.Begin();
        for (const Axes& p : before)
            h.LineTo(p, 10);
        h.Write(SyncMove(h.last, to));
        syncSlot = 1 + static_cast<int>(before.size()); // after Begin and the moves before
        h.End();
    }

    int Run(const std::function<void(SyncRun&)>& onStep = {})
    {
        return h.Run(2000000, [&](Harness&) {
            const Interpolator_v1& ip = h.interp;
            const bool started = !stages.empty() || (ip.phase == PhaseSpindleSync && ip.region == 3);
            if (started && (stages.empty() || stages.back() != ip.syncStage)) {
                stages.push_back(ip.syncStage);
                stageAt.push_back(ip.position[2]);
            }
            if (onStep)
                onStep(*this);
        });
    }
    Data* Move() { return h.ring.Peek(syncSlot); }
    double Lowest(int axis) const
    {
        double low = 1e300;
        for (const Axes& p : h.MovePoints())
            low = std::min(low, p[axis]);
        return low;
    }

    Harness h;
    int syncSlot = 0;
    std::vector<int> stages;
    std::vector<double> stageAt;
};

} // namespace

TEST(InterpSpindleSync, TheCycleFeedsInReversesFeedsOutAndReturnsToTheStart)
{
    SyncRun run(SyncSettings());
    double wayBack = -1.0;
    double fedIn = 0.0;
    EXPECT_EQ(run.Run([&](SyncRun& r) {
        const Interpolator_v1& ip = r.h.interp;
        if (wayBack < 0.0 && ip.syncStage == 2) {
            wayBack = r.Move()->move.length[0];
            fedIn = -ip.position[2];
        }
    }), StateFinished);
    EXPECT_EQ(run.stages, (std::vector<int>{ 0, 1, 2, 3, 0 }));
    EXPECT_EQ(run.h.engine.SpindleReversals(), 2);
    // The first reversal is asked for once the move's length is fed in.
    ASSERT_GE(run.stageAt.size(), 2u);
    EXPECT_NEAR(run.stageAt[1], -10.0, 0.011);
    // The way back is as long as the way in, overrun included.
    EXPECT_NEAR(wayBack, fedIn, 1e-9);
    EXPECT_LT(run.Lowest(2), -10.0);
    EXPECT_GT(run.Lowest(2), -10.0 - 0.06); // 10 units/s braked at 1000
    // The overrun past the start comes back as an ordinary move that stops there.
    EXPECT_EQ(run.h.MovePoints().back()[2], 0.0);
    EXPECT_EQ(run.Move()->move.speedMode, 0);
}

TEST(InterpSpindleSync, FeedFollowsThePitchPerRevolution)
{
    SyncRun run(SyncSettings());
    std::vector<double> z;
    run.Run([&](SyncRun& r) {
        if (r.h.interp.syncStage == 0 && r.h.interp.phase == PhaseSpindleSync && r.h.interp.region == 3)
            z.push_back(r.h.interp.position[2]);
    });
    // At 600 rpm and 1 per revolution: 0.01 per millisecond once up to speed.
    ASSERT_GT(z.size(), 500u);
    EXPECT_NEAR(z[400] - z[500], 100 * kRpm / 60.0 * kPitch * 0.001, 1e-9);
}

TEST(InterpSpindleSync, AStoppedSpindleHoldsTheAxesUntilItRunsAgain)
{
    SyncRun run(SyncSettings());
    std::vector<double> velocities;
    int standing = 0;
    EXPECT_EQ(run.Run([&](SyncRun& r) {
        Interpolator_v1& ip = r.h.interp;
        if (ip.phase != PhaseSpindleSync || ip.region != 3)
            return;
        if (ip.syncStage == 0 && ip.position[2] < -3.0 && velocities.empty())
            r.h.engine.SetSpindleRPM(0.0);
        if (r.h.engine.GetSpindleRPM() == 0.0) {
            velocities.push_back(ip.velocity);
            if (ip.velocity == 0.0 && ++standing == 200)
                r.h.engine.SetSpindleRPM(kRpm);
        }
    }), StateFinished);
    // Down at the move's deceleration, 1000 per s^2: 1 per step.
    ASSERT_GT(velocities.size(), 12u);
    for (size_t i = 1; i < 10; ++i)
        EXPECT_NEAR(velocities[i - 1] - velocities[i], 1.0, 1e-9);
    EXPECT_EQ(run.stages, (std::vector<int>{ 0, 1, 2, 3, 0 })); // no reversal while it stood
    EXPECT_EQ(run.h.MovePoints().back()[2], 0.0);
}

TEST(InterpSpindleSync, ABeginCheckThatFailsMakesAnOrdinaryMoveAndStopsBeforeIt)
{
    const struct {
        const char* name;
        int ignoreLimits;
        std::vector<Axes> before;
        int outcome;
    } cases[] = {
        { "first move", 0, {}, StateLimit },
        { "after a move", 0, { XYZ(5, 0) }, StateLimit },
        { "limits ignored", 3, {}, StateFinished },
    };
    for (const auto& c : cases) {
        SettingsData s = SyncSettings();
        s.ignoreLimits = c.ignoreLimits;
        s.motionLimitNeg[2] = -5;
        s.motionLimitNegAct[2] = 1;
        SyncRun run(s, c.before, c.before.empty() ? XYZ(0, 0, -10) : XYZ(5, 0, -10));
        EXPECT_EQ(run.Run(), c.outcome) << c.name;
        if (c.outcome == StateLimit) {
            EXPECT_EQ(run.Move()->move.speedMode, 0) << c.name;
            EXPECT_TRUE(run.stages.empty()) << c.name;
            for (const Axes& p : run.h.MovePoints())
                EXPECT_EQ(p[2], 0.0) << c.name;
            if (!c.before.empty()) {
                EXPECT_EQ(run.h.MovePoints().back()[0], 5.0) << c.name;
            }
        } else {
            EXPECT_EQ(run.stages, (std::vector<int>{ 0, 1, 2, 3, 0 })) << c.name;
        }
    }
}

TEST(InterpSpindleSync, AMoveAfterAnotherStartsFromStandstill)
{
    SyncRun run(SyncSettings(), { XYZ(5, 0) }, XYZ(5, 0, -10));
    double speedAtStart = -1.0;
    EXPECT_EQ(run.Run([&](SyncRun& r) {
        const Interpolator_v1& ip = r.h.interp;
        if (speedAtStart < 0.0 && ip.phase == PhaseSpindleSync)
            speedAtStart = ip.velocity;
    }), StateFinished);
    EXPECT_EQ(speedAtStart, 0.0);
    for (const Axes& p : run.h.MovePoints()) {
        if (p[2] != 0.0) {
            EXPECT_EQ(p[0], 5.0);
        }
    }
}

TEST(InterpSpindleSync, APauseOnTheWayOutWaitsForTheSpindleAfterTheResume)
{
    SyncRun run(SyncSettings());
    bool paused = false;
    bool resumed = false;
    std::vector<int> stagesWhilePaused;
    EXPECT_EQ(run.Run([&](SyncRun& r) {
        Interpolator_v1& ip = r.h.interp;
        if (!paused && ip.syncStage == 2 && ip.position[2] > -6.0) {
            r.h.engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
            paused = true;
        }
        if (paused && !resumed && ip.state == StatePaused) {
            stagesWhilePaused.push_back(ip.syncStage);
            EXPECT_EQ(r.h.engine.GetSpindleRPM(), 0.0); // stopped for the pause
            r.h.engine.SetCtrl(MotionCmd::Ctrl::PauseEnd);
            resumed = true;
        } else if (resumed && ip.syncStage == 6 && r.h.engine.GetSpindleRPM() == 0.0) {
            r.h.engine.SetSpindleRPM(-kRpm); // the spindle starts again, still reversed
        }
    }), StateFinished);
    EXPECT_EQ(stagesWhilePaused, std::vector<int>{ 6 });
    EXPECT_EQ(run.stages, (std::vector<int>{ 0, 1, 2, 4, 6, 2, 3, 0 }));
    EXPECT_EQ(run.h.MovePoints().back()[2], 0.0);
}

// The limit lies beyond the move's end but within the overrun: the move is
// shortened where the axis can still stop before it, which the stopping
// travel from the smaller of the path's and the axis's deceleration decides.
TEST(InterpSpindleSync, ALimitOnTheWayStopsTheSpindleAndTheMoveEndsOnIt)
{
    const struct {
        double motion;
        double motor;
        double trigger; // where the limit at -10.5 shortens the move
    } cases[] = {
        { 100, 50, -9.5 }, // Z stops in 10^2 / (2 50) = 1 from 10 per second
        { 0, 50, -9.5 },   // no path limit: the axis's
        { 50, 0, -9.5 },   // no axis limit: the path's
    };
    for (const auto& c : cases) {
        SettingsData s = SyncSettings();
        s.ignoreLimits = 0;
        s.motionMaxDeceleration = c.motion;
        s.motorMaxDeceleration[2] = c.motor;
        s.motionLimitNeg[2] = -10.5;
        s.motionLimitNegAct[2] = 1;
        SyncRun run(s);
        double shortenedAt = 0.0;
        EXPECT_EQ(run.Run([&](SyncRun& r) {
            if (shortenedAt == 0.0 && r.h.interp.phase == PhaseLimit)
                shortenedAt = r.h.interp.position[2];
        }), StateLimit);
        EXPECT_NEAR(shortenedAt, c.trigger, 0.011) << c.motion << " " << c.motor;
        EXPECT_EQ(run.h.engine.SpindleStops(), 1);
        EXPECT_EQ(run.h.engine.SpindleReversals(), 0);
        EXPECT_EQ(run.Move()->move.speedMode, 0);
        EXPECT_NEAR(run.h.MovePoints().back()[2], -10.5, 1e-9);
        EXPECT_GE(run.Lowest(2), -10.5 - 1e-9);
    }
}

// Every wait for the spindle ends: a spindle that never turns, one that
// stops for good on the way in, and one that never shows the reversal asked
// of it. The motion stands (or brakes to a standstill), the spindle is
// stopped, and the run ends in StateSyncFailed after the wait's bound in
// cycles of the interpolator.
TEST(InterpSpindleSync, WaitsForTheSpindleAreBoundedAndEndInSyncFailed)
{
    const SettingsData s = SyncSettings();
    const long startBound = static_cast<long>(SpindleSteps::kStartWait / s.cycleTime);
    const long changeBound = static_cast<long>(SpindleSteps::kChangeWait / s.cycleTime);
    const struct {
        const char* name;
        double rpmAtStart;
        std::function<void(SyncRun&)> spindle; // what the spindle does before each step
        long bound;
    } cases[] = {
        { "never turns", 0.0, {}, startBound },
        { "stops on the way in", kRpm,
          [](SyncRun& r) {
              if (r.h.interp.position[2] < -3.0)
                  r.h.engine.SetSpindleRPM(0.0);
          },
          startBound },
        { "never reverses", kRpm, [](SyncRun& r) { r.h.engine.SetSpindleRPM(kRpm); }, changeBound },
    };
    for (const auto& c : cases) {
        SyncRun run(s);
        run.h.engine.SetSpindleRPM(c.rpmAtStart);
        long waiting = 0;
        long standing = 0;
        EXPECT_EQ(run.Run([&](SyncRun& r) {
            if (c.spindle)
                c.spindle(r);
            const Interpolator_v1& ip = r.h.interp;
            if (ip.spindleWait > 0)
                ++waiting;
            if (ip.phase == PhaseSpindleSync && ip.velocity == 0.0)
                ++standing;
        }), StateSyncFailed) << c.name;
        // The bound, then the braking from at most 10 per second at 1000
        // per second squared.
        EXPECT_GE(waiting, c.bound) << c.name;
        EXPECT_LE(waiting, c.bound + 12) << c.name;
        EXPECT_GE(run.h.engine.SpindleStops(), 1) << c.name;
        // The motion came to rest before the run ended.
        EXPECT_EQ(run.h.interp.velocity, 0.0) << c.name;
        if (c.rpmAtStart == 0.0) {
            for (const Axes& p : run.h.MovePoints())
                EXPECT_EQ(p[2], 0.0) << c.name;
        }
    }
}

namespace {

// A thread (speed mode 3): its speed is the spindle's times the pitch.
Data ThreadMove(const Axes& from, const Axes& to)
{
    Data d = LineRecord(from, to, 0.0);
    d.move.speedMode = 3;
    d.move.speedValue = kPitch;
    return d;
}

} // namespace

// A thread whose spindle stands when it is read and when the machine
// reaches it waits there, standing, and runs at the pitch per revolution
// once the spindle turns: nothing of it is passed in a jump. A spindle that
// never turns ends the run in StateSyncFailed without cutting.
TEST(InterpSpindleSync, AThreadWaitsForItsSpindleAndFollowsIt)
{
    for (const bool turns : { true, false }) {
        Harness h(SyncSettings());
        h.engine.SetSpindleRPM(0.0);
        h.Begin();
        h.LineTo(XYZ(5, 0), 10);
        h.Write(ThreadMove(h.last, XYZ(5, 0, -10)));
        h.last = XYZ(5, 0, -10);
        h.LineTo(XYZ(8, 0, -10), 10);
        h.End();
        long standingAtThread = 0;
        const int end = h.Run(2000000, [&](Harness& r) {
            const Interpolator_v1& ip = r.interp;
            if (ip.interpCmd != nullptr && ip.interpCmd->IsMove() &&
                ip.interpCmd->move.speedMode == 3 && ip.velocity == 0.0 && ip.position[2] == 0.0 &&
                ++standingAtThread == 300 && turns)
                r.engine.SetSpindleRPM(kRpm);
        });
        const std::vector<Axes> points = h.MovePoints();
        const Measured m = Measure(points, XYZ(0, 0), 0.001);
        if (!turns) {
            EXPECT_EQ(end, StateSyncFailed);
            EXPECT_GE(h.engine.SpindleStops(), 1);
            for (const Axes& p : points)
                EXPECT_EQ(p[2], 0.0);
            continue;
        }
        EXPECT_EQ(end, StateFinished);
        EXPECT_GE(standingAtThread, 300);
        // Never faster than the pitch speed: 10 per second at 600 rpm.
        EXPECT_LE(m.maxSpeed[2], kRpm / 60.0 * kPitch + 1e-9);
        EXPECT_LE(m.maxAccel[2], 1000.0 * (1.0 + 1e-9));
        // Cruising at it in the middle of the thread.
        int atPitch = 0;
        for (size_t i = 1; i < points.size(); ++i)
            if (std::fabs(points[i - 1][2] - points[i][2] - kRpm / 60.0 * kPitch * 0.001) < 1e-9)
                ++atPitch;
        EXPECT_GT(atPitch, 800);
        EXPECT_EQ(points.back(), XYZ(8, 0, -10));
    }
}
