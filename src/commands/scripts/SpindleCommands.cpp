// Mist, flood, spindle and its direction, the eight outputs, tool change and
// tool select. Coolant and spindle work in one of two modes, chosen by the
// settings displayCoolantCmd and displaySpindleCmd: 0 hands one record to
// the engine's immediate list, any other value runs the M code as G-code.
#include "commands/scripts/MachineScripts.h"

#include "commands/hooks/CommandHooks.h"
#include "commands/table/CommandIds.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <cmath>

namespace {

// Command ids of the entries whose enabled and ticked flags the toggles below use. The output ids
// follow one another from kFirstOutput, so output index 2 is command 270.
constexpr int kMist = 262;
constexpr int kFlood = 263;
constexpr int kSpindle = 264;
constexpr int kSpindleCw = 265;
constexpr int kSpindleCcw = 266;
constexpr int kOutputsMenu = 267;
constexpr int kFirstOutput = 268;

// Output numbers start at 1 and bits at 0: output 3 tests bit 2, mask 4. The range test comes
// first because shifting a 32-bit value by less than 0 or more than 31 places is undefined.
bool OutputBitSet(uint32_t word, int outputNumber)
{
    return outputNumber >= 1 && outputNumber <= 32 && (word & (1u << (outputNumber - 1))) != 0;
}

// A pin setting outside 1 .. 32 counts as no pin, and the state is then taken from elsewhere.
bool PinConfigured(int pin) { return pin >= 1 && pin <= 32; }

// The common start of the records queued here. The caller then fills the one payload that belongs
// to type.
std::unique_ptr<MotionCmd::Data> ImmediateRecord(MotionCmd::Type type)
{
    auto record = std::make_unique<MotionCmd::Data>();
    record->type = type;
    record->line = -1;
    record->ringIndex = -1;
    return record;
}

// A null entry is ignored, so the result of Entry() can be passed on unchecked.
void Tick(CommandEntry* entry, bool ticked)
{
    if (entry != nullptr)
        entry->ticked = ticked;
}

bool Ticked(const CommandEntry* entry) { return entry != nullptr && entry->ticked; }

} // namespace

// ---------------------------------------------------------------------------
// The state the toggles decide from

bool MachineScripts::IsCoolantOn(bool mist)
{
    // The sources are asked in order of how directly they show the state: the reported output bit
    // when a pin is set, the interpreter's modal state while the engine is idle, and otherwise the
    // remembered state.
    const int pin = mist ? theSettings.ioOutputMistPin : theSettings.ioOutputFloodPin;
    if (PinConfigured(pin))
        return OutputBitSet(machine.GetOutputWord(), pin);
    // The modal state may be read only while idle, as a run's own thread changes it. The
    // remembered state is read with an atomic load and can be used during a run.
    if (machine.IsEngineIdle()) {
        const Interpreter::ModalState& modal = theInterp.runtime.modal;
        return (mist ? modal.mist : modal.flood) == 1;
    }
    return (mist ? theRememberedStates.mist : theRememberedStates.flood).load() == 1;
}

bool MachineScripts::IsMistOn() { return IsCoolantOn(true); }
bool MachineScripts::IsFloodOn() { return IsCoolantOn(false); }

bool MachineScripts::IsSpindleOn()
{
    const int pin = theSettings.ioOutputSpindlePin;
    if (PinConfigured(pin))
        return OutputBitSet(machine.GetOutputWord(), pin);
    // Only a speed other than 0 settles the question. A reported 0 can also mean unknown, so it
    // falls through to the stored states.
    if (machine.IsReady() && machine.GetSpindleSpeed() != 0.0)
        return true;
    if (machine.IsEngineIdle())
        return theInterp.runtime.modal.spindle != 0;
    return theRememberedStates.spindle.load() != 0;
}

// The interpreter's state is written only while no run uses the
// interpreter (its thread owns it then); the remembered state always.
void MachineScripts::SetInterpreterCoolant(bool mist, bool on)
{
    (mist ? theRememberedStates.mist : theRememberedStates.flood) = on ? 1 : 0;
    if (!machine.IsEngineIdle())
        return;
    Interpreter::ModalState& modal = theInterp.runtime.modal;
    (mist ? modal.mist : modal.flood) = on ? 1 : 0;
}

