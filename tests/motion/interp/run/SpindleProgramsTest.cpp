// Threads (G33) and rigid taps (G33.1) through motion-run's computed run on
// a realistic machine: the simulated controller's spindle turns as the
// program commands it, and the synchronised moves follow it, read as the
// commanded speed (the default) or as the speed the simulator measures while
// it ramps; every cycle keeps every axis within its limits, and the runs end
// exactly where the programs end. Without a turning spindle nothing is cut
// and the run ends in StateSyncFailed.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/run/MotionRun.h"

#include "support/MotionProgramsRun.h"

#include <gtest/gtest.h>

#include <cmath>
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

SpindleRun RunProgram(MotionRun::Interpolator which, const std::string& program, int displaySpindleRPM)
{
    SettingsData machine = theSettings;
    RealisticMachine(machine);
    SpindleRun run(machine, which == MotionRun::Interpolator::Kinematic);
    MotionRun::Options options;
    options.interpolator = which;
    options.adjustSettings = [displaySpindleRPM](SettingsData& s) {
        RealisticMachine(s);
        s.displaySpindleRPM = displaySpindleRPM;
    };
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

TEST_P(SpindlePrograms, ThreadPassesFollowTheSpindleWithinTheLimits)
{
    Writer w;
    const std::string program = ThreadingInto(w, 8, 2.0, 700);
    const double pitchSpeed = 2.0 * 700 / 60.0;
    const std::vector<int> passes = LinesWith(program, "G33");
    ASSERT_EQ(passes.size(), 8u);
    for (const Reading& reading : kReadings) {
        const SpindleRun run = RunProgram(GetParam(), program, reading.displaySpindleRPM);
        ASSERT_EQ(run.result.state, StateFinished) << reading.name << " " << run.result.errorText;
        ExpectWithinLimits(run, reading.name);
        // Every pass runs from Z5 to Z-20 and most of it at the pitch speed,
        // never faster.
        for (const int line : passes) {
            int atPitch = 0;
            double lowest = 1e300;
            for (size_t i = 1; i < run.points.size(); ++i) {
                if (run.points[i].line != line)
                    continue;
                const double vz = (run.points[i - 1].position[2] - run.points[i].position[2]) / 0.001;
                EXPECT_LE(vz, pitchSpeed + 1e-9) << reading.name << " line " << line;
                atPitch += std::fabs(vz - pitchSpeed) < 1e-9 ? 1 : 0;
                lowest = std::min(lowest, run.points[i].position[2]);
            }
            // 25 mm at 23.3 mm/s, less the ramps at 250 mm/s^2.
            EXPECT_GT(atPitch, 900) << reading.name << " line " << line;
            EXPECT_EQ(lowest, -20.0) << reading.name << " line " << line;
        }
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(run.points.back().position[i], w.pos[i]) << reading.name << " axis " << i;
            EXPECT_EQ(run.result.end[i], w.pos[i]) << reading.name << " axis " << i;
        }
    }
}

TEST_P(SpindlePrograms, RigidTapsFollowTheSpindleThroughItsReversals)
{
    Writer w;
    const std::string program = RigidTapsInto(w, 8, 5000);
    const std::vector<int> taps = LinesWith(program, "G33.1");
    ASSERT_EQ(taps.size(), 8u);
    for (const Reading& reading : kReadings) {
        const SpindleRun run = RunProgram(GetParam(), program, reading.displaySpindleRPM);
        ASSERT_EQ(run.result.state, StateFinished) << reading.name << " " << run.result.errorText;
        ExpectWithinLimits(run, reading.name);
        for (size_t k = 0; k < taps.size(); ++k) {
            // In to the depth and out again to the start, in the hole at most
            // at the pitch per revolution; the spindle's run-down takes the
            // tap past the depth (braked at 250 mm/s^2 where the reversal
            // shows at once, with the spindle's own ramp of 10 rpm/ms where
            // its measured speed is followed). What the second reversal runs
            // past the start comes back as an ordinary move.
            const bool deep = k % 4 == 3;
            const double depth = deep ? -6.0 : -0.95;
            const double pitch = deep ? 0.1 : 0.05;
            const double pitchSpeed = pitch * 5000 / 60.0;
            const double runDown = reading.displaySpindleRPM == 0 ? pitchSpeed * pitchSpeed / 500.0
                                                                  : pitchSpeed * 0.5 / 2.0;
            double lowest = 1e300;
            double last = 0.0;
            for (size_t i = 1; i < run.points.size(); ++i) {
                if (run.points[i].line != taps[k])
                    continue;
                const double z = run.points[i].position[2];
                const double vz = std::fabs(run.points[i - 1].position[2] - z) / 0.001;
                if (z < 0.5) {
                    EXPECT_LE(vz, pitchSpeed + 1e-9) << reading.name << " tap " << k << " at " << z;
                }
                lowest = std::min(lowest, z);
                last = z;
            }
            EXPECT_LT(lowest, depth) << reading.name << " tap " << k;
            EXPECT_GT(lowest, depth - runDown - 0.01) << reading.name << " tap " << k;
            EXPECT_EQ(last, 0.5) << reading.name << " tap " << k;
        }
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(run.points.back().position[i], w.pos[i]) << reading.name << " axis " << i;
            EXPECT_EQ(run.result.end[i], w.pos[i]) << reading.name << " axis " << i;
        }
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
