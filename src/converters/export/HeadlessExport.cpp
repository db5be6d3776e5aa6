/*
 * Looks the requested format up in a fixed table, loads the settings, prepares the interpreter,
 * reads the program file into the global program and then runs that format's export worker while
 * the calling thread blocks. Log text posted during the run is gathered through a mutex-guarded
 * collector into the result. The order matters: the settings are restored on every return after
 * they are loaded, and the log collection is on only between a successful load and the end of the
 * run.
 */
#include "converters/export/HeadlessExport.h"

#include "app/hooks/MainFormHooks.h"
#include "converters/export/GCode2CSV.h"
#include "converters/export/GCode2Dxf.h"
#include "converters/export/GCode2STL.h"
#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"

#include <mutex>

namespace {

struct ExportFormat {
    const char* name;
    // A function rather than a reference: only the chosen format's thread object is asked for.
    ExportThread& (*thread)();
    bool (*start)(const juce::String& target, ExportThread::CompletionHook hook);
};

constexpr ExportFormat kFormats[] = {
    {"csv", [] () -> ExportThread& { return TheGCode2CSV(); }, &StartGCode2CSV},
    {"dxf", [] () -> ExportThread& { return TheGCode2Dxf(); }, &StartGCode2Dxf},
    {"stl", [] () -> ExportThread& { return TheGCode2STL(); }, &StartGCode2STL},
};

// The log lines the worker posts while the caller waits.
struct LogCollector {
    std::mutex lock;
    // Null while no run collects; otherwise it points into the caller's result, which must outlive
    // the collection.
    std::vector<juce::String>* lines = nullptr;
};

LogCollector& TheLogCollector()
{
    static LogCollector collector;
    return collector;
}

void CollectLog(const juce::String& text)
{
    LogCollector& c = TheLogCollector();
    const std::lock_guard<std::mutex> guard(c.lock);
    if (c.lines != nullptr)
        c.lines->push_back(text);
}

void SetLogCollection(std::vector<juce::String>* lines)
{
    LogCollector& c = TheLogCollector();
    {
        // On switching off, the list is cleared under the lock before the hook is removed, so a
        // late CollectLog call finds null and drops its text.
        const std::lock_guard<std::mutex> guard(c.lock);
        c.lines = lines;
    }
    MainFormHooks::SetPostLog(lines != nullptr ? &CollectLog : nullptr);
}

bool LoadProgram(const juce::File& program, juce::String& error)
{
    ProgramWriteScope write(ProgramWriteScope::Then::Preview);
    if (!write.Granted()) {
        error = write.Refusal();
        return false;
    }
    theProgram.Clear();
    if (!program.existsAsFile() || theProgram.LoadFile(program.getFullPathName()) < 0) {
        // Whatever a failed load left behind is dropped and the index rebuilt to match the empty
        // program; the scope then clears the preview instead of drawing one.
        theProgram.Clear();
        theProgram.BuildLineIndex();
        write.SetThen(ProgramWriteScope::Then::ClearPreview);
        error = "Unable to open file " + program.getFullPathName();
        return false;
    }
    if (theProgram.BuildLineIndex() < 0) {
        error = "Unable to read " + program.getFullPathName();
        return false;
    }
    return true;
}

} // namespace

juce::StringArray ExportFormats()
{
    juce::StringArray names;
    for (const ExportFormat& format : kFormats)
        names.add(format.name);
    return names;
}

HeadlessExportResult RunExportHeadless(const juce::File& program, const juce::String& formatName,
                                       const juce::File& target, const juce::File& profile)
{
    HeadlessExportResult result;
    const ExportFormat* format = nullptr;
    for (const ExportFormat& candidate : kFormats)
        if (formatName == candidate.name)
            format = &candidate;
    if (format == nullptr) {
        result.error = "No export to \"" + formatName + "\"";
        return result;
    }

    Interpreter::SettingsRestorer settings;
    const juce::String settingsError = Interpreter::LoadRunSettings(profile);
    if (settingsError.isNotEmpty()) {
        result.error = settingsError;
        return result;
    }
    // theInterp as the application prepares it at start-up
    const juce::String tablesError = Interpreter::PrepareInterpreter(theInterp, profile);
    if (tablesError.isNotEmpty())
        result.messages.push_back(tablesError);
    if (!LoadProgram(program, result.error))
        return result;

    SetLogCollection(&result.messages);
    // The hook captures this event and the flag by reference, so both must outlive its call.
    juce::WaitableEvent done;
    std::atomic<bool> success{false};
    ExportThread& thread = format->thread();
    result.started = format->start(target.getFullPathName(), [&](bool ok) {
        success.store(ok);
        done.signal();
    });
    if (result.started) {
        // the hook is the run's last step; the thread ends right after it
        while (!done.wait(100) && thread.isThreadRunning()) {
        }
        // The hook signals before the thread has ended. Without this wait, a next export of the
        // same kind could still find the worker running and be refused.
        thread.waitForThreadToExit(ImportThread::kStopTimeoutMs);
        result.succeeded = success.load();
        if (!result.succeeded)
            result.error = thread.LastError();
    } else {
        // A refused start gives no reason of its own, so the line count tells the two cases apart.
        result.error = theProgram.GetLineCount() <= 0 ? juce::String("Program is empty")
                                                      : juce::String("An export of this kind is still running");
    }
    SetLogCollection(nullptr);
    return result;
}
