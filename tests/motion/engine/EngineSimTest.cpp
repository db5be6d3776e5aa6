// End to end: G-code programs run from arming to their end on the engine
// thread with the built-in interpolator and the simulated controller, in
// real time.
#include "EngineTestSupport.h"

#include "hooks/CommandHooks.h"
#include "motion/kin/MotionInterpKin.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace enginetest {
namespace {

using MotionCmd::Ctrl;
constexpr int Word(Ctrl c) { return static_cast<int>(c); }

class EngineSim : public MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        QuickMachine(theSettings);
        ConnectSimulator();
        StartEngine();
    }
    void TearDown() override
    {
        CommandHooks::SetReadScriptFile(nullptr);
        MachineEnvironment::TearDown();
    }

    double Axis(int i) { return Sim()->AxisSteps(i) / theSettings.motorStepsPerUnit[i]; }

    bool Drained()
    {
        return WaitFor([&] { return Sim()->PendingCount() == 0; });
    }
};

TEST_F(EngineSim, AProgramRunsFromArmingToItsEnd)
{
    ASSERT_TRUE(Run("G0 X10 Y5\nG1 X20 Y-3 F30000\nG0 Z2\n"));
    EXPECT_EQ(engine->GetState(), MotionEngine::Armed);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
    EXPECT_NEAR(Axis(0), 20.0, 1e-9);
    EXPECT_NEAR(Axis(1), -3.0, 1e-9);
    EXPECT_NEAR(Axis(2), 2.0, 1e-9);
    EXPECT_EQ(engine->GetLoopCount(), 0); // one run was asked for and ran
}

TEST_F(EngineSim, StartingAgainWhileRunningIsRefusedOnce)
{
    ASSERT_TRUE(Run("G0 X50\nG0 X0\nG0 X50\n"));
    std::atomic<int> refused{0};
    static std::atomic<int>* counter = nullptr;
    counter = &refused;
    EXPECT_FALSE(engine->StartProgram([] { ++*counter; }, 0, 0, 1, ""));
    EXPECT_EQ(refused, 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(Shown::Get().Alerts().size(), 1u);
    EXPECT_EQ(Shown::Get().Alerts()[0].text, "Machine is running!");
}

TEST_F(EngineSim, PauseAndResumeOnTheWay)
{
    ASSERT_TRUE(Run("G1 X100 F6000\n"));
    ASSERT_TRUE(WaitFor([&] { return Axis(0) > 20.0; }));
    ASSERT_TRUE(engine->SetCtrlPauseBegin());
    ASSERT_TRUE(WaitFor([&] { return engine->GetInterpState() == MotionEngine::InterpPaused; }));
    ASSERT_TRUE(Drained());
    const double held = Axis(0);
    EXPECT_LT(held, 100.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Axis(0), held); // standing
    EXPECT_EQ(engine->GetState(), MotionEngine::Running);
    ASSERT_TRUE(engine->SetCtrlPauseEnd());
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(0), 100.0, 1e-9);
    EXPECT_EQ(completions, 1);
}

TEST_F(EngineSim, SoftAndHardStops)
{
    for (auto stop : {&MotionEngine::SetCtrlStopSoftBegin, &MotionEngine::SetCtrlStopHardBegin}) {
        completions = 0;
        const double start = Axis(0);
        ASSERT_TRUE(Run("G91 G1 X200 F6000\nG90\n"));
        ASSERT_TRUE(WaitFor([&] { return Axis(0) > start + 20.0; }));
        ASSERT_TRUE((engine.get()->*stop)());
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Drained());
        EXPECT_EQ(completions, 1);
        EXPECT_LT(Axis(0), start + 200.0);
        ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() != Word(Ctrl::StopHardBegin); }));
        engine->SetCtrlStopHardNone();
        EXPECT_EQ(engine->GetCtrl(), 0);
    }
}

TEST_F(EngineSim, AnEmergencyStopDuringAMoveStopsAtOnce)
{
    ASSERT_TRUE(Run("G1 X300 F6000\n"));
    ASSERT_TRUE(WaitFor([&] { return Axis(0) > 20.0; }));
    ASSERT_TRUE(machine->SetEStop(true));
    EXPECT_EQ(Sim()->PendingCount(), 0); // the simulator's buffer is empty at once
    const double stopped = Axis(0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Axis(0), stopped); // and nothing moved after it
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == Word(Ctrl::StopHard); }));
    ASSERT_TRUE(machine->SetEStop(false));
    EXPECT_EQ(engine->GetCtrl(), 0);
}

