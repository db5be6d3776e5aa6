#pragma once
// A machine run without a machine: a program runs through a fresh
// interpreter into a command ring, and the built-in interpolator steps it
// cycle by cycle in computed time (no threads, no sleeping, no controller).
// Every emitted point goes to the caller with its cycle number and time, and
// the result holds the cycle count, the machine time, the largest speed and
// acceleration per axis seen between consecutive points, the final position
// and the interpolator's end state. What the command-line tool motion-run
// prints, what the golden tests compare and what a user estimating a job's
// machine time reads.
//
// A whole program is timed: nobody presses Start again at a program stop and
// nothing probes or switches an input, so unless Options::keepStops asks
// otherwise, every stop (M0, M1 while optional stops are on) is resumed at
// once, every probing move counts as touching where it starts (its motion is
// left out: the interpreter's positions, which a probe leaves where it
// started, and the machine's then agree), and every input wait counts as
// met. The result counts each kind. Arcs the interpreter splits into chords
// are split by the curve tolerance, as on the machine. The spindle is the
// simulated controller's: the program's spindle records and the
// interpolator's stops and reversals command it, and it ramps as the
// simulator's does, one cycle with every record that goes out, so that a
// move synchronised with it (a thread, a rigid tap) follows it.
#include "motion/interp/InterpEngine.h"
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>

namespace MotionRun {

// Which interpolator steps the run.
enum class Interpolator {
    Builtin,   // plans and emits in axis space
    Kinematic, // plans in axis space, emits motor positions through the kinematics of the profile
};

struct Options {
    // Profile folder as gcode-run takes it (settings and tables, each optional).
    juce::File profileFolder;
    Interpolator interpolator = Interpolator::Builtin;
    // The run gives up after this many cycles of motion.
    int64_t maxCycles = 100000000;
    // Applied to the settings after the profile's (tests, tools).
    std::function<void(SettingsData&)> adjustSettings;
    // The run ends at the first stop, probing move or input wait, where a
    // machine without an operator, a probe or an input holds.
    bool keepStops = false;
    // Called before every step of the interpolator with the cycles done so
    // far and the interpolator's state: the place to set control and abort
    // words. Without it a pause ends the run.
    std::function<void(int64_t cycles, int state, LocalInterpEngine& engine)> beforeStep;
};

struct Point {
    int64_t cycle = 0; // 1 for the first point of motion
    double time = 0.0; // cycle x cycleTime
    int ringIndex = -1;
    int line = -1; // program line from 0, -1 none
    double speed = 0.0; // the programmed path speed of the move, units per second
    bool traverse = false; // the move is a traverse (G0), which ends at rest
    double position[9] = {};
};

struct Result {
    bool loaded = false;        // the program could be read
    int interpreterResult = 0;  // -1 normal end, 1 error, other codes passed on
    juce::String errorText;     // the interpreter's error, or why the run did not end
    int state = 0;              // the interpolator's state at the end
    bool stalled = false;       // the interpolator made no progress any more
    bool cycleLimit = false;    // maxCycles ran out
    int64_t cycles = 0;
    double cycleTime = 0.0;
    double time = 0.0;
    double maxSpeed[9] = {};
    double maxAcceleration[9] = {};
    double end[9] = {};
    int stops = 0;      // program stops resumed
    int probes = 0;     // probing moves counted as touching at once
    int inputWaits = 0; // input waits counted as met

    // The run did not reach the program's end.
    bool Failed() const;
    // {"summary": {...}}.
    std::string SummaryJson() const;
};

using PointSink = std::function<void(const Point&)>;

Result RunFile(const juce::File& program, const Options& options, const PointSink& sink);
// The same for a program text (its lines separated by '\n').
Result RunText(const juce::String& text, const Options& options, const PointSink& sink);

// {"cycle": ..., "time": ..., "ring": ..., "line": ..., "pos": [...]}, the
// line counted from 1 as the error messages count it (0: no program line).
std::string PointJson(const Point& point);
// A program line from 0 (-1 none) as the JSON lines and the progress show
// it: from 1, 0 for none.
int ShownLine(int line);
// Name of an interpolator state ("finished", "limit" ...).
const char* StateName(int state);

// The JSON texts of the lines: a number with six decimals ("-0.000000" is
// written as "0.000000"), nine of them as an array, a quoted text.
std::string Number(double value);
std::string Numbers(const double* values);
std::string Quoted(const juce::String& text);

} // namespace MotionRun
