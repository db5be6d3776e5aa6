// Threads (G33) and rigid taps (G33.1) through motion-run's computed run on
// a realistic machine: the simulated controller's spindle turns as the
// program commands it, and the synchronised moves follow it, read as the
// commanded speed (the default) or as the speed the simulator measures while
// it ramps; every cycle keeps every axis within its limits, and the runs end
// exactly where the programs end, at any feed override. Without a turning
// spindle nothing is cut and the run ends in StateSyncFailed.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/run/MotionRun.h"

#include "support/MotionProgramsRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace motionprograms;

namespace {

constexpr double kMargin = 1.01;

struct SpindleRun {
    MotionRun::Result result;
    std::vector<MotionRun::Point> points;
    AxisMeasure axes;
    SpindleRun(const SettingsData& machine, bool allGroups) : axes(machine, kOrigin, allGroups) {}
    static constexpr double kOrigin[9] = {};
};

// How the engine reads the spindle's speed: the commanded one, or the one
// the simulator measures while its spindle ramps.
struct Reading {
    const char* name;
    int displaySpindleRPM;
};
constexpr Reading kReadings[] = { { "commanded", 0 }, { "measured", 2 } };

// The feed override through a run: one factor throughout, or changed under
// way every 97 cycles through the slider's range.
struct FeedOverride {
    const char* name;
    double factor; // 0: changed under way
};
constexpr FeedOverride kOverrides[] = { { "override 1", 1.0 },
                                        { "override 0.5", 0.5 },
                                        { "override 1.5", 1.5 },
                                        { "override changed under way", 0.0 } };
constexpr double kChangedOverrides[] = { 0.01, 0.5, 2.5, 1.5, 0.2 };

SpindleRun RunProgram(MotionRun::Interpolator which, const std::string& program, int displaySpindleRPM,
                      double feedOverride = 1.0, const std::function<void(int64_t cycles)>& beforeStep = {})
{
    SettingsData machine = theSettings;
    RealisticMachine(machine);
    SpindleRun run(machine, which == MotionRun::Interpolator::Kinematic);
    MotionRun::Options options;
    options.interpolator = which;
    options.adjustSettings = [displaySpindleRPM, feedOverride](SettingsData& s) {
        RealisticMachine(s);
        s.displaySpindleRPM = displaySpindleRPM;
        s.speedFeedOverride = feedOverride > 0.0 ? feedOverride : kChangedOverrides[0];
    };
    if (feedOverride == 0.0) {
        int changes = 0;
        int64_t changedAt = 0;
        options.beforeStep = [changes, changedAt](int64_t cycles, int state, LocalInterpEngine&) mutable {
            if (state != StateInterpolate || cycles - changedAt < 97)
                return;
            theSettings.speedFeedOverride = kChangedOverrides[++changes % std::size(kChangedOverrides)];
            changedAt = cycles;
        };
    } else if (beforeStep) {
        options.beforeStep = [beforeStep](int64_t cycles, int, LocalInterpEngine&) { beforeStep(cycles); };
    }
    run.result = MotionRun::RunText(juce::String(program), options, [&run](const MotionRun::Point& p) {
        run.points.push_back(p);
        run.axes.Add(p.position, p.speed);
    });
    return run;
}

void ExpectWithinLimits(const SpindleRun& run, const std::string& where)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_LE(run.axes.accelRatio[i], kMargin) << where << " axis " << i << " cycle " << run.axes.worstCycle;
        EXPECT_LE(run.axes.speedRatio[i], 1.0 + 1e-6) << where << " axis " << i;
    }
    EXPECT_EQ(run.axes.cyclesOver, 0) << where;
}

// The lines of the program that hold `code`, counted from 0.
std::vector<int> LinesWith(const std::string& program, const std::string& code)
{
    std::vector<int> lines;
    juce::StringArray text;
    text.addLines(juce::String(program));
    for (int i = 0; i < text.size(); ++i)
        if (text[i].startsWith(juce::String(code) + " "))
            lines.push_back(i);
    return lines;
}

