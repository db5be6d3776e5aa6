// The board driver against a misbehaving board on the network.
#include "BoardFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

using fakeboard::Faults;

namespace {

class FaultyBoardTest : public boardtest::NetworkBoardTest {
protected:
    // A status poll now, whatever the age of the last one.
    void Poll()
    {
        state->WithConnectedDriver([](ControllerBase& d) {
            static_cast<ControllerKorvander&>(d).PollStatus();
            return true;
        });
    }
    void SetFaults(void (*set)(Faults&))
    {
        Faults faults;
        set(faults);
        fake->SetFaults(faults);
    }
};

} // namespace

TEST_F(FaultyBoardTest, ASilentBoardDisconnectsTheDriver)
{
    SetFaults([](Faults& f) { f.silent = true; });
    Poll();
    EXPECT_FALSE(state->IsConnected());
    EXPECT_NE(state->controller, nullptr); // stays the current driver until the next connect
    EXPECT_FALSE(state->isvalid);
    EXPECT_FALSE(state->CmdSync(1));
    state->Update(0); // the keep-alive resets the status while the driver is gone
    EXPECT_EQ(state->sourceidx, -1);
}

TEST_F(FaultyBoardTest, BrokenAndForeignRepliesLeaveTheConnection)
{
    const std::vector<void (*)(Faults&)> faults = {
        [](Faults& f) { f.shortReplies = 1; },
        [](Faults& f) { f.corruptReplies = 1; },
        [](Faults& f) { f.foreignReplies = 1; },
        [](Faults& f) { f.staleReplies = 2; },
        [](Faults& f) { f.repeatReplies = 2; },
    };
    for (auto set : faults) {
        SetFaults(set);
        EXPECT_TRUE(state->CmdSync(5));
        EXPECT_TRUE(state->CmdOutput(6, 1, 1, false));
        EXPECT_TRUE(state->IsConnected());
    }
    EXPECT_EQ(state->GetDevice()->ForeignReplyCnt, 1);
    EXPECT_EQ(fake->With([](fakeboard::BoardModel& m) { return m.outputs; }), 1u);
}

TEST_F(FaultyBoardTest, AFullBufferIsWaitedForBoundedly)
{
    fake->With([](fakeboard::BoardModel& m) {
        m.runPerRequest = 0;
        for (int i = 0; i < 127; ++i)
            m.queue.push_back(fakeboard::Bytes(512, 0));
    });
    Poll();
    EXPECT_EQ(state->bufferavail, 0);
    // The board frees nothing: the command is refused, the connection stays.
    EXPECT_FALSE(state->CmdSync(1));
    EXPECT_TRUE(state->IsConnected());
    fake->With([](fakeboard::BoardModel& m) { m.Run(1); });
    EXPECT_TRUE(state->CmdSync(2));
    EXPECT_EQ(fake->FramesOf(0xF0).size(), 1u);
}

TEST_F(FaultyBoardTest, EStopGetsThroughWhileTheBoardStopsFreeingItsBuffer)
{
    fake->With([](fakeboard::BoardModel& m) {
        m.freeze = true;
        for (int i = 0; i < 127; ++i)
            m.queue.push_back(fakeboard::Bytes(512, 0));
    });
    Poll();
    ASSERT_EQ(state->bufferavail, 0);

    // The engine thread keeps sending commands into the full buffer.
    std::atomic<bool> stop{false};
    std::atomic<int> attempts{0};
    std::thread engineThread([&] {
        while (!stop) {
            state->WithConnectedDriver([](ControllerBase& d) { return d.CmdSync(9); });
            ++attempts;
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the engine waits outside the lock
        }
    });
    while (attempts == 0)
        std::this_thread::yield();

    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_TRUE(state->SetEStop(true));
    stop = true;
    engineThread.join();

    const std::vector<fakeboard::Received> estops = fake->RequestsOf(0x03);
    ASSERT_EQ(estops.size(), 1u);
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(estops[0].at - pressed);
    EXPECT_LT(latency.count(), 200);
    EXPECT_TRUE(fake->With([](fakeboard::BoardModel& m) { return m.estop; }));
    EXPECT_TRUE(state->IsConnected());
    EXPECT_TRUE(fake->FramesOf(0xF0).empty()); // nothing went into the full buffer
}

