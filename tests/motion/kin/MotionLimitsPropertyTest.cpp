// Both interpolators over whole generated programs on a realistic machine,
// through motion-run's computed run: in every cycle every axis keeps its
// speed and acceleration limits (tangential and centripetal together, at
// hand-overs between moves and program lines, on coupled axes), no move is
// faster than its feed, the last point is the programmed end, and the run
// takes at most what was measured over the time a time-optimal traversal
// of the same path under the same limits takes.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/run/MotionRun.h"

#include "support/MotionProgramsRun.h"
#include "support/InterruptedRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace motionprograms;

namespace {

// A numerical margin for the rounding of one cycle, not more.
constexpr double kMargin = 1.01;

using Measured = MeasuredRun;

Measured RunProgram(MotionRun::Interpolator which, const std::string& program) { return RunMeasured(which, program); }

struct Program {
    const char* name;
    std::string text;
    double end[9];
    // How much longer than a time-optimal traversal of the same path the
    // run may take, built-in and kinematic. Measured: mixed 1.049-1.052 and
    // 1.041-1.045, trochoidal 1.046 and 1.046, surfacing 1.160 and 1.159,
    // coupled 1.130 and 1.129 (its W and U change their share of the path
    // at every hand-over).
    double slowest[2] = { 1.1, 1.1 };
};

// The programmed end: where the generator's writer stands after the program.
Program Make(const char* name, double builtin, double kinematic, const std::function<std::string(Writer&)>& build)
{
    Writer w;
    Program p{ name, build(w), {}, { builtin, kinematic } };
    std::copy(w.pos, w.pos + 9, p.end);
    return p;
}

std::vector<Program> Programs()
{
    std::vector<Program> list;
    for (uint32_t seed : { 1u, 2u, 3u }) {
        list.push_back(Make("mixed", 1.06, 1.06, [seed](Writer& w) { return MixedInto(w, seed, 2500); }));
    }
    list.push_back(Make("coupled", 1.2, 1.15, [](Writer& w) { return CoupledInto(w, 7, 2000); }));
    list.push_back(Make("surfacing", 1.26, 1.18, [](Writer& w) { return SurfacingInto(w, 12, 200); }));
    list.push_back(Make("trochoidal", 1.05, 1.05, [](Writer& w) { return TrochoidalInto(w, 150); }));
    return list;
}

void ExpectWithinLimits(const Measured& m, const Program& p, const char* interpolator, double slowest)
{
    const std::string where = std::string(interpolator) + " " + p.name;
    ASSERT_FALSE(m.result.Failed()) << where << ": " << m.result.errorText;
    const AxisMeasure& a = *m.axes;
    for (int i = 0; i < 9; ++i) {
        EXPECT_LE(a.accelRatio[i], kMargin) << where << " axis " << i << " worst cycle " << a.worstCycle;
        EXPECT_LE(a.speedRatio[i], 1.0 + 1e-6) << where << " axis " << i;
    }
    EXPECT_EQ(a.cyclesOver, 0) << where;
    // The programmed centre of an arc is rounded: the arc runs at its nominal
    // speed on a radius a little different at its end.
    EXPECT_LE(a.feedRatio, 1.0 + 1e-3) << where << " cycle " << a.feedCycle;
    // The summary motion-run prints measures the same.
    for (int i = 0; i < 9; ++i) {
        EXPECT_LE(m.result.maxAcceleration[i], a.accelLimit[i] * kMargin) << where << " axis " << i;
        EXPECT_LE(m.result.maxSpeed[i], a.speedLimit[i] * (1.0 + 1e-6)) << where << " axis " << i;
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(m.last[i], p.end[i], 1e-9) << where << " last point, axis " << i;
        EXPECT_NEAR(m.result.end[i], p.end[i], 1e-9) << where << " summary end, axis " << i;
    }
    EXPECT_GT(m.optimal, 0.0) << where;
    EXPECT_LE(m.result.time, slowest * m.optimal) << where << ": " << m.result.time << " s against " << m.optimal;
    EXPECT_GE(m.result.time, m.optimal * 0.999) << where << ": faster than time-optimal?";
}

class MotionLimitsProperty : public ::testing::TestWithParam<MotionRun::Interpolator> {};

TEST_P(MotionLimitsProperty, GeneratedProgramsKeepEveryAxisWithinItsLimits)
{
    const char* name = GetParam() == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    for (const Program& p : Programs()) {
        ExpectWithinLimits(RunProgram(GetParam(), p.text), p, name,
                           p.slowest[GetParam() == MotionRun::Interpolator::Builtin ? 0 : 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterpolators, MotionLimitsProperty,
                         ::testing::Values(MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic));

} // namespace

namespace {

MotionRun::Result RunNineAxis(MotionRun::Interpolator which, bool realistic, double* last)
{
    MotionRun::Options options;
    options.interpolator = which;
    options.adjustSettings = [realistic](SettingsData& s) {
        if (realistic)
            RealisticMachine(s);
        s.motorBacklashType = 0;
        s.ignoreLimits = 3;
    };
    return MotionRun::RunText("G21 G90\nG1 X100 Y80 Z40 A90 B60 C30 U70 V50 W20 F6000\nM30",
                              options, [last](const MotionRun::Point& p) { std::copy(p.position, p.position + 9, last); });
}

} // namespace

// Every axis moving at once: the kinematic interpolator plans with every
// axis's own limits, as the built-in one does, and ends on the programmed end.
TEST(MotionLimitsProperty, NineAxisMoveTakesWhatTheBuiltInInterpolatorTakes)
{
    const double end[9] = { 100, 80, 40, 90, 60, 30, 70, 50, 20 };
    for (bool realistic : { false, true }) {
        double builtinLast[9] = {};
        double kinematicLast[9] = {};
        const MotionRun::Result builtin = RunNineAxis(MotionRun::Interpolator::Builtin, realistic, builtinLast);
        const MotionRun::Result kinematic = RunNineAxis(MotionRun::Interpolator::Kinematic, realistic, kinematicLast);
        ASSERT_FALSE(builtin.Failed()) << builtin.errorText;
        ASSERT_FALSE(kinematic.Failed()) << kinematic.errorText;
        EXPECT_NEAR(kinematic.time, builtin.time, 0.1 * builtin.time) << realistic;
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(kinematicLast[i], end[i]) << "axis " << i;
            EXPECT_EQ(builtinLast[i], end[i]) << "axis " << i;
            EXPECT_EQ(kinematic.end[i], end[i]) << "axis " << i;
        }
    }
}

namespace {

// A run paused at `pauseAt` cycles (resumed after a while) and soft-stopped
// at `stopAt` (0: never).
InterruptedRun RunPausedAndStopped(MotionRun::Interpolator which, const std::string& program,
                                   const std::vector<int64_t>& pauseAt, int64_t stopAt, pathfollow::PathFollower& path)
{
    size_t next = 0;
    int pausedSteps = 0;
    bool stopped = false;
    const auto control = [&](int64_t cycles, int state, LocalInterpEngine& engine, InterruptedRun& run) {
        if (StandsPausedUntilResumed(state, pausedSteps, engine, run))
            return;
        if (stopAt > 0 && !stopped && cycles >= stopAt) {
            engine.SetCtrl(MotionCmd::Ctrl::StopSoftBegin);
            stopped = true;
        } else if (next < pauseAt.size() && cycles >= pauseAt[next] && state == StateInterpolate) {
            engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
            ++next;
        }
    };
    return RunInterrupted(which, program, control, path);
}

} // namespace

// Pauses and a soft stop in the middle of programs whose moves hand over
// with steps of the path speed (U and W change their share of the path at
// every hand-over), on blends, arcs and tiny segments: the ramps to
// standstill and the resumed runs keep every axis within its limits in
// every cycle (the end of the run included, where the machine stands
// still), every point lies on the path the program takes without
// interruption (no move runs on past its end, nothing of the path is
// skipped or taken twice), a resumed run ends exactly on the programmed
// end, and a soft stop ends on the path before the program's end.
TEST_P(MotionLimitsProperty, PausesAndSoftStopsKeepEveryAxisWithinItsLimits)
{
    const std::vector<int64_t> pauseAt = { 1500, 4003, 7001, 11007, 16011, 23003, 31013 };
    // The time an interrupted run takes is not bounded here.
    const Program programs[] = {
        Make("coupled", 0, 0, [](Writer& w) { return CoupledInto(w, 7, 1500); }),
        Make("mixed", 0, 0, [](Writer& w) { return MixedInto(w, 2, 1500); }),
    };
    for (const Program& p : programs) {
        const pathfollow::PathFollower reference = ReferencePath(GetParam(), p.text);
        for (int64_t stopAt : { int64_t(0), int64_t(27017) }) {
            const std::string where = std::string(p.name) + " stop " + std::to_string(stopAt);
            pathfollow::PathFollower followed = reference;
            const InterruptedRun run = RunPausedAndStopped(GetParam(), p.text, pauseAt, stopAt, followed);
            const AxisMeasure& a = *run.axes;
            EXPECT_EQ(run.result.state, stopAt > 0 ? StateStopSoft : StateFinished) << where << run.result.errorText;
            EXPECT_GE(run.pauses, 5) << where;
            for (int i = 0; i < 9; ++i) {
                EXPECT_LE(a.accelRatio[i], kMargin) << where << " axis " << i << " worst cycle " << a.worstCycle;
                EXPECT_LE(a.speedRatio[i], 1.0 + 1e-6) << where << " axis " << i;
            }
            EXPECT_EQ(a.cyclesOver, 0) << where;
            EXPECT_EQ(followed.pointsOff, 0) << where << ": " << followed.worst << " mm off the path at cycle "
                                              << followed.worstCycle << ", first at " << followed.firstOffCycle;
            if (stopAt > 0) {
                EXPECT_GT(followed.LeftAlong(), 1.0) << where << ": the soft stop ends in the middle of the program";
                continue;
            }
            EXPECT_LT(followed.LeftAlong(), 1e-9) << where;
            for (int i = 0; i < 9; ++i) {
                EXPECT_NEAR(run.last[i], p.end[i], 1e-9) << where << " last point, axis " << i;
                EXPECT_NEAR(run.result.end[i], p.end[i], 1e-9) << where << " summary end, axis " << i;
            }
        }
    }
}

namespace {

// Every cycle within the limits and the last point the programmed end.
void ExpectLimitsAndEnd(const AxisMeasure& a, const MotionRun::Result& result, const double* last, const Program& p,
                        const std::string& where)
{
    ASSERT_FALSE(result.Failed()) << where << ": " << result.errorText;
    for (int i = 0; i < 9; ++i) {
        EXPECT_LE(a.accelRatio[i], kMargin) << where << " axis " << i << " worst cycle " << a.worstCycle;
        EXPECT_LE(a.speedRatio[i], 1.0 + 1e-6) << where << " axis " << i;
    }
    EXPECT_EQ(a.cyclesOver, 0) << where;
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(last[i], p.end[i], 1e-9) << where << " last point, axis " << i;
        EXPECT_NEAR(result.end[i], p.end[i], 1e-9) << where << " summary end, axis " << i;
    }
}

// The points a run put out exactly at (x, y, z).
int PointsAt(const std::vector<std::array<double, 3>>& points, double x, double y, double z)
{
    int n = 0;
    for (const auto& p : points)
        n += p[0] == x && p[1] == y && p[2] == z ? 1 : 0;
    return n;
}

} // namespace

// What machinists run besides milling paths: thread passes (G33) with
// their retracts, rigid taps (G33.1) turning at their depth, helical
// drilling of tiny radii, V-carving, and moves that turn straight back.
// Every cycle keeps every axis within its limits, every run ends exactly
// at the programmed end, and every point a move turns back at goes out.
TEST_P(MotionLimitsProperty, MachiningProgramsKeepEveryAxisWithinItsLimits)
{
    const char* name = GetParam() == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    constexpr int kReversals = 12;
    const Program programs[] = {
        Make("threading", 0, 0, [](Writer& w) { return ThreadingInto(w, 8); }),
        Make("rigid taps", 0, 0, [](Writer& w) { return RigidTapsInto(w, 24); }),
        Make("tiny helices", 0, 0, [](Writer& w) { return TinyHelicesInto(w); }),
        Make("v-carve", 0, 0, [](Writer& w) { return VCarveInto(w, 3, 40); }),
        Make("reversals", 0, 0, [](Writer& w) { return ReversalsInto(w, kReversals); }),
    };
    for (const Program& p : programs) {
        const std::string where = std::string(name) + " " + p.name;
        SettingsData machine = theSettings;
        RealisticMachine(machine);
        const double start[9] = {};
        AxisMeasure a(machine, start, GetParam() == MotionRun::Interpolator::Kinematic);
        std::vector<std::array<double, 3>> points;
        double last[9] = {};
        const MotionRun::Result result = MotionRun::RunText(
            juce::String(p.text), RealisticOptions(GetParam()), [&](const MotionRun::Point& point) {
                a.Add(point.position, point.speed);
                points.push_back({ point.position[0], point.position[1], point.position[2] });
                std::copy(point.position, point.position + 9, last);
            });
        ExpectLimitsAndEnd(a, result, last, p, where);
        if (std::string(p.name) != "reversals")
            continue;
        // Where the moves turn back from the second round on (the first
        // starts at Y0 Z0): X20 and X10, Z5 and Z1, (18, 4) and (12, 1).
        EXPECT_GE(PointsAt(points, 20, 1, 1), kReversals - 1) << where;
        EXPECT_GE(PointsAt(points, 10, 1, 5), kReversals - 1) << where;
        EXPECT_GE(PointsAt(points, 10, 1, 1), 2 * (kReversals - 1)) << where;
        EXPECT_GE(PointsAt(points, 18, 4, 1), kReversals) << where;
        EXPECT_GE(PointsAt(points, 12, 1, 1), kReversals) << where;
    }
}

namespace {

constexpr double kOverrideTable[] = { 0.25, 0.5, 1.7, 2.0 };

struct OverrideRun {
    std::unique_ptr<AxisMeasure> axes;
    MotionRun::Result result;
    double last[9] = {};
    int changes = 0;
};

// The feed and traverse overrides changed through kOverrideTable as the
// override panel writes them while a program runs: every 401 cycles in the
// middle of moves, or (atHandover) at the first cycle of a move after 300
// cycles. The programmed speed measured is twice the point's, the largest
// override.
OverrideRun RunWithOverrideChanges(MotionRun::Interpolator which, const std::string& program, bool atHandover)
{
    OverrideRun run;
    run.axes = RealisticAxes(which);
    MotionRun::Options options = RealisticOptions(which);
    int64_t lastChange = 0;
    int lastRing = -1;
    bool moveStarted = false;
    options.beforeStep = [&](int64_t cycles, int state, LocalInterpEngine&) {
        if (state != StateInterpolate || cycles - lastChange < (atHandover ? 300 : 401))
            return;
        if (atHandover && !moveStarted)
            return;
        theSettings.speedFeedOverride = theSettings.speedTraverseOverride = kOverrideTable[run.changes % 4];
        ++run.changes;
        lastChange = cycles;
        moveStarted = false;
    };
    run.result = MotionRun::RunText(juce::String(program), options, [&](const MotionRun::Point& point) {
        run.axes->Add(point.position, point.speed * 2.0);
        moveStarted = moveStarted || point.ringIndex != lastRing;
        lastRing = point.ringIndex;
        std::copy(point.position, point.position + 9, run.last);
    });
    return run;
}

void ExpectOverrideRunWithinLimits(MotionRun::Interpolator which, const Program& p, int leastChanges)
{
    const char* name = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    for (const bool atHandover : { false, true }) {
        const std::string where = std::string(name) + " " + p.name + (atHandover ? " at hand-overs" : " mid-move");
        const OverrideRun run = RunWithOverrideChanges(which, p.text, atHandover);
        EXPECT_GE(run.changes, leastChanges) << where;
        ExpectLimitsAndEnd(*run.axes, run.result, run.last, p, where);
        EXPECT_LE(run.axes->feedRatio, 1.0 + 1e-3) << where << " cycle " << run.axes->feedCycle;
    }
}

} // namespace

// The feed and traverse overrides changed under way, as the override panel
// changes them while a program runs: through 0.25, 0.5, 1.7 and 2.0 every
// 401 cycles in the middle of moves, and at the first cycle of a move (a
// hand-over), over a trochoidal pocket, 6,000 blended 0.3 mm segments and
// straight reversals. Every cycle keeps every axis within its limits while
// the speed moves to the new one, no move runs faster than its feed times
// the largest override, and the run ends exactly at the programmed end.
TEST_P(MotionLimitsProperty, OverrideChangesMidRunKeepEveryAxisWithinItsLimits)
{
    const Program programs[] = {
        Make("trochoidal", 0, 0, [](Writer& w) { return TrochoidalInto(w, 150); }),
        Make("segments", 0, 0, [](Writer& w) { return BlendedSegmentsInto(w, 6000, 3600); }),
        Make("reversals", 0, 0, [](Writer& w) { return ReversalsInto(w, 10); }),
    };
    for (const Program& p : programs)
        ExpectOverrideRunWithinLimits(GetParam(), p, 30);
}

// The same override changes where the axes' shares of the path change at
// every hand-over: W and U moving with Z and X at their own ratios over a
// wavy path, and every kind of motion mixed (corners, arcs in every plane,
// tiny segments, coupled U/V/W, rapid and rotary moves), blended.
TEST_P(MotionLimitsProperty, OverrideChangesOnCoupledAxesKeepEveryAxisWithinItsLimits)
{
    const Program programs[] = {
        Make("coupled-W", 0, 0, [](Writer& w) { return CoupledInto(w, 11, 400); }),
        Make("mixed", 0, 0, [](Writer& w) { return MixedInto(w, 5, 400); }),
    };
    for (const Program& p : programs)
        ExpectOverrideRunWithinLimits(GetParam(), p, 10);
}

namespace {

// The override in force before a change beside a hand-over.
constexpr double kOverrideBefore = 0.5;

// The first cycle of every move after the first: where the points step
// from one move into the next, in a run at the override kOverrideBefore.
std::vector<int64_t> HandoverCycles(MotionRun::Interpolator which, const std::string& program)
{
    std::vector<int64_t> cycles;
    int lastRing = -1;
    MotionRun::Options options = RealisticOptions(which);
    options.beforeStep = [](int64_t, int, LocalInterpEngine&) {
        theSettings.speedFeedOverride = theSettings.speedTraverseOverride = kOverrideBefore;
    };
    const MotionRun::Result result = MotionRun::RunText(juce::String(program), options, [&](const MotionRun::Point& p) {
        if (lastRing >= 0 && p.ringIndex != lastRing)
            cycles.push_back(p.cycle);
        lastRing = p.ringIndex;
    });
    theSettings.speedFeedOverride = theSettings.speedTraverseOverride = 1.0;
    EXPECT_FALSE(result.Failed()) << result.errorText;
    return cycles;
}

// A run at the override kOverrideBefore, set to `factor` before the step
// that puts out point `at`.
OverrideRun RunWithOverrideChangedAt(MotionRun::Interpolator which, const std::string& program, int64_t at,
                                     double factor)
{
    OverrideRun run;
    run.axes = RealisticAxes(which);
    MotionRun::Options options = RealisticOptions(which);
    options.beforeStep = [&](int64_t cycles, int state, LocalInterpEngine&) {
        if (run.changes == 0 && cycles >= at - 1 && state == StateInterpolate) {
            theSettings.speedFeedOverride = theSettings.speedTraverseOverride = factor;
            run.changes = 1;
        } else if (run.changes == 0) {
            theSettings.speedFeedOverride = theSettings.speedTraverseOverride = kOverrideBefore;
        }
    };
    run.result = MotionRun::RunText(juce::String(program), options, [&](const MotionRun::Point& point) {
        run.axes->Add(point.position, point.speed);
        std::copy(point.position, point.position + 9, run.last);
    });
    theSettings.speedFeedOverride = theSettings.speedTraverseOverride = 1.0;
    return run;
}

} // namespace

// The overrides changed right beside the hand-overs of a program whose
// blended hand-overs change the axes' shares of the path (W and U moving
// with Z and X over a wavy path): from 0.5 to 0.25, 1.7 and 2.0 before the
// step that runs the cycle at constant speed up to the jump of the axes
// there and hands over, at every hand-over. What is left of that cycle is
// less than the cycle a hold needs, so a plan made there would ramp right
// up to the jump: every cycle keeps every axis within its limits, and every
// run ends at the programmed end.
TEST_P(MotionLimitsProperty, OverrideChangesBesideCoupledHandoversKeepEveryAxisWithinItsLimits)
{
    const char* name = GetParam() == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    const Program p = Make("coupled-W", 0, 0, [](Writer& w) { return CoupledInto(w, 11, 20); });
    const std::vector<int64_t> handovers = HandoverCycles(GetParam(), p.text);
    EXPECT_GE(handovers.size(), 15u) << name;
    double worst = 0.0;
    std::string worstAt;
    int64_t cyclesOver = 0;
    for (const int64_t handover : handovers) {
        for (const double factor : kOverrideTable) {
            if (factor == kOverrideBefore)
                continue;
            const OverrideRun run = RunWithOverrideChangedAt(GetParam(), p.text, handover, factor);
            const std::string where =
                std::string(name) + " override " + std::to_string(factor) + " at the hand-over at cycle " +
                std::to_string(handover);
            ASSERT_FALSE(run.result.Failed()) << where << ": " << run.result.errorText;
            EXPECT_EQ(run.changes, 1) << where;
            cyclesOver += run.axes->cyclesOver;
            if (run.axes->WorstAccel() > worst) {
                worst = run.axes->WorstAccel();
                worstAt = where + ": axis " + std::to_string(run.axes->worstAxis) + " cycle " +
                          std::to_string(run.axes->worstCycle);
            }
            EXPECT_LE(run.axes->WorstSpeed(), 1.0 + 1e-6) << where;
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(run.last[i], p.end[i], 1e-9) << where << " last point, axis " << i;
        }
    }
    EXPECT_LE(worst, kMargin) << worstAt;
    EXPECT_EQ(cyclesOver, 0) << name;
}

namespace {

// Short programs whose blended hand-overs change the axes' shares of the
// path: V moving with X/Y at one ratio and then at a much smaller one (the
// feed doubling there), and W and U moving with Z and X over a wavy path.
std::vector<Program> CoupledHandoverPrograms()
{
    const std::string shares = "G21 G90 G17 G64\n"
                               "G0 X19.5001 Y-5.4110 Z-0.8816 U10.4782 V-0.4442 W-1.8354\n"
                               "G1 X22.6580 Y-11.5264 Z-0.7677 F6000\n"
                               "G1 X26.6352 Y-10.5253 Z0.2616 U13.3176 V-2.6313 W0.5233 F3000\n"
                               "G1 X25.3567 Y-15.4220 Z-0.1571 U12.6784 V-3.8555 W-0.3143 F6000\n"
                               "G1 X22.5445 Y-20.2400 Z-0.2878 U11.2722 V-5.0600 W-0.5757 F6000\n"
                               "M30\n";
    std::vector<Program> list;
    Program p{ "V share drops", shares, { 22.5445, -20.24, -0.2878, 0, 0, 0, 11.2722, -5.06, -0.5757 } };
    list.push_back(p);
    list.push_back(Make("coupled-W", 0, 0, [](Writer& w) { return CoupledInto(w, 11, 12); }));
    return list;
}

// One run of a program with something done to it at one cycle: a pause
// begun there (resumed after 20 paused steps), or the overrides set to
// `factor` there.
InterruptedRun RunInterruptedAt(MotionRun::Interpolator which, const std::string& program, int64_t at, double factor,
                                pathfollow::PathFollower& path)
{
    bool done = false;
    int pausedSteps = 0;
    theSettings.speedFeedOverride = theSettings.speedTraverseOverride = 1.0;
    const auto control = [&](int64_t cycles, int state, LocalInterpEngine& engine, InterruptedRun& run) {
        if (StandsPausedUntilResumed(state, pausedSteps, engine, run))
            return;
        if (done || cycles < at || state != StateInterpolate)
            return;
        done = true;
        if (factor > 0.0)
            theSettings.speedFeedOverride = theSettings.speedTraverseOverride = factor;
        else
            engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
    };
    InterruptedRun run = RunInterrupted(which, program, control, path);
    theSettings.speedFeedOverride = theSettings.speedTraverseOverride = 1.0;
    return run;
}

// A pause ramp begun at every cycle of short coupled programs, and the
// overrides changed at every cycle of them (to 0.25, 0.5, 1.7 and 2.0 in
// turn): where the ramp or the change of speed meets a hand-over at which
// the axes' shares of the path change, the jump there and the braking or
// accelerating in the same cycle together are to keep every axis within its
// acceleration limit in every cycle, and a paused run on the path.
void ExpectRampsWithinLimits(MotionRun::Interpolator which, const std::vector<Program>& programs)
{
    const char* name = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    for (const Program& p : programs) {
        MotionRun::Result whole;
        const pathfollow::PathFollower reference = ReferencePath(which, p.text, &whole);
        ASSERT_FALSE(whole.Failed()) << p.name << ": " << whole.errorText;
        // The worst run of each kind: pauses, override changes.
        double worst[2] = {};
        std::string worstAt[2];
        for (int64_t at = 1; at < whole.cycles; ++at) {
            for (const int kind : { 0, 1 }) {
                const double factor = kind == 0 ? 0.0 : kOverrideTable[at % 4];
                pathfollow::PathFollower followed = reference;
                const InterruptedRun run = RunInterruptedAt(which, p.text, at, factor, followed);
                ASSERT_FALSE(run.result.Failed()) << p.name << " at " << at << ": " << run.result.errorText;
                if (run.axes->WorstAccel() > worst[kind]) {
                    worst[kind] = run.axes->WorstAccel();
                    worstAt[kind] = std::string(kind == 1 ? "override " + std::to_string(factor) : "pause") +
                                    " at cycle " + std::to_string(at) + ", axis " +
                                    std::to_string(run.axes->worstAxis) + " cycle " +
                                    std::to_string(run.axes->worstCycle);
                }
                // The overrides change the blends' speeds, not the path;
                // only a paused run follows the reference point by point.
                if (kind == 0) {
                    EXPECT_EQ(followed.pointsOff, 0) << name << " " << p.name << " pause at " << at << ": "
                                                     << followed.worst << " mm off at cycle " << followed.worstCycle;
                }
            }
        }
        for (const int kind : { 0, 1 })
            EXPECT_LE(worst[kind], kMargin) << name << " " << p.name << " (" << whole.cycles
                                            << " cycles): " << worstAt[kind];
    }
}

} // namespace

TEST(MotionLimitsRamps, BuiltinRampsAcrossCoupledHandoversKeepEveryAxisWithinItsLimits)
{
    ExpectRampsWithinLimits(MotionRun::Interpolator::Builtin, CoupledHandoverPrograms());
}

// The motor queue plays a ramp along its plan's speeds, the cycles held at
// constant speed beside a hand-over included, from the speed the output has
// (failed before at 1.138x on V where V's share drops, a pause begun at
// cycle 743, and at 1.54x on W on the coupled-W program, one begun at 391:
// the queue braked by the nominal times' deceleration, half an interval
// behind the plan, and reached the hand-over faster than planned, braking).
TEST(MotionLimitsRamps, KinematicRampsAcrossCoupledHandoversKeepEveryAxisWithinItsLimits)
{
    ExpectRampsWithinLimits(MotionRun::Interpolator::Kinematic, CoupledHandoverPrograms());
}

// An arc in the Y/Z plane, run at the rates of its whole sweep, whose rest
// (nearly along Z) judged anew by itself gets rates of another form, lower
// at the speed it has: a pause ramp begun on it brakes at the rates the
// motion was planned along, and stops where the plan would before the
// sharp corner at its end (failed before, the ramp running through the
// corner: kinematic 1.50x on Z, a pause begun at cycle 647; built-in 29.4x
// on Z, one begun at 586).
TEST(MotionLimitsRamps, RampsOnAnArcBeforeACornerKeepEveryAxisWithinItsLimits)
{
    const std::string text = "G21 G90 G17 G64\n"
                             "G0 X-8.4469 Y-4.9817 Z1.1377\n"
                             "G1 X-15.1820 Y-7.4733 Z1.1651 F4800\n"
                             "G19 G3 Y-6.6208 Z1.8912 J0.3068 K0.5033\n"
                             "G17\n"
                             "G1 X-15.1991 Y-6.6284 Z1.8908 F6000\n"
                             "G1 X-15.2082 Y-6.6310 Z1.8971\n"
                             "G1 X-15.2734 Y-6.6436 Z1.8909\n"
                             "M30\n";
    const Program arc{ "arc before a corner", text, { -15.2734, -6.6436, 1.8909, 0, 0, 0, 0, 0, 0 } };
    for (const MotionRun::Interpolator which : { MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic })
        ExpectRampsWithinLimits(which, { arc });
}

// A move whose rotary axis turns further (in degrees) than its linear axes
// travel, blended into a corner: the path runs along the linear axes, and a
// pause ramp begun near the blend brakes over the regions as long as the
// stepper runs them (failed before, built-in, at 225.6x, a pause begun at
// cycle 160, and off the path: the ramp measured the regions along A, ran
// past the straight part and jumped back onto the blend's arc).
TEST_P(MotionLimitsProperty, PauseRampsBeforeABlendOnAMoveLongestInARotaryAxisKeepEveryAxisWithinItsLimits)
{
    const std::string text = "G21 G90 G17 G64\n"
                             "G1 X-1.6 A-2.7 F600\n"
                             "G1 X-1.72 Y-0.08\n"
                             "G1 X-1.72 Y-0.9\n"
                             "M30\n";
    MotionRun::Result whole;
    const pathfollow::PathFollower reference = ReferencePath(GetParam(), text, &whole);
    ASSERT_FALSE(whole.Failed()) << whole.errorText;
    double worst = 0.0;
    int64_t worstAt = -1;
    for (int64_t at = 1; at < whole.cycles; ++at) {
        pathfollow::PathFollower followed = reference;
        const InterruptedRun run = RunInterruptedAt(GetParam(), text, at, 0.0, followed);
        ASSERT_FALSE(run.result.Failed()) << "pause at " << at << ": " << run.result.errorText;
        EXPECT_EQ(followed.pointsOff, 0) << "pause at " << at << ": " << followed.worst << " mm off at cycle "
                                         << followed.worstCycle;
        if (run.axes->WorstAccel() > worst) {
            worst = run.axes->WorstAccel();
            worstAt = at;
        }
    }
    EXPECT_LE(worst, kMargin) << "a pause begun at cycle " << worstAt << " of " << whole.cycles;
}

namespace {

// What every run interrupted at `where` keeps: no point off the path and
// the programmed end as its last point; and the worst acceleration of the
// runs so far, with where it came.
struct PausedRunChecks {
    explicit PausedRunChecks(const double* programEnd) : end(programEnd) {}

