// A program on the simulated machine in real time ends where the same
// program ends in computed time.
#include "motion/engine/run/MachineRun.h"

#include "interpreter/machine/MachineState.h"
#include "motion/engine/MotionEngine.h"
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/run/MotionRun.h"

#include "motion/engine/EngineTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using enginetest::QuickMachine;

TEST(MachineRun, EndsWhereTheComputedTimeRunEnds)
{
    const juce::File program = korvtest::dataDir().getChildFile("engine/square.gcode");
    ASSERT_TRUE(program.existsAsFile());

    MotionRun::Options computedOptions;
    computedOptions.adjustSettings = &QuickMachine;
    const MotionRun::Result computed = MotionRun::RunFile(program, computedOptions, {});
    ASSERT_FALSE(computed.Failed()) << computed.errorText;

    MachineRun::Options options;
    options.adjustSettings = &QuickMachine;
    int samples = 0;
    double lastTime = -1.0;
    int lastLine = -1;
    bool timeRuns = true;
    const MachineRun::Result run = MachineRun::RunFile(
        program, options,
        [&](const MachineRun::Sample& s) {
            ++samples;
            timeRuns = timeRuns && s.time >= lastTime;
            lastTime = s.time;
        },
        [&](int line, double fraction) {
            EXPECT_GE(fraction, 0.0);
            EXPECT_LE(fraction, 1.0);
            lastLine = line;
        });
    ASSERT_FALSE(run.Failed()) << run.SummaryJson();
    EXPECT_EQ(run.completions, 1);
    EXPECT_EQ(run.state, 9);
    EXPECT_GT(samples, 10);
    EXPECT_TRUE(timeRuns);
    EXPECT_GT(lastLine, 5);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(run.end[i], computed.end[i], 1.0 / theSettings.motorStepsPerUnit[i]) << "axis " << i;
    // Nothing of the run stays behind.
    EXPECT_EQ(theMotionEngine.load(), nullptr);
    EXPECT_EQ(theMachineState.load(), nullptr);
    EXPECT_EQ(theSettings.simPosition[0], 0.0);
}

TEST(MachineRun, AProgramErrorEndsTheRunWithItsAlert)
{
    korvtest::TempDir temp;
    const juce::File program = temp.file("bad.gcode");
    korvtest::writeFile(program, "G0 X1\nG1 X2 F\nG0 X3\n");
    MachineRun::Options options;
    options.adjustSettings = &QuickMachine;
    const MachineRun::Result run = MachineRun::RunFile(program, options, {});
    EXPECT_TRUE(run.Failed());
    ASSERT_EQ(run.alerts.size(), 1);
    EXPECT_TRUE(run.alerts[0].contains("Line (2)")) << run.alerts[0];
    EXPECT_EQ(run.completions, 1);
    EXPECT_LE(run.end[0], 1.0 + 1e-9);
    EXPECT_NE(run.SummaryJson().find("\"error\""), std::string::npos);
}

// A peck cycle makes a few hundred records in one line, far more than a ring
// of 32 slots holds: the interpolator takes them while the line waits for
// room, and the run ends where the computed-time run ends.
void QuickMachineSmallRing(SettingsData& s)
{
    QuickMachine(s);
    s.motionEngineBuffer = 32;
}

