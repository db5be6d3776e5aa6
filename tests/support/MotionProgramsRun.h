#pragma once
// A generated program through motion-run's computed run on the realistic
// machine, measured cycle by cycle: what the property tests and the
// benchmark of the interpolators check.
#include "motion/interp/run/MotionRun.h"
#include "support/MotionPrograms.h"

#include <functional>
#include <memory>
#include <string>

namespace motionprograms {

struct MeasuredRun {
    MotionRun::Result result;
    std::unique_ptr<AxisMeasure> axes;
    std::unique_ptr<PathRecorder> path;
    double last[9] = {}; // the last move point
    double optimal = 0.0; // the time of a time-optimal traversal of the path
};

// `adjust` changes the realistic machine's settings (for the run only).
inline MeasuredRun RunMeasured(MotionRun::Interpolator which, const std::string& program,
                               const std::function<void(SettingsData&)>& adjust = {})
{
    MeasuredRun m;
    SettingsData machine = theSettings;
    RealisticMachine(machine);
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
    m.result = MotionRun::RunText(juce::String(program), options, [&m](const MotionRun::Point& p) {
        m.axes->Add(p.position, p.speed);
        m.path->Add(p.position, p.speed, p.ringIndex);
        std::copy(p.position, p.position + 9, m.last);
    });
    m.optimal = TimeOptimal(m.path->samples, allGroups, m.axes->speedLimit, m.axes->accelLimit, machine.cycleTime);
    return m;
}

} // namespace motionprograms
