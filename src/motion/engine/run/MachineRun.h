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
};

// A position the simulator reported.
struct Sample {
    double time = 0.0; // seconds since the run was armed
    int line = -1;     // program line the controller executes (from 0), -1 none
    double position[9] = {};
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

    // The run did not reach the program's end, or something was alerted.
    bool Failed() const;
    // {"summary": {...}}.
    std::string SummaryJson() const;
};

using SampleSink = std::function<void(const Sample&)>;
// The line the controller executes (from 0) and the share of the program's
// lines up to it, 0 to 1; called when the line changes.
using ProgressFn = std::function<void(int line, double fraction)>;

Result RunFile(const juce::File& program, const Options& options, const SampleSink& sink,
               const ProgressFn& progress = {});

// {"time": ..., "line": ..., "pos": [...]}.
std::string SampleJson(const Sample& sample);

} // namespace MachineRun