class SpindlePrograms : public ::testing::TestWithParam<MotionRun::Interpolator> {};

} // namespace

// The feed override leaves a thread as it is: whatever its factor, and
// while it changes under way, Z advances by the pitch per spindle
// revolution in every cycle of a pass that does not ramp.
TEST_P(SpindlePrograms, ThreadPassesFollowTheSpindleWithinTheLimitsAtAnyFeedOverride)
{
    Writer w;
    const std::string program = ThreadingInto(w, 8, 2.0, 700);
    const double pitch = 2.0;
    const double revolutionsPerCycle = 700 / 60.0 * 0.001;
    const std::vector<int> passes = LinesWith(program, "G33");
    ASSERT_EQ(passes.size(), 8u);
    for (const FeedOverride& feed : kOverrides) {
        for (const Reading& reading : kReadings) {
            const std::string where = std::string(feed.name) + ", " + reading.name;
            const SpindleRun run = RunProgram(GetParam(), program, reading.displaySpindleRPM, feed.factor);
            ASSERT_EQ(run.result.state, StateFinished) << where << " " << run.result.errorText;
            ExpectWithinLimits(run, where);
            // Every pass runs from Z5 to Z-20 and most of it at the pitch
            // per revolution, never faster.
            for (const int line : passes) {
                int atPitch = 0;
                double lowest = 1e300;
                for (size_t i = 1; i < run.points.size(); ++i) {
                    if (run.points[i].line != line)
                        continue;
                    const double perRevolution =
                        (run.points[i - 1].position[2] - run.points[i].position[2]) / revolutionsPerCycle;
                    EXPECT_LE(perRevolution, pitch + 1e-9) << where << " line " << line;
                    atPitch += std::fabs(perRevolution - pitch) < 1e-9 ? 1 : 0;
                    lowest = std::min(lowest, run.points[i].position[2]);
                }
                // 25 mm at 23.3 mm/s, less the ramps at 250 mm/s^2.
                EXPECT_GT(atPitch, 900) << where << " line " << line;
                EXPECT_EQ(lowest, -20.0) << where << " line " << line;
            }
            for (int i = 0; i < 9; ++i) {
                EXPECT_EQ(run.points.back().position[i], w.pos[i]) << where << " axis " << i;
                EXPECT_EQ(run.result.end[i], w.pos[i]) << where << " axis " << i;
            }
        }
    }
}

