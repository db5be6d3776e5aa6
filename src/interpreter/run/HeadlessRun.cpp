#include "interpreter/run/HeadlessRun.h"

#include "interpreter/Interp.h"
#include "interpreter/run/RecordJson.h"
#include "motion/record/MotionCmd.h"
#include "settings/MySettings.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <memory>

namespace Interpreter {

namespace {

struct Collector {
    const RecordLineSink* sink;
    int count = 0;
};

bool OnRecord(void* user, const MotionCmd::Data* record)
{
    auto* collector = static_cast<Collector*>(user);
    ++collector->count;
    if (*collector->sink)
        (*collector->sink)(RecordToJson(*record));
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

SettingsRestorer::SettingsRestorer() : saved(std::make_unique<SettingsData>(theSettings)), savedStore(theMySettings) {}

SettingsRestorer::~SettingsRestorer()
{
    theSettings = *saved;
    theMySettings = savedStore;
}

void LoadRunSettings(const juce::File& profile)
{
    std::unique_ptr<MySettings> store;
    const juce::File file = profile.getChildFile("Settings.settings");
    if (profile != juce::File() && file.existsAsFile()) {
        store = std::make_unique<MySettings>(file, "Settings");
        store->doNotSave = true;
        store->saveDelayMs = -1;
    }
    theMySettings = store.get();
    LoadSettings();
    theMySettings = nullptr;
}

void LoadProfileTables(InterpCls& interp, const juce::File& profile)
{
    if (profile == juce::File())
        return;
    const juce::File tools = profile.getChildFile("ToolTable.txt");
    if (tools.existsAsFile())
        interp.setup.toolTable.Load(tools.getFullPathName());
    const juce::File systems = profile.getChildFile("CoordinateSystem.txt");
    if (systems.existsAsFile())
        interp.setup.coordinateSystems.Load(systems.getFullPathName());
    const juce::File parameters = profile.getChildFile("Parameters.txt");
    if (parameters.existsAsFile())
        interp.LoadParameters(parameters.getFullPathName());
}

void SetIncludePaths(InterpCls& interp, const juce::File& profile)
{
    IncludePathList& paths = interp.setup.includePaths;
    paths.clear();
    AddIncludePaths(paths, GetSettingText(theSettings.gcodeSubprocedureFolders));
    if (profile != juce::File())
        AddIncludePaths(paths, profile.getChildFile("Scripts").getFullPathName());
}

std::string HeadlessRunResult::SummaryJson() const
{
    std::string text = "{\"summary\": {\"records\": " + std::to_string(recordCount) +
                       ", \"result\": " + std::to_string(result) + ", \"state\": \"" + ResultName(result) +
                       "\", \"lines\": " + std::to_string(linesRead) + "}}";
    return text;
}

bool LoadProgramText(const juce::File& program, LineListCls& text, juce::String& errorText)
{
    if (!program.existsAsFile() || (text.LoadFile(program.getFullPathName()) <= 0 && program.getSize() > 0)) {
        errorText = "Unable to open file";
        return false;
    }
    text.BuildLineIndex();
    return true;
}

void PrepareHeadlessInterp(InterpCls& interp, LineListCls* text, const juce::File& profile)
{
    interp.Init(text, nullptr, nullptr);
    LoadProfileTables(interp, profile);
    SetIncludePaths(interp, profile);
    InterpSetup& setup = interp.setup;
    setup.PrepareOffMachineRun();
    setup.machinePositions = 0;
    setup.commentCommands = 1;
    // Script lines run as on the machine, so their generated moves show; the
    // script context's time and memory limits bound a runaway script.
    setup.runScripts = 1;
    setup.loopLimit = theSettings.displayLoopLimit;
}

juce::String RunErrorText(InterpCls& interp)
{
    const juce::String text = interp.GetErrorText();
    return text.isEmpty() ? juce::String("Unknown error!") : text;
}

HeadlessRunResult RunProgramHeadless(const juce::File& program, const HeadlessRunOptions& options,
                                     const RecordLineSink& sink)
{
    HeadlessRunResult out;
    SettingsRestorer restorer;
    LoadRunSettings(options.profileFolder);
    if (options.units == 0 || options.units == 1)
        theSettings.units = options.units;

    auto text = std::make_unique<LineListCls>();
    if (!LoadProgramText(program, *text, out.errorText)) {
        out.result = 1;
        return out;
    }
    out.loaded = true;

    // Large: on the heap, never on the stack.
    auto interp = std::make_unique<InterpCls>();
    PrepareHeadlessInterp(*interp, text.get(), options.profileFolder);

    Collector collector{&sink};
    interp->motionUser = &collector;
    interp->motionCallback = &OnRecord;

    const int result = interp->RunToEnd();
    out.result = result;
    out.recordCount = collector.count;
    out.linesRead = interp->runtime.linesRead;
    if (result > 0)
        out.errorText = RunErrorText(*interp);
    return out;
}

} // namespace Interpreter