    void Take(const InterruptedRun& run, const pathfollow::PathFollower& followed, const std::string& where)
    {
        EXPECT_EQ(followed.pointsOff, 0) << where << ": " << followed.worst << " mm off at cycle "
                                         << followed.worstCycle;
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(run.last[i], end[i], 1e-9) << where << " last point, axis " << i;
        if (run.axes->WorstAccel() > worst) {
            worst = run.axes->WorstAccel();
            worstAt = where + ": axis " + std::to_string(run.axes->worstAxis) + " cycle " +
                      std::to_string(run.axes->worstCycle);
        }
    }

    const double* end;
    double worst = 0.0;
    std::string worstAt;
};

// Coupled moves (W and U moving with Z and X) blended at hand-overs where
// the axes' shares of the path change, and the program's end.
const char* const kCoupledHoldsProgram = "G21 G90 G17 G64\n"
                                         "G0 X-8.0132 Y-30.9311 Z0.3271 U-2.4039 W0.4906\n"
                                         "G1 X-6.1971 Y-28.8073 Z-0.0918 U-1.8591 W-0.1376 F3000\n"
                                         "G1 X-4.4678 Y-26.8449 Z-0.3631 U-1.3403 W-0.5447\n"
                                         "G1 X-3.1139 Y-26.0567 Z-0.3256 U-0.9342 W-0.4884\n"
                                         "G1 X-1.2785 Y-25.9568 Z0.0866 U-0.3836 W0.1299\n"
                                         "G1 X-0.4434 Y-25.6457 Z0.2722 U-0.1330 W0.4082\n"
                                         "M30\n";
const double kCoupledHoldsEnd[9] = { -0.4434, -25.6457, 0.2722, 0, 0, 0, -0.1330, 0, 0.4082 };

// The first cycle of every program line a run reaches, by line.
std::vector<int64_t> LineStarts(MotionRun::Interpolator which, const std::string& program)
{
    std::vector<int64_t> starts;
    MotionRun::RunText(juce::String(program), RealisticOptions(which), [&](const MotionRun::Point& p) {
        if (p.line >= 0 && static_cast<size_t>(p.line) >= starts.size())
            starts.resize(static_cast<size_t>(p.line) + 1, p.cycle);
    });
    return starts;
}

} // namespace

// A climb along Z blended into a short X move that turns A much further (a
// sequence of the generated mixed program): the blend arc brakes towards a
// hand-over whose speed limit is a small fraction of the arc's, set by A's
// share of the next move, and that move's last cycle hands over to a slow
// feed again. A pause begun at any cycle of the climb's approach to the arc
// brakes over the arc at least as far as the plan it replaces, keeps the
// one cycle held at the hand-over's speed and reaches the next move no
// faster than it allows; one begun within the cycle held at the end of the
// rotary move runs the rest of it, and every run ends on the programmed end
// (failed before, built-in: 11.8x on A, a pause begun 73 cycles before the
// hand-over, whose ramp's end hold was found at the far speed at which a
// hold lasts a cycle, 0.42 mm/s, not at the hand-over's 0.03; and A 9e-5
// short of its end after a pause begun within the end hold).
TEST_P(MotionLimitsProperty, PauseRampsOverABlendIntoARotaryMoveKeepEveryAxisWithinItsLimits)
{
    const std::string text = "G21 G90 G17 G64\n"
                             "G0 X-7.5769 Y0.8766 Z-2.2089\n"
                             "G1 X-7.5557 Y0.8347 Z-2.2132 F3000\n"
                             "G1 Z-0.5044 F1500\n"
                             "G1 X-6.8715 A-12.8077 F6000\n"
                             "G1 X-6.8325 Y0.8321 Z-0.4967 F600\n"
                             "M30\n";
    const double end[9] = { -6.8325, 0.8321, -0.4967, -12.8077, 0, 0, 0, 0, 0 };
    MotionRun::Result whole;
    const pathfollow::PathFollower reference = ReferencePath(GetParam(), text, &whole);
    ASSERT_FALSE(whole.Failed()) << whole.errorText;
    const std::vector<int64_t> starts = LineStarts(GetParam(), text);
    ASSERT_EQ(starts.size(), 6u);
    // Every cycle of the climb's last 100 before the hand-over into the
    // rotary move, and those beside that move's end.
    std::vector<int64_t> pausesAt;
    for (int64_t at = std::max(starts[3], starts[4] - 100); at <= starts[4] + 5; ++at)
        pausesAt.push_back(at);
    for (int64_t at = starts[5] - 5; at <= starts[5] + 5; ++at)
        pausesAt.push_back(at);
    PausedRunChecks checked(end);
    for (const int64_t at : pausesAt) {
        pathfollow::PathFollower followed = reference;
        const InterruptedRun run = RunInterruptedAt(GetParam(), text, at, 0.0, followed);
        const std::string where = "pause at " + std::to_string(at);
        ASSERT_FALSE(run.result.Failed()) << where << ": " << run.result.errorText;
        EXPECT_LE(run.axes->WorstSpeed(), 1.0 + 1e-6) << where;
        checked.Take(run, followed, where);
    }
    EXPECT_LE(checked.worst, kMargin) << checked.worstAt << " (the climb from cycle " << starts[3] << ", the hand-over at "
                              << starts[4] << ", of " << whole.cycles << ")";
}

namespace {

// Runs of `text`, each paused once at a cycle from `first` to `last`,
// resumed after 20 paused steps, taken by `checked`.
void CheckPausesAt(MotionRun::Interpolator which, const std::string& text, const pathfollow::PathFollower& reference,
                   int64_t first, int64_t last, PausedRunChecks& checked)
{
    for (int64_t at = first; at <= last; ++at) {
        pathfollow::PathFollower followed = reference;
        const InterruptedRun run = RunInterruptedAt(which, text, at, 0.0, followed);
        const std::string where = "pause at " + std::to_string(at);
        ASSERT_FALSE(run.result.Failed()) << where << ": " << run.result.errorText;
        EXPECT_EQ(run.pauses, 1) << where;
        checked.Take(run, followed, where);
    }
}

} // namespace

// Coupled moves (W and U moving with Z and X) blended at hand-overs where
// the axes' shares of the path change, so that each move starts with a
// cycle held at constant speed: a pause begun at any cycle of two of them,
// also part of a cycle into such a hold, brakes no later than the plan it
// replaces and reaches the hand-overs ahead no faster than they allow
// (failed before, built-in, at 2.0x on W, a pause begun in the cycle after
// a hand-over: the ramp held a whole cycle more where part of it had run).
TEST_P(MotionLimitsProperty, PausesBegunWithinTheHoldAfterACoupledHandoverKeepEveryAxisWithinItsLimits)
{
    const std::string text = kCoupledHoldsProgram;
    const double* const end = kCoupledHoldsEnd;
    MotionRun::Result whole;
    const pathfollow::PathFollower reference = ReferencePath(GetParam(), text, &whole);
    ASSERT_FALSE(whole.Failed()) << whole.errorText;
    const std::vector<int64_t> starts = LineStarts(GetParam(), text);
    ASSERT_EQ(starts.size(), 7u);
    PausedRunChecks checked(end);
    CheckPausesAt(GetParam(), text, reference, starts[3], starts[5], checked);
    EXPECT_LE(checked.worst, kMargin) << checked.worstAt << " (the hand-over at cycle " << starts[5] << ")";
}

namespace {

// A run paused at cycle `at`, resumed after 20 paused steps, and paused
// again in the first step that runs the motion after the resume, before it
// has put out a point; resumed again after 20 steps.
InterruptedRun RunPausedAgainAtTheResume(MotionRun::Interpolator which, const std::string& program, int64_t at,
                                         pathfollow::PathFollower& path)
{
    int pauses = 0;
    int pausedSteps = 0;
    bool again = false;
    const auto control = [&](int64_t cycles, int state, LocalInterpEngine& engine, InterruptedRun& run) {
        const int resumed = run.pauses;
        if (StandsPausedUntilResumed(state, pausedSteps, engine, run)) {
            if (run.pauses != resumed)
                again = pauses == 1;
            return;
        }
        if (state != StateInterpolate || pauses >= 2 || (pauses == 0 && cycles < at) || (pauses == 1 && !again))
            return;
        engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
        ++pauses;
        again = false;
    };
    return RunInterrupted(which, program, control, path);
}

} // namespace

// A pause begun again at once after a resume, where the plan made from the
// resume point has not set up its first region yet: the output stands at
// the end of the command the plan starts behind, and the motion goes on
// from where it stands, on the path, within every limit, to the programmed
// end (failed before, built-in: that finished command was cut at the
// position the output had reached in the next one and run again, the axes
// jumping back along the path, 2624x over their limits and 0.52 mm off it).
TEST_P(MotionLimitsProperty, APauseBegunAgainAtTheResumeGoesOnFromWhereTheOutputStands)
{
    const std::string text = kCoupledHoldsProgram;
    const double* const end = kCoupledHoldsEnd;
    MotionRun::Result whole;
    const pathfollow::PathFollower reference = ReferencePath(GetParam(), text, &whole);
    ASSERT_FALSE(whole.Failed()) << whole.errorText;
    const std::vector<int64_t> starts = LineStarts(GetParam(), text);
    ASSERT_EQ(starts.size(), 7u);
    PausedRunChecks checked(end);
    for (int64_t at = starts[2]; at < whole.cycles; at += 7) {
        pathfollow::PathFollower followed = reference;
        const InterruptedRun run = RunPausedAgainAtTheResume(GetParam(), text, at, followed);
        const std::string where = "pause at " + std::to_string(at);
        ASSERT_FALSE(run.result.Failed()) << where << ": " << run.result.errorText;
        checked.Take(run, followed, where);
    }
    EXPECT_LE(checked.worst, kMargin) << checked.worstAt;
}

namespace {

// A run paused at cycle `at`, and paused again in the step after its ramp
// has come to rest (the last point moved less than 0.5 um), before the
// interpolator has seen the standstill; each pause resumed after 20 paused
// steps.
InterruptedRun RunPausedAgainAtTheRampsEnd(MotionRun::Interpolator which, const std::string& program, int64_t at,
                                           pathfollow::PathFollower& path, bool& pausedAgain)
{
    int pauses = 0;
    int pausedSteps = 0;
    bool resting = false;
    pausedAgain = false;
    double last[9] = {};
    const auto control = [&](int64_t cycles, int state, LocalInterpEngine& engine, InterruptedRun& run) {
        if (StandsPausedUntilResumed(state, pausedSteps, engine, run))
            return;
        if (state != StateInterpolate)
            return;
        if (pauses == 0 && cycles >= at) {
            engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
            pauses = 1;
        } else if (pauses == 1 && run.pauses == 0 && resting) {
            engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
            pauses = 2;
            pausedAgain = true;
        }
    };
    InterruptedRun run;
    run.axes = RealisticAxes(which);
    MotionRun::Options options = RealisticOptions(which);
    options.beforeStep = [&](int64_t cycles, int state, LocalInterpEngine& engine) {
        control(cycles, state, engine, run);
    };
    run.result = MotionRun::RunText(juce::String(program), options, [&](const MotionRun::Point& p) {
        run.axes->Add(p.position, p.speed);
        path.Follow(p.position, p.cycle);
        double moved = 0.0;
        for (int i = 0; i < 9; ++i)
            moved = std::max(moved, std::fabs(p.position[i] - last[i]));
        resting = pauses == 1 && moved < 5e-4;
        std::copy(p.position, p.position + 9, last);
        std::copy(p.position, p.position + 9, run.last);
    });
    run.axes->Add(run.last, 0.0);
    return run;
}

} // namespace

// Coupled moves blended at hand-overs (a stretch of the generated coupled-W
// program): a pause begun again in the step after a ramp has come to rest,
// before the interpolator has seen the standstill, leaves the move the first
// ramp cut as it was cut, and the run goes on from there on the path, within
// every limit, to the programmed end (failed before, kinematic: the move was
// cut once more by the layout of its whole length, its rest measured anew
// from the wrong part's end, 1.50x over X's limit and 0.05 mm off the path).
TEST_P(MotionLimitsProperty, APauseBegunAgainAtARampsStandstillGoesOnAlongThePath)
{
    const std::string text = "G21 G90 G17 G64\n"
                             "G0 X-34.3367 Y-13.0050 Z-0.0891 U-10.3010 W-0.1336\n"
                             "G1 X-32.8375 Y-14.4949 Z-0.5571 U-9.8512 W-0.8356 F3000\n"
                             "G1 X-30.7892 Y-15.3426 Z-1.1842 U-9.2368 W-1.7764\n"
                             "G1 X-29.8366 Y-15.4659 Z-1.4551 U-8.9510 W-2.1826\n"
                             "G1 X-28.4827 Y-15.7348 Z-1.7707 U-8.5448 W-2.6561\n"
                             "G1 X-25.4729 Y-16.2281 Z-1.9722 U-7.6419 W-2.9583\n"
                             "M30\n";
    const double end[9] = { -25.4729, -16.2281, -1.9722, 0, 0, 0, -7.6419, 0, -2.9583 };
    MotionRun::Result whole;
    const pathfollow::PathFollower reference = ReferencePath(GetParam(), text, &whole);
    ASSERT_FALSE(whole.Failed()) << whole.errorText;
    const std::vector<int64_t> starts = LineStarts(GetParam(), text);
    ASSERT_EQ(starts.size(), 7u);
    PausedRunChecks checked(end);
    int pausedAgain = 0;
    // The first pause at every cycle of the last 60 before the blended
    // hand-over into the fourth move and of the first 20 after it.
    for (int64_t at = starts[5] - 60; at <= starts[5] + 20; ++at) {
        pathfollow::PathFollower followed = reference;
        bool again = false;
        const InterruptedRun run = RunPausedAgainAtTheRampsEnd(GetParam(), text, at, followed, again);
        const std::string where = "pause at " + std::to_string(at);
        ASSERT_FALSE(run.result.Failed()) << where << ": " << run.result.errorText;
        pausedAgain += again ? 1 : 0;
        checked.Take(run, followed, where);
    }
    EXPECT_GT(pausedAgain, 0);
    EXPECT_LE(checked.worst, kMargin) << checked.worstAt << " (the hand-over at cycle " << starts[5] << ")";
}

// Coupled moves blended at hand-overs (two stretches of the generated
// coupled-W program, one inside the other): a pause begun at any cycle of
// one of their moves. The plan made at the resume brakes into a hand-over
// where the motors' share of the path changes, and steps the path speed
// there on a sliver of an interval (a region's end a hair from an output
// instant) too short to measure its scale by: the sliver is played at the
// scale before it and the corner there with the scale of the interval after
// it, so that the motors follow the plan (failed before, kinematic: 1.15x on
// X, a pause begun at cycle 893 of the longer stretch, and 1.13x, one begun
// at cycle 587 of the shorter: the motor queue judged the corner at the
// sliver from the driver's step alone, braked below the plan into the
// hand-over and caught up beyond X's limit; 1.013x at 587 with the corner
// judged with both steps: the sliver's speed taken at the scale measured
// over it made the queue lag behind the plan there).
TEST_P(MotionLimitsProperty, PausesBeforeAHandoverOnASliverKeepEveryAxisWithinItsLimits)
{
    struct Stretch {
        std::string text;
        double end[9];
        size_t lines;
        size_t pausedLine; // the program line a pause is begun in
    };
    const Stretch stretches[] = {
        { "G21 G90 G17 G64\n"
          "G0 X36.0657 Y-13.0661 Z-1.8482 U10.8197 W-2.7723\n"
          "G1 X34.8249 Y-14.5634 Z-1.8274 U10.4475 W-2.7411 F3000\n"
          "G1 X33.7209 Y-15.8711 Z-1.6372 U10.1163 W-2.4557\n"
          "G1 X33.0341 Y-16.2803 Z-1.4601 U9.9102 W-2.1901\n"
          "G1 X33.7530 Y-18.3763 Z-1.5060 U10.1259 W-2.2591\n"
          "G1 X35.0046 Y-19.5381 Z-1.6010 U10.5014 W-2.4015\n"
          "G1 X36.5680 Y-19.8982 Z-1.6686 U10.9704 W-2.5029\n"
          "G1 X38.0442 Y-19.7258 Z-1.6082 U11.4132 W-2.4123\n"
          "G1 X38.9641 Y-18.7164 Z-1.5933 U11.6892 W-2.3899\n"
          "G1 X38.6385 Y-17.7208 Z-1.7477 U11.5915 W-2.6215\n"
          "G1 X38.1321 Y-17.1678 Z-1.8607 U11.4396 W-2.7910\n"
          "G1 X40.0612 Y-16.4874 Z-1.5089 U12.0184 W-2.2633\n"
          "M30\n",
          { 40.0612, -16.4874, -1.5089, 0, 0, 0, 12.0184, 0, -2.2633 }, 13, 5 },
        { "G21 G90 G17 G64\n"
          "G0 X33.0341 Y-16.2803 Z-1.4601 U9.9102 W-2.1901\n"
          "G1 X33.7530 Y-18.3763 Z-1.5060 U10.1259 W-2.2591 F3000\n"
          "G1 X35.0046 Y-19.5381 Z-1.6010 U10.5014 W-2.4015\n"
          "G1 X36.5680 Y-19.8982 Z-1.6686 U10.9704 W-2.5029\n"
          "G1 X38.0442 Y-19.7258 Z-1.6082 U11.4132 W-2.4123\n"
          "G1 X38.9641 Y-18.7164 Z-1.5933 U11.6892 W-2.3899\n"
          "G1 X38.6385 Y-17.7208 Z-1.7477 U11.5915 W-2.6215\n"
          "M30\n",
          { 38.6385, -17.7208, -1.7477, 0, 0, 0, 11.5915, 0, -2.6215 }, 8, 2 },
    };
    for (const Stretch& stretch : stretches) {
        MotionRun::Result whole;
        const pathfollow::PathFollower reference = ReferencePath(GetParam(), stretch.text, &whole);
        ASSERT_FALSE(whole.Failed()) << whole.errorText;
        const std::vector<int64_t> starts = LineStarts(GetParam(), stretch.text);
        ASSERT_EQ(starts.size(), stretch.lines);
        const int64_t from = starts[stretch.pausedLine];
        PausedRunChecks checked(stretch.end);
        CheckPausesAt(GetParam(), stretch.text, reference, from, starts[stretch.pausedLine + 1] - 1, checked);
        EXPECT_LE(checked.worst, kMargin) << checked.worstAt << " (the move from cycle " << from << " of "
                                          << stretch.lines - 2 << ")";
    }
}

// Coupled moves blended at hand-overs (a stretch of the generated coupled-W
// program) paused every 113 cycles, the first pause at every cycle of one
// period: among them pauses begun within the cycle a resumed plan holds at
// a hand-over's speed at the end of a move, with less than a cycle of the
// move left. The ramp keeps what is left of that hold, as the plan does,
// and brakes in the next move (failed before, kinematic: 3.05x on X, the
// first pause at cycle 348: the ramp braked along the move cut where the
// output stood as if the pause had begun within its regions, and held a
// whole cycle more over less room than a cycle, running past the move's end
// and jumping back).
TEST_P(MotionLimitsProperty, PausesBegunWithinTheHoldAtTheEndOfAMoveKeepEveryAxisWithinItsLimits)
{
    const std::string text = "G21 G90 G17 G64\n"
                             "G0 X-36.7856 Y-11.2038 Z0.3782 U-11.0357 W0.5674\n"
                             "G1 X-35.2839 Y-12.3947 Z0.1286 U-10.5852 W0.1929 F3000\n"
                             "G1 X-34.3367 Y-13.0050 Z-0.0891 U-10.3010 W-0.1336\n"
                             "G1 X-32.8375 Y-14.4949 Z-0.5571 U-9.8512 W-0.8356\n"
                             "G1 X-30.7892 Y-15.3426 Z-1.1842 U-9.2368 W-1.7764\n"
                             "G1 X-29.8366 Y-15.4659 Z-1.4551 U-8.9510 W-2.1826\n"
                             "G1 X-28.4827 Y-15.7348 Z-1.7707 U-8.5448 W-2.6561\n"
                             "G1 X-25.4729 Y-16.2281 Z-1.9722 U-7.6419 W-2.9583\n"
                             "G1 X-22.5364 Y-15.3708 Z-1.4575 U-6.7609 W-2.1862\n"
                             "M30\n";
    const double end[9] = { -22.5364, -15.3708, -1.4575, 0, 0, 0, -6.7609, 0, -2.1862 };
    constexpr int64_t kPeriod = 113;
    MotionRun::Result whole;
    const pathfollow::PathFollower reference = ReferencePath(GetParam(), text, &whole);
    ASSERT_FALSE(whole.Failed()) << whole.errorText;
    PausedRunChecks checked(end);
    for (int64_t first = 236; first < 236 + kPeriod; ++first) {
        pathfollow::PathFollower followed = reference;
        const InterruptedRun run = RunPausedEvery(GetParam(), text, first, kPeriod, followed);
        const std::string where = "pauses from " + std::to_string(first);
        ASSERT_FALSE(run.result.Failed()) << where << ": " << run.result.errorText;
        EXPECT_GE(run.pauses, 10) << where;
        checked.Take(run, followed, where);
    }
    EXPECT_LE(checked.worst, kMargin) << checked.worstAt;
}

// A move longest in a rotary axis that comes to rest at its end, where the
// path turns (a stretch of the generated mixed program): a pause begun in
// its last cycles, or as it stands at its end, ends at rest and the run
// goes on to the programmed end (failed before, kinematic: paused at the
// move's last cycle, the run stopped making progress: the queue stood with a
// rounding's rest of speed, 5e-11 mm/s, which the ramp's plan took as rest
// and the end of the played ramp did not, planning the ramp again at every
// step).
TEST_P(MotionLimitsProperty, APauseBegunAsARotaryMoveComesToRestEndsAtRest)
{
    const std::string text = "G21 G90 G17 G64\n"
                             "G0 X-13.6398 Y5.9769 Z1.9702 A7.6092 U-3.7982 V-0.0053 W4.5626\n"
                             "G1 X-9.8518 Y3.2818 Z2.2458 F4800\n"
                             "G1 X-9.8673 A12.3992 F600\n"
                             "G1 X-9.0274 Y3.6200 Z2.1108 F6000\n"
                             "M30\n";
    const double end[9] = { -9.0274, 3.62, 2.1108, 12.3992, 0, 0, -3.7982, -0.0053, 4.5626 };
    MotionRun::Result whole;
    const pathfollow::PathFollower reference = ReferencePath(GetParam(), text, &whole);
    ASSERT_FALSE(whole.Failed()) << whole.errorText;
    const std::vector<int64_t> starts = LineStarts(GetParam(), text);
    ASSERT_EQ(starts.size(), 5u);
    PausedRunChecks checked(end);
    CheckPausesAt(GetParam(), text, reference, starts[4] - 20, starts[4] + 5, checked);
    EXPECT_LE(checked.worst, kMargin) << checked.worstAt << " (the hand-over at cycle " << starts[4] << ")";
}
