// The command layer over the real machine side: the machine port on the
// machine status and the engine, and the command object on the simulated
// controller (enable rules, the emergency stop, jogs).
#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "motion/engine/EngineTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using enginetest::MachineEnvironment;
using enginetest::WaitFor;

// Runs the command object over the real machine port, first with a machine status filled in by
// hand, then with the simulated controller and the engine. The simulator tests connect, start the
// engine, make the command and wait until the firmware is accepted, in that order, before they ask
// which commands are enabled. Presses then go through the command object to the engine, and since
// their effect shows up later, the tests poll for it with WaitFor instead of reading it once.
class MachineSide : public MachineEnvironment {
protected:
    void TearDown() override
    {
        // The global only points at the object that command owns, so it is cleared before that
        // object is destroyed. The base environment goes last, because the command still holds a
        // port onto its machine.
        theCommand = nullptr;
        command.reset();
        MachineEnvironment::TearDown();
    }

    void MakeCommand()
    {
        CommandSetup setup;
        setup.profileFolder = profile.dir();
        command = std::make_unique<Command>(setup);
        CommandPorts ports;
        ports.machine = &TheMachineSide();
        command->SetPorts(ports);
        theCommand = command.get();
    }

    bool Enabled(int id)
    {
        // The enabled flag is the result of the last update, so the row is refreshed before it is
        // read.
        command->UpdateStates(id, id);
        return command->GetEntry(id)->enabled;
    }

    korvtest::TempDir profile;
    std::unique_ptr<Command> command;
};

} // namespace

TEST_F(MachineSide, StatusWithoutControllerOrEngine)
{
    MachinePort& port = TheMachineSide();
    EXPECT_FALSE(port.IsConnected());
    EXPECT_TRUE(port.IsEngineIdle()); // no engine
    EXPECT_EQ(port.GetCtrl(), 0);
    EXPECT_FALSE(port.CanRunCode());
    EXPECT_FALSE(port.GetMachinePosition().AnySet());
    EXPECT_FALSE(port.RevertBoardToV1()); // not the maker's board
    port.CheckBoardMemory();
    port.SetEmergencyStop(true); // nothing connected: nothing happens
    EXPECT_FALSE(IsMachineRunning());

    machine->isinit = true;
    machine->versionOk = true;
    machine->bufferempty = false;
    machine->type = 258;
    machine->output = 0x5u;
    // Each axis gets a different value, so a swapped axis would show: the last one, index 8, holds
    // 8 * 1.5 = 12.0, which is read back as W below.
    for (int axis = 0; axis < 9; ++axis)
        machine->machine[axis] = axis * 1.5;
    EXPECT_TRUE(port.IsConnected());
    EXPECT_TRUE(port.IsFirmwareAccepted());
    EXPECT_FALSE(port.IsBufferEmpty());
    EXPECT_EQ(port.GetControllerType(), 258);
    EXPECT_EQ(port.GetOutputWord(), 0x5u);
    EXPECT_EQ(port.GetMachinePosition().W, 12.0);
    EXPECT_TRUE(IsMachineRunning());
    EXPECT_FALSE(port.RevertBoardToV1()); // a board without a device
    machine->Reset();
}

TEST_F(MachineSide, EmergencyStopOnTheSimulatorEngagesAndStaysEngaged)
{
    ConnectSimulator();
    StartEngine();
    MakeCommand();
    ASSERT_TRUE(WaitFor([&] { return TheMachineSide().IsFirmwareAccepted(); }));
    EXPECT_TRUE(Enabled(229));
    EXPECT_FALSE(command->GetEntry(229)->ticked);
    EXPECT_TRUE(Enabled(1146)); // jogs while connected and idle

    EXPECT_TRUE(command->ExecuteIfEnabled(229));
    // The stop counts as engaged from ctrl 8 upwards, so the test waits for the range and not for
    // one exact value.
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() >= 8; }));
    // Called with 0, 0, the update reaches both the stop's row and the jog's row, which are read
    // next.
    command->UpdateStates(0, 0);
    EXPECT_TRUE(command->GetEntry(229)->ticked);
    EXPECT_FALSE(command->GetEntry(1146)->enabled);
    EXPECT_FALSE(command->GetEntry(262)->enabled); // outputs need ctrl < 8

    // A second press is no release.
    EXPECT_TRUE(command->ExecuteIfEnabled(229));
    EXPECT_GE(engine->GetCtrl(), 8);
    EXPECT_TRUE(Sim() != nullptr);

    // Release has its own call; the command's id can only engage the stop. Afterwards ctrl has to
    // come back to exactly 0.
    command->ReleaseEmergencyStop();
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == 0; }));
    command->UpdateStates(0, 0);
    EXPECT_FALSE(command->GetEntry(229)->ticked);
}

TEST_F(MachineSide, StartNeedsAProgramAndJogStopsThroughTheDispatcher)
{
    ConnectSimulator();
    StartEngine();
    MakeCommand();
    ASSERT_TRUE(WaitFor([&] { return TheMachineSide().IsFirmwareAccepted(); }));
    EXPECT_FALSE(Enabled(230)); // nothing loaded (no preview)
    EXPECT_FALSE(Enabled(231));
    EXPECT_FALSE(Enabled(232));
    EXPECT_TRUE(Enabled(882));  // scripts may run

    theSettings.jogSpeed = 5.0;
    // The last argument is the key state: 1 presses the jog and 0, further down, releases it.
    EXPECT_TRUE(command->ExecuteIfEnabled(1147, nullptr, 1));
    ASSERT_TRUE(WaitFor([&] {
        double speed = 0;
        // The speed is only an output the call requires; the direction is what counts, 2 for this
        // jog and 0 once it has stopped.
        return engine->GetJogDir(speed) == 2;
    }));
    EXPECT_TRUE(command->Execute(1147, nullptr, 0)); // released: the jog stops
    ASSERT_TRUE(WaitFor([&] {
        double speed = 0;
        return engine->GetJogDir(speed) == 0;
    }));
    ASSERT_TRUE(WaitIdle());
}