// The engine's exchange under way waits for a reply that does not come when
// an e-stop is requested: it stops waiting, the e-stop goes next and is
// confirmed, and the connection stays (without the give-way the exchange
// would wait out its listening limit, disconnect, and the e-stop would find
// no board). After the release the next command is answered.
TEST_F(FaultyBoardTest, AnExchangeWaitingForItsReplyLetsAnEStopGoFirst)
{
    constexpr uint8_t kSync = 0xF0;
    constexpr uint8_t kEStop = 0x03;
    SetFaults([](Faults& f) { f.unansweredCommand = kSync; });
    const fakeboard::ScopedArrivalMark urgentMark(*fake, [&] { return state->lock.UrgentPending(); });
    std::atomic<int> synced{-1};
    std::thread engineThread([&] { synced = state->CmdSync(9) ? 1 : 0; });
    // The engine's request has reached the board: its thread waits for the
    // reply inside the lock.
    ASSERT_TRUE(korvtest::WaitFor([&] { return !fake->FramesOf(kSync).empty(); }));
    EXPECT_TRUE(state->SetEStop(true));
    engineThread.join();
    EXPECT_EQ(synced.load(), 0); // not known to be done: it gave way
    EXPECT_TRUE(state->IsConnected());
    EXPECT_TRUE(fake->With([](fakeboard::BoardModel& m) { return m.estop; }));
    ASSERT_EQ(fake->RequestsOf(kEStop).size(), 1u);
    // At most the engine's repeat that was on its way when the e-stop asked.
    EXPECT_LE(fakeboard::MarkedBefore(fake->Frames(), 0, kEStop), 1u);
    fake->SetFaults(Faults{});
    EXPECT_TRUE(state->SetEStop(false));
    EXPECT_TRUE(state->CmdSync(10));
    EXPECT_TRUE(state->IsConnected());
}

// A loaded host can keep a thread off the processor while it holds the lock
// (an exchange under way would give way within milliseconds, but only once
// its thread runs). The e-stop's request does not wait for that thread: it
// reaches the board while the lock is still held, and the driver's exchange
// under the lock afterwards repeats it as the same request, which the board
// runs once. After the release the next command is answered.
TEST_F(FaultyBoardTest, EStopReachesTheBoardWhileTheLockHolderCannotRun)
{
    constexpr uint8_t kEStop = 0x03;
    std::promise<void> letGo;
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        const MachineLock::ScopedLock held(state->lock);
        holding = true;
        letGo.get_future().wait_for(std::chrono::seconds(60));
    });
    ASSERT_TRUE(boardtest::WaitFor([&] { return holding.load(); }));
    std::atomic<int> confirmed{-1};
    std::thread stopper([&] { confirmed = state->SetEStop(true) ? 1 : 0; });
    const bool reachedWhileHeld = boardtest::WaitFor([&] { return fake->With([](fakeboard::BoardModel& m) { return m.estop; }); });
    const int answeredWhileHeld = confirmed.load();
    letGo.set_value();
    holder.join();
    stopper.join();
    EXPECT_TRUE(reachedWhileHeld);
    EXPECT_EQ(answeredWhileHeld, -1); // the confirmation waits for the lock
    EXPECT_EQ(confirmed.load(), 1);
    EXPECT_EQ(fake->RequestsOf(kEStop).size(), 1u);
    // Sent ahead, and repeated under the lock (the repeat may be answered by
    // the reply to the request ahead before the board takes it).
    EXPECT_TRUE(boardtest::WaitFor([&] { return fake->FramesOf(kEStop).size() >= 2; }));
    EXPECT_TRUE(state->IsConnected());
    EXPECT_TRUE(state->SetEStop(false));
    EXPECT_FALSE(fake->With([](fakeboard::BoardModel& m) { return m.estop; }));
    EXPECT_TRUE(state->CmdSync(10));
}

