#pragma once
// Runs one export without a main window, exactly as the export commands do:
// the program file is loaded into theProgram, theInterp is prepared from the
// profile as at start-up (tables, parameters, include paths), the export's
// start function runs and the caller waits for its completion hook. This is
// what the command-line tool export-run does and what the golden tests
// compare.
//
// The settings record and store are put back afterwards and nothing is ever
// written to the profile. theProgram keeps the loaded program.
#include <juce_core/juce_core.h>

#include <vector>

struct HeadlessExportResult {
    bool started = false;                // the worker ran
    bool succeeded = false;              // its completion hook was told success
    juce::String error;                  // why it failed or did not start
    std::vector<juce::String> messages;  // log lines of the run, in order
};

// "csv", "dxf" and "stl".
juce::StringArray ExportFormats();

// Exports program as format to target (both absolute) with the settings of
// the profile folder (none: every default).
HeadlessExportResult RunExportHeadless(const juce::File& program, const juce::String& format,
                                       const juce::File& target, const juce::File& profile);