// State is 0 for stopped, 1 for clockwise and 2 for counter-clockwise. The spindle record uses 0,
// 1 and -1 instead, so callers must convert.
void MachineScripts::SetInterpreterSpindle(int state)
{
    theRememberedStates.spindle = state;
    if (machine.IsEngineIdle())
        theInterp.runtime.modal.spindle = state;
}

// Ownership of the record passes to the machine port; a caller must fill in everything before this
// call and not touch the record afterwards.
void MachineScripts::Queue(std::unique_ptr<MotionCmd::Data> record) { machine.QueueImmediate(std::move(record)); }

// ---------------------------------------------------------------------------
// Coolant

void MachineScripts::ToggleCoolant(int id, bool mist)
{
    CommandEntry* entry = Entry(id);
    if (entry == nullptr || !entry->enabled) {
        Refresh();
        return;
    }
    // Read once, before anything is sent: the command, the stored state and the tick are all
    // derived from this one answer.
    const bool on = IsCoolantOn(mist);
    if (theSettings.displayCoolantCmd != 0) {
        if (machine.CanRunCode()) {
            const char* text = mist ? (on ? "M17" : "M7") : (on ? "M18" : "M8");
            // The remembered state changes only when RunText accepts the text, so a refusal keeps
            // the earlier value.
            if (RunText(text, done))
                (mist ? theRememberedStates.mist : theRememberedStates.flood) = on ? 0 : 1;
            Tick(entry, !on);
        }
    } else if (machine.IsReady()) {
        auto record = ImmediateRecord(mist ? MotionCmd::CoolantMist : MotionCmd::CoolantFlood);
        // The record carries the new state, not the present one: with mist on, it gets 0 and the
        // stored state and tick become off as well.
        record->coolant.on = on ? 0 : 1;
        record->coolant.immediate = 1;
        Queue(std::move(record));
        SetInterpreterCoolant(mist, !on);
        Tick(entry, !on);
    }
    Refresh();
}

void MachineScripts::ToggleMist() { ToggleCoolant(kMist, true); }
void MachineScripts::ToggleFlood() { ToggleCoolant(kFlood, false); }

// ---------------------------------------------------------------------------
// Spindle

void MachineScripts::RunSpindleText(const char* text)
{
    // This mode does not ask the engine first: a busy engine refuses, and
    // the refusal is shown.
    RunText(text, done);
}

// All three spindle entries must be enabled, since the ticks of the two direction entries decide
// which way a standing spindle starts.
void MachineScripts::ToggleSpindle()
{
    CommandEntry* spindle = Entry(kSpindle);
    CommandEntry* cw = Entry(kSpindleCw);
    CommandEntry* ccw = Entry(kSpindleCcw);
    if (!Enabled(kSpindle) || !Enabled(kSpindleCw) || !Enabled(kSpindleCcw)) {
        Refresh();
        return;
    }
    const bool on = IsSpindleOn();
    if (theSettings.displaySpindleCmd != 0) {
        // A running spindle gets M5. A standing one gets M3 when clockwise is ticked, else M4.
        RunSpindleText(on ? "M5" : Ticked(cw) ? "M3" : "M4");
        Tick(spindle, !on);
    } else if (machine.IsReady()) {
        const int direction = on ? 0 : Ticked(ccw) ? -1 : 1;
        // Converts the record's direction to the interpreter's numbering: -1 becomes 2, while 0
        // and 1 stay the same.
        SetInterpreterSpindle(direction == 0 ? 0 : direction == 1 ? 1 : 2);
        Tick(spindle, direction != 0);
        // On a stop the direction ticks are left alone, so the next start turns the same way
        // again.
        if (direction != 0) {
            Tick(ccw, direction == -1);
            Tick(cw, direction == 1);
        }
        auto record = ImmediateRecord(MotionCmd::Spindle);
        record->spindle.state = direction;
        // The speed goes out without its sign because state already holds the direction.
        record->spindle.rpm = std::fabs(theInterp.runtime.modal.spindleSpeed);
        record->spindle.immediate = 1;
        Queue(std::move(record));
    }
    Refresh();
}

