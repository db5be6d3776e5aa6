// export-run --format csv|dxf|stl [--profile DIR] PROGRAM OUT
//
// Loads the G-code program PROGRAM and exports it to OUT with the settings of
// the profile, exactly as the program's export commands do (the export's
// start function, then a wait for its completion hook). An existing OUT is
// replaced only when the export succeeded. Log lines of the run and the
// reason of a failure go to standard error. Exit code 0 on success, 1 when
// the export failed or did not start, 2 for bad arguments.
#include "common/ToolArguments.h"
#include "converters/export/HeadlessExport.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace {

const char* const kUsage = "usage: export-run --format csv|dxf|stl [--profile DIR] PROGRAM OUT\n";

int Usage(const char* problem)
{
    return ToolArguments::Usage("export-run", kUsage, problem);
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::String format;
    juce::File profile;
    juce::StringArray files;
    for (int i = 1; i < argc; ++i) {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if (arg == "--format") {
            if (++i >= argc)
                return Usage("--format needs csv, dxf or stl");
            format = juce::String::fromUTF8(argv[i]).toLowerCase();
            if (!ExportFormats().contains(format))
                return Usage("--format takes csv, dxf or stl");
        } else if (arg == "--profile") {
            if (const char* problem = ToolArguments::ReadProfile(argc, argv, i, profile))
                return Usage(problem);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg.startsWith("--") || files.size() == 2) {
            return Usage("unexpected argument");
        } else {
            files.add(arg);
        }
    }
    if (format.isEmpty())
        return Usage("no --format");
    if (files.size() != 2)
        return Usage("give the program and the output file");

    const HeadlessExportResult result = RunExportHeadless(ToolArguments::ArgumentFile(files[0]), format,
                                                            ToolArguments::ArgumentFile(files[1]), profile);
    for (const juce::String& message : result.messages)
        std::cerr << message.toStdString() << "\n";
    if (!result.succeeded) {
        std::cerr << "export-run: the export failed: " << result.error.toStdString() << "\n";
        return 1;
    }
    return 0;
}
