#pragma once
// The script commands' machine port over the motion engine theMotionEngine
// and the machine status theMachineState. Either may be absent (before
// start-up made it, after shutdown began): the machine then counts as not
// ready, nothing may run and records handed over are freed.
#include "commands/scripts/ScriptPorts.h"

class MachineScriptSide final : public ScriptMachinePort {
public:
    bool CanRunCode() override;
    bool RunCode(const juce::String& text, MotionEngine::CompletionFn completion) override;
    void QueueImmediate(std::unique_ptr<MotionCmd::Data> record) override;
    bool IsReady() override;
    bool IsEngineIdle() override;
    uint32_t GetOutputWord() override;
    double GetSpindleSpeed() override;
    AxisVector GetMachinePosition() override;
};

// The one machine port of the script commands.
ScriptMachinePort& TheMachineScriptSide();
