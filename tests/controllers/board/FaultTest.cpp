// The board driver against a misbehaving board on the network.
#include "BoardFixture.h"

#include <chrono>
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

    const std::vector<fakeboard::Received> estops = fake->FramesOf(0x03);
    ASSERT_EQ(estops.size(), 1u);
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(estops[0].at - pressed);
    EXPECT_LT(latency.count(), 200);
    EXPECT_TRUE(fake->With([](fakeboard::BoardModel& m) { return m.estop; }));
    EXPECT_TRUE(state->IsConnected());
    EXPECT_TRUE(fake->FramesOf(0xF0).empty()); // nothing went into the full buffer
}
