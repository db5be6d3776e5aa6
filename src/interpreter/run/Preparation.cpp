#include "interpreter/run/Preparation.h"

#include "core/FileRead.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

namespace Interpreter {

namespace {

// The table takes its path in the profile whether its file is there or not
// (a program end may write it); a file that is there but does not load names
// itself in the returned text.
template <typename Load>
juce::String LoadTable(const juce::File& profile, const char* name, Load&& load)
{
    if (profile == juce::File())
        return {};
    const juce::File file = profile.getChildFile(name);
    const bool there = file.exists();
    if (load(file.getFullPathName()) >= 0 || !there)
        return {};
    // The reason, when the file itself is the cause (not its lines).
    FileRead::Failure failure = FileRead::Failure::None;
    if (std::FILE* opened = FileRead::OpenRegular(file.getFullPathName(), FileRead::kMaxTableBytes, &failure))
        std::fclose(opened);
    juce::String text = "Unable to read " + file.getFullPathName();
    if (failure != FileRead::Failure::None)
        text << ": " << FileRead::Describe(failure, FileRead::kMaxTableBytes);
    return text;
}

} // namespace

void SetMachineOptions(InterpSetup& setup)
{
    setup.optionalBlock = theSettings.gcodeOptionalBlock != 0 ? 1 : 0;
    setup.saveOnEnd = 1;
    setup.machinePositions = 1;
    setup.showDialogs = 1;
    setup.commentCommands = 1;
    setup.runScripts = 1;
    setup.endOfTextIsError = 0;
    setup.toolTableChanged = 0;
    setup.coordinateSystemsChanged = 0;
    setup.loopLimit = 0;
    setup.firstLine = 0;
    setup.lastLine = 0;
    setup.machineRun = false;
}

void SetIncludePaths(InterpCls& interp, const juce::File& profile)
{
    // Each at the head of the list: "Scripts" is searched first.
    IncludePathList& paths = interp.setup.includePaths;
    paths.clear();
    AddIncludePaths(paths, GetSettingText(theSettings.gcodeSubprocedureFolders));
    if (profile != juce::File())
        AddIncludePaths(paths, profile.getChildFile("Scripts").getFullPathName());
}

juce::String LoadProfileTables(InterpCls& interp, const juce::File& profile)
{
    InterpSetup& setup = interp.setup;
    juce::String problem = LoadTable(profile, "CoordinateSystem.txt", [&](const juce::String& path) {
        return setup.coordinateSystems.Load(path);
    });
    const juce::String tools = LoadTable(profile, "ToolTable.txt", [&](const juce::String& path) {
        return setup.toolTable.Load(path);
    });
    const juce::String parameters = LoadTable(profile, "Parameters.txt", [&](const juce::String& path) {
        return interp.LoadParameters(path);
    });
    for (const juce::String& text : {tools, parameters}) {
        if (problem.isEmpty())
            problem = text;
    }
    return problem;
}

juce::String PrepareInterpreter(InterpCls& interp, const juce::File& profileFolder)
{
    interp.Init(nullptr, nullptr, nullptr);
    InterpSetup& setup = interp.setup;
    SetIncludePaths(interp, profileFolder);
    setup.coordinateSystems.Clear();
    setup.toolTable.Clear();
    interp.runtime.systemParams.Clear();
    const juce::String problem = LoadProfileTables(interp, profileFolder);
    interp.RegisterSystemParams();
    SetMachineOptions(setup);
    return problem;
}

} // namespace Interpreter
