#pragma once
// A preview of one program file without the window, as tools/preview-run
// makes it and as the tests and the benchmark check it: the profile's
// settings and tables are read (nothing is written back), theInterp is
// prepared from them as at start-up, the file is loaded into theProgram
// through a ProgramWriteScope, and a GCode_Loader previews it exactly as in
// the application. Afterwards theProgram is emptied again and the settings
// are restored.
#include "view3d/loader/GCodeLoader.h"

#include <juce_core/juce_core.h>

#include <string>

struct HeadlessPreviewOptions {
    // Folder with "Settings.settings", the tables and "Scripts" (each
    // optional); none: default settings and empty tables.
    juce::File profileFolder;
    // -1 the settings' units, 0 millimetres, 1 inches.
    int units = -1;
    // Replacements of the settings displayLineLimit, displayTimeLimit and
    // displayLoopLimit; -1 keeps the profile's value.
    int lineLimit = -1;
    int timeLimit = -1;
    int loopLimit = -1;
};

struct HeadlessPreviewResult {
    bool fileLoaded = false;                 // the program file could be read
    PreviewOutcome outcome = PreviewOutcome::None;
    juce::String errorText;                  // why it failed; empty when it succeeded
    ToolpathSnapshot toolpath;               // what the loader published (empty unless loaded)
    double loadSeconds = 0.0;                // the preview run itself
    double estimatedTime = 0.0;              // GCode_Loader::GetEstimatedTime
    int64_t runCount = 0;                    // runs over all lines

    bool Succeeded() const { return outcome == PreviewOutcome::Loaded; }
    // One JSON object: points, lines, runs, result, error, min and max of
    // the nine axes, feed, traverse and total length, estimated time, store
    // bytes, load seconds, the limit stop, the stop line, loops cut and
    // lines executed.
    std::string Json() const;
};

HeadlessPreviewResult RunPreviewHeadless(const juce::File& program, const HeadlessPreviewOptions& options);
