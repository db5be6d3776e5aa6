// Both interpolators on a machine whose rotary and auxiliary axes (A B C U V
// W) keep the profile's own default limits, far below those of X Y Z, and
// on a piece of a real program: at any feed from F30 to F6000 and any feed
// override down to the override's lowest, every axis keeps its speed and
// acceleration limits in every cycle, every point lies on the programmed
// path within the blend tolerance, and the run ends exactly at the
// programmed end.
#include "motion/interp/run/MotionRun.h"

#include "support/InterruptedRun.h"
#include "support/SlowAxesRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace motionprograms;

namespace {

// A numerical margin for the rounding of one cycle, not more.
constexpr double kMargin = 1.01;
constexpr double kPi = 3.14159265358979323846;

void ExpectWithinLimitsOnPathAndAtEnd(const SlowAxesRun& run, const ProgrammedPath& path, const std::string& where)
{
    ASSERT_FALSE(run.result.Failed()) << where << ": " << run.result.errorText;
    const AxisMeasure& a = *run.axes;
    for (int i = 0; i < 9; ++i) {
        EXPECT_LE(a.accelRatio[i], kMargin) << where << " axis " << i << " worst cycle " << a.worstCycle;
        EXPECT_LE(a.speedRatio[i], kMargin) << where << " axis " << i;
    }
    EXPECT_EQ(a.cyclesOver, 0) << where;
    EXPECT_EQ(run.pointsOff, 0) << where << ": " << run.worstOff << " mm off the programmed path";
    EXPECT_LT(run.leftAlong, 1e-9) << where;
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(run.last[i], path.end[i], 1e-9) << where << " last point, axis " << i;
        EXPECT_NEAR(run.result.end[i], path.end[i], 1e-9) << where << " summary end, axis " << i;
    }
}

const char* NameOf(MotionRun::Interpolator which)
{
    return which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
}

class SlowAxes : public ::testing::TestWithParam<MotionRun::Interpolator> {};

// F30 to F6000, at the full feed, at 5 % and at the lowest override, W and
// A along with X and Y.
TEST_P(SlowAxes, BlendedLinesWithASlowAxisKeepEveryLimitThePathAndTheEnd)
{
    const double overrides[] = { 1.0, 0.05, LowestFeedOverride() };
    ASSERT_LE(overrides[2], 0.01);
    SettingsData machine = theSettings;
    SlowAxesMachine(machine, 1.0);
    for (int i : { 3, 8 }) {
        ASSERT_LT(machine.motorMaxSpeed[i], machine.motorMaxSpeed[0]) << i;
        ASSERT_LT(machine.motorMaxAcceleration[i], machine.motorMaxAcceleration[0] / 10.0) << i;
    }
    for (char axis : { 'W', 'A' }) {
        for (double feed : { 30.0, 60.0, 150.0, 300.0, 600.0, 1200.0, 3000.0, 6000.0 }) {
            for (double factor : overrides) {
                // The slowest runs take long in computed time: the lowest
                // override only where the feed leaves a speed to measure.
                if (feed * factor < 1.0)
                    continue;
                for (uint32_t seed : { 0u, 1u, 7u }) {
                    const SlowAxisProgram p = SlowAxisLines(axis, 8, feed, seed);
                    const std::string where = std::string(NameOf(GetParam())) + " " + axis + " F" +
                                              std::to_string(int(feed)) + " override " + std::to_string(factor) +
                                              " seed " + std::to_string(seed);
                    ExpectWithinLimitsOnPathAndAtEnd(RunOnSlowAxes(GetParam(), p.text, p.path, factor), p.path, where);
                }
            }
        }
    }
}

// An arc the short way from the path's last point `at` to the end (first,
// second) in the plane of axes i and j round the centre (ci, cj), in fine
// chords, the radius going over to the end's in proportion to the sweep.
void ShortArcTo(ProgrammedPath& path, double* at, int i, int j, double first, double second, double ci, double cj)
{
    const double a0 = std::atan2(at[j] - cj, at[i] - ci);
    double a1 = std::atan2(second - cj, first - ci);
    if (a1 - a0 > kPi)
        a1 -= 2 * kPi;
    if (a1 - a0 < -kPi)
        a1 += 2 * kPi;
    const double r0 = std::hypot(at[i] - ci, at[j] - cj);
    const double r1 = std::hypot(first - ci, second - cj);
    constexpr int kChords = 400;
    for (int n = 1; n < kChords; ++n) {
        const double u = double(n) / kChords;
        const double r = r0 + (r1 - r0) * u;
        const double a = a0 + (a1 - a0) * u;
        at[i] = ci + r * std::cos(a);
        at[j] = cj + r * std::sin(a);
        path.LineTo(at);
    }
    at[i] = first;
    at[j] = second;
    path.LineTo(at);
}

