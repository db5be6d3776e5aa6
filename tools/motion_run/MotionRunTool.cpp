// motion-run [--profile DIR] [--every N] FILE
//
// Runs the G-code program FILE through the interpreter into the command ring
// and steps the built-in interpolator cycle by cycle in computed time (no
// threads, no sleeping, no controller). Prints one JSON object per N-th
// emitted point (cycle number, time in seconds, ring index, program line,
// the nine positions), then one line {"summary": {...}} with the cycle count,
// the machine time, the largest speed and acceleration per axis seen between
// consecutive points, the final position and the interpolator's end state.
// The profile's settings (cycle time, limits, blend tolerance, backlash) are
// used as gcode-run uses them. Exit code 0 when the program ran to its end,
// 1 otherwise (the reason on standard error), 2 for bad arguments.
#include "motion/interp/run/MotionRun.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>

namespace {

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::cerr << "motion-run: " << problem << "\n";
    std::cerr << "usage: motion-run [--profile DIR] [--every N] FILE\n";
    return 2;
}

juce::File ArgumentFile(const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(argument);
}

void PrintLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    MotionRun::Options options;
    int every = 1;
    juce::String programPath;
    for (int i = 1; i < argc; ++i) {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if (arg == "--profile") {
            if (++i >= argc)
                return Usage("--profile needs a folder");
            options.profileFolder = ArgumentFile(juce::String::fromUTF8(argv[i]));
            if (!options.profileFolder.isDirectory())
                return Usage("the profile folder does not exist");
        } else if (arg == "--every") {
            if (++i >= argc)
                return Usage("--every needs a number");
            const juce::String value = juce::String::fromUTF8(argv[i]);
            every = value.getIntValue();
            if (!value.containsOnly("0123456789") || every < 1)
                return Usage("--every takes a whole number of at least 1");
        } else if (arg == "--help" || arg == "-h") {
            Usage(nullptr);
            return 0;
        } else if (arg.startsWith("--") || programPath.isNotEmpty()) {
            return Usage("unexpected argument");
        } else {
            programPath = arg;
        }
    }
    if (programPath.isEmpty())
        return Usage("no program file");

    const MotionRun::Result run =
        MotionRun::RunFile(ArgumentFile(programPath), options, [every](const MotionRun::Point& point) {
            if (point.cycle % every == 0)
                PrintLine(MotionRun::PointJson(point));
        });
    PrintLine(run.SummaryJson());
    std::fflush(stdout);
    if (run.Failed()) {
        std::cerr << (run.errorText.isNotEmpty() ? run.errorText.toStdString()
                                                 : std::string("the run ended in state ") +
                                                       MotionRun::StateName(run.state))
                  << "\n";
        return 1;
    }
    return 0;
}
