// preview-run [--profile DIR] [--units mm|inch] FILE
//
// Previews the G-code program FILE as the application does (the preview
// thread, its private interpreter, the profile's settings with their line,
// time and loop limits) and prints one JSON line:
//
//   {"points": 1234, "lines": 200, "runs": 210, "result": "loaded", "error": "",
//    "min": [9 numbers], "max": [9 numbers], "feed_length": ..., "traverse_length": ...,
//    "total_length": ..., "estimated_time": ..., "store_bytes": ..., "load_seconds": ...,
//    "limit_stopped": false, "stop_line": 0, "loops_cut": 0, "lines_executed": 200}
//
// "result" is "loaded" or "failed" ("error" then says why; a failed preview
// holds no points). Lengths are in millimetres (degrees for rotary axes),
// the estimated time in seconds with the settings' run-time correction.
// Exit code 0 when the preview succeeded, 1 when it failed, 2 for bad
// arguments. Anything else printed (the interpreter's log) goes to standard
// error.
#include "common/ToolArguments.h"
#include "common/ToolOutput.h"
#include "interpreter/InterpHooks.h"
#include "view3d/loader/HeadlessPreview.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace {

const char* const kUsage = "usage: preview-run [--profile DIR] [--units mm|inch] FILE\n";

int Usage(const char* problem)
{
    return ToolArguments::Usage("preview-run", kUsage, problem);
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    HeadlessPreviewOptions options;
    juce::String programPath;
    for (int i = 1; i < argc; ++i) {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if (arg == "--profile") {
            if (const char* problem = ToolArguments::ReadProfile(argc, argv, i, options.profileFolder))
                return Usage(problem);
        } else if (arg == "--units") {
            if (const char* problem = ToolArguments::ReadUnits(argc, argv, i, options.units))
                return Usage(problem);
        } else if (const int code = ToolArguments::ReadCommonArgument(arg, programPath, "preview-run", kUsage);
                   code >= 0) {
            return code;
        }
    }
    if (programPath.isEmpty())
        return Usage("no program file");

    static ToolOutput::RecordStream output;
    if (!output.IsOpen()) {
        std::cerr << "preview-run: cannot set up the output\n";
        return 1;
    }
    Interpreter::Hooks::SetPostLog(&ToolOutput::LogToStandardError);
    const HeadlessPreviewResult result = RunPreviewHeadless(ToolArguments::ArgumentFile(programPath), options);
    output.Write(result.Json());
    const bool written = output.Finish();
    Interpreter::Hooks::SetPostLog(nullptr);
    if (!result.Succeeded()) {
        std::cerr << result.errorText.toStdString() << "\n";
        return 1;
    }
    if (!written) {
        std::cerr << "preview-run: cannot write the result\n";
        return 1;
    }
    return 0;
}
