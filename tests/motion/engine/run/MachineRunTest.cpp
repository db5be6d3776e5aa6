// A program on the simulated machine in real time ends where the same
// program ends in computed time.
#include "motion/engine/run/MachineRun.h"

#include "controllers/state/MachineState.h"
#include "motion/engine/MotionEngine.h"
#include "motion/interp/run/MotionRun.h"

#include "motion/engine/EngineTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

TEST(MachineRun, AMissingProgramIsReported)
{
    const MachineRun::Result run = MachineRun::RunFile(juce::File("/nonexistent/x.gcode"), {}, {});
    EXPECT_FALSE(run.loaded);
    EXPECT_TRUE(run.Failed());
    EXPECT_TRUE(run.errorText.isNotEmpty());
}

} // namespace