// The G18 arcs of a real program (inch units): the arcs' programmed
// centres are rounded, so their end radius differs from their start radius
// by some micrometres; the motion follows them in the plan's limits.
ProgrammedPath SmallArcsPath()
{
    constexpr double in = 25.4;
    ProgrammedPath path;
    double at[9] = {};
    path.LineTo(at);
    const auto to = [&](double x, double z) {
        at[0] = x * in;
        at[1] = 2.6980 * in;
        at[2] = z * in;
        path.LineTo(at);
    };
    // Arcs in the Z-X plane from the current point round (x + i, z + k).
    const auto arc = [&](double x, double z, double i, double k) {
        ShortArcTo(path, at, 0, 2, x * in, z * in, at[0] + i * in, at[2] + k * in);
    };
    to(2.8160, -0.1912);
    to(2.8220, -0.1922);
    to(2.8280, -0.1971);
    to(2.8340, -0.1899);
    to(2.8380, -0.1882);
    to(2.8440, -0.1912);
    to(2.8600, -0.1931);
    to(2.8640, -0.1922);
    arc(2.8720, -0.1647, -0.1102, 0.0470);
    arc(2.8880, -0.1569, 0.0272, -0.0350);
    to(2.8960, -0.1578);
    to(2.9060, -0.1644);
    return path;
}

// Lines 65860 to 65870 of LinuxCNC's stellabee1 trajectory test with its
// units and modes (failed before: Z 1.323x its acceleration limit in the
// cycle the G3 arc's main part began, both interpolators: the arc ran from
// its start radius to its end radius at a constant rate, a kink against the
// blend into it).
TEST_P(SlowAxes, SmallArcsOfARealProgramKeepEveryLimitThePathAndTheEnd)
{
    const std::string text = korvtest::readFile(korvtest::dataDir().getChildFile("motion/programs/stellabee1-small-arcs.ngc"));
    ASSERT_FALSE(text.empty());
    const ProgrammedPath path = SmallArcsPath();
    for (double factor : { 1.0, 0.5, 0.05 }) {
        const std::string where = std::string(NameOf(GetParam())) + " override " + std::to_string(factor);
        ExpectWithinLimitsOnPathAndAtEnd(RunOnSlowAxes(GetParam(), text, path, factor), path, where);
    }
}

// Three arcs round one centre whose rounded I and J give radii of 3.5995
// and 3.5990 mm in turn; the middle one is 0.1 mm long, under three
// cycles' travel at the speed the circle allows.
ProgrammedPath ArcsRoundOneCentrePath()
{
    ProgrammedPath path;
    double at[9] = {};
    path.LineTo(at);
    const auto to = [&](double x, double y, double z) {
        at[0] = x;
        at[1] = y;
        at[2] = z;
        path.LineTo(at);
    };
    const auto arc = [&](double x, double y, double i, double j) {
        ShortArcTo(path, at, 0, 1, x, y, at[0] + i, at[1] + j);
    };
    to(54.834, -52.151, 0);
    to(55.038, -59.286, 0);
    arc(58.636, -62.782, 3.598, .103);
    arc(58.739, -62.781, 0, 3.599);
    arc(62.104, -60.15, -.103, 3.598);
    to(62.158, -59.927, -3.31);
    return path;
}

// Failed before, both interpolators: Y 1.32x (built-in) and 1.27x
// (kinematic) its acceleration limit at the short arc, planned at the
// speed the circle allows while its change of radius, over less than three
// cycles at a constant rate, turned the path by v d / L within a cycle.
TEST_P(SlowAxes, ArcsRoundOneCentreWithRoundedRadiiKeepEveryLimitThePathAndTheEnd)
{
    const std::string text = korvtest::readFile(korvtest::dataDir().getChildFile("motion/programs/one-centre-arcs.ngc"));
    ASSERT_FALSE(text.empty());
    const ProgrammedPath path = ArcsRoundOneCentrePath();
    for (double factor : { 1.0, 0.5 }) {
        const std::string where = std::string(NameOf(GetParam())) + " override " + std::to_string(factor);
        ExpectWithinLimitsOnPathAndAtEnd(RunOnSlowAxes(GetParam(), text, path, factor), path, where);
    }
}

