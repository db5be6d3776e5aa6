#pragma once
// Runs one import without a main window, exactly as the import command does:
// the profile's settings and import options, the converter's start function,
// and a wait for its worker to end. theProgram is replaced only when the
// import finishes. This is what
// the command-line tool import-run does and what the golden tests compare.
//
// The settings record and store are put back afterwards and nothing is ever
// written to the profile.
#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <vector>

struct HeadlessImportResult {
    int state = 0;                     // 5 finished, 6 failed, 0 not started
    juce::String error;                // why it failed (or why nothing started)
    juce::String warning;              // what a finished import left out (the text of state 5)
    std::string program;               // the program text, each line ending "\n", when finished and asked for
    std::vector<juce::String> messages; // log lines and script messages, in order

    bool Finished() const { return state == 5; }
};

// The import kind of a file name: "dxf", "hpgl", "gerber", "drill", "csv",
// or empty when the extension names none.
juce::String ImportKindOfFile(const juce::File& file);

// The kinds that RunImportHeadless can run in this build.
juce::StringArray AvailableImportKinds();

// Imports file as kind (empty: by its extension) with the options of the
// profile folder (none: every default). units: -1 the profile's, 0 mm, 1 inches.
// Without copyProgram the result's program stays empty: the imported program
// is only in theProgram (WriteImportedProgram writes it out without a copy).
HeadlessImportResult RunImportHeadless(const juce::File& file, const juce::String& kind, const juce::File& profile,
                                       int units = -1, bool copyProgram = true);

// Writes the lines of theProgram, each ending "\n", to out; false when a
// write failed (errno then tells why).
bool WriteImportedProgram(std::FILE* out);