TEST(MachineRun, ALineWithMoreRecordsThanTheRingHoldsRunsToItsEnd)
{
    korvtest::TempDir temp;
    const juce::File program = temp.file("peck.gcode");
    korvtest::writeFile(program, "G21 G90 G0 X0 Y0 Z5\nF6000\nG83 X10 Y10 Z-5 R1 Q0.25\nG80\nG0 Z5\nM30\n");

    MotionRun::Options computedOptions;
    computedOptions.adjustSettings = &QuickMachineSmallRing;
    const MotionRun::Result computed = MotionRun::RunFile(program, computedOptions, {});
    ASSERT_FALSE(computed.Failed()) << computed.errorText;

    MachineRun::Options options;
    options.adjustSettings = &QuickMachineSmallRing;
    const MachineRun::Result run = MachineRun::RunFile(program, options, {});
    ASSERT_FALSE(run.Failed()) << run.SummaryJson();
    EXPECT_EQ(run.completions, 1);
    EXPECT_EQ(run.state, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(run.end[i], computed.end[i], 1.0 / theSettings.motorStepsPerUnit[i]) << "axis " << i;
}

// The whole program runs on the simulated machine: stops are resumed,
// probing moves touch at once and input waits (the simulator has no inputs)
// are met by a pause and a resume, as in computed time, and both runs end
// at the same place, with either interpolator; the command right after a
// resumed stop is carried out too. The progress never goes back and ends at
// 100%.
TEST(MachineRun, StopsProbesAndInputWaitsArePassedAndTheProgressEndsAtTheProgramEnd)
{
    korvtest::TempDir temp;
    const juce::File program = temp.file("stops.gcode");
    korvtest::writeFile(program, "G21 G90\nG1 X10 F3000\nM0\nM59 P3\nG1 Y10\nG38.2 Z-5 F600\nG1 X0\nM59 P2\nM1\n"
                                 "G91 G1 Y-5\nG90\n(the end)\nM30\n");
    for (const bool kinematic : { false, true }) {
        SCOPED_TRACE(kinematic ? "kinematic" : "built-in");
        MotionRun::Options computedOptions;
        computedOptions.adjustSettings = &QuickMachine;
        computedOptions.interpolator = kinematic ? MotionRun::Interpolator::Kinematic : MotionRun::Interpolator::Builtin;
        const MotionRun::Result computed = MotionRun::RunFile(program, computedOptions, {});
        ASSERT_FALSE(computed.Failed()) << computed.errorText;
        EXPECT_EQ(computed.stops, 2);
        EXPECT_EQ(computed.probes, 1);
        EXPECT_EQ(computed.inputWaits, 2);

        MachineRun::Options options;
        options.adjustSettings = &QuickMachine;
        options.kinematicInterpolator = kinematic;
        options.timeoutMs = 60000; // a safety net only
        std::vector<std::pair<int, double>> progress;
        const MachineRun::Result run = MachineRun::RunFile(
            program, options, {}, [&](int line, double fraction) { progress.emplace_back(line, fraction); });
        ASSERT_FALSE(run.Failed()) << run.SummaryJson();
        EXPECT_EQ(run.completions, 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(run.end[i], computed.end[i], 1.0 / theSettings.motorStepsPerUnit[i]) << "axis " << i;
        EXPECT_NEAR(run.end[0], 0.0, 1e-9);
        EXPECT_NEAR(run.end[1], 5.0, 1e-9);
        ASSERT_FALSE(progress.empty());
        for (size_t i = 1; i < progress.size(); ++i) {
            EXPECT_GE(progress[i].first, progress[i - 1].first) << i;
            EXPECT_GE(progress[i].second, progress[i - 1].second) << i;
        }
        EXPECT_EQ(progress.back().first, 12);
        EXPECT_EQ(progress.back().second, 1.0);
        const std::string summary = run.SummaryJson();
        EXPECT_NE(summary.find("\"stops\": 2, \"probes\": 1, \"inputWaits\": 2"), std::string::npos) << summary;
    }
}

// Kept stops and input waits end the run where they are, with their reason.
TEST(MachineRun, KeptStopsAndInputWaitsEndTheRunWithTheirReason)
{
    korvtest::TempDir temp;
    struct Case {
        const char* what;
        const char* program;
        const char* reason;
        int inputWaits;
    } cases[] = {
        { "a kept input wait", "G21 G90\nG1 X10 F3000\nM59 P2\nG1 X20\nM30\n", "input 2", 1 },
        { "a kept stop", "G21 G90\nG1 X10 F3000\nM0\nG1 X20\nM30\n", "program stop", 0 },
    };
    for (const Case& c : cases) {
        const juce::File program = temp.file("held.gcode");
        korvtest::writeFile(program, c.program);
        MachineRun::Options options;
        options.adjustSettings = &QuickMachine;
        options.keepStops = true;
        options.timeoutMs = 60000; // a safety net only
        const MachineRun::Result run = MachineRun::RunFile(program, options, {});
        EXPECT_TRUE(run.Failed()) << c.what;
        EXPECT_FALSE(run.timedOut) << c.what;
        EXPECT_EQ(run.completions, 1) << c.what;
        EXPECT_EQ(run.inputWaits, c.inputWaits) << c.what;
        EXPECT_TRUE(run.errorText.contains(c.reason)) << c.what << ": " << run.errorText;
        EXPECT_NEAR(run.end[0], 10.0, 1e-9) << c.what;
    }
}

// A thread and a rigid tap on the simulated machine follow the simulator's
// spindle, with the spindle's speed read as commanded and as measured while
// it ramps, in both interpolators: the thread runs to its end, the tap most
// of its way in (as far as the simulator's samples show on a busy machine)
// and back to its start, and the run ends where the computed-time run ends.
TEST(MachineRun, ThreadsAndTapsFollowTheSimulatorsSpindle)
{
    korvtest::TempDir temp;
    const juce::File program = temp.file("spindle.gcode");
    korvtest::writeFile(program, "G21 G90\nG0 X5 Z1\nM3 S700\nG1 X4 F600\nG33 Z-5 K2\nG0 X6\nG0 Z1\n"
                                 "M3 S400\nG0 X10\nG33.1 Z-3 K0.5\nG0 Z2\nM5\nM30\n");
    constexpr int kThreadLine = 4; // then the retract
    constexpr int kTapLine = 9;
    for (const bool kinematic : { false, true }) {
        for (const int reading : { 0, 2 }) {
            const auto adjust = [reading](SettingsData& s) {
                QuickMachine(s);
                s.displaySpindleRPM = reading;
            };
            MotionRun::Options computedOptions;
            computedOptions.adjustSettings = adjust;
            computedOptions.interpolator =
                kinematic ? MotionRun::Interpolator::Kinematic : MotionRun::Interpolator::Builtin;
            const MotionRun::Result computed = MotionRun::RunFile(program, computedOptions, {});
            ASSERT_FALSE(computed.Failed()) << computed.errorText;

            MachineRun::Options options;
            options.adjustSettings = adjust;
            options.kinematicInterpolator = kinematic;
            options.timeoutMs = 60000; // a safety net only
            double threadLowest = 1e300;
            double tapLowest = 1e300;
            double afterTap = 0.0;
            bool tapReturned = false;
            // The line after the tap starts where the tap ended: on a busy
            // machine the samples may miss the tap's last millimetre, never
            // the next line's start from there.
            double nextLowest = 1e300;
            int nextSamples = 0;
            const MachineRun::Result run = MachineRun::RunFile(program, options, [&](const MachineRun::Sample& p) {
                if (p.line == kThreadLine || p.line == kThreadLine + 1)
                    threadLowest = std::min(threadLowest, p.position[2]);
                if (p.line == kTapLine) {
                    tapLowest = std::min(tapLowest, p.position[2]);
                    afterTap = p.position[2];
                    tapReturned = tapReturned || (tapLowest < -2.5 && p.position[2] > 0.9);
                }
                if (p.line == kTapLine + 1) {
                    nextLowest = std::min(nextLowest, p.position[2]);
                    ++nextSamples;
                }
            });
            tapReturned = tapReturned || (tapLowest < -2.5 && nextSamples > 0 && nextLowest > 0.9);
            const std::string where = std::string(kinematic ? "kinematic" : "built-in") + " reading " +
                                      std::to_string(reading);
            ASSERT_FALSE(run.Failed()) << where << " " << run.SummaryJson();
            EXPECT_EQ(run.state, 9) << where;
            // The positions are sampled as the simulator reports them: the
            // thread ran (most of) its way down before the retract.
            EXPECT_LT(threadLowest, -4.0) << where;
            // The tap runs slowly (3.3 mm/s), so that even the sparse samples
            // of a busy machine see it most of its way down.
            EXPECT_LT(tapLowest, -2.5) << where;
            EXPECT_TRUE(tapReturned) << where << ", last at " << afterTap << ", the next line from " << nextLowest;
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(run.end[i], computed.end[i], 1.0 / theSettings.motorStepsPerUnit[i]) << where;
        }
    }
}

// The feed override leaves a thread's pitch as programmed on the simulated
// machine, in both interpolators: at 0.5 and at 1.5 the simulator reports Z
// advancing by the pitch per spindle revolution, and the pass never runs
// faster than that in its own time.
TEST(MachineRun, AThreadKeepsItsPitchAtAnyFeedOverride)
{
    korvtest::TempDir temp;
    const juce::File program = temp.file("thread.gcode");
    korvtest::writeFile(program, "G21 G90\nG0 X5 Z1\nM3 S700\nG1 X4 F600\nG33 Z-9 K2\nG0 X6\nG0 Z1\nM5\nM30\n");
    constexpr int kThreadLine = 4;
    constexpr double kPitch = 2.0;
    const double pitchSpeed = kPitch * 700 / 60.0;
    for (const bool kinematic : { false, true }) {
        for (const double feedOverride : { 0.5, 1.5 }) {
            const std::string where = std::string(kinematic ? "kinematic" : "built-in") + " at override " +
                                      std::to_string(feedOverride);
            MachineRun::Options options;
            options.adjustSettings = [feedOverride](SettingsData& s) {
                QuickMachine(s);
                s.speedFeedOverride = feedOverride;
            };
            options.kinematicInterpolator = kinematic;
            options.timeoutMs = 60000; // a safety net only
            std::vector<MachineRun::Sample> pass;
            const MachineRun::Result run = MachineRun::RunFile(program, options, [&](const MachineRun::Sample& p) {
                if (p.line == kThreadLine)
                    pass.push_back(p);
            });
            ASSERT_FALSE(run.Failed()) << where << " " << run.SummaryJson();
            int atPitch = 0;
            const MachineRun::Sample* first = nullptr;
            const MachineRun::Sample* last = nullptr;
            for (const MachineRun::Sample& p : pass) {
                ASSERT_GT(std::fabs(p.spindle), 0.0) << where;
                // The controller's speed is a float.
                const double perRevolution = p.speed * 60.0 / std::fabs(p.spindle);
                EXPECT_LE(perRevolution, kPitch * (1.0 + 1e-5)) << where << " at Z " << p.position[2];
                if (std::fabs(perRevolution - kPitch) < 1e-5 * kPitch) {
                    ++atPitch;
                    first = first != nullptr ? first : &p;
                    last = &p;
                }
            }
            // Nearly all of the pass runs at the pitch (QuickMachine ramps
            // within a few cycles), however few samples a loaded machine
            // takes.
            EXPECT_GT(atPitch, 10) << where;
            EXPECT_GT(atPitch, static_cast<int>(pass.size()) / 2) << where << " of " << pass.size();
            ASSERT_NE(first, nullptr) << where;
            // The simulator plays in real time or later, never ahead of it:
            // a pass run at 1.5 times its pitch would cover its way in two
            // thirds of the time (the margin takes the samples' stamps).
            const double travel = first->position[2] - last->position[2];
            const double seconds = last->time - first->time + 0.002;
            EXPECT_GT(travel, 7.0) << where;
            EXPECT_LE(travel / seconds, 1.15 * pitchSpeed) << where;
            EXPECT_NEAR(run.end[2], 1.0, 1e-9) << where;
        }
    }
}

// A rigid tap whose spindle never turns waits for it no longer than the
// bound, cuts nothing, and the run ends with the engine's alert.
TEST(MachineRun, ATapWithoutItsSpindleEndsWithTheSynchronisationAlert)
{
    korvtest::TempDir temp;
    const juce::File program = temp.file("tap.gcode");
    korvtest::writeFile(program, "G21 G90\nG0 X5 Z1\nG33.1 Z-3 K0.5\nG0 Z5\nM30\n");
    for (const bool kinematic : { false, true }) {
        MachineRun::Options options;
        options.adjustSettings = &QuickMachine;
        options.kinematicInterpolator = kinematic;
        options.timeoutMs = 120000; // a safety net only
        double lowest = 1e300;
        const MachineRun::Result run = MachineRun::RunFile(program, options, [&](const MachineRun::Sample& p) {
            if (p.line == 2) // the tap's
                lowest = std::min(lowest, p.position[2]);
        });
        const char* where = kinematic ? "kinematic" : "built-in";
        EXPECT_TRUE(run.Failed()) << where;
        EXPECT_FALSE(run.timedOut) << where;
        EXPECT_EQ(run.state, StateSyncFailed) << where << " " << run.SummaryJson();
        EXPECT_TRUE(run.alerts.joinIntoString("\n").contains("Synchronization failed.")) << where << " " << run.SummaryJson();
        EXPECT_GE(lowest, 1.0 - 1e-6) << where;
    }
}

// Sample lines are counted from 1, as the error messages count them.
TEST(MachineRun, SampleLinesAreCountedFromOne)
{
    MachineRun::Sample sample;
    sample.line = 4;
    EXPECT_NE(MachineRun::SampleJson(sample).find("\"line\": 5,"), std::string::npos);
    sample.line = -1;
    EXPECT_NE(MachineRun::SampleJson(sample).find("\"line\": 0,"), std::string::npos);
}

TEST(MachineRun, AMissingProgramIsReported)
{
    const MachineRun::Result run = MachineRun::RunFile(juce::File("/nonexistent/x.gcode"), {}, {});
    EXPECT_FALSE(run.loaded);
    EXPECT_TRUE(run.Failed());
    EXPECT_TRUE(run.errorText.isNotEmpty());
}

} // namespace
