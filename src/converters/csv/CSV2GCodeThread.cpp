/*
 * Runs the CSV conversion on a single shared worker thread, passing progress out and stop requests
 * in.
 */
#include "converters/csv/CSV2GCodeThread.h"

#include "converters/csv/CsvImport.h"

bool CSV2GCodeThread::Convert(Interpreter::LineListCls& staged, juce::String& error)
{
    const juce::String path = sourcePath;
    // The callback's false answer makes the conversion end with an error, so a stop request takes
    // effect between lines.
    const bool ok = ConvertCSV(path, staged, error, [this](double fraction) {
        PostProgress(fraction);
        return !StopRequested();
    });
    if (ok)
        SetSourcePath(path);
    return ok;
}

CSV2GCodeThread& TheCSV2GCodeThread()
{
    static CSV2GCodeThread thread;
    return thread;
}

bool StartCSV2GCode(const juce::String& path)
{
    CSV2GCodeThread& thread = TheCSV2GCodeThread();
    return StartImportThread(thread, [&] { thread.sourcePath = path; });
}
