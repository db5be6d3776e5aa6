#pragma once
// A program run on the simulated machine, without the application window:
// the machine side is created in the main window's order, the simulated
// controller connected, the machine interpreter prepared, and the program
// runs from arming to its end on the engine's real-time thread, in real
// time. The caller sees the positions the simulator reports and the run's
// progress; the result holds how the run ended. What motion-run --machine and
// scripts/run FILE show.
//
// The run starts with the simulated machine at zero (as a computed-time run
// does), so that both end at the same place. Nothing is written back: the
// settings and their store are restored afterwards.
//
// As in the computed-time run, the program runs on through its stops unless
// Options::keepStops asks otherwise: the run resumes a program stop (M0, M1)
// as an operator pressing Start at once would, and, since the simulator has
// no probe input, a probing move touches as soon as it moves (the machine
// stops there and the program goes on from where it stands, as after a
// touch). The simulator has no inputs either: an input wait is met by a
// pause, which ends the wait, and a resume at once. The result counts each
// kind.
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>

namespace MachineRun {

struct Options {
    // Profile folder as gcode-run takes it (settings and tables, each optional).
    juce::File profileFolder;
    // Applied to the settings after the profile's (tests, tools).
    std::function<void(SettingsData&)> adjustSettings;
    // The run is stopped (a soft stop) after this many milliseconds; 0: never.
    int timeoutMs = 0;
    // The kinematic interpolator is installed for the run (as a host installs
    // it), instead of the built-in one.
    bool kinematicInterpolator = false;
    // The run ends (a soft stop) at the first program stop or input wait,
    // and a probing move ends as on a machine whose probe never touches.
    bool keepStops = false;
};

// A position the simulator reported.
struct Sample {
    double time = 0.0; // seconds since the run was armed
    int line = -1;     // program line the controller executes (from 0), -1 none
    double position[9] = {};
    double speed = 0.0;   // the path speed the controller reports (units per second)
    double spindle = 0.0; // the spindle speed it reports (rpm, signed by direction)
};

struct Result {
    bool loaded = false;        // the program could be read and the machine set up
    juce::String errorText;     // why it could not, or the first alert of the run
    juce::StringArray alerts;   // every alert the engine showed
    int completions = 0;        // completion callbacks of the run (1 for every run that ended)
    int state = 0;              // the interpolator state that ended the run (9: its end)
    bool timedOut = false;
    double time = 0.0;          // seconds from arming to the end, buffer drained
    double end[9] = {};         // where the simulator stands at the end
    int stops = 0;              // program stops resumed
    int probes = 0;             // probing moves that touched at once
    int inputWaits = 0;         // input waits met by a pause and a resume

    // The run did not reach the program's end, or something was alerted.
    bool Failed() const;
    // {"summary": {...}}.
    std::string SummaryJson() const;
};

using SampleSink = std::function<void(const Sample&)>;
// The furthest program line (from 0) the controller has executed and the
// share of the program's lines up to it, 0 to 1; called when it grows, and
// once more with the last line and 1 when the program ran to its end, so it
// never goes back (a loop, or the controller's index of a command written
// again) and ends at 1 on a finished run.
using ProgressFn = std::function<void(int line, double fraction)>;

Result RunFile(const juce::File& program, const Options& options, const SampleSink& sink,
               const ProgressFn& progress = {});

// {"time": ..., "line": ..., "pos": [...]}, the line counted from 1 (0: none).
std::string SampleJson(const Sample& sample);

} // namespace MachineRun
