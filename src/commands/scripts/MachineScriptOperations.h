#pragma once
// The dispatcher's command operations of the machine scripts, spindle,
// coolant, outputs and tools, answered by a MachineScripts object. The shell
// derives its operations object from this one and answers the others (files,
// view, program starts, camera offset, firmware, help) itself.
#include "commands/ports/CommandPorts.h"
#include "commands/scripts/MachineScripts.h"

class MachineScriptOperations : public CommandOperations {
public:
    explicit MachineScriptOperations(MachineScripts& scripts) : scripts(scripts) {}

    void ToggleMist() override { scripts.ToggleMist(); }
    void ToggleFlood() override { scripts.ToggleFlood(); }
    void ToggleSpindle() override { scripts.ToggleSpindle(); }
    // Either direction command toggles the direction.
    void SetSpindleDirection(int /*commandId*/) override { scripts.SetSpindleDirection(); }
    void ToggleOutput(int index) override { scripts.ToggleOutput(index); }
    void QueueSpindleSpeedUpdate() override { scripts.QueueSpindleSpeedUpdate(); }
    void ChangeTool(int tool) override { scripts.ChangeTool(tool); }
    void SelectTool(int tool) override { scripts.SelectTool(tool); }
    void RunMachineScript(int commandId) override { scripts.RunMachineScript(commandId); }
    void SetCoordDialogValues(const CommandValue& value) override { scripts.SetCoordDialogValues(&value); }
    void RunToCoords(int toValueCommandId) override { scripts.RunToCoords(toValueCommandId); }
    void RunUserDefined(int slot) override { scripts.RunUserDefined(slot); }
    void ReloadUserDefined() override { scripts.ReloadUserDefined(); }

    MachineScripts& Scripts() { return scripts; }

private:
    MachineScripts& scripts;
};
