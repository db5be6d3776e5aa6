#pragma once
// The CSV export of the loaded program ("GCode2CSV"): one row per tool-path
// point (every traverse, line move and arc chord end), columns by the
// setting displayAxisOrder, tab-separated, ended by "\r\n". The file is
// written through a temporary and replaces the target only when the whole
// export succeeded.
#include "converters/export/ExportFile.h"
#include "converters/threads/ConverterThreads.h"

#include <atomic>
#include <memory>

class GCode2CSV final : public ExportThread {
public:
    GCode2CSV() : ExportThread("GCode2CSV") {}
    ~GCode2CSV() override { StopBeforeDestruction(); }

    // Each value prefixed with its axis letter; set by StartGCode2CSV.
    void SetAxisLetters(bool on) { axisLetters.store(on); }

    // Writes the row of one point; false when the file cannot take it.
    bool OnMotionPoint(const double position[kAxisCount]);

private:
    bool OpenTarget(const juce::String& path) override;
    bool Segment(int line, const double position[kAxisCount], int kind, double feed) override;
    void FinishOutput(bool passSucceeded) override;
    juce::String OutputError() const override { return outputError; }

    std::atomic<bool> axisLetters{true};
    bool lettersThisRun = true;
    int32_t axisOrder[kAxisCount] = {};
    std::unique_ptr<ExportFile> output;
    juce::String outputError;
};

// Starts the CSV export of theProgram to target (an absolute path) on the one
// GCode2CSV (built on first use), with axis letters. Nothing starts when no
// program is loaded or an export of this kind still runs (target then waits
// for the next start). hook, when given, is told the result last. True when
// the worker was started.
bool StartGCode2CSV(const juce::String& target, ExportThread::CompletionHook hook = {});

// The thread object of StartGCode2CSV, for the tools and the tests.
GCode2CSV& TheGCode2CSV();
