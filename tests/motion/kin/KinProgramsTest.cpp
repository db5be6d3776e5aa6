// Whole programs through the interpreter, the ring and the kinematic
// interpolator with the identity kinematics: the same programs end where the
// built-in interpolator ends them, the motor points keep the motor limits,
// and programs longer than the motor queue run to their end.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/run/MotionRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct ProgramRun {
    MotionRun::Result result;
    std::vector<MotionRun::Point> points;
};

ProgramRun RunWith(MotionRun::Interpolator which, const juce::File& program, const juce::File& profile,
                   const std::function<void(SettingsData&)>& adjust = {})
{
    ProgramRun run;
    MotionRun::Options options;
    options.interpolator = which;
    options.profileFolder = profile;
    options.adjustSettings = adjust;
    run.result = MotionRun::RunFile(program, options, [&run](const MotionRun::Point& p) { run.points.push_back(p); });
    return run;
}

ProgramRun RunText(MotionRun::Interpolator which, const juce::String& text,
                   const std::function<void(SettingsData&)>& adjust = {})
{
    ProgramRun run;
    MotionRun::Options options;
    options.interpolator = which;
    options.adjustSettings = [&adjust](SettingsData& s) {
        s.motorBacklashType = 0;
        if (adjust)
            adjust(s);
    };
    run.result = MotionRun::RunText(text, options, [&run](const MotionRun::Point& p) { run.points.push_back(p); });
    return run;
}

juce::File Golden(const char* name)
{
    return korvtest::dataDir().getChildFile("motion/golden").getChildFile(name);
}

TEST(KinPrograms, EndWhereTheBuiltInInterpolatorEndsThem)
{
    struct Case {
        const char* program;
        const char* profile;
    };
    const Case cases[] = {
        { "square_exact.gcode", "profile_plain" },         { "square_blend.gcode", "profile_plain" },
        { "arc.gcode", "profile_plain" },                  { "helix.gcode", "profile_plain" },
        { "zigzag_backlash.gcode", "profile_backlash1" }, { "zigzag_backlash.gcode", "profile_backlash2" },
    };
    for (const Case& c : cases) {
        const ProgramRun v1 = RunWith(MotionRun::Interpolator::Builtin, Golden(c.program), Golden(c.profile));
        const ProgramRun v2 = RunWith(MotionRun::Interpolator::Kinematic, Golden(c.program), Golden(c.profile));
        const std::string name = std::string(c.program) + " " + c.profile;
        ASSERT_EQ(v1.result.state, StateFinished) << name;
        ASSERT_EQ(v2.result.state, StateFinished) << name << " " << v2.result.errorText;
        ASSERT_FALSE(v1.points.empty());
        ASSERT_FALSE(v2.points.empty());
        // Where each run ended: axis positions from v1, motor positions from
        // v2, the same with the identity kinematics.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(v2.result.end[i], v1.result.end[i], 1e-9) << name << " axis " << i;
        // Both take about the same machine time.
        EXPECT_NEAR(v2.result.time, v1.result.time, 0.1 * v1.result.time) << name;
    }
}

TEST(KinPrograms, MotorPointsKeepTheMotorLimits)
{
    // The path plan allows more than the motors: the motor queue holds every
    // motor to its own speed and acceleration.
    const auto slowMotors = [](double pathAccel) {
        return [pathAccel](SettingsData& s) {
            s.motionMaxSpeed = 40.0;
            s.motionMaxAcceleration = s.motionMaxDeceleration = pathAccel;
            s.motorMaxSpeed[0] = 12.0;
            s.motorMaxSpeed[1] = 9.0;
            s.motorMaxAcceleration[0] = s.motorMaxDeceleration[0] = 30.0;
            s.motorMaxAcceleration[1] = s.motorMaxDeceleration[1] = 20.0;
        };
    };
    struct Case {
        const char* name;
        const char* program;
        double pathAccel;
        double accelBound; // times the motor's limit
    };
    const Case cases[] = {
        // Lines in several directions with exact stops: within the limits.
        { "exact stops", "G21 G90 G17 G61\nG1 X20 F1800\nG1 Y15\nG1 X5 Y5\nG1 X15 Y2\nG1 X3 Y12\nG1 X0 Y0\nM30\n",
          100.0, 1.0 + 1e-6 },
        // Blended corners: the path's own acceleration along a blend adds to
        // the turn of the direction, each within the motor's limit.
        { "blended", "G21 G90 G17 G64 P0.2\nG1 X20 F1800\nG1 X25 Y5\nG1 X10 Y12\nG1 X0 Y0\nM30\n", 20.0, 1.3 },
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunText(MotionRun::Interpolator::Kinematic, c.program, slowMotors(c.pathAccel));
        ASSERT_EQ(run.result.state, StateFinished) << c.name << " " << run.result.errorText;
        EXPECT_LE(run.result.maxSpeed[0], 12.0 * (1.0 + 1e-6)) << c.name;
        EXPECT_LE(run.result.maxSpeed[1], 9.0 * (1.0 + 1e-6)) << c.name;
        EXPECT_LE(run.result.maxAcceleration[0], 30.0 * c.accelBound) << c.name;
        EXPECT_LE(run.result.maxAcceleration[1], 20.0 * c.accelBound) << c.name;
        EXPECT_NEAR(run.result.end[0], 0.0, 1e-9) << c.name;
        EXPECT_NEAR(run.result.end[1], 0.0, 1e-9) << c.name;
    }
}

TEST(KinPrograms, ProgramLongerThanTheMotorQueueRunsToItsEnd)
{
    // 2400 units at 20 per second: 120000 cycles in one move, then a
    // corner and back, far more points than the queue holds.
    const juce::String program = "G21 G90 G61\nG1 X2400 F1200\nG1 Y10\nG1 X0 Y0\nM30\n";
    const auto fast = [](SettingsData& s) {
        s.motorMaxSpeed[0] = s.motorMaxSpeed[1] = 40.0;
        s.ignoreLimits = 3; // far beyond the default travel
    };
    const ProgramRun run = RunText(MotionRun::Interpolator::Kinematic, program, fast);
    ASSERT_EQ(run.result.state, StateFinished) << run.result.errorText;
    EXPECT_GT(run.result.cycles, 240000);
    EXPECT_NEAR(run.result.end[0], 0.0, 1e-9);
    EXPECT_NEAR(run.result.end[1], 0.0, 1e-9);
    // The motion goes on smoothly where the queue was played out and refilled.
    double peak = 0.0;
    for (size_t n = 1; n < run.points.size(); ++n) {
        const double step = std::fabs(run.points[n].position[0] - run.points[n - 1].position[0]);
        peak = std::max(peak, step);
        ASSERT_LE(step, 0.0201) << "cycle " << run.points[n].cycle;
    }
    EXPECT_GT(peak, 0.0199);
    EXPECT_LE(run.result.maxAcceleration[0], 25.0 * 1.05);
}

} // namespace
