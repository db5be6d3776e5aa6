// Both interpolators on a machine whose rotary and auxiliary axes (A B C U V
// W) keep the profile's own default limits, far below those of X Y Z, and
// on a piece of a real program: at any feed from F30 to F6000 and any feed
// override down to the override's lowest, every axis keeps its speed and
// acceleration limits in every cycle, every point lies on the programmed
// path within the blend tolerance, and the run ends exactly at the
// programmed end.
#include "motion/interp/run/MotionRun.h"
#include "settings/SettingsKeys.h"

#include "support/MotionPrograms.h"
#include "support/PathFollow.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

double DefaultOf(const char* key)
{
    const SettingEntry* entry = FindSettingEntry(key);
    EXPECT_NE(entry, nullptr) << key;
    return entry != nullptr ? entry->Default() : 0.0;
}

double LowestFeedOverride()
{
    const SettingEntry* entry = FindSettingEntry("speedFeedOverride");
    EXPECT_NE(entry, nullptr);
    return entry != nullptr ? entry->row->minValue : 1.0;
}

// The realistic machine for X Y Z, the profile's defaults for A to W.
void SlowAxesMachine(SettingsData& s, double feedOverride)
{
    RealisticMachine(s);
    for (int i = 3; i < 9; ++i) {
        const std::string index = std::to_string(i);
        s.motorMaxSpeed[i] = DefaultOf(("motorMaxSpeed" + index).c_str());
        s.motorMaxAcceleration[i] = DefaultOf(("motorMaxAcceleration" + index).c_str());
        s.motorMaxDeceleration[i] = DefaultOf(("motorMaxDeceleration" + index).c_str());
    }
    s.speedFeedOverride = feedOverride;
}

// The programmed path as a polyline in the nine axes: lines as they are,
// arcs in fine chords.
struct ProgrammedPath {
    std::vector<std::array<double, 9>> points;
    double end[9] = {};

    void LineTo(const double* p)
    {
        std::array<double, 9> q{};
        std::copy(p, p + 9, q.begin());
        points.push_back(q);
        std::copy(p, p + 9, end);
    }
};

struct Checked {
    MotionRun::Result result;
    std::unique_ptr<AxisMeasure> axes;
    double last[9] = {};
    double worstOff = 0.0;
    int64_t pointsOff = 0;
    double leftAlong = 0.0;
};

Checked RunChecked(MotionRun::Interpolator which, const std::string& program, const ProgrammedPath& path,
                   double feedOverride)
{
    Checked run;
    SettingsData machine = theSettings;
    SlowAxesMachine(machine, feedOverride);
    const double start[9] = {};
    run.axes = std::make_unique<AxisMeasure>(machine, start, which == MotionRun::Interpolator::Kinematic);
    pathfollow::PathFollower follower(start);
    for (const auto& p : path.points)
        follower.Append(p.data());
    // A blend cuts the corner: the point sought lies within a few blend
    // tolerances of where the run stood.
    double tolerance = 0.0;
    for (int g = 0; g < 3; ++g)
        tolerance += machine.motionBlendTolerance[g] * machine.motionBlendTolerance[g];
    follower.tolerance = std::sqrt(tolerance) + 1e-9;
    follower.slack = 4.0 * follower.tolerance;
    MotionRun::Options options;
    options.interpolator = which;
    options.adjustSettings = [feedOverride](SettingsData& s) { SlowAxesMachine(s, feedOverride); };
    run.result = MotionRun::RunText(juce::String(program), options, [&](const MotionRun::Point& p) {
        run.axes->Add(p.position, p.speed);
        follower.Follow(p.position, p.cycle);
        std::copy(p.position, p.position + 9, run.last);
    });
    // The machine stands still after the last point.
    run.axes->Add(run.last, 0.0);
    run.worstOff = follower.worst;
    run.pointsOff = follower.pointsOff;
    run.leftAlong = follower.LeftAlong();
    return run;
}

void ExpectWithinLimitsOnPathAndAtEnd(const Checked& run, const ProgrammedPath& path, const std::string& where)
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

// Blended lines moving X and Y with a slow axis, as a quill or a rotary
// table runs along with the table: X 0.4, Y 0.15 and the slow axis 0.5 a
// line, Y turning at every line or at random (seed 0: turning every line).
struct SlowAxisProgram {
    std::string text;
    ProgrammedPath path;
};

SlowAxisProgram SlowAxisLines(char axis, int lines, double feed, uint32_t seed)
{
    const int slow = std::string("XYZABCUVW").find(axis);
    SlowAxisProgram p;
    std::ostringstream text;
    text.precision(10);
    text << "G21 G90 G17 G64\nG0 X0 Y0 " << axis << "0\n";
    double at[9] = {};
    p.path.LineTo(at);
    uint32_t state = seed;
    const auto coin = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 16) & 1u ? 1.0 : -1.0;
    };
    for (int i = 0; i < lines; ++i) {
        at[0] += 0.4 * (seed == 0 ? 1.0 : coin());
        at[1] += 0.15 * (seed == 0 ? (i % 2 == 0 ? 1.0 : -1.0) : coin());
        at[slow] += 0.5;
        text << "G1 X" << at[0] << " Y" << at[1] << ' ' << axis << at[slow];
        if (i == 0)
            text << " F" << feed;
        text << '\n';
        p.path.LineTo(at);
    }
    text << "M30\n";
    p.text = text.str();
    return p;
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
    for (char axis : { 'W', 'A' }) {
        for (double feed : { 30.0, 60.0, 150.0, 300.0, 600.0, 1200.0, 3000.0, 6000.0 }) {
            for (double factor : overrides) {
                // The slowest runs take long in computed time: the lowest
                // override only where the feed leaves a speed to measure.
                if (feed * factor < 1.0)
                    continue;
                for (uint32_t seed : { 0u, 7u }) {
                    const SlowAxisProgram p = SlowAxisLines(axis, 8, feed, seed);
                    const std::string where = std::string(NameOf(GetParam())) + " " + axis + " F" +
                                              std::to_string(int(feed)) + " override " + std::to_string(factor) +
                                              " seed " + std::to_string(seed);
                    ExpectWithinLimitsOnPathAndAtEnd(RunChecked(GetParam(), p.text, p.path, factor), p.path, where);
                }
            }
        }
    }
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
    // Arcs in the Z-X plane from the current point round (x + i, z + k),
    // the short way, the radius going over to the end's in proportion.
    const auto arc = [&](double x, double z, double i, double k) {
        const double cx = at[0] + i * in;
        const double cz = at[2] + k * in;
        const double a0 = std::atan2(at[2] - cz, at[0] - cx);
        double a1 = std::atan2(z * in - cz, x * in - cx);
        if (a1 - a0 > kPi)
            a1 -= 2 * kPi;
        if (a1 - a0 < -kPi)
            a1 += 2 * kPi;
        const double r0 = std::hypot(at[0] - cx, at[2] - cz);
        const double r1 = std::hypot(x * in - cx, z * in - cz);
        constexpr int kChords = 400;
        for (int n = 1; n < kChords; ++n) {
            const double u = double(n) / kChords;
            const double r = r0 + (r1 - r0) * u;
            const double a = a0 + (a1 - a0) * u;
            at[0] = cx + r * std::cos(a);
            at[2] = cz + r * std::sin(a);
            path.LineTo(at);
        }
        to(x, z);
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
        ExpectWithinLimitsOnPathAndAtEnd(RunChecked(GetParam(), text, path, factor), path, where);
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterpolators, SlowAxes,
                         ::testing::Values(MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic));

} // namespace
