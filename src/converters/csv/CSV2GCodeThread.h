#pragma once
// The worker of the CSV point import ("CSV2GCode").
#include "converters/threads/ConverterThreads.h"

class CSV2GCodeThread final : public ImportThread {
public:
    CSV2GCodeThread() : ImportThread("CSV2GCode") {}
    ~CSV2GCodeThread() override { StopBeforeDestruction(); }

    // Set by StartCSV2GCode before the thread starts; read by the run.
    juce::String sourcePath;

private:
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override;
};

// Starts the import of the point file at path into theProgram on the one
// CSV2GCodeThread (built on first use); a running import is stopped first
// (at most 15000 ms). theProgram is replaced only when the import succeeds.
// True when the worker was started.
bool StartCSV2GCode(const juce::String& path);

// The thread object of StartCSV2GCode, for the tools and the tests.
CSV2GCodeThread& TheCSV2GCodeThread();
