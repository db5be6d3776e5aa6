// The protocol over the running program's shared state: an "estop" line
// engages the machine's emergency stop on the thread that reads it.
#include "commands/text/ProgramText.h"

#include "controllers/sim/ControllerSim.h"
#include "interpreter/machine/MachineState.h"
#include "settings/SettingsIO.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/Kinematics_Trivial.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// No message loop runs here, as none does while the window is busy opening
// a big file: the e-stop must not wait for one.
TEST(ProgramTextEStop, AnEStopLineEngagesTheMachineWithoutTheMessageThread)
{
    LoadSettings();
    InstallKinematics(std::make_unique<Kinematics_Trivial>());
    RegisterSimulatorDriver();
    {
        MachineState machine;
        theMachineState = &machine;
        machine.ConnectConfigured();
        ASSERT_TRUE(machine.IsConnected());
        auto* sim = dynamic_cast<ControllerSim*>(machine.controller.get());
        ASSERT_NE(sim, nullptr);
        ASSERT_FALSE(sim->EStopActive());

        ProgramTextEnvironment environment;
        EXPECT_EQ(ProcessText("estop", environment), juce::String(kTakenReply));
        EXPECT_TRUE(sim->EStopActive());

        theMachineState = nullptr;
        machine.Disconnect();
    }
    InstallKinematics(nullptr);
    CollectRetiredKinematics();
}

// Without a connected controller the line is taken and nothing is sent.
TEST(ProgramTextEStop, WithoutAControllerTheLineIsStillTaken)
{
    MachineState machine;
    theMachineState = &machine;
    ProgramTextEnvironment environment;
    EXPECT_EQ(ProcessText("estop", environment), juce::String(kTakenReply));
    EXPECT_FALSE(machine.IsConnected());
    theMachineState = nullptr;
}

} // namespace
