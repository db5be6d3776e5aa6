// End to end on the simulated controller in real time, with the built-in
// interpolator: a jog toward a limit stops on the limit, and a rigid tap
// advances the programmed pitch per revolution of the simulator's spindle
// (its ramped, measured speed) and returns to where it started; a jog while a
// program is paused at a stop moves, the program stays paused and goes on at
// one resume; the controller's emergency stop ends a jog at once.
#include "EngineTestSupport.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace enginetest {
namespace {

constexpr int kXMinus = 0x1;

// The built-in interpolator, noting after each step what the synchronised
// move did and how fast the simulator's spindle turned.
class NotingInterpolator : public MotionInterpTrivial {
public:
    struct Step {
        int stage;
        int phase;
        int region;
        double z;
        double spindleRpm;
    };

    int SwitchState() override
    {
        const int s = MotionInterpTrivial::SwitchState();
        const Interpolator_v1& ip = interpolator;
        if (ip.phase == PhaseSpindleSync || !steps.empty()) {
            const ControllerSim* sim = simulator.load();
            const std::lock_guard<std::mutex> held(lock);
            steps.push_back(Step{ ip.syncStage, ip.phase, ip.region, ip.position[2],
                                  sim != nullptr ? sim->SpindleActual() : 0.0 });
        }
        return s;
    }
    std::vector<Step> Steps()
    {
        const std::lock_guard<std::mutex> held(lock);
        return steps;
    }

    std::atomic<const ControllerSim*> simulator{ nullptr };

private:
    std::mutex lock;
    std::vector<Step> steps;
};

class EngineJogSim : public MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        QuickMachine(theSettings);
        LimitsOff(theSettings);
        theSettings.displaySpindleRPM = 2; // the measured speed with its direction
        ConnectSimulator();
        noting = new NotingInterpolator();
        noting->simulator = Sim();
        StartEngine(noting);
    }

    double Axis(int i) { return Sim()->AxisSteps(i) / theSettings.motorStepsPerUnit[i]; }
    double Resolution(int i) { return 1.0 / theSettings.motorStepsPerUnit[i]; }
    bool Drained()
    {
        return WaitFor([&] { return Sim()->PendingCount() == 0; });
    }

    NotingInterpolator* noting = nullptr; // owned by the engine
};

TEST_F(EngineJogSim, AJogTowardALimitStopsOnItNeverPastIt)
{
    theSettings.ignoreLimits = 0;
    theSettings.motionLimitNeg[0] = -5;
    theSettings.motionLimitNegAct[0] = 1;
    ASSERT_TRUE(engine->StartJog(kXMinus, 50.0));
    double lowest = 0.0;
    // Held all the way: the jog ends by itself on the limit.
    ASSERT_TRUE(WaitFor([&] {
        lowest = std::min(lowest, Axis(0));
        return engine->GetState() == MotionEngine::Idle;
    }));
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(0), -5.0, Resolution(0));
    EXPECT_GE(lowest, -5.0 - Resolution(0));
    EXPECT_GE(Axis(0), -5.0 - Resolution(0));
    // Another push toward it moves nothing.
    ASSERT_TRUE(engine->StartJog(0, 0.0));
    ASSERT_TRUE(engine->StartJog(kXMinus, 50.0));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Drained());
    EXPECT_NEAR(Axis(0), -5.0, Resolution(0));
    ASSERT_TRUE(engine->StartJog(0, 0.0));
    EXPECT_TRUE(Shown::Get().Alerts().empty());
}

