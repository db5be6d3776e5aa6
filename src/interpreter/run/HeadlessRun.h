#pragma once
// Runs one G-code program file through a fresh interpreter without a machine,
// and hands every motion record to the caller as one JSON line: what the
// command-line tool gcode-run prints and what the golden-file tests compare.
//
// The run is the machine run's sequence (pre-pass, reset, program begin, one
// ProcessLine per line, program end) on a private interpreter prepared as the
// machine's is at start-up; no loop is cut unless a loop limit is given. Nothing is
// written back: the profile files are only read, the settings store refuses
// to save, program end does not save, and the global settings record is
// restored afterwards. Script lines run, within the script context's time and
// memory limits, so their generated moves are part of the output.
#include "interpreter/run/Preparation.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct SettingsData;
class MySettings;

namespace Interpreter {

struct HeadlessRunOptions {
    // Folder with "ToolTable.txt", "CoordinateSystem.txt", "Parameters.txt",
    // "Settings.settings" and "Scripts" (each optional); none: default
    // settings and empty tables. Sub files and M-code scripts are looked up
    // in the folders of the setting "gcodeSubprocedureFolders" and in
    // "Scripts".
    juce::File profileFolder;
    // -1 the settings' units, 0 millimetres, 1 inches.
    int units = -1;
    // Most passes of one loop or repeated program; 0: no limit, as on the
    // machine.
    int loopLimit = 0;
};

struct HeadlessRunResult {
    int result = 0;         // the run's end: -1 normal end, 1 error, 2 stopped, other codes passed on
    int recordCount = 0;    // motion records delivered
    int linesRead = 0;      // lines read by the run
    unsigned loopsCut = 0;  // loops and repeated programs cut off by the loop limit
    juce::String errorText; // the interpreter's error text; empty without an error
    bool loaded = false;    // the program file could be read

    bool Failed() const { return !loaded || result > 0; }
    // {"summary": {...}} with the record count, the result and its name, the
    // lines read and the loops cut.
    std::string SummaryJson() const;
};

using RecordLineSink = std::function<void(const std::string& jsonLine)>;
// Receives the records' JSON text many lines at a time, each line ended by
// '\n', in program order.
using RecordTextSink = std::function<void(std::string_view jsonLines)>;

class InterpCls;

// The profile set-up of a run without the application, shared by the
// command-line tools.

// Puts the global settings record and store back as they were when it was
// made, so that a run with a profile leaves no trace in the process.
class SettingsRestorer {
public:
    SettingsRestorer();
    ~SettingsRestorer();
    SettingsRestorer(const SettingsRestorer&) = delete;
    SettingsRestorer& operator=(const SettingsRestorer&) = delete;

private:
    std::unique_ptr<SettingsData> saved;
    MySettings* savedStore;
};

// Fills theSettings from the profile's "Settings.settings" when it has one
// (read only: nothing is ever written back), else with every default. A
// settings file that is there but does not load gives its reason; empty
// otherwise.
juce::String LoadRunSettings(const juce::File& profile);

class LineListCls;
// Reads a program file into text and indexes its lines; the reason when it
// cannot be read ("Unable to open file" ...), empty otherwise.
juce::String LoadProgramText(const juce::File& program, LineListCls& text);
// Prepares interp for a run of text as the machine's interpreter is
// prepared, without a machine: positions not taken from a machine, comment
// commands and script lines on, loops cut after loopLimit passes (0: never).
// The reason when the profile cannot be used, empty otherwise.
juce::String PrepareHeadlessInterp(InterpCls& interp, LineListCls* text, const juce::File& profile, int loopLimit);
// The interpreter's error text, "Unknown error!" when it has none.
juce::String RunErrorText(InterpCls& interp);

// Runs the program; sink receives each record's JSON text in program order.
HeadlessRunResult RunProgramHeadless(const juce::File& program, const HeadlessRunOptions& options,
                                     const RecordLineSink& sink);
// The same run for writers of long outputs: sink receives the same lines
// gathered into blocks of some kilobytes, the last block when the run ends.
HeadlessRunResult RunProgramHeadlessText(const juce::File& program, const HeadlessRunOptions& options,
                                         const RecordTextSink& sink);

} // namespace Interpreter
