// gcode-run [--profile DIR] [--units mm|inch] FILE
//
// Runs the G-code program FILE through a fresh interpreter without a machine
// and prints one JSON object per line for every motion record, then one line
// {"summary": {...}}. On an interpreter error its text goes to standard error
// and the exit code is 1; bad arguments give the usage and exit code 2.
#include "interpreter/run/HeadlessRun.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>

namespace {

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::cerr << "gcode-run: " << problem << "\n";
    std::cerr << "usage: gcode-run [--profile DIR] [--units mm|inch] FILE\n";
    return 2;
}

juce::File ArgumentFile(const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(argument);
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
            if (++i >= argc)
                return Usage("--profile needs a folder");
            options.profileFolder = ArgumentFile(juce::String::fromUTF8(argv[i]));
            if (!options.profileFolder.isDirectory())
                return Usage("the profile folder does not exist");
        } else if (arg == "--units") {
            if (++i >= argc)
                return Usage("--units needs mm or inch");
            const juce::String units = juce::String::fromUTF8(argv[i]);
            if (units == "mm")
                options.units = 0;
            else if (units == "inch")
                options.units = 1;
            else
                return Usage("--units takes mm or inch");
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

    const Interpreter::HeadlessRunResult run =
        Interpreter::RunProgramHeadless(ArgumentFile(programPath), options, [](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
    const std::string summary = run.SummaryJson();
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (run.Failed()) {
        std::cerr << run.errorText.toStdString() << "\n";
        return 1;
    }
    return 0;
}
