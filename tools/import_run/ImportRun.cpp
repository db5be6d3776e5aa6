// import-run [--profile DIR] [--units mm|inch] [--kind dxf|hpgl|gerber|drill|csv] FILE
//
// Runs the importer for FILE (its kind from the extension unless --kind
// names it) with the import options of the profile, exactly as the
// program's import command does, and writes the G-code program to standard
// output. The converter's state and messages go to standard error, and so
// does the message the user sees at the end: the reason of a failure, or
// what a finished import left out. Exit
// code 0 when the import finished (state 5), 1 when it failed (state 6) or
// its program could not be written, 2 for bad arguments.
#include "common/ToolArguments.h"
#include "converters/threads/HeadlessImport.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <iostream>

namespace {

const char* const kUsage = "usage: import-run [--profile DIR] [--units mm|inch] [--kind dxf|hpgl|gerber|drill|csv] FILE\n";

int Usage(const char* problem)
{
    return ToolArguments::Usage("import-run", kUsage, problem);
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::File profile;
    juce::String kind;
    juce::String file;
    int units = -1;
    const juce::StringArray kinds{"dxf", "hpgl", "gerber", "drill", "csv"};
    for (int i = 1; i < argc; ++i) {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if (arg == "--profile") {
            if (const char* problem = ToolArguments::ReadProfile(argc, argv, i, profile))
                return Usage(problem);
        } else if (arg == "--kind") {
            if (++i >= argc)
                return Usage("--kind needs a kind");
            kind = juce::String::fromUTF8(argv[i]).toLowerCase();
            if (!kinds.contains(kind))
                return Usage("--kind takes dxf, hpgl, gerber, drill or csv");
        } else if (arg == "--units") {
            if (const char* problem = ToolArguments::ReadUnits(argc, argv, i, units))
                return Usage(problem);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg.startsWith("--") || file.isNotEmpty()) {
            return Usage("unexpected argument");
        } else {
            file = arg;
        }
    }
    if (file.isEmpty())
        return Usage("no file to import");
    const juce::File source = ToolArguments::ArgumentFile(file);
    if (kind.isEmpty() && ImportKindOfFile(source).isEmpty())
        return Usage("the kind cannot be told from the file name: give --kind");
    const juce::String effectiveKind = kind.isNotEmpty() ? kind : ImportKindOfFile(source);
    if (!AvailableImportKinds().contains(effectiveKind))
        return Usage(("no importer for \"" + effectiveKind + "\" in this build").toRawUTF8());

    // The program goes to standard output from where the import stored it:
    // a copy of a large program would double the memory the run needs.
    const HeadlessImportResult result = RunImportHeadless(source, effectiveKind, profile, units, false);
    for (const juce::String& message : result.messages)
        std::cerr << message.toStdString() << "\n";
    // A program that did not reach standard output whole (a full disk, a
    // closed pipe) is a failed import for whoever reads it; the system's
    // reason is kept for the message.
    errno = 0;
    bool written = !result.Finished() || WriteImportedProgram(stdout);
    int writeError = written ? 0 : errno;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        if (written)
            writeError = errno;
        written = false;
    }
    std::cerr << "state " << result.state << (result.Finished() ? " (import finished)" : " (import failed)");
    if (result.error.isNotEmpty())
        std::cerr << ": " << result.error.toStdString();
    else if (result.warning.isNotEmpty())
        std::cerr << ": " << result.warning.toStdString();
    std::cerr << "\n";
    if (result.Finished() && !written) {
        std::cerr << "import-run: cannot write the program"
                  << (writeError != 0 ? std::string(": ") + std::strerror(writeError) : std::string()) << "\n";
        return 1;
    }
    return result.Finished() ? 0 : 1;
}
