/*
 * Sends a typed line through the MDI component and its port to the motion engine until the
 * simulated machine arrives, and checks separately that the port's G-code check tells a bad line
 * from a good one.
 */
#include "panels/mdi/Comp_MDI.h"
#include "panels/mdi/MdiMachinePort.h"

#include "commands/machine/MachineSide.h"
#include "motion/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

class MdiOnSimulator : public enginetest::MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        enginetest::QuickMachine(theSettings);
        ConnectSimulator();
        if (HasFatalFailure())
            return;
        StartEngine();
    }
    void TearDown() override
    {
        mdi.reset();
        MachineEnvironment::TearDown();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Declared between gui and mdi because members are built in this order and the component needs
    // both.
    MdiMachinePort port;
    std::unique_ptr<Comp_MDI> mdi = std::make_unique<Comp_MDI>(port);
};

TEST_F(MdiOnSimulator, ReturnRunsTheLineOnTheMachine)
{
    ASSERT_TRUE(port.IsConnected());
    ASSERT_TRUE(enginetest::WaitFor([this] { return port.CanRunCode(); }));
    mdi->setText("g0 x5 y2,5", true);
    ASSERT_TRUE(mdi->KeyDown(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_EQ(mdi->GetHistory().Size(), 1);
    EXPECT_EQ(mdi->GetHistory().Entries()[0].text, "G0 X5 Y2.5");
    // The move goes on after KeyDown returns, so the position is polled until both axes are within
    // 0.001 of the target.
    ASSERT_TRUE(enginetest::WaitFor([] {
        const AxisVector at = TheMachineSide().GetMachinePosition();
        return std::abs(at.X - 5.0) < 1e-3 && std::abs(at.Y - 2.5) < 1e-3;
    }, 20000));
}

TEST_F(MdiOnSimulator, AnUnsoundLineIsRefusedBeforeTheMachine)
{
    ASSERT_TRUE(enginetest::WaitFor([this] { return port.CanRunCode(); }));
    EXPECT_FALSE(port.CheckGCode("G77 X1").isEmpty());
    EXPECT_TRUE(port.CheckGCode("G0 X1").isEmpty());
}

} // namespace
