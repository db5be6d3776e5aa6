// The jog block and the position tabs on the simulated controller with the
// real motion engine: a pressed jog button moves the machine and its release
// stops it, a held button whose keep-alive stamp ages ends on the engine's
// dead-man, and the position tabs show where the machine stands.
#include "commands/machine/MachineSide.h"
#include "motion/engine/EngineTestSupport.h"
#include "panels/jog/JogPanel.h"
#include "panels/position/PositionPanels.h"
#include "panels/position/rules/PositionRules.h"
#include "support/gui/GuiTestSupport.h"
#include "JogButtons.h"

#include <gtest/gtest.h>

namespace {

using panelstest::FindButton;

class PanelsOnSimulator : public enginetest::MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        enginetest::QuickMachine(theSettings);
        enginetest::LimitsOff(theSettings);
        theSettings.units = 0;
        theSettings.displayNumberOfDecimals = 3;
        theSettings.jogSpeed = 20.0;
        theSettings.jogTimeout = 5000;
        ConnectSimulator();
        if (HasFatalFailure())
            return;
        StartEngine();
        if (HasFatalFailure())
            return;
        jog = std::make_unique<Comp_Jog>();
        jog->setSize(500, 120);
        xPlus = FindButton(*jog, "X+");
    }
    void TearDown() override
    {
        jog.reset();
        MachineEnvironment::TearDown();
    }

    static double X() { return TheMachineSide().GetMachinePosition().X; }
    bool Jogging()
    {
        double speed = 0.0;
        return engine->GetJogDir(speed) != 0 || engine->GetState() != MotionEngine::Idle;
    }
    // The engine idle and the simulator's queue drained: the axis stands.
    bool Standing() { return !Jogging() && Sim()->PendingCount() == 0; }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Comp_Jog> jog;
    Comp_JogDrawableButton* xPlus = nullptr;
};

TEST_F(PanelsOnSimulator, PressingXPlusJogsAndReleasingStops)
{
    ASSERT_NE(xPlus, nullptr);
    const double start = X();
    xPlus->setState(juce::Button::buttonDown);
    EXPECT_TRUE(jog->IsKeepAliveRunning());
    ASSERT_TRUE(enginetest::WaitFor([&] { return X() > start + 0.5; }, 20000));

    xPlus->setState(juce::Button::buttonNormal);
    EXPECT_FALSE(jog->IsKeepAliveRunning());
    ASSERT_TRUE(enginetest::WaitFor([&] { return Standing(); }, 20000));
    const double stopped = X();
    EXPECT_GT(stopped, start + 0.5);
    // Many engine passes later it still stands there.
    const auto passes = engine->GetPassCount();
    ASSERT_TRUE(enginetest::WaitFor([&] { return engine->GetPassCount() >= passes + 50; }, 20000));
    EXPECT_DOUBLE_EQ(X(), stopped);
}

TEST_F(PanelsOnSimulator, AHeldJogEndsOnTheDeadManWhenItsStampAges)
{
    ASSERT_NE(xPlus, nullptr);
    // Long enough for a busy machine to start moving before the stamp ages.
    theSettings.jogTimeout = 1500;
    const double start = X();
    // Held, but the keep-alive timer finds no left button alone (no mouse on
    // the test display, as with left and right held together): no stamps.
    xPlus->setState(juce::Button::buttonDown);
    ASSERT_TRUE(jog->IsKeepAliveRunning());
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return X() > start; }, 20000));
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return Standing(); }, 20000));
    EXPECT_EQ(xPlus->getState(), juce::Button::buttonDown);
    // The next tick of the keep-alive timer finds no jog and stops.
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return !jog->IsKeepAliveRunning(); }, 20000));
    const double stopped = X();
    const auto passes = engine->GetPassCount();
    ASSERT_TRUE(enginetest::WaitFor([&] { return engine->GetPassCount() >= passes + 50; }, 20000));
    EXPECT_DOUBLE_EQ(X(), stopped);
    xPlus->setState(juce::Button::buttonNormal);
}

TEST_F(PanelsOnSimulator, ThePositionTabsFollowTheMachine)
{
    ASSERT_NE(xPlus, nullptr);
    Panels::RefreshList list;
    Comp_PositionPanel work(0, PanelRules::kPositionWork, list), machineX(0, PanelRules::kPositionMachine, list), motor(0, PanelRules::kPositionMotors, list);
    list.RefreshAll();
    EXPECT_EQ(machineX.GetValueText(), juce::String(X(), 3));

    xPlus->setState(juce::Button::buttonDown);
    ASSERT_TRUE(enginetest::WaitFor([&] { return X() > 1.0; }, 20000));
    xPlus->setState(juce::Button::buttonNormal);
    ASSERT_TRUE(enginetest::WaitFor([&] { return Standing(); }, 20000));
    // The controller's status reports the end position.
    ASSERT_TRUE(enginetest::WaitFor([&] { return std::abs(static_cast<double>(machine->machine[0]) - X()) < 1e-4; }, 20000));

    list.RefreshAll();
    const juce::String expected(X(), 3);
    EXPECT_NE(expected, "0.000");
    EXPECT_EQ(machineX.GetValueText(), expected);
    EXPECT_EQ(work.GetValueText(), expected); // no work offset
    EXPECT_EQ(motor.GetValueText(), expected); // trivial kinematics
}

} // namespace
