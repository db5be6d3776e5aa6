/*
 * Runs a program file through the interpreter without a machine and passes every motion record to
 * a caller's sink as JSON, either one call per record or in large text blocks. Both entry points
 * set up a collector and share one routine, which loads settings, reads the program, prepares the
 * interpreter, hooks the collector in as the motion callback and runs to the end. Settings are
 * process state that the run replaces, so a guard object saves them first and puts them back on
 * every way out. Failures before the run come back as result 1 with an error text.
 */
#include "interpreter/run/HeadlessRun.h"

#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "interpreter/run/RecordJson.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/MySettings.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <memory>

namespace Interpreter {

namespace {

// Hands the records on, one line at a time or gathered in blocks.
struct Collector {
    // At most one of the two sinks is set by the entry points. Both point to the caller's object,
    // which outlives the run because the run finishes before the entry point returns.
    const RecordLineSink* lineSink = nullptr;
    const RecordTextSink* textSink = nullptr;
    int count = 0;
    std::string text; // one record's line, or the block being gathered

    // Blocks of about this size: few calls, and the block stays in the cache.
    static constexpr std::size_t kBlockBytes = 1 << 16;

    void Take(const MotionCmd::Data& record)
    {
        // Counted before any sink is looked at, so the total is right even when the caller passes
        // an empty sink.
        ++count;
        if (lineSink != nullptr && *lineSink) {
            WriteRecordJson(record, text);
            (*lineSink)(text);
        } else if (textSink != nullptr && *textSink) {
            AppendRecordJson(record, text);
            text += '\n';
            // Tested after the record is complete, so a block always ends on a whole line and can
            // exceed 65536 bytes by part of the last one.
            if (text.size() >= kBlockBytes)
                Pass();
        }
    }
    // The gathered block to the text sink.
    void Pass()
    {
        if (textSink != nullptr && *textSink && !text.empty())
            (*textSink)(text);
        text.clear();
    }
};

// Bridge from the interpreter's plain callback to the collector; user must be the Collector
// pointer registered together with it.
bool OnRecord(void* user, const MotionCmd::Data* record)
{
    static_cast<Collector*>(user)->Take(*record);
    return true;
}

const char* ResultName(int result)
{
    switch (result) {
    case -1: return "end";
    case 0: return "running";
    case 1: return "error";
    case 2: return "stopped";
    default: return "other";
    }
}

} // namespace

// Takes a full copy of the settings, on the heap, and remembers the current store pointer without
// owning it; that store must still exist when the guard is destroyed.
SettingsRestorer::SettingsRestorer() : saved(std::make_unique<SettingsData>(theSettings)), savedStore(theMySettings) {}

SettingsRestorer::~SettingsRestorer()
{
    theSettings = *saved;
    theMySettings = savedStore;
}

// Loads the settings for a run from the profile folder, or with no store at all when no folder or
// file is given. It changes the global settings and leaves the store pointer null, so a caller
// that needs the earlier state must hold a SettingsRestorer first.
juce::String LoadRunSettings(const juce::File& profile)
{
    std::unique_ptr<MySettings> store;
    const juce::File file = profile.getChildFile("Settings.settings");
    if (profile != juce::File() && file.exists()) {
        store = std::make_unique<MySettings>(file, "Settings");
        store->doNotSave = true;
        store->saveDelayMs = -1;
        // Returns before the globals are touched, so an unreadable file leaves the current
        // settings in place.
        if (!store->LoadedOk())
            return "Unable to read settings: " + store->LoadError();
    }
    theMySettings = store.get();
    LoadSettings();
    // The store is destroyed on return, so the global pointer must not keep referring to it.
    theMySettings = nullptr;
    return {};
}

std::string HeadlessRunResult::SummaryJson() const
{
    std::string text = "{\"summary\": {\"records\": " + std::to_string(recordCount) +
                       ", \"result\": " + std::to_string(result) + ", \"state\": \"" + ResultName(result) +
                       "\", \"lines\": " + std::to_string(linesRead) +
                       ", \"loops_cut\": " + std::to_string(loopsCut) + "}}";
    return text;
}

juce::String LoadProgramText(const juce::File& program, LineListCls& text)
{
    FileRead::Failure failure = FileRead::Failure::None;
    // Either sign of trouble counts: a negative return or a recorded failure. A missing file gets
    // the bare message, other failures a description as well.
    if (text.LoadFile(program.getFullPathName(), &failure) < 0 || failure != FileRead::Failure::None) {
        juce::String error = "Unable to open file";
        if (failure != FileRead::Failure::NotFound)
            error << ": " << FileRead::Describe(failure, FileRead::kMaxProgramBytes);
        return error;
    }
    text.BuildLineIndex();
    return {};
}

juce::String PrepareHeadlessInterp(InterpCls& interp, LineListCls* text, const juce::File& profile, int loopLimit)
{
    // Prepared as the machine's interpreter is at start-up, then run as the
    // machine runs it, without a machine.
    const juce::String error = PrepareInterpreter(interp, profile);
    if (error.isNotEmpty())
        return error;
    interp.Init(text, &interp.setup, &interp.runtime);
    // These values are set after preparation and Init, so they have the last word over whatever
    // those steps put there.
    InterpSetup& setup = interp.setup;
    setup.PrepareOffMachineRun();
    setup.machinePositions = 0;
    setup.commentCommands = 1;
    // Script lines run as on the machine, so their generated moves show; the
    // script context's time and memory limits bound a runaway script.
    setup.runScripts = 1;
    // As on the machine, no loop is cut unless a limit is asked for.
    setup.loopLimit = loopLimit > 0 ? loopLimit : 0;
    return {};
}

juce::String RunErrorText(InterpCls& interp)
{
    const juce::String text = interp.GetErrorText();
    return text.isEmpty() ? juce::String("Unknown error!") : text;
}

namespace {

HeadlessRunResult RunWithCollector(const juce::File& program, const HeadlessRunOptions& options,
                                   Collector& collector)
{
    HeadlessRunResult out;
    // Has to exist before LoadRunSettings replaces the globals; its destructor then covers the
    // early returns too.
    SettingsRestorer restorer;
    out.errorText = LoadRunSettings(options.profileFolder);
    if (out.errorText.isNotEmpty()) {
        out.result = 1;
        return out;
    }
    // Any other value keeps the units that came with the loaded settings.
    if (options.units == 0 || options.units == 1)
        theSettings.units = options.units;

    // Declared before the interpreter, which is given a pointer to it, so it is destroyed after
    // the interpreter.
    auto text = std::make_unique<LineListCls>();
    out.errorText = LoadProgramText(program, *text);
    if (out.errorText.isNotEmpty()) {
        out.result = 1;
        return out;
    }
    // Set once the program text is read, so a later failure can be told apart from a file that
    // could not be loaded.
    out.loaded = true;

    // Large: on the heap, never on the stack.
    auto interp = std::make_unique<InterpCls>();
    out.errorText = PrepareHeadlessInterp(*interp, text.get(), options.profileFolder, options.loopLimit);
    if (out.errorText.isNotEmpty()) {
        out.result = 1;
        return out;
    }

    // Twice the block size leaves room for the record that takes a block over its limit, which
    // avoids most reallocations. Line-wise runs reserve nothing.
    collector.text.reserve(collector.textSink != nullptr ? Collector::kBlockBytes * 2 : 0);
    interp->motionUser = &collector;
    interp->motionCallback = &OnRecord;

    const int result = interp->RunToEnd();
    // Delivers the last block, which stayed below the size limit; without this call a short
    // program would produce no text at all.
    collector.Pass();
    out.result = result;
    out.recordCount = collector.count;
    out.linesRead = interp->runtime.linesRead;
    out.loopsCut = interp->runtime.loopLimitHits;
    // Covers both error (1) and stopped (2); a run that reached its end returns -1 and leaves the
    // text empty.
    if (result > 0)
        out.errorText = RunErrorText(*interp);
    return out;
}

} // namespace

HeadlessRunResult RunProgramHeadless(const juce::File& program, const HeadlessRunOptions& options,
                                     const RecordLineSink& sink)
{
    Collector collector;
    collector.lineSink = &sink;
    return RunWithCollector(program, options, collector);
}

HeadlessRunResult RunProgramHeadlessText(const juce::File& program, const HeadlessRunOptions& options,
                                         const RecordTextSink& sink)
{
    Collector collector;
    collector.textSink = &sink;
    return RunWithCollector(program, options, collector);
}

} // namespace Interpreter