// The simulator's emergency stop is its own: releasing the engine's word
// does not end it, so the next run is not reported finished while the
// simulator drops every move. Only the simulator's release ends it.
TEST_F(EngineSim, TheSimulatorsEmergencyStopEndsOnlyWithItsRelease)
{
    ASSERT_TRUE(machine->SetEStop(true));
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == Word(Ctrl::StopHard); }));
    EXPECT_FALSE(engine->SetCtrlStopHardNone());
    EXPECT_EQ(engine->GetCtrl(), Word(Ctrl::StopHard));
    EXPECT_TRUE(Sim()->EStopActive());

    const double before = Axis(0);
    ASSERT_TRUE(Run("G91 G1 X10 F6000\nG90\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpHardStopped);
    EXPECT_EQ(Axis(0), before);
    EXPECT_GE(engine->GetCtrl(), Word(Ctrl::StopHardBegin));

    ASSERT_TRUE(machine->SetEStop(false));
    EXPECT_EQ(engine->GetCtrl(), 0);
    ASSERT_TRUE(Run("G91 G1 X10 F6000\nG90\n"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_NEAR(Axis(0), before + 10.0, 1e-9);
}

// What a controller reported of its emergency stop goes with it, and the
// next controller reports its own. The operator's emergency stop is not the
// controller's: it holds the engine until it is released, on whichever
// controller is there by then.
TEST_F(EngineSim, AControllerThatGoesAwayTakesItsEmergencyStopWithIt)
{
    ASSERT_TRUE(machine->SetEStop(true));
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == Word(Ctrl::StopHard); }));
    machine->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !engine->ControllerReportsEStop(); }));
    ConnectSimulator();
    const uint32_t passes = engine->GetPassCount();
    ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() > passes + 2; }));
    EXPECT_FALSE(engine->ControllerReportsEStop());
    EXPECT_EQ(engine->GetCtrl(), Word(Ctrl::StopHard));
    ASSERT_TRUE(machine->SetEStop(false));
    EXPECT_EQ(engine->GetCtrl(), 0);
    ASSERT_TRUE(Run("G91 G1 X1 F6000\nG90\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
}

// The override changes where the program prints "slow": on the engine
// thread (where the output runs the print), while the machine moves on into
// the second move at full speed.
void SlowDownOnPrint(const juce::String& text)
{
    if (text == "slow")
        theSettings.speedFeedOverride = 0.25;
}

TEST_F(EngineSim, AFeedOverrideChangedMidRunSlowsTheRestDown)
{
    MainFormHooks::SetPostLog(&SlowDownOnPrint);
    ASSERT_TRUE(Run("G1 X30 F6000\n(print,slow)\nG1 Y30\n"));
    double fastest = 0.0;
    double late = 0.0;
    ASSERT_TRUE(WaitFor([&] {
        const double x = Axis(0);
        const double y = Axis(1);
        const double speed = machine->speed;
        if (x > 5.0 && x < 25.0)
            fastest = std::max(fastest, speed);
        if (y > 10.0 && y < 28.0)
            late = std::max(late, speed);
        return engine->GetState() == MotionEngine::Idle;
    }));
    EXPECT_GT(fastest, 90.0);
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, 26.0);
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(1), 30.0, 1e-9);
    theSettings.speedFeedOverride = 1.0;
}

TEST_F(EngineSim, CodeRunWhilePausedAtAnOptionalStopQueuesAndPausesAgain)
{
    theSettings.pauseOptionalEnabled = 1;
    ASSERT_TRUE(Run("G0 X5\nM1\nG0 X10\n"));
    ASSERT_TRUE(WaitFor([&] { return engine->IsPausedAtStop() && engine->CanRunCode(); }));
    ASSERT_TRUE(engine->RunCode("G0 Y7", &CountCompletion));
    // No second code is taken before this one has run, also not while the
    // engine thread has taken it and the program still stands at the pause
    // (a second code then would be dropped at the first one's end). Asked
    // first, the position second: the position only grows towards 7.
    bool takenTooEarly = false;
    ASSERT_TRUE(WaitFor([&] {
        const bool could = engine->CanRunCode();
        const double y = Axis(1);
        takenTooEarly = takenTooEarly || (could && y < 6.999);
        return y > 6.999;
    }));
    EXPECT_FALSE(takenTooEarly);
    ASSERT_TRUE(WaitFor([&] { return engine->IsPausedAtStop(); }));
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(0), 5.0, 1e-9);
    EXPECT_NEAR(Axis(1), 7.0, 1e-9);
    ASSERT_TRUE(WaitFor([&] { return engine->CanRunCode(); }));
    ASSERT_TRUE(engine->SetCtrlPauseEnd());
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(0), 10.0, 1e-9);
    EXPECT_EQ(completions, 1);
}

juce::String StartScript(int id) { return id == kCommandMachineStart ? juce::String("G0 Z3") : juce::String(); }

TEST_F(EngineSim, TheStartScriptRunsOnlyForARunFromTheFirstLine)
{
    CommandHooks::SetReadScriptFile(&StartScript);
    ASSERT_TRUE(Run("G0 X1\nG0 X2\n", 1));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(2), 0.0, 1e-9);
    EXPECT_NEAR(Axis(0), 2.0, 1e-9);
    ASSERT_TRUE(Run("G0 X1\nG0 X4\n"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(2), 3.0, 1e-9);
    EXPECT_NEAR(Axis(0), 4.0, 1e-9);
    EXPECT_EQ(completions, 2);
}

