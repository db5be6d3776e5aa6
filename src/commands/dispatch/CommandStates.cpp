// Sampling the state, applying the enable and tick rules, the toolbar pass,
// the enabled-only entry of the dispatcher and the emergency stop.
#include "commands/dispatch/Command.h"

#include "hooks/MainFormHooks.h"
#include "commands/table/CommandIds.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

// Takes one snapshot of ports, settings and interpreter, so that a pass over many commands judges
// them all by the same values. A null port leaves its fields at the sample's defaults.
CommandStateSample Command::SampleState() const
{
    CommandStateSample s;
    s.busy = ports.window != nullptr && ports.window->IsBusy();
    // A loaded preview is not enough: with no program lines the sample still counts as not loaded.
    s.loaded = ports.preview != nullptr && ports.preview->IsLoaded() && theProgram.GetLineCount() > 0;
    if (MachinePort* machine = ports.machine) {
        s.connected = machine->IsConnected();
        s.firmwareAccepted = machine->IsFirmwareAccepted();
        s.engineIdle = machine->IsEngineIdle();
        s.bufferEmpty = machine->IsBufferEmpty();
        s.ctrl = machine->GetCtrl();
        s.controllerType = machine->GetControllerType();
        s.outputWord = machine->GetOutputWord();
        // Running() is asked of the sample itself, so this stays below the machine fields filled
        // above. CanRunCode is asked only when Running() holds.
        s.canRunCodeWhileRunning = s.Running() && machine->CanRunCode();
    }
    s.displayCoolantCmd = theSettings.displayCoolantCmd;
    s.displaySpindleCmd = theSettings.displaySpindleCmd;
    s.ioOutputMistPin = theSettings.ioOutputMistPin;
    s.ioOutputFloodPin = theSettings.ioOutputFloodPin;
    s.ioOutputSpindlePin = theSettings.ioOutputSpindlePin;
    s.singleStepEnabled = theSettings.singleStepEnabled;
    s.pauseOptionalEnabled = theSettings.pauseOptionalEnabled;
    s.ignoreLimits = theSettings.ignoreLimits;

    const Interpreter::ModalState& modal = theInterp.runtime.modal;
    const Interpreter::Transformation& transformation = theInterp.transformation;
    s.transformationEnabled = modal.transformationEnabled;
    s.transformationNotIdentity = MatrixIsNotIdentity(transformation.matrix);
    s.undoSteps = static_cast<int>(transformation.undoList.size());
    s.warpEnabled = modal.warpEnabled;
    s.warpPoints = transformation.warpPoints.Count();
    s.axisCopyMode = transformation.mode;
    s.spindleDirection = modal.spindle;
    s.coordinateSystem = modal.coordinateSystem;

    if (ports.listing != nullptr)
        s.selectedLinePositionKnown = ports.listing->GetSelectedLinePosition().AllSet();
    return s;
}

// Applies one command's rule to its table entry. True means that the entry exists and a rule
// handled the id, not that a flag changed.
bool Command::UpdateState(int id, const CommandStateSample& sample)
{
    CommandEntry* entry = GetEntry(id);
    const CommandRuleResult rule = EvaluateCommandRule(id, sample, CommandConditions(sample));
    if (entry == nullptr || !rule.handled)
        return false;
    // A rule may set one flag without the other; the flag it does not set keeps its earlier value.
    if (rule.setsEnabled)
        entry->enabled = rule.enabled;
    if (rule.setsTicked)
        entry->ticked = rule.ticked;
    return true;
}

// Updates the entries from first to last, both included. A 0 leaves that end open: (0, 0) covers 1
// to kLast, (5, 0) covers 5 to kLast. Other values are clamped to that range.
void Command::UpdateStates(int first, int last)
{
    if (first == 0)
        first = 1;
    if (last == 0)
        last = CommandId::kLast;
    first = std::max(first, 1);
    last = std::min(last, CommandId::kLast);
    const CommandStateSample sample = SampleState();
    for (int id = first; id <= last; ++id)
        UpdateState(id, sample);
}

void Command::RefreshAll()
{
    // The entries come first, because the toolbar loop below copies their flags.
    UpdateStates(0, 0);
    MainWindowPort* window = ports.window;
    if (window == nullptr)
        return;
    for (const MainWindowPort::ToolbarItem& item : window->GetToolbarItems()) {
        const int id = CommandId::OfToolbarItem(item.itemId);
        // A negative id marks an item without a command; it is shown enabled and unticked.
        if (id < 0) {
            window->SetToolbarItemState(item, true, false);
            continue;
        }
        if (const CommandEntry* entry = GetEntry(id))
            window->SetToolbarItemState(item, entry->enabled, entry->ticked);
    }
}

// An idle engine with a buffer that is not yet empty still counts as running. Without a connected
// machine whose firmware is accepted, the answer is false.
bool Command::IsMachineRunning() const
{
    MachinePort* machine = ports.machine;
    return machine != nullptr && machine->IsConnected() && machine->IsFirmwareAccepted()
           && (!machine->IsEngineIdle() || !machine->IsBufferEmpty());
}

bool Command::ExecuteIfEnabled(int id, const CommandValue* value, int flags)
{
    // The emergency stop skips the lookup and the enabled test, so no rule can hold it back.
    if (id == CommandId::kEmergencyStop)
        return Execute(id, value, flags);
    const CommandEntry* entry = GetEntry(id);
    if (entry == nullptr) {
        MainFormHooks::PostLog("Command " + juce::String(id) + " does not exist");
        return false;
    }
    // Id 0 must not reach UpdateStates, which would read (0, 0) as the whole table.
    if (id >= 1)
        UpdateStates(id, id);
    // entry points into the table, so it shows the flag that UpdateStates has just written.
    if (!entry->enabled)
        return false;
    return Execute(id, value, flags);
}

void Command::EngageEmergencyStop()
{
    if (MachinePort* machine = ports.machine; machine != nullptr && machine->IsConnected())
        machine->SetEmergencyStop(true);
    if (PreviewPort* preview = ports.preview; preview != nullptr && preview->IsLoading())
        preview->RequestAbort();
    RefreshAll();
}

void Command::ReleaseEmergencyStop()
{
    if (MachinePort* machine = ports.machine; machine != nullptr && machine->IsConnected())
        machine->SetEmergencyStop(false);
    RefreshAll();
}

// Keeps no flag of its own: the machine's control word decides the direction. Without a connected
// machine it takes the engage path.
void Command::ToggleEmergencyStop()
{
    MachinePort* machine = ports.machine;
    if (machine != nullptr && machine->IsConnected() && IsEmergencyStopEngaged(machine->GetCtrl())) {
        // Engaging aborts a loading preview itself; releasing does not, so this path does it here.
        if (PreviewPort* preview = ports.preview; preview != nullptr && preview->IsLoading())
            preview->RequestAbort();
        ReleaseEmergencyStop();
        return;
    }
    EngageEmergencyStop();
}