// Clockwise arcs and lines of a real program in a coordinate system that
// G10 L2 turns by 90 degrees about Z: in work coordinates, the words scaled
// by 0.7, then turned into the machine's (x, y) -> (-y, x).
ProgrammedPath RotatedSystemPath()
{
    constexpr double scale = 0.7;
    ProgrammedPath path;
    double work[3] = {};
    double at[9] = {};
    path.LineTo(at);
    const auto place = [&]() {
        at[0] = -work[1];
        at[1] = work[0];
        at[2] = work[2];
        path.LineTo(at);
    };
    const auto to = [&](double x, double y) {
        work[0] = x * scale;
        work[1] = y * scale;
        place();
    };
    // The short way round the centre, clockwise.
    const auto arc = [&](double x, double y, double i, double j) {
        const double cx = work[0] + i * scale;
        const double cy = work[1] + j * scale;
        const double r = std::hypot(work[0] - cx, work[1] - cy);
        const double a0 = std::atan2(work[1] - cy, work[0] - cx);
        double a1 = std::atan2(y * scale - cy, x * scale - cx);
        while (a1 > a0)
            a1 -= 2 * kPi;
        constexpr int kChords = 400;
        for (int n = 1; n < kChords; ++n) {
            const double a = a0 + (a1 - a0) * double(n) / kChords;
            work[0] = cx + r * std::cos(a);
            work[1] = cy + r * std::sin(a);
            place();
        }
        to(x, y);
    };
    to(74.845, 114.166);
    to(6.886, 101.058);
    to(8.421, 102.985);
    arc(11.765, 106.375, 19.526, -15.915);
    arc(15.204, 108.741, 14.436, -17.299);
    arc(19.878, 111.637, 13.058, -15.857);
    arc(20.982, 112.115, 11.434, -24.89);
    arc(23.688, 113.163, 24.885, -60.239);
    work[2] = 5.0 * scale;
    place();
    return path;
}

// Failed before, both interpolators: the arcs' start and end angles were
// measured in the rotated frame while the motion places an arc's points in
// the machine's own axes, a quarter turn apart: the position jumped by
// 169,150x the acceleration limit in the built-in interpolator.
TEST_P(SlowAxes, ArcsInARotatedCoordinateSystemKeepEveryLimitThePathAndTheEnd)
{
    const std::string text = korvtest::readFile(korvtest::dataDir().getChildFile("motion/programs/rotated-system-arcs.ngc"));
    ASSERT_FALSE(text.empty());
    const ProgrammedPath path = RotatedSystemPath();
    for (double factor : { 1.0, 0.05 }) {
        const std::string where = std::string(NameOf(GetParam())) + " override " + std::to_string(factor);
        ExpectWithinLimitsOnPathAndAtEnd(RunOnSlowAxes(GetParam(), text, path, factor), path, where);
    }
}

// The programmed path of a program of G0 and G1 lines with absolute X and
// Y words in inches, from the origin.
ProgrammedPath InchLinesPath(const std::string& text)
{
    ProgrammedPath path;
    double at[9] = {};
    path.LineTo(at);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != 'G')
            continue;
        bool moved = false;
        for (int axis = 0; axis < 2; ++axis) {
            const size_t word = line.find("XY"[axis]);
            if (word != std::string::npos) {
                at[axis] = std::stod(line.substr(word + 1)) * 25.4;
                moved = true;
            }
        }
        if (moved)
            path.LineTo(at);
    }
    return path;
}

// Failed before, kinematic: X 14x its acceleration limit in the cycle the
// motion ran through the M3 (151.9x in the whole program): the command's
// point took an output instant of its own in the middle of a step, and
// the rest of that step stood still. The spindle is still switched on and
// off where the program says.
TEST_P(SlowAxes, SpindleCommandsBetweenBlendedLinesKeepEveryLimitThePathAndTheEnd)
{
    const std::string text =
        korvtest::readFile(korvtest::dataDir().getChildFile("motion/programs/spindle-between-moves.ngc"));
    ASSERT_FALSE(text.empty());
    const ProgrammedPath path = InchLinesPath(text);
    ASSERT_GT(path.points.size(), 30u);
    for (double factor : { 1.0, 0.3 }) {
        const std::string where = std::string(NameOf(GetParam())) + " override " + std::to_string(factor);
        double fastestSpindle = 0.0;
        const SlowAxesRun run = RunOnSlowAxes(GetParam(), text, path, factor, [&](MotionRun::Options& options) {
            options.beforeStep = [&](int64_t, int, LocalInterpEngine& engine) {
                fastestSpindle = std::max(fastestSpindle, std::fabs(engine.GetSpindleRPM()));
            };
        });
        ExpectWithinLimitsOnPathAndAtEnd(run, path, where);
        EXPECT_GT(fastestSpindle, 100.0) << where << ": the M3 did not reach the spindle";
    }
}