// A driver that lost its connection takes its way ahead back with it: an
// e-stop then sends nothing to the board it left.
TEST_F(FaultyBoardTest, ADriverThatLostItsBoardSendsNoEStopAhead)
{
    SetFaults([](Faults& f) { f.silent = true; });
    Poll();
    ASSERT_FALSE(state->IsConnected());
    fake->ClearFrames();
    EXPECT_FALSE(state->SetEStop(true));
    EXPECT_TRUE(fake->FramesOf(0x03).empty());
}

// The board executes its queue in real time and answers each request after
// a millisecond, and an engine-like thread keeps it full, retaking the lock
// for the next command the moment it let go of it. The emergency stop still
// goes first in every trial: once it asks for the lock, at most the exchange
// under way (a status poll of the buffer wait and the command it waited for)
// reaches the board before its frame, however the threads are scheduled.
TEST_F(FaultyBoardTest, EStopGetsThroughWhileTheEngineKeepsABusyBoardFull)
{
    constexpr int kTrials = 25;
    constexpr size_t kMostFramesAhead = 2;
    fake->RunInRealTime();
    SetFaults([](Faults& f) { f.delayMs = 1; });
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread engineThread([&] {
        while (!stop) {
            // Twenty cycles of motion per command: the board frees a slot
            // every twenty milliseconds, slower than the commands come even
            // on a busy machine, so its buffer fills in every trial.
            if (state->WithConnectedDriver([](ControllerBase& d) { return d.CmdDelay(3, 0.02); }))
                ++sent;
        }
    });
    const fakeboard::ScopedArrivalMark urgentMark(*fake, [&] { return state->lock.UrgentPending(); });
    std::chrono::microseconds worst{0};
    size_t mostAhead = 0;
    int trials = 0;
    const auto runTrials = [&] {
        for (int trial = 0; trial < kTrials; ++trial) {
            // The board's buffer is full again and the engine waits for slots inside the lock.
            const int before = sent;
            ASSERT_TRUE(boardtest::WaitFor([&] { return sent > before + 3; }));
            ASSERT_TRUE(boardtest::WaitFor(
                [&] { return fake->With([](fakeboard::BoardModel& m) { return m.FreeSlots(); }) <= 1; }));
            // The record of the frames stays short: reading it holds the
            // board's lock, and a board kept waiting for that answers late.
            fake->ClearFrames();
            const size_t framesBefore = 0;
            const size_t estops = 0;
            const auto pressed = std::chrono::steady_clock::now();
            ASSERT_TRUE(state->SetEStop(true));
            const std::vector<fakeboard::Received> frames = fake->RequestsOf(0x03);
            ASSERT_EQ(frames.size(), estops + 1);
            worst = std::max(worst, std::chrono::duration_cast<std::chrono::microseconds>(frames.back().at - pressed));
            const size_t ahead = fakeboard::MarkedBefore(fake->Frames(), framesBefore, 0x03);
            mostAhead = std::max(mostAhead, ahead);
            EXPECT_LE(ahead, kMostFramesAhead) << "trial " << trial;
            ASSERT_TRUE(state->SetEStop(false));
            ++trials;
        }
    };
    runTrials();
    stop = true;
    engineThread.join();
    EXPECT_EQ(trials, kTrials);
    EXPECT_TRUE(state->IsConnected());
    std::printf("[ emergency stop ] %d trials, at most %zu frames ahead, slowest frame %.1f ms after the request\n",
                trials, mostAhead, worst.count() / 1000.0);
}
