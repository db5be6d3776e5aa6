// The kinematic interpolator installed in the motion engine as a host
// installs it, with the simulated controller and the identity kinematics: a
// program runs on the machine in real time and ends where it ends in
// computed time.
#include "motion/engine/run/MachineRun.h"
#include "motion/interp/run/MotionRun.h"

#include "motion/engine/EngineTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using enginetest::QuickMachine;

TEST(KinMachine, ProgramRunsOnTheSimulatedController)
{
    const juce::File program = korvtest::dataDir().getChildFile("engine/square.gcode");
    ASSERT_TRUE(program.existsAsFile());

    MotionRun::Options computedOptions;
    computedOptions.adjustSettings = &QuickMachine;
    computedOptions.interpolator = MotionRun::Interpolator::Kinematic;
    const MotionRun::Result computed = MotionRun::RunFile(program, computedOptions, {});
    ASSERT_FALSE(computed.Failed()) << computed.errorText;

    MachineRun::Options options;
    options.adjustSettings = &QuickMachine;
    options.kinematicInterpolator = true;
    int samples = 0;
    const MachineRun::Result run = MachineRun::RunFile(program, options, [&](const MachineRun::Sample&) { ++samples; });
    ASSERT_FALSE(run.Failed()) << run.SummaryJson();
    EXPECT_EQ(run.completions, 1);
    EXPECT_EQ(run.state, 9);
    EXPECT_GT(samples, 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(run.end[i], computed.end[i], 1e-6) << "axis " << i;
}

} // namespace
