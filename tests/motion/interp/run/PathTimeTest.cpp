// Programs whose hand-overs the plan once passed far slower than the axes
// allow, through motion-run's computed run on the realistic machine of the
// property tests: each takes at most a measured share more than a
// time-optimal traversal of the same path under the same limits, keeps every
// axis within its limits in every cycle and ends on the programmed end.
#include "motion/interp/run/MotionRun.h"

#include "support/MotionProgramsRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

using namespace motionprograms;

namespace {

struct TimedProgram {
    const char* name;
    std::string text;
    double end[9];
    // At most this many times the time-optimal traversal's time.
    double slowest;
};

// "G1 <a>.. <b>.." and, where given, "<c>.. <d>.." with the same value.
std::string Line(char a, double va, char b, double vb, const char* coupled = nullptr, double vc = 0.0)
{
    char line[96];
    if (coupled == nullptr)
        std::snprintf(line, sizeof line, "G1 %c%.4f %c%.4f\n", a, va, b, vb);
    else
        std::snprintf(line, sizeof line, "G1 %c%.4f %c%.4f %c%.4f %c%.4f\n", a, va, b, vb, coupled[0], vc, coupled[1],
                      vc);
    return line;
}

// Chords of 1 mm around a circle of 20 mm in YZ, fed faster than the axes
// go: each blend is one arc split between two chords, and the built-in plan
// held the hand-over in its middle to the speed of the arc's slowest band
// (1.178 times the time-optimal traversal; now 1.090, as the kinematic
// plan).
TimedProgram ChordsAroundACircle()
{
    TimedProgram p{ "chords around a circle", "G21 G90 G17 G64 P0.1\nG0 X0 Y0 Z0\nG1 F225000\n", {}, 1.1 };
    constexpr double kRadius = 20.0;
    constexpr double kChord = 1.0;
    const int chords = static_cast<int>(2.0 * M_PI * kRadius / kChord);
    double y = 0.0, z = 0.0;
    for (int i = 1; i <= chords; ++i) {
        const double a = i * kChord / kRadius;
        y = std::round(kRadius * std::sin(a) * 1e4) / 1e4;
        z = std::round(kRadius * (std::cos(a) - 1.0) * 1e4) / 1e4;
        p.text += Line('Y', y, 'Z', z);
    }
    p.text += "M30\n";
    p.end[1] = y;
    p.end[2] = z;
    return p;
}

// Lines of 0.25 to 1 mm in Y along a curve in Z, fed faster than the axes
// go: the blends between them are shorter than the two cycles beside a
// hand-over, whose cycles reach into the straight lines beyond them
// (2.15 times the time-optimal traversal built-in, now 1.124; the
// kinematic plan 1.133).
TimedProgram ShortLinesAlongACurve()
{
    TimedProgram p{ "short lines along a curve", "G21 G90 G17 G64 P0.1\nG0 X0 Y0 Z0\nG1 F225000\n", {}, 1.15 };
    constexpr double kSteps[4] = { 0.25, 0.5, 1.0, 0.5 };
    double y = 0.0, z = 0.0, along = 0.0;
    for (int i = 1; i <= 200; ++i) {
        along += kSteps[i % 4];
        y = std::round(along * 1e4) / 1e4;
        z = std::round(-20.0 * std::sin(along / 15.0) * 1e4) / 1e4;
        p.text += Line('Y', y, 'Z', z);
    }
    p.text += "M30\n";
    p.end[1] = y;
    p.end[2] = z;
    return p;
}

// Lines of 0.5 mm in Y, each turning a little in Z (up to 0.01 rad), fed faster
// than the axes go: Z moves at half the path speed, so the path may pass
// the corners at twice Z's speed limit; blends made only for Z's own limit
// held it to about the half (1.40 times the time-optimal traversal in both
// plans; now 1.003).
TimedProgram LinesWithTinyTurns()
{
    TimedProgram p{ "lines with tiny turns", "G21 G90 G17 G64 P0.1\nG0 X0 Y0 Z0\nG1 F225000\n", {}, 1.1 };
    double y = 0.0, z = 0.0;
    for (int i = 1; i <= 300; ++i) {
        const double along = 0.5 * i;
        y = std::round(along * 1e4) / 1e4;
        z = std::round((-0.6 * along + 0.09 * std::sin(along / 3.0)) * 1e4) / 1e4;
        p.text += Line('Y', y, 'Z', z);
    }
    p.text += "M30\n";
    p.end[1] = y;
    p.end[2] = z;
    return p;
}

// Lines of 1.5 mm in XY where every other one lowers or raises Z and a quill
// W beside it by 0.01 mm: W starts and stops at every hand-over, where the
// built-in plan stopped the path (2.43 times the time-optimal traversal;
// now 1.047, the kinematic plan 1.0002).
TimedProgram QuillOnEveryOtherLine()
{
    TimedProgram p{ "quill on every other line", "G21 G90 G17 G64\nG0 X0 Y0 Z0 W0\nG1 F2000\n", {}, 1.1 };
    double x = 0.0, y = 0.0, z = 0.0;
    for (int i = 1; i <= 300; ++i) {
        x = std::round((x + 1.5 * std::cos(i * 0.03)) * 1e4) / 1e4;
        y = std::round((y + 1.5 * std::sin(i * 0.03)) * 1e4) / 1e4;
        if (i % 2 == 0) {
            z = z == 0.0 ? -0.01 : 0.0;
            p.text += Line('X', x, 'Y', y, "ZW", z);
        } else {
            p.text += Line('X', x, 'Y', y);
        }
    }
    p.text += "M30\n";
    p.end[0] = x;
    p.end[1] = y;
    p.end[2] = p.end[8] = z;
    return p;
}

// Helices in XZ of 1 mm radius that advance 80 mm along Y over a part of a
// turn, and one whole turn of 2 mm radius over 60 mm in X around a Y/Z
// circle, fed faster than the axes go: the circle takes a few hundredths of
// the path, so its centripetal acceleration is small at the path's full
// speed. Both plans held the path to the speed a flat arc of that radius
// allows (sqrt(250 mm/s^2 x 1 mm) = 15.8 mm/s on the first two: 4.71 times
// the time-optimal traversal; now 1.084).
TimedProgram SteepHelices()
{
    TimedProgram p{ "steep helices",
                    "G21 G90 G17 G64\nG0 X0 Y0 Z0\nG18 G2 X1 Y80 Z-1 I1 K0 F9000\nG3 X0 Y160 Z0 I0 K1\n"
                    "G19 G2 X60 Y160 Z0 J0 K2 P1\nM30\n",
                    { 60, 160, 0, 0, 0, 0, 0, 0, 0 },
                    1.1 };
    return p;
}

class PathTime : public ::testing::TestWithParam<MotionRun::Interpolator> {};

// The run takes at most the program's share more than a time-optimal
// traversal (optimalOf: of what the reference keeps), keeps every axis within
// its limits in every cycle and ends on the programmed end.
void ExpectFastWithinLimits(MotionRun::Interpolator which, const TimedProgram& p, double MeasuredRun::*optimalOf)
{
    const char* interpolator = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    const std::string where = std::string(interpolator) + " " + p.name;
    const MeasuredRun m = RunMeasured(which, p.text);
    ASSERT_FALSE(m.result.Failed()) << where << ": " << m.result.errorText;
    for (int i = 0; i < 9; ++i) {
        EXPECT_LE(m.axes->accelRatio[i], 1.01) << where << " axis " << i << " worst cycle " << m.axes->worstCycle;
        EXPECT_LE(m.axes->speedRatio[i], 1.0 + 1e-6) << where << " axis " << i;
        EXPECT_NEAR(m.last[i], p.end[i], 1e-9) << where << " last point, axis " << i;
    }
    EXPECT_EQ(m.axes->cyclesOver, 0) << where;
    const double optimal = m.*optimalOf;
    ASSERT_GT(optimal, 0.0) << where;
    EXPECT_LE(m.result.time, p.slowest * optimal) << where << ": " << m.result.time << " s against " << optimal;
}

TEST_P(PathTime, HandOversGoAsFastAsTheAxesAllow)
{
    for (const TimedProgram& p : { ChordsAroundACircle(), ShortLinesAlongACurve(), LinesWithTinyTurns(), QuillOnEveryOtherLine() })
        ExpectFastWithinLimits(GetParam(), p, &MeasuredRun::optimal);
}

// Against a traversal that keeps the path's own limits too.
TEST_P(PathTime, ArcsGoAsFastAsTheAxesAndThePathAllow)
{
    for (const TimedProgram& p : { SteepHelices() })
        ExpectFastWithinLimits(GetParam(), p, &MeasuredRun::optimalInFull);
}

INSTANTIATE_TEST_SUITE_P(BothInterpolators, PathTime,
                         ::testing::Values(MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic));

} // namespace
