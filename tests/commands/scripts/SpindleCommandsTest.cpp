// Mist, flood, spindle, direction, outputs and the spindle speed update in
// both modes, over fakes.
#include "ScriptsFixture.h"

namespace scripttest {
namespace {

class SpindleCommands : public ScriptsFixture {
protected:
    void SetUp() override
    {
        ScriptsFixture::SetUp();
        theInterp.runtime.modal.spindle = 0;
        theInterp.runtime.modal.mist = 0;
        theInterp.runtime.modal.flood = 0;
        theInterp.runtime.modal.spindleSpeed = 0;
        theSettings.ioOutputMistPin = theSettings.ioOutputFloodPin = theSettings.ioOutputSpindlePin = 0;
    }

    void EnableSpindle()
    {
        for (const int id : {264, 265, 266})
            Enable(id);
    }
    bool Ticked(int id) { return command->GetEntry(id)->ticked; }
    void Tick(int id, bool on) { command->GetEntry(id)->ticked = on; }
};

TEST_F(SpindleCommands, MistAndFloodInGCodeMode)
{
    theSettings.displayCoolantCmd = 1;
    Enable(262);
    scripts->ToggleMist();
    Enable(263);
    scripts->ToggleFlood();
    EXPECT_EQ(machine.ran, (std::vector<std::string>{"M7", "M8"}));
    EXPECT_EQ(machine.completions[0], &Done);
    // Switched on by the program: the next press switches off.
    theInterp.runtime.modal.mist = 1;
    theInterp.runtime.modal.flood = 1;
    Enable(262);
    scripts->ToggleMist();
    Enable(263);
    scripts->ToggleFlood();
    EXPECT_EQ(machine.ran, (std::vector<std::string>{"M7", "M8", "M17", "M18"}));
    // No code taken: nothing runs.
    machine.canRunCode = false;
    Enable(262);
    scripts->ToggleMist();
    EXPECT_EQ(machine.ran.size(), 4u);
    EXPECT_TRUE(machine.queued.empty());
}

TEST_F(SpindleCommands, FloodInImmediateModeQueuesARecordAndSetsTheInterpretersFlag)
{
    theSettings.displayCoolantCmd = 0;
    Enable(263);
    scripts->ToggleFlood();
    ASSERT_EQ(machine.queued.size(), 1u);
    const QueuedRecord& r = machine.queued[0];
    EXPECT_EQ(r.type, MotionCmd::CoolantFlood);
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.immediate, 1);
    EXPECT_EQ(r.line, -1);
    EXPECT_EQ(r.ringIndex, -1);
    EXPECT_EQ(theInterp.runtime.modal.flood, 1);
    EXPECT_TRUE(machine.ran.empty());
    // Not connected: nothing.
    machine.ready = false;
    Enable(263);
    scripts->ToggleFlood();
    EXPECT_EQ(machine.queued.size(), 1u);
}

// Without an output pin the tick never shows the coolant on; the toggle
// must still switch it off again.
TEST_F(SpindleCommands, CoolantAndSpindleSwitchOffWithoutAnOutputPin)
{
    theSettings.displayCoolantCmd = 0;
    theSettings.displaySpindleCmd = 0;
    theSettings.ioOutputMistPin = 0;
    theSettings.ioOutputSpindlePin = 0;
    for (int press = 0; press < 4; ++press) {
        Enable(262);
        scripts->ToggleMist();
        EnableSpindle();
        scripts->ToggleSpindle();
    }
    ASSERT_EQ(machine.queued.size(), 8u);
    for (int press = 0; press < 4; ++press) {
        const bool on = press % 2 == 0;
        EXPECT_EQ(machine.queued[2 * press].type, MotionCmd::CoolantMist);
        EXPECT_EQ(machine.queued[2 * press].state, on ? 1 : 0) << press;
        EXPECT_EQ(machine.queued[2 * press + 1].type, MotionCmd::Spindle);
        EXPECT_EQ(machine.queued[2 * press + 1].state, on ? 1 : 0) << press;
    }
    // While a run goes on, the state these commands switched last decides.
    machine.engineIdle = false;
    Enable(262);
    scripts->ToggleMist(); // on
    theInterp.runtime.modal.mist = 0; // the running program's state is not the decider
    Enable(262);
    scripts->ToggleMist(); // off again
    EXPECT_EQ(machine.queued[8].state, 1);
    EXPECT_EQ(machine.queued[9].state, 0);
    // With a pin the controller's output decides.
    machine.engineIdle = true;
    theSettings.ioOutputMistPin = 3;
    machine.outputWord = 0x4;
    theInterp.runtime.modal.mist = 0;
    Enable(262);
    scripts->ToggleMist();
    EXPECT_EQ(machine.queued.back().state, 0);
}

TEST_F(SpindleCommands, TheSpindleInGCodeMode)
{
    theSettings.displaySpindleCmd = 1;
    EnableSpindle();
    Tick(265, true);
    scripts->ToggleSpindle(); // off, CW chosen
    EnableSpindle();
    Tick(265, false);
    Tick(266, true);
    scripts->ToggleSpindle(); // off, CCW chosen
    theInterp.runtime.modal.spindle = 1;
    EnableSpindle();
    scripts->ToggleSpindle(); // on
    EXPECT_EQ(machine.ran, (std::vector<std::string>{"M3", "M4", "M5"}));
    // This mode asks the engine nothing first; a refusal is shown.
    EXPECT_EQ(machine.canRunCodeAsked, 0);
    machine.acceptRun = false;
    EnableSpindle();
    scripts->ToggleSpindle();
    EXPECT_EQ(ShownAlerts::Texts().size(), 1u);
}

TEST_F(SpindleCommands, TheSpindleInImmediateMode)
{
    theSettings.displaySpindleCmd = 0;
    theInterp.runtime.modal.spindleSpeed = 1200;
    EnableSpindle();
    Tick(265, false);
    Tick(266, true);
    scripts->ToggleSpindle();
    ASSERT_EQ(machine.queued.size(), 1u);
    EXPECT_EQ(machine.queued[0].type, MotionCmd::Spindle);
    EXPECT_EQ(machine.queued[0].state, -1);
    EXPECT_EQ(machine.queued[0].rpm, 1200.0);
    EXPECT_EQ(machine.queued[0].immediate, 1);
    EXPECT_EQ(theInterp.runtime.modal.spindle, 2);
    // Turning: the controller reports the speed; the next press stops it.
    machine.spindleSpeed = -1200;
    EnableSpindle();
    scripts->ToggleSpindle();
    EXPECT_EQ(machine.queued[1].state, 0);
    EXPECT_EQ(theInterp.runtime.modal.spindle, 0);
}

TEST_F(SpindleCommands, TheDirection)
{
    // G-code mode, spindle off: the ticks swap and nothing runs.
    theSettings.displaySpindleCmd = 1;
    EnableSpindle();
    Tick(265, true);
    Tick(266, false);
    scripts->SetSpindleDirection();
    EXPECT_TRUE(machine.ran.empty());
    // The refresh keeps the ticks while the spindle is off.
    EXPECT_FALSE(Ticked(265));
    EXPECT_TRUE(Ticked(266));
    // Spindle on: the new direction runs.
    theInterp.runtime.modal.spindle = 2;
    EnableSpindle();
    Tick(265, false);
    Tick(266, true);
    scripts->SetSpindleDirection();
    EXPECT_EQ(machine.ran, std::vector<std::string>{"M3"});

    // Immediate mode at speed 0: only the ticks swap.
    theSettings.displaySpindleCmd = 0;
    theInterp.runtime.modal.spindle = 0;
    machine.spindleSpeed = 0;
    EnableSpindle();
    Tick(265, true);
    Tick(266, false);
    scripts->SetSpindleDirection();
    EXPECT_TRUE(machine.queued.empty());
    EXPECT_FALSE(Ticked(265));
    EXPECT_TRUE(Ticked(266));
    // Turning clockwise: reversed, the state counter-clockwise.
    machine.spindleSpeed = 800;
    EnableSpindle();
    scripts->SetSpindleDirection();
    ASSERT_EQ(machine.queued.size(), 1u);
    EXPECT_EQ(machine.queued[0].type, MotionCmd::SpindleCmd);
    EXPECT_EQ(machine.queued[0].state, 2);
    EXPECT_EQ(machine.queued[0].immediate, 1);
    EXPECT_EQ(theInterp.runtime.modal.spindle, 2);
}

TEST_F(SpindleCommands, OutputsAndTheSpindleSpeedUpdate)
{
    machine.outputWord = 0x4; // output 3 on
    Enable(267);
    Enable(270);
    scripts->ToggleOutput(2);
    ASSERT_EQ(machine.queued.size(), 1u);
    EXPECT_EQ(machine.queued[0].type, MotionCmd::Output);
    EXPECT_EQ(machine.queued[0].pin, 3);
    EXPECT_EQ(machine.queued[0].state, 0);
    EXPECT_EQ(machine.queued[0].immediate, 1);
    Enable(267, false);
    Enable(270);
    scripts->ToggleOutput(2);
    EXPECT_EQ(machine.queued.size(), 1u);

    theInterp.runtime.modal.spindleSpeed = 900;
    machine.spindleSpeed = -450;
    scripts->QueueSpindleSpeedUpdate();
    ASSERT_EQ(machine.queued.size(), 2u);
    EXPECT_EQ(machine.queued[1].type, MotionCmd::Spindle);
    EXPECT_EQ(machine.queued[1].state, -1);
    EXPECT_EQ(machine.queued[1].rpm, 900.0);
    machine.ready = false;
    scripts->QueueSpindleSpeedUpdate();
    EXPECT_EQ(machine.queued.size(), 2u);
}

} // namespace
} // namespace scripttest
