#include "commands/scripts/MachineScriptSide.h"

#include "controllers/state/MachineState.h"

namespace {

MachineState* Machine() { return theMachineState.load(); }
MotionEngine* Engine() { return theMotionEngine.load(); }

} // namespace

bool MachineScriptSide::CanRunCode()
{
    MotionEngine* engine = Engine();
    return engine != nullptr && engine->CanRunCode();
}

bool MachineScriptSide::RunCode(const juce::String& text, MotionEngine::CompletionFn completion)
{
    MotionEngine* engine = Engine();
    return engine != nullptr && engine->RunCode(text, completion);
}

void MachineScriptSide::QueueImmediate(std::unique_ptr<MotionCmd::Data> record)
{
    if (MotionEngine* engine = Engine())
        engine->QueueImmediate(record.release()); // the engine owns it from here, also when it refuses it
}

bool MachineScriptSide::IsReady()
{
    const MachineState* machine = Machine();
    return machine != nullptr && machine->isinit && machine->versionOk;
}

bool MachineScriptSide::IsEngineIdle()
{
    const MotionEngine* engine = Engine();
    return engine == nullptr || engine->GetState() == MotionEngine::Idle;
}

uint32_t MachineScriptSide::GetOutputWord()
{
    const MachineState* machine = Machine();
    return machine != nullptr ? static_cast<uint32_t>(machine->output) : 0u;
}

double MachineScriptSide::GetSpindleSpeed()
{
    const MachineState* machine = Machine();
    if (machine == nullptr)
        return 0.0;
    const double speed = machine->spindle;
    return speed == speed ? speed : 0.0; // NaN while unknown
}

AxisVector MachineScriptSide::GetMachinePosition()
{
    AxisVector position;
    position.SetUnset();
    if (const MachineState* machine = Machine())
        for (int axis = 0; axis < MachineState::kAxisCount; ++axis)
            *position.AxisPtr(axis) = machine->machine[axis];
    return position;
}

ScriptMachinePort& TheMachineScriptSide()
{
    static MachineScriptSide port;
    return port;
}
