#pragma once
// A generated or short program through motion-run's computed run on the
// realistic machine, with control words set before the steps (pauses,
// resumes, soft stops): every point measured cycle by cycle and followed
// along the path of the same program run without interruption.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/run/MotionRun.h"
#include "support/MotionPrograms.h"
#include "support/PathFollow.h"

#include <functional>
#include <memory>
#include <string>

namespace motionprograms {

inline MotionRun::Options RealisticOptions(MotionRun::Interpolator which)
{
    MotionRun::Options options;
    options.interpolator = which;
    options.adjustSettings = [](SettingsData& s) { RealisticMachine(s); };
    return options;
}

// The measure of every axis of a run on the realistic machine, from the origin.
inline std::unique_ptr<AxisMeasure> RealisticAxes(MotionRun::Interpolator which)
{
    SettingsData machine = theSettings;
    RealisticMachine(machine);
    const double start[9] = {};
    return std::make_unique<AxisMeasure>(machine, start, which == MotionRun::Interpolator::Kinematic);
}

// The points of an uninterrupted run of a program: the path every
// interrupted run of it must follow.
inline pathfollow::PathFollower ReferencePath(MotionRun::Interpolator which, const std::string& program,
                                              MotionRun::Result* result = nullptr)
{
    const double start[9] = {};
    pathfollow::PathFollower path(start);
    const MotionRun::Result whole = MotionRun::RunText(juce::String(program), RealisticOptions(which),
                                                       [&path](const MotionRun::Point& p) { path.Append(p.position); });
    if (result != nullptr)
        *result = whole;
    return path;
}

struct InterruptedRun {
    MotionRun::Result result;
    std::unique_ptr<AxisMeasure> axes;
    int pauses = 0; // the resumes the caller counted
    double last[9] = {};
};

// The run with `beforeStep` setting the control words; every point measured
// and followed along `path`.
inline InterruptedRun RunInterrupted(MotionRun::Interpolator which, const std::string& program,
                                     const std::function<void(int64_t, int, LocalInterpEngine&, InterruptedRun&)>& beforeStep,
                                     pathfollow::PathFollower& path)
{
    InterruptedRun run;
    run.axes = RealisticAxes(which);
    MotionRun::Options options = RealisticOptions(which);
    options.beforeStep = [&](int64_t cycles, int state, LocalInterpEngine& engine) {
        beforeStep(cycles, state, engine, run);
    };
    run.result = MotionRun::RunText(juce::String(program), options, [&](const MotionRun::Point& p) {
        run.axes->Add(p.position, p.speed);
        path.Follow(p.position, p.cycle);
        std::copy(p.position, p.position + 9, run.last);
    });
    // The machine stays where the run ended: one cycle more at the last
    // point brakes whatever speed the run ended with.
    run.axes->Add(run.last, 0.0);
    return run;
}

// The operator's resume of a pause: while the run stands paused, the 20th
// paused step asks it to go on (counted in the run's `pauses`); the count
// starts again once it goes on. Answers whether the run stands paused in
// this step, when a control asks nothing else of it.
inline bool StandsPausedUntilResumed(int state, int& pausedSteps, LocalInterpEngine& engine, InterruptedRun& run)
{
    if (state != StatePaused) {
        pausedSteps = 0;
        return false;
    }
    if (++pausedSteps == 20) {
        engine.SetCtrl(MotionCmd::Ctrl::PauseEnd);
        ++run.pauses;
    }
    return true;
}

// A run paused every `period` cycles from cycle `first` on, as the window's
// pause button pauses it, each pause resumed after 20 paused steps (counted
// in `pauses`).
inline InterruptedRun RunPausedEvery(MotionRun::Interpolator which, const std::string& program, int64_t first,
                                     int64_t period, pathfollow::PathFollower& path)
{
    int pausedSteps = 0;
    int64_t lastPause = first - period;
    const auto control = [&](int64_t cycles, int state, LocalInterpEngine& engine, InterruptedRun& run) {
        if (StandsPausedUntilResumed(state, pausedSteps, engine, run))
            return;
        if (state == StateInterpolate && cycles - lastPause >= period) {
            engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
            lastPause = cycles;
        }
    };
    return RunInterrupted(which, program, control, path);
}

} // namespace motionprograms
