// Stops mid-run, end to end: a program runs through the engine to the fake
// board on 127.0.0.1, which executes its queue in real time as a board does
// while it moves, or to the simulated controller; a hard stop, a soft stop
// and an emergency stop each end the run, and the emergency stop's frame
// reaches the busy board at once.
#include "FakeBoardMachine.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace enginetest {
namespace {

using MotionCmd::Ctrl;
constexpr int Word(Ctrl c) { return static_cast<int>(c); }

enum class Machine { Board, Simulator };

std::string MachineName(const ::testing::TestParamInfo<Machine>& info)
{
    return info.param == Machine::Board ? "Board" : "Simulator";
}

// 400 mm at 100 mm/s: four seconds, far longer than any stop takes.
constexpr const char* kLongMove = "G1 X400 F6000\n";
constexpr double kLongMoveEnd = 400.0;

class EngineStops : public BoardMachineEnvironment, public ::testing::WithParamInterface<Machine> {
protected:
    void SetUp() override
    {
        BoardMachineEnvironment::SetUp();
        if (GetParam() == Machine::Board)
            ConnectBoard();
        else
            ConnectSimulator();
        StartEngine();
    }

    // The fake board as the configured controller, running its queue in
    // real time. Each answer takes a millisecond, as a board's over USB does:
    // the engine then spends most of its time inside the machine-state lock,
    // letting go of it only for moments between its exchanges.
    void ConnectBoard()
    {
        fake = ConnectFakeBoard(*machine, FakeBoardOptions{true, 1});
        ASSERT_NE(fake, nullptr);
    }

    // Where the machine's X axis is, in millimetres.
    double MachineX()
    {
        if (fake != nullptr)
            return fake->With([](fakeboard::BoardModel& m) { return m.Position(0); }) /
                   theSettings.motorStepsPerUnit[0];
        return Sim()->AxisSteps(0) / theSettings.motorStepsPerUnit[0];
    }
    // Commands waiting in the controller's buffer.
    size_t Queued()
    {
        if (fake != nullptr)
            return fake->With([](fakeboard::BoardModel& m) { return m.queue.size(); });
        return static_cast<size_t>(Sim()->PendingCount());
    }

    // Starts the long move and waits until the machine moves with its
    // buffer filled: the controller is busy.
    void StartLongMoveAndWaitBusy()
    {
        const int before = completions;
        const double start = MachineX();
        ASSERT_TRUE(Run(kLongMove));
        ASSERT_TRUE(WaitFor([&] { return MachineX() > start + 5.0 && Queued() >= 3; }));
        ASSERT_EQ(engine->GetState(), MotionEngine::Running);
        ASSERT_EQ(completions, before);
    }

    // The run ended, the machine came to a stand short of the end and
    // stays there.
    void ExpectRunEndedStanding(int outcome)
    {
        ASSERT_TRUE(WaitIdle(5000));
        EXPECT_EQ(engine->GetEndOutcome(), outcome);
        ASSERT_TRUE(WaitFor([&] { return Queued() == 0; }));
        const double stopped = MachineX();
        EXPECT_LT(stopped, kLongMoveEnd - 50.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(MachineX(), stopped);
    }

    // The control word until the run has come to its end (the engine took
    // the interpolator's outcome): a stop must never be taken back before.
    bool WordStaysAtLeastUntilTheRunEnded(int lowest)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        const auto going = [&] { return engine->GetEndOutcome() == 0 && engine->GetState() != MotionEngine::Idle; };
        while (going()) {
            const int word = engine->GetCtrl();
            if (word < lowest && going())
                return false;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

TEST_P(EngineStops, AHardStopMidRunEndsTheRunAndStaysUntilReleased)
{
    StartLongMoveAndWaitBusy();
    ASSERT_TRUE(engine->SetCtrlStopHardBegin());
    EXPECT_TRUE(WordStaysAtLeastUntilTheRunEnded(Word(Ctrl::StopHardBegin)));
    ExpectRunEndedStanding(MotionEngine::InterpHardStopped);
    EXPECT_EQ(completions, 1);
    // The status the controller keeps reporting does not release it.
    const uint32_t passes = engine->GetPassCount();
    ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() > passes + 20; }));
    EXPECT_EQ(engine->GetCtrl(), Word(Ctrl::StopHard));
    EXPECT_FALSE(engine->StartJog(0x2, 10.0)); // nothing moves while it holds
    EXPECT_TRUE(engine->SetCtrlStopHardNone());
    EXPECT_EQ(engine->GetCtrl(), 0);
    // And the machine runs the next program.
    ASSERT_TRUE(Run("G91 G1 X1 F6000\nG90\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
}

TEST_P(EngineStops, ASoftStopMidRunEndsTheRun)
{
    StartLongMoveAndWaitBusy();
    ASSERT_TRUE(engine->SetCtrlStopSoftBegin());
    EXPECT_TRUE(WordStaysAtLeastUntilTheRunEnded(Word(Ctrl::StopSoftBegin)));
    ExpectRunEndedStanding(MotionEngine::InterpSoftStopped);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine->GetCtrl(), 0);
}

// Every trial stops a busy machine mid-run with its emergency stop: the
// frame does not queue behind the engine's own exchanges (once it asks for
// the lock, at most the exchange under way reaches the board before it,
// however the threads are scheduled), the run ends, the machine stands, and
// the release makes it ready for the next trial.
TEST_P(EngineStops, TheEmergencyStopReachesABusyMachineInEveryTrial)
{
    constexpr int kTrials = 25;
    constexpr size_t kMostFramesAhead = 2;
    std::optional<fakeboard::ScopedArrivalMark> urgentMark;
    if (fake != nullptr)
        urgentMark.emplace(*fake, [this] { return machine->lock.UrgentPending(); });
    std::chrono::microseconds worst{0};
    size_t mostAhead = 0;
    int trials = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        completions = 0;
        StartLongMoveAndWaitBusy();
        if (HasFatalFailure())
            return;
        // Stops at different moments of the stream to the machine.
        std::this_thread::sleep_for(std::chrono::microseconds(1500 * (trial % 7)));
        // The record of the frames stays short: reading it holds the board's
        // lock, and a board kept waiting for that answers late.
        if (fake != nullptr)
            fake->ClearFrames();
        const size_t framesBefore = 0;
        const size_t estopsBefore = 0;
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(machine->SetEStop(true));
        if (fake != nullptr) {
            const std::vector<fakeboard::Received> estops = fake->RequestsOf(0x03);
            ASSERT_EQ(estops.size(), estopsBefore + 1);
            worst = std::max(worst, std::chrono::duration_cast<std::chrono::microseconds>(estops.back().at - pressed));
            const size_t ahead = fakeboard::MarkedBefore(fake->Frames(), framesBefore, 0x03);
            mostAhead = std::max(mostAhead, ahead);
            EXPECT_LE(ahead, kMostFramesAhead);
            EXPECT_TRUE(fake->With([](fakeboard::BoardModel& m) { return m.estop; }));
        }
        EXPECT_TRUE(WordStaysAtLeastUntilTheRunEnded(Word(Ctrl::StopHardBegin)));
        ExpectRunEndedStanding(MotionEngine::InterpHardStopped);
        EXPECT_EQ(completions, 1);
        EXPECT_GE(engine->GetCtrl(), Word(Ctrl::StopHardBegin));
        ASSERT_TRUE(machine->SetEStop(false));
        ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == 0; }));
        ++trials;
    }
    EXPECT_EQ(trials, kTrials);
    if (fake != nullptr)
        std::printf("[ emergency stop ] %d trials, at most %zu frames ahead, slowest frame %.1f ms after the request\n",
                    trials, mostAhead, worst.count() / 1000.0);
}