TEST_F(EngineJogSim, AnEmergencyStopOfTheControllerEndsAJogAtOnce)
{
    ASSERT_TRUE(engine->StartJog(0x2, 50.0)); // X+, held
    ASSERT_TRUE(WaitFor([&] { return Axis(0) > 0.5; }));
    ASSERT_TRUE(machine->SetEStop(true));
    EXPECT_EQ(Sim()->PendingCount(), 0); // what was queued is dropped
    const double stopped = Axis(0);
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NEAR(Axis(0), stopped, Resolution(0)); // nothing moves after it
    EXPECT_FALSE(engine->StartJog(0x2, 50.0));    // nor starts while it is pressed
    EXPECT_TRUE(engine->StartJog(0, 0.0));        // the release gets through
    ASSERT_TRUE(machine->SetEStop(false));
    EXPECT_NEAR(Axis(0), stopped, Resolution(0));
}

TEST_F(EngineJogSim, AJogWhilePausedAtAStopMovesThenPausesAgainAndTheProgramGoesOn)
{
    for (const bool stepJog : {true, false}) {
        SCOPED_TRACE(stepJog ? "step jog" : "continuous jog");
        completions = 0;
        LoadProgram("G0 X1 Y0\nM0\nG0 Y2\n");
        ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, ""));
        ASSERT_TRUE(WaitFor([&] { return engine->IsPausedAtStop(); }));
        ASSERT_TRUE(Drained());
        if (stepJog) {
            ASSERT_TRUE(engine->StartJogStep(0x2, 1.0, 20.0)); // X+ by one
        } else {
            ASSERT_TRUE(engine->StartJog(0x2, 20.0));
            ASSERT_TRUE(WaitFor([&] { return Axis(0) > 1.0 + Resolution(0); })); // held until it moved
            ASSERT_TRUE(engine->StartJog(0, 20.0)); // released
        }
        ASSERT_TRUE(WaitFor([&] { return Axis(0) > 1.0 + Resolution(0) && engine->IsPausedAtStop(); }));
        ASSERT_TRUE(Drained());
        const double jogged = Axis(0);
        if (stepJog) {
            EXPECT_NEAR(jogged, 2.0, Resolution(0));
        }
        EXPECT_EQ(engine->GetState(), MotionEngine::Running);
        ASSERT_TRUE(engine->SetCtrlPauseEnd()); // one resume goes on with the program
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Drained());
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(Shown::Get().Alerts().empty());
        EXPECT_NEAR(Axis(1), 2.0, Resolution(1));
        EXPECT_NEAR(Axis(0), jogged, Resolution(0)); // the program goes on from where the jog ended
    }
}

TEST_F(EngineJogSim, ARigidTapFeedsThePitchPerSpindleRevolutionAndReturns)
{
    LoadProgram("M3 S600\nG4 P0.3\nG33.1 Z-10 K1\nM5\n");
    ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, ""));
    ASSERT_TRUE(WaitIdle(30000));
    ASSERT_TRUE(Drained());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_NEAR(Axis(2), 0.0, Resolution(2)); // back where it started

    const std::vector<NotingInterpolator::Step> steps = noting->Steps();
    std::vector<int> stages;
    double deepest = 0.0;
    for (const auto& s : steps) {
        if (stages.empty() || stages.back() != s.stage)
            stages.push_back(s.stage);
        deepest = std::min(deepest, s.z);
    }
    EXPECT_EQ(stages, (std::vector<int>{ 0, 1, 2, 3, 0 }));
    EXPECT_LT(deepest, -10.0);

    // Feeding in, away from the ends: the travel against the revolutions the
    // spindle made in the same cycles.
    const double cycle = theSettings.cycleTime;
    double travel = 0.0;
    double revolutions = 0.0;
    for (size_t i = 1; i < steps.size(); ++i) {
        const auto& s = steps[i];
        if (s.stage != 0 || s.phase != PhaseSpindleSync || s.region != 3 || s.z > -2.0 || s.z < -8.0)
            continue;
        travel += steps[i - 1].z - s.z;
        revolutions += std::fabs(s.spindleRpm) / 60.0 * cycle;
    }
    ASSERT_GT(revolutions, 4.0);
    EXPECT_NEAR(travel / revolutions, 1.0, 0.005); // K1: one unit per revolution
}

} // namespace
} // namespace enginetest
