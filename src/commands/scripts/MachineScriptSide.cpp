#include "commands/scripts/MachineScriptSide.h"

#include "commands/machine/MachineSide.h"
#include "interpreter/machine/MachineState.h"

// The status and the engine's answers come through the command layer's
// machine port; running code, immediate records and the spindle are asked
// of the engine and the status here.
bool MachineScriptSide::CanRunCode() { return TheMachineSide().CanRunCode(); }

bool MachineScriptSide::RunCode(const juce::String& text, MotionEngine::CompletionFn completion)
{
    MotionEngine* engine = theMotionEngine.load();
    return engine != nullptr && engine->RunCode(text, completion);
}

void MachineScriptSide::QueueImmediate(std::unique_ptr<MotionCmd::Data> record)
{
    if (MotionEngine* engine = theMotionEngine.load())
        engine->QueueImmediate(record.release()); // the engine owns it from here, also when it refuses it
}

bool MachineScriptSide::IsReady()
{
    MachinePort& machine = TheMachineSide();
    return machine.IsConnected() && machine.IsFirmwareAccepted();
}

bool MachineScriptSide::IsEngineIdle() { return TheMachineSide().IsEngineIdle(); }

uint32_t MachineScriptSide::GetOutputWord() { return TheMachineSide().GetOutputWord(); }

double MachineScriptSide::GetSpindleSpeed()
{
    const MachineState* machine = theMachineState.load();
    if (machine == nullptr)
        return 0.0;
    const double speed = machine->spindle;
    return speed == speed ? speed : 0.0; // NaN while unknown
}

AxisVector MachineScriptSide::GetMachinePosition() { return TheMachineSide().GetMachinePosition(); }

ScriptMachinePort& TheMachineScriptSide()
{
    static MachineScriptSide port;
    return port;
}