// The thread is read before the spindle's speed is known (its record goes
// out with the motion, after the look-ahead took the thread), so the thread
// is planned from the spindle only once the machine stands before it. An
// override changed in any of the approach's last cycles makes a new plan of
// the approach that ends at the standstill with a rest of rounding: the
// thread still starts from rest at the pitch, never with a jump to its end.
// The thread is read before the spindle's speed is known (its record goes
// out with the motion, after the look-ahead took the thread), so the thread
// is planned from the spindle only once the machine stands before it. The
// override raised while the approach runs and changed again in any of its
// last cycles makes new plans of the approach, the last of which ends at the
// standstill with a rest of rounding: the thread still starts from rest at
// the pitch, never with a jump to its end.
TEST_P(SpindlePrograms, AnOverrideChangedAsTheApproachStopsLeavesTheThreadToStartFromRest)
{
    const std::string program = "G21 G90\nG0 X11 Z5\nM3 S700\nG1 X9 F600\nG33 Z-20 K2\nG0 X11\nM5\nM30\n";
    constexpr int kApproach = 3;
    constexpr int kThread = 4;
    const double pitchSpeed = 2.0 * 700 / 60.0;
    const SpindleRun plain = RunProgram(GetParam(), program, 0, 0.5);
    ASSERT_EQ(plain.result.state, StateFinished) << plain.result.errorText;
    int64_t approachMiddle = 0;
    for (const MotionRun::Point& p : plain.points)
        approachMiddle = p.line == kApproach && p.position[0] > 10.3 ? p.cycle : approachMiddle;
    ASSERT_GT(approachMiddle, 0);
    for (int64_t at = approachMiddle + 20; at <= approachMiddle + 140; ++at) {
        const std::string where = "override changed at cycle " + std::to_string(at);
        const SpindleRun run = RunProgram(GetParam(), program, 0, 0.5, [approachMiddle, at](int64_t cycles) {
            if (cycles == approachMiddle)
                theSettings.speedFeedOverride = 2.5;
            if (cycles == at)
                theSettings.speedFeedOverride = 1.5;
        });
        ASSERT_EQ(run.result.state, StateFinished) << where << " " << run.result.errorText;
        ExpectWithinLimits(run, where);
        int atPitch = 0;
        double lowest = 1e300;
        for (size_t i = 1; i < run.points.size(); ++i) {
            if (run.points[i].line != kThread)
                continue;
            const double vz = (run.points[i - 1].position[2] - run.points[i].position[2]) / 0.001;
            EXPECT_LE(vz, pitchSpeed + 1e-9) << where;
            atPitch += std::fabs(vz - pitchSpeed) < 1e-9 ? 1 : 0;
            lowest = std::min(lowest, run.points[i].position[2]);
        }
        EXPECT_GT(atPitch, 900) << where;
        EXPECT_EQ(lowest, -20.0) << where;
    }
}

TEST_P(SpindlePrograms, RigidTapsFollowTheSpindleThroughItsReversalsAtAnyFeedOverride)
{
    Writer w;
    const std::string program = RigidTapsInto(w, 8, 5000);
    const std::vector<int> taps = LinesWith(program, "G33.1");
    ASSERT_EQ(taps.size(), 8u);
    for (const FeedOverride& feed : kOverrides) {
        for (const Reading& reading : kReadings) {
            const std::string where = std::string(feed.name) + ", " + reading.name;
            const SpindleRun run = RunProgram(GetParam(), program, reading.displaySpindleRPM, feed.factor);
            ASSERT_EQ(run.result.state, StateFinished) << where << " " << run.result.errorText;
            ExpectWithinLimits(run, where);
            for (size_t k = 0; k < taps.size(); ++k) {
                // In to the depth and out again to the start, in the hole at
                // the pitch per revolution, never faster; the spindle's
                // run-down takes the tap past the depth (braked at 250
                // mm/s^2 where the reversal shows at once, with the
                // spindle's own ramp of 10 rpm/ms where its measured speed
                // is followed). What the second reversal runs past the
                // start comes back as an ordinary move.
                const bool deep = k % 4 == 3;
                const double depth = deep ? -6.0 : -0.95;
                const double pitch = deep ? 0.1 : 0.05;
                const double pitchSpeed = pitch * 5000 / 60.0;
                const double runDown = reading.displaySpindleRPM == 0 ? pitchSpeed * pitchSpeed / 500.0
                                                                      : pitchSpeed * 0.5 / 2.0;
                double lowest = 1e300;
                double last = 0.0;
                int atPitch = 0;
                for (size_t i = 1; i < run.points.size(); ++i) {
                    if (run.points[i].line != taps[k])
                        continue;
                    const double z = run.points[i].position[2];
                    const double vz = std::fabs(run.points[i - 1].position[2] - z) / 0.001;
                    if (z < 0.5) {
                        EXPECT_LE(vz, pitchSpeed + 1e-9) << where << " tap " << k << " at " << z;
                        atPitch += std::fabs(vz - pitchSpeed) < 1e-9 ? 1 : 0;
                    }
                    lowest = std::min(lowest, z);
                    last = z;
                }
                // At least most of the way in at the pitch.
                EXPECT_GT(atPitch, 0.8 * (0.5 - depth) / pitchSpeed / 0.001) << where << " tap " << k;
                EXPECT_LT(lowest, depth) << where << " tap " << k;
                EXPECT_GT(lowest, depth - runDown - 0.01) << where << " tap " << k;
                EXPECT_EQ(last, 0.5) << where << " tap " << k;
            }
            for (int i = 0; i < 9; ++i) {
                EXPECT_EQ(run.points.back().position[i], w.pos[i]) << where << " axis " << i;
                EXPECT_EQ(run.result.end[i], w.pos[i]) << where << " axis " << i;
            }
        }
    }
}

