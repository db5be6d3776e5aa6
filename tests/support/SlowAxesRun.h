#pragma once
// A machine whose rotary and auxiliary axes (A B C U V W) keep the
// profile's own default limits, read from the settings table, with the
// realistic machine's X Y Z; programs that move a slow axis along with X
// and Y; and a run measured cycle by cycle against the limits and followed
// along the programmed path: what the slow-axes tests and the limits
// benchmark check.
#include "motion/interp/run/MotionRun.h"
#include "settings/SettingsKeys.h"
#include "support/MotionPrograms.h"
#include "support/PathFollow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace motionprograms {

inline double DefaultOf(const std::string& key)
{
    const SettingEntry* entry = FindSettingEntry(juce::String(key));
    return entry != nullptr ? entry->Default() : 0.0;
}

// The lowest feed override the settings take (the override slider's lowest).
inline double LowestFeedOverride()
{
    const SettingEntry* entry = FindSettingEntry("speedFeedOverride");
    return entry != nullptr ? entry->row->minValue : 1.0;
}

// The realistic machine for X Y Z, the profile's defaults for A to W.
inline void SlowAxesMachine(SettingsData& s, double feedOverride)
{
    RealisticMachine(s);
    for (int i = 3; i < 9; ++i) {
        const std::string index = std::to_string(i);
        s.motorMaxSpeed[i] = DefaultOf("motorMaxSpeed" + index);
        s.motorMaxAcceleration[i] = DefaultOf("motorMaxAcceleration" + index);
        s.motorMaxDeceleration[i] = DefaultOf("motorMaxDeceleration" + index);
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

struct SlowAxesRun {
    MotionRun::Result result;
    std::unique_ptr<AxisMeasure> axes;
    double last[9] = {};
    double worstOff = 0.0;   // the farthest point from the programmed path
    int64_t pointsOff = 0;   // points farther from it than the blend tolerance
    double leftAlong = 0.0;  // how much of the path the run did not reach
};

// A run on the slow-axes machine at the feed override given, measured in
// every cycle (the standstill after the last point included) and followed
// along the programmed path.
inline SlowAxesRun RunOnSlowAxes(MotionRun::Interpolator which, const std::string& program,
                                 const ProgrammedPath& path, double feedOverride,
                                 const std::function<void(MotionRun::Options&)>& moreOptions = {})
{
    SlowAxesRun run;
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
    if (moreOptions)
        moreOptions(options);
    run.result = MotionRun::RunText(juce::String(program), options, [&](const MotionRun::Point& p) {
        run.axes->Add(p.position, p.speed);
        follower.Follow(p.position, p.cycle);
        std::copy(p.position, p.position + 9, run.last);
    });
    run.axes->Add(run.last, 0.0);
    run.worstOff = follower.worst;
    run.pointsOff = follower.pointsOff;
    run.leftAlong = follower.LeftAlong();
    return run;
}

// Blended lines moving X and Y with a slow axis, as a quill or a rotary
// table runs along with the table: X 0.4, Y 0.15 and the slow axis 0.5 a
// line: straight on (seed 1, lines that hand over without a corner), Y
// turning at every line (seed 0) or X and Y turning at random.
struct SlowAxisProgram {
    std::string text;
    ProgrammedPath path;
};

inline SlowAxisProgram SlowAxisLines(char axis, int lines, double feed, uint32_t seed)
{
    const int slow = static_cast<int>(std::string("XYZABCUVW").find(axis));
    SlowAxisProgram p;
    std::ostringstream text;
    // Fixed decimals, the positions kept as written (a sum of steps a
    // rounding off zero would otherwise be written with an exponent).
    text.setf(std::ios::fixed);
    text.precision(4);
    text << "G21 G90 G17 G64\nG0 X0 Y0 " << axis << "0\n";
    double at[9] = {};
    p.path.LineTo(at);
    uint32_t state = seed;
    const auto coin = [&state]() {
        state = state * 1664525u + 1013904223u;
        return ((state >> 16) & 1u) != 0 ? 1.0 : -1.0;
    };
    for (int i = 0; i < lines; ++i) {
        const bool random = seed > 1;
        at[0] += 0.4 * (random ? coin() : 1.0);
        at[1] += 0.15 * (random ? coin() : seed == 1 || i % 2 == 0 ? 1.0 : -1.0);
        at[slow] += 0.5;
        for (double& a : at)
            a = std::round(a * 1e4) / 1e4;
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

} // namespace motionprograms
