#pragma once
// The script commands on a machine: the engine's thread with the built-in
// interpolator and a controller (the simulator, or the fake board), the
// command object with its machine port, and the scripts object answering
// the dispatcher's operations, in a temporary profile. Runs are driven
// through the dispatcher as the menus drive them.
#include "ScriptsFixture.h"

#include "commands/machine/MachineSide.h"
#include "commands/scripts/MachineScriptSide.h"
#include "DialogAnswers.h"
#include "motion/engine/EngineTestSupport.h"

#include <atomic>
#include <map>

namespace scripttest {


using enginetest::Shown;
using enginetest::WaitFor;

inline std::atomic<int> runsDone{0};
inline void CountDone() { ++runsDone; }

class MachineScriptsRig : public enginetest::MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        enginetest::QuickMachine(theSettings);
        theSettings.speedFeed = 60000;
        Adjust(theSettings);
        Interpreter::PrepareInterpreter(theInterp, profile.dir());
        Connect();
        if (HasFatalFailure())
            return;
        StartEngine();
        CommandSetup setup;
        setup.profileFolder = profile.dir();
        command = std::make_unique<Command>(setup);
        theCommand = command.get();
        MachineScriptsSetup scriptSetup;
        scriptSetup.command = command.get();
        scriptSetup.profileFolder = profile.dir();
        scriptSetup.coordDialog = &dialog;
        scriptSetup.done = &CountDone;
        scriptSetup.doneReload = &CountDone;
        scriptSetup.loadProgram = [this](const juce::String& text) {
            LoadProgram(text.toStdString());
            loaded.push_back(text.toStdString());
        };
        scripts = std::make_unique<MachineScripts>(std::move(scriptSetup));
        operations = std::make_unique<ScriptOnlyOperations>(*scripts);
        CommandPorts ports;
        ports.machine = &TheMachineSide();
        ports.operations = operations.get();
        command->SetPorts(ports);
        runsDone = 0;
        ASSERT_TRUE(WaitFor([] { return TheMachineScriptSide().IsReady(); }));
        command->UpdateStates(0, 0);
    }

    void TearDown() override
    {
        SetGCodeDialogOpener({});
        engine.reset();
        operations.reset();
        scripts.reset();
        theCommand = nullptr;
        command.reset();
        MachineEnvironment::TearDown();
    }

    // The settings of the machine, before it connects.
    virtual void Adjust(SettingsData&) {}
    virtual void Connect() { ConnectSimulator(); }

    // Runs a command as the menu does, and waits for its run to end.
    bool Execute(int id, const CommandValue* value = nullptr)
    {
        const int before = runsDone.load();
        if (!command->ExecuteIfEnabled(id, value))
            return false;
        return WaitForRun(before);
    }
    // The end of a run, and the refresh that follows it in the program.
    bool WaitForRun(int before)
    {
        const bool ended = WaitFor([&] { return runsDone.load() > before; }) && WaitIdle() && Drained();
        command->UpdateStates(0, 0);
        return ended;
    }
    // G-code run as a script would be.
    bool Code(const std::string& text)
    {
        const int before = runsDone.load();
        return TheMachineScriptSide().RunCode(text, &CountDone) && WaitForRun(before);
    }
    virtual bool Drained()
    {
        return WaitFor([&] { return Sim()->PendingCount() == 0 && machine->bufferempty; });
    }

    juce::File Scripts() const { return profile.dir().getChildFile("Scripts"); }
    // Where the controller stands (machine coordinates).
    virtual double Machine(int axis) { return Sim()->AxisSteps(axis) / theSettings.motorStepsPerUnit[axis]; }
    double Param(const char* name) { return theInterp.runtime.systemParams.Get(name); }
    AxisVector Work()
    {
        AxisVector position = TheMachineScriptSide().GetMachinePosition(), work;
        theInterp.utils.ToWork(position, work, true);
        return work;
    }

    static void AnswerDialogs(std::map<std::string, double> values) { AnswerValueDialogs(std::move(values)); }

    korvtest::TempDir profile;
    FakeCoordDialog dialog;
    std::unique_ptr<Command> command;
    std::unique_ptr<MachineScripts> scripts;
    std::unique_ptr<ScriptOnlyOperations> operations;
    std::vector<std::string> loaded;
};

} // namespace scripttest