TEST_F(EngineSim, AProgramThatFailsMidRunStopsAtItsLine)
{
    ASSERT_TRUE(Run("G0 X10\nG0 X20\nG1 X30 F\nG0 X40\n"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(Shown::Get().Alerts().size(), 1u);
    EXPECT_TRUE(Shown::Get().Alerts()[0].text.contains("Line (3)"));
    EXPECT_LE(Axis(0), 20.0 + 1e-9);
}

TEST_F(EngineSim, AControllerThatVanishesMidRunEndsItWithTheAlert)
{
    ASSERT_TRUE(Run("G1 X300 F6000\n"));
    ASSERT_TRUE(WaitFor([&] { return Axis(0) > 10.0; }));
    machine->Disconnect();
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(Shown::Get().Alerts().size(), 1u); // one alert, not a second for the refused point
    EXPECT_EQ(Shown::Get().Alerts()[0].text, "Controller disconnected!");
}

TEST_F(EngineSim, JogsFromIdleEndAndLeaveTheEngineIdle)
{
    ASSERT_TRUE(engine->StartJogStep(0x8, 2.0, 100.0)); // Y+ by 2
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(1), 2.0, 1e-9);
    ASSERT_TRUE(engine->StartJog(0x2, 20.0)); // X+ until released
    ASSERT_TRUE(WaitFor([&] { return Axis(0) > 0.0; }));
    ASSERT_TRUE(engine->StartJog(0, 20.0));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Shown::Get().Alerts().empty());
    // After the jogs a program runs from where the machine stands.
    ASSERT_TRUE(Run("G91 G0 Y1\nG90\n"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(1), 3.0, 1e-9);
    EXPECT_EQ(completions, 1);
}

TEST_F(EngineSim, TheSimulatedPositionIsKeptInTheSettings)
{
    ASSERT_TRUE(Run("G0 X12 Y-4\n"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_NEAR(theSettings.simPosition[0], 12.0 * theSettings.motorStepsPerUnit[0], 1e-6);
    EXPECT_NEAR(theSettings.simPosition[1], -4.0 * theSettings.motorStepsPerUnit[1], 1e-6);
}

// A pause asked for while the run waits for an input ends the wait; the
// resume goes on with the program from where the machine stands, with
// either interpolator.
enum class Interpolator { Builtin, Kinematic };

class EngineSimInterpolators : public EngineSim, public ::testing::WithParamInterface<Interpolator> {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        QuickMachine(theSettings);
        ConnectSimulator();
        StartEngine(GetParam() == Interpolator::Kinematic ? new MotionInterpKin() : nullptr);
    }
};

TEST_P(EngineSimInterpolators, APauseAtAnInputWaitResumesFromWhereTheMachineStands)
{
    struct Case {
        const char* what;
        const char* program;
        double endX, endY;
    } cases[] = {
        { "between two moves", "G1 X10 F30000\nM59 P3\nG1 X20\nM30\n", 20, 0 },
        { "after a resumed stop", "G1 X10 F30000\nM0\nM59 P3\nG1 X20 Y5\nM30\n", 20, 5 },
        { "before an output and a blended corner",
          "G64 P0.1\nG1 X10 F30000\nM59 P3\nM7\nG1 X20\nG1 Y10\nM30\n", 20, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        completions = 0;
        Shown::Get().Clear();
        ASSERT_TRUE(Run(std::string("G21 G90 G0 X0 Y0\n") + c.program));
        bool resumedStop = false;
        ASSERT_TRUE(WaitFor([&] {
            if (engine->IsPausedAtStop() && engine->SetCtrlPauseEnd())
                resumedStop = true;
            return engine->GetWaits().input == 3;
        }));
        EXPECT_EQ(resumedStop, std::string(c.program).find("M0") != std::string::npos);
        ASSERT_TRUE(Drained());
        const double waitedAt = Axis(0);
        EXPECT_NEAR(waitedAt, 10.0, 1e-9);
        ASSERT_TRUE(engine->SetCtrlPauseBegin());
        ASSERT_TRUE(WaitFor([&] { return engine->GetInterpState() == MotionEngine::InterpPaused; }));
        EXPECT_EQ(engine->GetWaits().input, 0);
        EXPECT_EQ(engine->GetState(), MotionEngine::Running);
        EXPECT_EQ(Axis(0), waitedAt); // the pause moved nothing
        ASSERT_TRUE(engine->SetCtrlPauseEnd());
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Drained());
        for (const Alert& alert : Shown::Get().Alerts())
            ADD_FAILURE() << alert.text;
        EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
        EXPECT_EQ(completions, 1);
        EXPECT_NEAR(Axis(0), c.endX, 1e-9);
        EXPECT_NEAR(Axis(1), c.endY, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterpolators, EngineSimInterpolators,
                         ::testing::Values(Interpolator::Builtin, Interpolator::Kinematic),
                         [](const ::testing::TestParamInfo<Interpolator>& info) {
                             return info.param == Interpolator::Builtin ? "Builtin" : "Kinematic";
                         });

} // namespace
} // namespace enginetest