// The release of an emergency stop leaves the machine as a finished run
// leaves it: from stops at different moments of the stream, the next
// program starts from where the machine stands and runs to its end, exactly
// as far as it says, without an alert.
TEST_P(EngineStops, AfterAnEmergencyStopAndItsReleaseTheNextProgramRunsToItsEnd)
{
    constexpr int kTrials = 5;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        completions = 0;
        StartLongMoveAndWaitBusy();
        if (HasFatalFailure())
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(2500 * trial));
        ASSERT_TRUE(machine->SetEStop(true));
        ExpectRunEndedStanding(MotionEngine::InterpHardStopped);
        ASSERT_TRUE(machine->SetEStop(false));
        ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == 0; }));
        Shown::Get().Clear();

        const double stood = MachineX();
        completions = 0;
        ASSERT_TRUE(Run("G91 G1 X20 F6000\nG90\n"));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
        EXPECT_EQ(completions, 1);
        ASSERT_TRUE(WaitFor([&] { return Queued() == 0; }));
        EXPECT_NEAR(MachineX(), stood + 20.0, 1e-9);
        EXPECT_TRUE(Shown::Get().Alerts().empty());
    }
}

// A board that stops answering in the middle of a stop: whatever the stop,
// the exchange gives up within its bound, the driver disconnects and the run
// ends as a lost controller, once, with the engine idle again.
class SilentBoardStops : public BoardMachineEnvironment {
};

TEST_F(SilentBoardStops, EveryStopEndsTheRunWhenTheBoardFallsSilent)
{
    enum class Stop { Hard, Soft, Emergency };
    for (const Stop stop : {Stop::Hard, Stop::Soft, Stop::Emergency}) {
        SCOPED_TRACE(stop == Stop::Hard ? "hard stop" : stop == Stop::Soft ? "soft stop" : "emergency stop");
        engine.reset();
        machine->Disconnect();
        fake = ConnectFakeBoard(*machine, FakeBoardOptions{true, 1});
        ASSERT_NE(fake, nullptr);
        StartEngine();
        Shown::Get().Clear();
        completions = 0;
        ASSERT_TRUE(Run(kLongMove));
        ASSERT_TRUE(WaitFor([&] { return fake->With([](fakeboard::BoardModel& m) { return m.queue.size(); }) >= 3; }));
        fakeboard::Faults silent;
        silent.silent = true;
        fake->SetFaults(silent);
        if (stop == Stop::Hard)
            engine->SetCtrlStopHardBegin();
        else if (stop == Stop::Soft)
            engine->SetCtrlStopSoftBegin();
        else
            EXPECT_FALSE(machine->SetEStop(true)); // no answer: not switched on
        ASSERT_TRUE(WaitIdle(5000));
        EXPECT_FALSE(machine->IsConnected());
        EXPECT_EQ(completions, 1);
        ASSERT_TRUE(WaitFor([&] { return !Shown::Get().Alerts().empty(); }));
        EXPECT_EQ(Shown::Get().Alerts().size(), 1u);
        EXPECT_EQ(Shown::Get().Alerts()[0].text, "Controller disconnected!");
        engine->SetCtrlStopHardNone();
    }
}

INSTANTIATE_TEST_SUITE_P(BoardAndSimulator, EngineStops, ::testing::Values(Machine::Board, Machine::Simulator),
                         MachineName);

} // namespace
} // namespace enginetest
