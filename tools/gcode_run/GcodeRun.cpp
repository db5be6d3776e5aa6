// gcode-run [--profile DIR] [--units mm|inch] [--loop-limit N] FILE
//
// Runs the G-code program FILE as the machine would run it, without a
// machine, and prints one JSON object per line for every motion record, then
// one line {"summary": {...}}. No loop is cut unless --loop-limit N is given;
// the summary counts the loops cut. On an interpreter error its text goes to
// standard error and the exit code is 1; bad arguments give the usage and
// exit code 2. Anything else the run prints (the script functions Print and
// Debug, the interpreter's log) goes to standard error, never into the
// records on standard output.
#include "common/ToolArguments.h"
#include "common/ToolOutput.h"
#include "interpreter/InterpHooks.h"
#include "interpreter/run/HeadlessRun.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>

namespace {

const char* const kUsage = "usage: gcode-run [--profile DIR] [--units mm|inch] [--loop-limit N] FILE\n";

int Usage(const char* problem)
{
    return ToolArguments::Usage("gcode-run", kUsage, problem);
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Interpreter::HeadlessRunOptions options;
    juce::String programPath;
    for (int i = 1; i < argc; ++i) {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if (arg == "--profile") {
            if (const char* problem = ToolArguments::ReadProfile(argc, argv, i, options.profileFolder))
                return Usage(problem);
        } else if (arg == "--units") {
            if (const char* problem = ToolArguments::ReadUnits(argc, argv, i, options.units))
                return Usage(problem);
        } else if (arg == "--loop-limit") {
            if (++i >= argc || !ToolArguments::ReadCount(juce::String::fromUTF8(argv[i]), options.loopLimit))
                return Usage("--loop-limit needs a number of passes from 1 to 999999999");
        } else if (const int code = ToolArguments::ReadCommonArgument(arg, programPath, "gcode-run", kUsage); code >= 0) {
            return code;
        }
    }
    if (programPath.isEmpty())
        return Usage("no program file");

    static ToolOutput::RecordStream records;
    if (!records.IsOpen()) {
        std::cerr << "gcode-run: cannot set up the output\n";
        return 1;
    }
    Interpreter::Hooks::SetPostLog(&ToolOutput::LogToStandardError);

    const Interpreter::HeadlessRunResult run =
        Interpreter::RunProgramHeadlessText(ToolArguments::ArgumentFile(programPath), options,
                                            [](std::string_view lines) { records.WriteLines(lines); });
    records.Write(run.SummaryJson());
    const bool written = records.Finish();
    Interpreter::Hooks::SetPostLog(nullptr);
    if (run.Failed()) {
        std::cerr << run.errorText.toStdString() << "\n";
        return 1;
    }
    if (!written) {
        std::cerr << "gcode-run: cannot write the records\n";
        return 1;
    }
    return 0;
}
