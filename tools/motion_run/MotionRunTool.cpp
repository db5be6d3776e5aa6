// motion-run [--profile DIR] [--every N] [--interpolator v1|v2] [--keep-stops] [--machine [--progress]] FILE
//
// Runs the G-code program FILE through the interpreter into the command ring
// and steps the built-in interpolator (v1, the default) or the kinematic one
// (v2: the points are motor positions through the profile's kinematics)
// cycle by cycle in computed time (no
// threads, no sleeping, no controller). Prints one JSON object per N-th
// emitted point (cycle number, time in seconds, ring index, program line,
// the nine positions), then one line {"summary": {...}} with the cycle count,
// the machine time, the largest speed and acceleration per axis seen between
// consecutive points, the final position, the interpolator's end state and
// how many stops, probing moves and input waits the run passed. Program
// lines are counted from 1, as the error messages count them (0: a record
// of no program line).
//
// The whole program is timed: a program stop (M0, M1 while optional stops
// are on) is resumed at once, a probing move touches where it starts (its
// motion is not timed) and an input wait is met at once. With --keep-stops
// the run ends at the first of them instead, where a machine without an
// operator, a probe or an input holds. The profile's settings (cycle time,
// limits, blend tolerance, backlash) are
// used as gcode-run uses them. Exit code 0 when the program ran to its end,
// 1 otherwise (the reason on standard error), 2 for bad arguments. Anything
// else the run prints goes to standard error, never between the points.
//
// With --machine the same program runs on the machine side instead: the
// engine's real-time thread and the simulated controller, in real time. The
// lines are then the positions the simulator reports (time, the program line
// the controller executes, the nine positions; every N-th change), and the
// summary holds the run's end state, its time, where the machine stands and
// the stops, probing moves and input waits passed.
// --progress shows, instead of those lines, the furthest program line the
// controller has executed and the share of the program's lines up to it on
// one line of standard error, 100% once the program has run to its end.
#include "common/ToolArguments.h"
#include "common/ToolOutput.h"
#include "interpreter/InterpHooks.h"
#include "motion/engine/run/MachineRun.h"
#include "motion/interp/run/MotionRun.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>

namespace {

const char* const kUsage =
    "usage: motion-run [--profile DIR] [--every N] [--interpolator v1|v2] [--keep-stops] [--machine [--progress]] FILE\n"
    "  Prints every N-th point (default 1) as a JSON line, then the summary; program lines\n"
    "  are counted from 1 as in the error messages (0: no program line).\n"
    "  --interpolator v1|v2  the built-in (default) or the kinematic interpolator\n"
    "  --keep-stops   end the run at the first program stop (M0, M1), probing move or\n"
    "                 input wait, where a machine without an operator holds; without it\n"
    "                 stops are resumed at once, probes touch where they start and input\n"
    "                 waits are met, and the summary counts them\n"
    "  --machine      run on the simulated machine in real time (positions it reports)\n"
    "  --progress     with --machine: the program line and the share done on one line\n";

int Usage(const char* problem)
{
    return ToolArguments::Usage("motion-run", kUsage, problem);
}

// Flushes the points and gives the exit code: 1 with the reason when the run
// failed or the points could not be written.
int Finish(ToolOutput::RecordStream& points, bool failed, const std::string& reason)
{
    const bool written = points.Finish();
    Interpreter::Hooks::SetPostLog(nullptr);
    if (failed) {
        std::cerr << reason << "\n";
        return 1;
    }
    if (!written) {
        std::cerr << "motion-run: cannot write the points\n";
        return 1;
    }
    return 0;
}

// One line of standard error, rewritten in place.
void ShowProgress(int line, double fraction)
{
    std::fprintf(stderr, "\rline %d  %3d%%", MotionRun::ShownLine(line), static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
}

// The program on the engine thread and the simulated controller; every 0
// shows the progress instead of the positions.
int RunOnMachine(const juce::File& program, const MotionRun::Options& runOptions, int every,
                 ToolOutput::RecordStream& points)
{
    MachineRun::Options options;
    options.profileFolder = runOptions.profileFolder;
    options.kinematicInterpolator = runOptions.interpolator == MotionRun::Interpolator::Kinematic;
    options.keepStops = runOptions.keepStops;
    int64_t samples = 0;
    const MachineRun::SampleSink sink = [&points, every, &samples](const MachineRun::Sample& sample) {
        if (every > 0 && ++samples % every == 0)
            points.Write(MachineRun::SampleJson(sample));
    };
    const MachineRun::Result run =
        MachineRun::RunFile(program, options, sink, every > 0 ? MachineRun::ProgressFn() : &ShowProgress);
    if (every == 0)
        std::fprintf(stderr, "\n");
    points.Write(run.SummaryJson());
    return Finish(points, run.Failed(),
                  run.errorText.isNotEmpty() ? run.errorText.toStdString() : std::string("the run did not end"));
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    MotionRun::Options options;
    int every = 1;
    bool machine = false;
    bool progress = false;
    juce::String programPath;
    for (int i = 1; i < argc; ++i) {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if (arg == "--profile") {
            if (const char* problem = ToolArguments::ReadProfile(argc, argv, i, options.profileFolder))
                return Usage(problem);
        } else if (arg == "--every") {
            if (++i >= argc || !ToolArguments::ReadCount(juce::String::fromUTF8(argv[i]), every))
                return Usage("--every needs a number of points from 1 to 999999999");
        } else if (arg == "--interpolator") {
            const juce::String which = ++i < argc ? juce::String::fromUTF8(argv[i]) : juce::String();
            if (which == "v1")
                options.interpolator = MotionRun::Interpolator::Builtin;
            else if (which == "v2")
                options.interpolator = MotionRun::Interpolator::Kinematic;
            else
                return Usage("--interpolator needs v1 or v2");
        } else if (arg == "--keep-stops") {
            options.keepStops = true;
        } else if (arg == "--machine") {
            machine = true;
        } else if (arg == "--progress") {
            progress = true;
        } else if (const int code = ToolArguments::ReadCommonArgument(arg, programPath, "motion-run", kUsage); code >= 0) {
            return code;
        }
    }
    if (programPath.isEmpty())
        return Usage("no program file");
    if (progress && !machine)
        return Usage("--progress goes with --machine");

    static ToolOutput::RecordStream points;
    if (!points.IsOpen()) {
        std::cerr << "motion-run: cannot set up the output\n";
        return 1;
    }
    Interpreter::Hooks::SetPostLog(&ToolOutput::LogToStandardError);
    if (machine)
        return RunOnMachine(ToolArguments::ArgumentFile(programPath), options, progress ? 0 : every, points);

    const MotionRun::Result run =
        MotionRun::RunFile(ToolArguments::ArgumentFile(programPath), options, [every](const MotionRun::Point& point) {
            if (point.cycle % every == 0)
                points.Write(MotionRun::PointJson(point));
        });
    points.Write(run.SummaryJson());
    return Finish(points, run.Failed(),
                  run.errorText.isNotEmpty() ? run.errorText.toStdString()
                                             : std::string("the run ended in state ") + MotionRun::StateName(run.state));
}