// Tiny helices (radii of 4 um to 0.2 mm, the feeds and rises of helical
// drilling) while the feed and traverse overrides are changed at irregular
// cycles to any factor from the lowest to the highest the settings take:
// every cycle keeps every axis within its limits and the run ends exactly
// at the programmed end. The first schedule begins with changes measured
// to meet a re-planned hand-over (failed before, kinematic: Z 1.45x in the
// cycle after the change to 2.327, the queue's sliver of a step at the
// hand-over sent as an output instant of its own).
struct OverrideChange {
    int64_t cycle;
    double factor;
};
constexpr OverrideChange kMeasuredChanges[] = {
    { 319, 0.26651103692484518 }, { 402, 0.50071855963026346 }, { 442, 0.88727381526624505 },
    { 769, 0.86189026949887149 }, { 1037, 0.92912480807533038 }, { 1111, 0.056806357322717597 },
    { 1351, 2.3271203906345264 },
};

TEST_P(SlowAxes, OverrideChangesOnTinyHelicesKeepEveryAxisWithinItsLimits)
{
    Writer w;
    const std::string text = TinyHelicesInto(w);
    const SettingEntry* row = FindSettingEntry("speedFeedOverride");
    ASSERT_NE(row, nullptr);
    const double lowest = row->row->minValue;
    const double highest = row->row->maxValue;
    for (uint32_t schedule = 0; schedule < 24; ++schedule) {
        const std::string where = std::string(NameOf(GetParam())) + " schedule " + std::to_string(schedule);
        SettingsData machine = theSettings;
        RealisticMachine(machine);
        const double start[9] = {};
        AxisMeasure axes(machine, start, GetParam() == MotionRun::Interpolator::Kinematic);
        MotionRun::Options options;
        options.interpolator = GetParam();
        options.adjustSettings = [](SettingsData& s) { RealisticMachine(s); };
        uint32_t state = schedule * 2654435761u + 1u;
        const auto next = [&state]() {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) / double(1u << 24);
        };
        const size_t measured = schedule == 0 ? std::size(kMeasuredChanges) : 0;
        int64_t changeAt = measured > 0 ? kMeasuredChanges[0].cycle : 1 + int64_t(next() * 500.0);
        size_t changes = 0;
        options.beforeStep = [&](int64_t cycles, int interpState, LocalInterpEngine&) {
            if (interpState != StateInterpolate || cycles < changeAt)
                return;
            const double factor =
                changes < measured ? kMeasuredChanges[changes].factor : lowest + (highest - lowest) * next();
            theSettings.speedFeedOverride = theSettings.speedTraverseOverride = factor;
            ++changes;
            changeAt = changes < measured ? kMeasuredChanges[changes].cycle : cycles + 1 + int64_t(next() * 500.0);
        };
        double last[9] = {};
        const MotionRun::Result result = MotionRun::RunText(juce::String(text), options, [&](const MotionRun::Point& p) {
            axes.Add(p.position, p.speed);
            std::copy(p.position, p.position + 9, last);
        });
        axes.Add(last, 0.0);
        theSettings.speedFeedOverride = theSettings.speedTraverseOverride = 1.0;
        ASSERT_FALSE(result.Failed()) << where << ": " << result.errorText;
        EXPECT_GE(changes, 20u) << where;
        for (int i = 0; i < 9; ++i) {
            EXPECT_LE(axes.accelRatio[i], kMargin) << where << " axis " << i << " worst cycle " << axes.worstCycle;
            EXPECT_LE(axes.speedRatio[i], kMargin) << where << " axis " << i;
            EXPECT_NEAR(last[i], w.pos[i], 1e-9) << where << " last point, axis " << i;
        }
        EXPECT_EQ(axes.cyclesOver, 0) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterpolators, SlowAxes,
                         ::testing::Values(MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic));

} // namespace
