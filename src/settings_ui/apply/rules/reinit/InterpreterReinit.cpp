#include "settings_ui/apply/rules/reinit/InterpreterReinit.h"

#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"

#include <string>
#include <utility>
#include <vector>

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

// What a restart would find again (what "Parameters.txt" keeps, and the
// tables a program changed and has not saved yet) but the preparation
// clears: the values of the persistent system parameters bound to the
// interpreter's state (the G92 offsets and the two home positions), and the
// active coordinate system.
struct KeptState {
    std::vector<std::pair<std::string, double>> boundValues;
    int32_t coordinateSystem = 1;
};

KeptState Keep(Interpreter::InterpCls& interp)
{
    KeptState kept;
    for (const auto& [key, entry] : interp.runtime.systemParams.GetEntries())
        if (entry.persistent && entry.boundValue != nullptr)
            kept.boundValues.emplace_back(key, *entry.boundValue);
    kept.coordinateSystem = interp.runtime.modal.coordinateSystem;
    return kept;
}

// Before the system parameters are registered again, so that the positions
// and offsets they derive are those of the kept state.
void Restore(Interpreter::InterpCls& interp, const KeptState& kept)
{
    Interpreter::NamedParamMap::Entries& entries = interp.runtime.systemParams.GetEntries();
    for (const auto& [key, value] : kept.boundValues) {
        const auto entry = entries.find(key);
        if (entry == entries.end() || entry->second.boundValue == nullptr)
            continue;
        *entry->second.boundValue = value;
        entry->second.value = value;
    }
    if (interp.setup.coordinateSystems.Get(kept.coordinateSystem) != nullptr)
        interp.runtime.modal.coordinateSystem = kept.coordinateSystem;
}

} // namespace

juce::String ReinitialiseInterpreter(Interpreter::InterpCls& interp, const juce::File& profile)
{
    const KeptState kept = Keep(interp);
    Interpreter::InterpSetup& setup = interp.setup;
    const bool keepSystems = setup.coordinateSystemsChanged != 0;
    const bool keepTools = setup.toolTableChanged != 0;

    interp.Init(nullptr, nullptr, nullptr);
    Interpreter::SetIncludePaths(interp, profile);
    juce::String problem;
    if (!keepSystems) {
        setup.coordinateSystems.Clear();
        problem = LoadTable(profile, "CoordinateSystem.txt",
                            [&](const juce::String& path) { return setup.coordinateSystems.Load(path); });
    }
    if (!keepTools) {
        setup.toolTable.Clear();
        const juce::String tools =
            LoadTable(profile, "ToolTable.txt", [&](const juce::String& path) { return setup.toolTable.Load(path); });
        if (problem.isEmpty())
            problem = tools;
    }
    Interpreter::SetMachineOptions(setup);
    // A kept table is still to be saved at the next program end.
    setup.coordinateSystemsChanged = keepSystems ? 1 : 0;
    setup.toolTableChanged = keepTools ? 1 : 0;
    interp.runtime.systemParams.Set("_start_firstline", 0.0);
    interp.runtime.systemParams.Set("_start_lastline", 0.0);
    Restore(interp, kept);
    interp.RegisterSystemParams();
    return problem;
}

} // namespace SettingsApply