// A thread beyond Z's machine limit (-10): where the look-ahead takes the
// thread before the spindle runs (its speed is not known yet), the machine
// stops before it; where the spindle already runs, the thread runs to the
// limit at the pitch and stops there. Either way the run ends at the limit,
// within every axis's limits, and no point lies beyond it.
TEST_P(SpindlePrograms, AThreadBeyondALimitStopsTheMachineShortOfIt)
{
    struct Case {
        const char* what;
        const char* program;
        double lowest;
    } cases[] = {
        { "spindle not known yet", "G21 G90\nG0 X5 Z1\nM3 S700\nG1 X4 F600\nG33 Z-20 K2\nG0 X6\nG0 Z1\nM5\nM30\n", 1.0 },
        { "spindle running", "G21 G90\nG0 X5 Z1\nM3 S700\nG1 X4 F600\nG33 Z-5 K2\nG0 X6\nG0 Z1\nG1 X4\n"
                             "G33 Z-20 K2\nG0 X6\nG0 Z1\nM5\nM30\n", -10.0 },
    };
    for (const Case& c : cases) {
        SettingsData machine = theSettings;
        RealisticMachine(machine);
        SpindleRun run(machine, GetParam() == MotionRun::Interpolator::Kinematic);
        MotionRun::Options options;
        options.interpolator = GetParam();
        options.adjustSettings = [](SettingsData& s) {
            RealisticMachine(s);
            s.motorLimitNeg[2] = -10.0;
            s.motorLimitNegAct[2] = 1;
        };
        run.result = MotionRun::RunText(juce::String(c.program), options, [&run](const MotionRun::Point& p) {
            run.points.push_back(p);
            run.axes.Add(p.position, p.speed);
        });
        EXPECT_EQ(run.result.state, StateLimit) << c.what;
        ExpectWithinLimits(run, c.what);
        // From the approach on (the machine starts at Z0, below Z1).
        double lowest = 1e300;
        for (const MotionRun::Point& p : run.points)
            lowest = p.line >= 3 ? std::min(lowest, p.position[2]) : lowest;
        EXPECT_NEAR(lowest, c.lowest, 1e-9) << c.what;
        EXPECT_NEAR(run.result.end[2], c.lowest, 1e-9) << c.what;
    }
}

TEST_P(SpindlePrograms, WithoutTheSpindleTurningNothingIsCutAndTheRunEndsSyncFailed)
{
    const char* programs[] = {
        "G21 G90\nG0 X5 Z1\nG33 Z-10 K2\nG0 X8\nM30\n",
        "G21 G90\nG0 X5 Z1\nG33.1 Z-10 K1\nG0 Z5\nM30\n",
        "G21 G90\nG0 X5 Z1\nM3 S600\nM5\nG33.1 Z-10 K1\nG0 Z5\nM30\n",
    };
    for (const char* program : programs) {
        const SpindleRun run = RunProgram(GetParam(), program, 0);
        EXPECT_EQ(run.result.state, StateSyncFailed) << program;
        ASSERT_FALSE(run.points.empty()) << program;
        // The machine went to the start and stayed there.
        for (const MotionRun::Point& p : run.points) {
            EXPECT_LE(p.line, 1) << program;
        }
        EXPECT_EQ(run.points.back().position[0], 5.0) << program;
        EXPECT_EQ(run.points.back().position[2], 1.0) << program;
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterpolators, SpindlePrograms,
                         ::testing::Values(MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic));
