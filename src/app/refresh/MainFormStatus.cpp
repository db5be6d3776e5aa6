/*
 * Feeds the status row's rules and carries out what they decide. On each refresh the read source
 * fills a snapshot of inputs, the rules take it, and they answer by calling the output methods
 * here, which write to the form or go on to the other sources. The program's own sources look up
 * the global objects anew on each call and treat a null one as absent, so a tick may run before
 * the machine, engine or loader exists.
 */
#include "app/refresh/MainFormStatus.h"

#include "hooks/MainFormHooks.h"
#include "app/mainform/MainForm.h"
#include "platform/StartRecords.h"
#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "interpreter/machine/MachineState.h"
#include "motion/engine/MotionEngine.h"
#include "settings/MySettings.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"
#include "view3d/loader/GCodeLoader.h"

namespace MainFormStatusParts {

// Fields keep their defaults where the object behind them is absent; progress and estimate are
// read only during a run.
StatusRow::Inputs ReadProgram(bool busy)
{
    StatusRow::Inputs in;
    in.busy = busy;
    MachineState* machine = theMachineState.load();
    in.machineExists = machine != nullptr;
    if (machine != nullptr) {
        in.connected = machine->isinit;
        in.firmwareAccepted = machine->versionOk;
        in.model = machine->type;
        in.bufferUtilisation = machine->bufferutil;
        in.outputs = machine->output;
        in.executingIndex = machine->sourceidx;
    }
    in.running = IsMachineRunning();
    if (in.running)
        if (const GCode_Loader* loader = theGCodeLoader.load()) {
            in.progressFraction = loader->GetProgressFraction();
            in.estimatedSeconds = loader->GetEstimatedTime();
        }
    return in;
}

int ProgramLineAtIndex(int ringIndex)
{
    MotionEngine* engine = theMotionEngine.load();
    // -1 stands for no line, as when there is no engine to ask.
    return engine != nullptr ? engine->GetRing().GetLineAtIndex(ringIndex) : -1;
}

// The listing moves through a posted call, so a slow listing never delays
// the tick; the simulated position stays. The ring's program lines count
// from 0, as the listing's rows do.
void PostShowProgramLine(int line)
{
    // The command object is looked up when the posted call runs, since it may have gone by then;
    // the line is captured by value.
    juce::MessageManager::callAsync([line] {
        if (Command* command = theCommand.load())
            if (ListingPort* listing = command->GetPorts().listing)
                listing->ShowLine(line);
    });
}

StartupChecks::Facts ProgramFacts()
{
    StartupChecks::Facts f;
    f.settingsWritable = theSettingsWritable;
    // The error text and the damaged copy's path are filled only when loading failed.
    if (theMySettings != nullptr && !theMySettings->LoadedOk()) {
        f.settingsReadError = theMySettings->LoadError();
        f.damagedSettingsCopy = theMySettings->BadFileCopy().getFullPathName();
    }
    f.isAdmin = theIsAdmin;
    f.processors = juce::SystemStats::getNumCpus();
    f.memoryMegabytes = juce::SystemStats::getMemorySizeInMegabytes();
    f.osName = juce::SystemStats::getOperatingSystemName();
    f.cpuVendor = juce::SystemStats::getCpuVendor();
    if (MachineState* machine = theMachineState.load()) {
        f.machineExists = true;
        f.connected = machine->isinit;
        f.firmwareAccepted = machine->versionOk;
    }
    return f;
}

void WarnAsync(const juce::String& warning)
{
    MainFormHooks::ShowAlert(2, {}, warning, nullptr);
}

} // namespace MainFormStatusParts

MainFormStatus::Sources MainFormStatus::ProgramSources()
{
    // Filled by position: the order must match the members of Sources.
    return {&MainFormStatusParts::ReadProgram, &MainFormStatusParts::ProgramLineAtIndex,
            &MainFormStatusParts::PostShowProgramLine, &MainFormStatusParts::ProgramFacts,
            &MainFormStatusParts::WarnAsync};
}

MainFormStatus::MainFormStatus(MainForm& f, Sources s) : form(f), sources(std::move(s)) {}

void MainFormStatus::refresh()
{
    // The rules call back into this object during Tick. Unlike the other sources, read is called
    // without a test for empty, so whoever builds a Sources must supply it.
    rules.Tick(sources.read(form.IsBusy()), *this);
}

void MainFormStatus::SetLampColour(uint32_t argb)
{
    // Skips the setter when the lamp already has this colour.
    if (form.GetLamp().GetColour().getARGB() != argb)
        form.GetLamp().SetColour(juce::Colour(argb));
}

void MainFormStatus::SetLampText(const juce::String& text)
{
    form.GetLamp().SetText(text);
}

void MainFormStatus::SetBufferValue(double value)
{
    form.GetBufferBar().SetValue(value);
}

double MainFormStatus::GetBufferValue()
{
    return form.GetBufferBar().GetValue();
}

void MainFormStatus::RefreshCommands()
{
    if (Command* command = theCommand.load())
        command->RefreshAll();
}

int MainFormStatus::LineAtIndex(int ringIndex)
{
    // An empty source answers as if there were no line.
    return sources.lineAtIndex ? sources.lineAtIndex(ringIndex) : -1;
}

void MainFormStatus::PostShowLine(int line)
{
    if (sources.showLine)
        sources.showLine(line);
}

void MainFormStatus::SetProgress(double value)
{
    form.SetProgressValue(value);
}

void MainFormStatus::SetProgressText(const juce::String& text, bool percentage)
{
    MyProgressBar& bar = form.GetProgressBar();
    bar.setPercentageDisplay(percentage);
    bar.setTextToDisplay(text);
    bar.repaint();
}

void MainFormStatus::RunStartupChecks()
{
    // Without a facts source the checks run on default facts.
    const StartupChecks::Facts facts = sources.facts ? sources.facts() : StartupChecks::Facts{};
    // Translated with the English text as the key.
    const auto translate = [](const juce::String& text) { return TranslateWithDefault(text); };
    const juce::StringArray warnings = StartupChecks::Warnings(facts, translate);
    const StartupChecks::Description d = StartupChecks::Describe(facts);
    SetSettingText(theSettings.os, d.os);
    SetSettingText(theSettings.cpu, d.cpu);
    theSettings.mem = d.mem;
    SetSettingText(theSettings.gfx, d.gfx);
    // The computer's description is in the settings before the first warning goes out, and is
    // recorded even when no warn source is set.
    if (sources.warn)
        for (const juce::String& warning : warnings)
            sources.warn(warning);
}