void MachineScripts::SetSpindleDirection()
{
    CommandEntry* cw = Entry(kSpindleCw);
    CommandEntry* ccw = Entry(kSpindleCcw);
    if (!Enabled(kSpindle) || !Enabled(kSpindleCw) || !Enabled(kSpindleCcw)) {
        Refresh();
        return;
    }
    if (theSettings.displaySpindleCmd != 0) {
        // The old tick is kept in a variable because both ticks are rewritten before the M code is
        // chosen. With counter-clockwise ticked before, the ticks swap and a turning spindle gets
        // M3; a standing one gets no code.
        const bool wasCcw = Ticked(ccw);
        Tick(ccw, !wasCcw);
        Tick(cw, wasCcw);
        if (IsSpindleOn())
            RunSpindleText(wasCcw ? "M3" : "M4");
    } else if (machine.IsReady()) {
        const double speed = machine.GetSpindleSpeed();
        // At speed 0 nothing is sent. The swapped ticks are the whole effect, and ToggleSpindle
        // reads them at the next start.
        if (speed == 0.0) {
            const bool wasCcw = Ticked(ccw);
            Tick(ccw, !wasCcw);
            Tick(cw, wasCcw);
        } else {
            // While turning, the reported sign decides and not the ticks: a speed of 800 stores
            // state 2 and ticks counter-clockwise, even if the ticks had disagreed.
            const bool turningCw = speed > 0.0;
            SetInterpreterSpindle(turningCw ? 2 : 1);
            Tick(ccw, turningCw);
            Tick(cw, !turningCw);
            auto record = ImmediateRecord(MotionCmd::SpindleCmd);
            record->spindleCmd.code = 2; // reverse
            record->spindleCmd.immediate = 1;
            Queue(std::move(record));
        }
    }
    Refresh();
}

// Sends the interpreter's speed with the direction the controller reports, so a new speed does not
// change the direction. A reported speed of 0 gives state 0, which does not start the spindle.
void MachineScripts::QueueSpindleSpeedUpdate()
{
    if (!machine.IsReady())
        return;
    const double speed = machine.GetSpindleSpeed();
    auto record = ImmediateRecord(MotionCmd::Spindle);
    record->spindle.state = speed > 0.0 ? 1 : speed < 0.0 ? -1 : 0;
    record->spindle.rpm = std::fabs(theInterp.runtime.modal.spindleSpeed);
    record->spindle.immediate = 1;
    Queue(std::move(record));
}

// ---------------------------------------------------------------------------
// Outputs and tools

void MachineScripts::ToggleOutput(int index)
{
    // The index counts from 0 and is checked before it is added to kFirstOutput, so no other
    // command's entry is looked up.
    if (index >= 0 && index < CommandId::kOutputs.Size() && Enabled(kOutputsMenu) && Enabled(kFirstOutput + index) &&
        machine.IsReady()) {
        auto record = ImmediateRecord(MotionCmd::Output);
        record->output.pin = index + 1;
        // The new value is the opposite of the bit in the reported output word, not of the tick.
        // For index 2, pin 3 is sent 0 when bit 2 is set.
        record->output.value = OutputBitSet(machine.GetOutputWord(), index + 1) ? 0 : 1;
        record->output.immediate = 1;
        Queue(std::move(record));
        CommandEntry* entry = Entry(kFirstOutput + index);
        Tick(entry, !Ticked(entry));
    }
    Refresh();
}

void MachineScripts::RunTool(int menuId, int tool)
{
    CommandEntry* entry = Entry(menuId);
    // Everything is checked before the parameter is written, so a refused call leaves the tool
    // number as it was.
    if (tool >= 1 && tool <= CommandId::kMaxToolCommand && entry != nullptr && entry->enabled && machine.CanRunCode()) {
        // Must be set before the script steps run, as this parameter is how the chosen tool number
        // reaches them.
        theInterp.runtime.systemParams.Set("_toolnumber_dlg", tool, Interpreter::kSystemIdPlain, nullptr,
                                           Interpreter::kUnitPlain);
        RunScriptSteps(*entry, done);
    }
    Refresh();
}

void MachineScripts::ChangeTool(int tool) { RunTool(CommandId::kToolChangeMenu, tool); }
void MachineScripts::SelectTool(int tool) { RunTool(CommandId::kToolSelectMenu, tool); }
