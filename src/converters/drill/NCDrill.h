#pragma once
// The Excellon drill import. ConvertNCDrill serves two callers: the drill
// dialog runs it in detection mode, which scans the file for its units,
// zero suppression and number format and writes nothing; the worker
// "NCDrill2GCode" runs it in conversion mode with the format the dialog
// showed. Each tool becomes a layer "Tool: " and its number, carrying the
// number and the diameter in millimetres; each hit a one-vertex path in the
// layer of the tool selected at that moment, drilled by the writer.
//
// A coordinate written with a decimal point is taken as written, whatever
// format was detected. A mirrored board is mirrored about the same reference
// as a mirrored Gerber layer (BoardMirror.h). Neither mode records the file
// as the source of the loaded program: the worker's frame does that when an
// import succeeds.
#include "converters/options/ImportOptions.h"
#include "converters/threads/ConverterThreads.h"

#include <functional>
#include <string_view>

// The working copy of one detection or conversion: the record's fields and
// the mode.
struct NCDrillJob : ImportNCDrillOptions {
    // Set: only the header and numbers are read and the five format fields
    // filled in; clear: the file is converted.
    bool DetectFormat = false;

    static NCDrillJob From(const ImportNCDrillOptions& options, bool detectFormat)
    {
        NCDrillJob job;
        job.CopyFrom(options);
        job.DetectFormat = detectFormat;
        return job;
    }
};

namespace NCDrill {
inline constexpr juce::int64 kMaxFileBytes = 256LL * 1024 * 1024;
inline constexpr size_t kMaxHits = 5000000;
// Holes that the repeat codes of one file may make together.
inline constexpr size_t kMaxRepeatedHoles = 10000;
inline constexpr double kMaxCoordinate = 1e9; // millimetres
// Largest tool diameter (millimetres), as the tool diameters of the import
// options allow.
inline constexpr double kMaxDiameter = 1e6;
// Digits before or after the implied point that a format may state.
inline constexpr int kMaxDigits = 9;
} // namespace NCDrill

using DrillProgress = std::function<bool(double fraction)>;

// Detects the format (detection mode) or converts the text into program
// (conversion mode; program may be null in detection mode). False, with the
// reason in error, when the conversion could not be written (options out of
// range, too many hits, a failed script), the file drills no hole (the
// reason names the tools it defines and what it left out) or progress asked
// to stop.
// Messages of hits left out go to messages.
bool ConvertNCDrillText(NCDrillJob& job, std::string_view text, Interpreter::LineListCls* program,
                        juce::String& error, std::vector<juce::String>* messages = nullptr,
                        const DrillProgress& progress = {});

// Reads fileName and runs ConvertNCDrillText; false when the file cannot be read.
bool ConvertNCDrill(NCDrillJob& job, const juce::String& fileName, Interpreter::LineListCls* program,
                    juce::String& error, std::vector<juce::String>* messages = nullptr,
                    const DrillProgress& progress = {});

// The detection the drill dialog runs when it opens: from a start of inches,
// both zeros kept and the format 0 : 0, the five format fields of options
// are filled from its file (a file that cannot be read leaves those start
// values). True when the file could be read.
bool DetectNCDrillFormat(ImportNCDrillOptions& options);

// The worker thread "NCDrill2GCode".
class NCDrill2GCodeThread final : public ImportThread {
public:
    NCDrill2GCodeThread() : ImportThread("NCDrill2GCode") {}
    ~NCDrill2GCodeThread() override { StopBeforeDestruction(); }

    // Copied in by StartNCDrill2GCode before the thread starts.
    ImportNCDrillOptions options;

private:
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override;
};

// Starts the conversion of options.FileName on the one NCDrill2GCodeThread
// (built on first use) with a copy of the options and their format; a
// running import is stopped first (at most 15000 ms).
bool StartNCDrill2GCode(const ImportNCDrillOptions& options);
NCDrill2GCodeThread& TheNCDrill2GCodeThread();
