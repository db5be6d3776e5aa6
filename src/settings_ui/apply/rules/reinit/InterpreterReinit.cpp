#include "settings_ui/apply/rules/reinit/InterpreterReinit.h"

#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"

namespace SettingsApply {

namespace {

template <typename Load>
juce::String LoadTable(const juce::File& profile, const char* name, Load&& load)
{
    if (profile == juce::File())
        return {};
    const juce::File file = profile.getChildFile(name);
    if (load(file.getFullPathName()) >= 0 || !file.exists())
        return {};
    return "Unable to read " + file.getFullPathName();
}

} // namespace

juce::String ReinitialiseInterpreter(Interpreter::InterpCls& interp, const juce::File& profile)
{
    interp.Init(nullptr, nullptr, nullptr);
    Interpreter::InterpSetup& setup = interp.setup;
    Interpreter::SetIncludePaths(interp, profile);
    setup.coordinateSystems.Clear();
    juce::String problem = LoadTable(profile, "CoordinateSystem.txt",
                                     [&](const juce::String& path) { return setup.coordinateSystems.Load(path); });
    setup.toolTable.Clear();
    const juce::String tools =
        LoadTable(profile, "ToolTable.txt", [&](const juce::String& path) { return setup.toolTable.Load(path); });
    if (problem.isEmpty())
        problem = tools;
    Interpreter::SetMachineOptions(setup);
    interp.runtime.systemParams.Set("_start_firstline", 0.0);
    interp.runtime.systemParams.Set("_start_lastline", 0.0);
    interp.RegisterSystemParams();
    return problem;
}

} // namespace SettingsApply
