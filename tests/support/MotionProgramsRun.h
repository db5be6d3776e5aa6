#pragma once
// A generated program through motion-run's computed run on the realistic
// machine, measured cycle by cycle: what the property tests and the
// benchmark of the interpolators check.
#include "motion/interp/run/MotionRun.h"
#include "support/MotionPrograms.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace motionprograms {

// A run's points as the path the time-optimal traversal is solved on: the
// path rests at the end of every traverse, as the plan must.
class RunPath {
public:
    explicit RunPath(const double* start)
        : path(start)
    {
    }

    // Whether the point became a sample of its own (not the same place again).
    bool Add(const MotionRun::Point& p)
    {
        if (lastTraverse && p.ringIndex != lastRing)
            path.samples.back().stop = true;
        lastRing = p.ringIndex;
        lastTraverse = p.traverse;
        const size_t before = path.samples.size();
        path.Add(p.position, p.speed, p.ringIndex);
        return path.samples.size() > before;
    }

    PathRecorder path;

private:
    int lastRing = -1;
    bool lastTraverse = false;
};

struct MeasuredRun {
    MotionRun::Result result;
    std::unique_ptr<AxisMeasure> axes;
    std::unique_ptr<PathRecorder> path;
    double last[9] = {}; // the last move point
    double optimal = 0.0; // the time of a time-optimal traversal of the path
    // The same keeping the path's own speed and acceleration limits too, at
    // rest at the end of every traverse: the limits the plan keeps.
    double optimalInFull = 0.0;
};

// `adjust` changes the realistic machine's settings (for the run only).
inline MeasuredRun RunMeasured(MotionRun::Interpolator which, const std::string& program,
                               const std::function<void(SettingsData&)>& adjust = {})
{
    MeasuredRun m;
    SettingsData machine = theSettings;
    RealisticMachine(machine);
    // The limits are measured against the settings the run has.
    if (adjust)
        adjust(machine);
    // The kinematic interpolator counts every group in the path length.
    const bool allGroups = which == MotionRun::Interpolator::Kinematic;
    const double start[9] = {};
    m.axes = std::make_unique<AxisMeasure>(machine, start, allGroups);
    m.path = std::make_unique<PathRecorder>(start);
    MotionRun::Options options;
    options.interpolator = which;
    options.adjustSettings = [&adjust](SettingsData& s) {
        RealisticMachine(s);
        if (adjust)
            adjust(s);
    };
    RunPath full(start);
    m.result = MotionRun::RunText(juce::String(program), options, [&m, &full](const MotionRun::Point& p) {
        m.axes->Add(p.position, p.speed);
        m.path->Add(p.position, p.speed, p.ringIndex);
        full.Add(p);
        std::copy(p.position, p.position + 9, m.last);
    });
    m.optimal = TimeOptimal(m.path->samples, allGroups, m.axes->speedLimit, m.axes->accelLimit, machine.cycleTime);
    const timeoptimal::Geometry geometry(full.path.samples, allGroups);
    const timeoptimal::PathLimits pathLimits{ machine.motionMaxSpeed,
                                              std::min(machine.motionMaxAcceleration, machine.motionMaxDeceleration) };
    m.optimalInFull =
        TimeOptimalTraversal(geometry, m.axes->speedLimit, m.axes->accelLimit, machine.cycleTime, pathLimits).profile.time;
    return m;
}

} // namespace motionprograms
