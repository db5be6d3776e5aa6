// A host fills the engine's command ring from a thread of its own: a full
// ring answers false at once when nothing can empty it (no controller, or
// an engine that runs nothing), and gives up within its bound while a run
// that does not move holds it. The writer never waits without end and never
// touches the interpolator of the engine thread.
#include "EngineTestSupport.h"

#include <future>

namespace enginetest {
namespace {

constexpr int kRingSlots = 32; // the smallest ring: 31 records fill it
constexpr const char* kWriteFailure = "WARNING!!! --- WRITE BUFFER FAILURE ---";

MotionCmd::Data StopPoint(int line)
{
    MotionCmd::Data record;
    record.type = MotionCmd::Pause; // a stopping pause is committed at once
    record.line = line;
    record.pause.optional = 0;
    return record;
}

class EngineRingRoom : public MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        QuickMachine(theSettings);
        theSettings.motionEngineBuffer = kRingSlots;
    }

    struct Filled {
        int written = 0;
        bool ended = false; // the writes ended by themselves
    };

    // Writes stop points from this thread until one is refused (at most 2 x
    // the ring). A writer that is still waiting after a generous time is
    // released with a stop request, and the test fails.
    Filled FillFromHostThread()
    {
        MotionEngineBuffer& ring = engine->GetRing();
        auto writes = std::async(std::launch::async, [&ring] {
            int written = 0;
            while (written < 2 * kRingSlots && ring.Write(StopPoint(1000 + written)))
                ++written;
            return written;
        });
        Filled filled;
        filled.ended = writes.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!filled.ended)
            engine->SetCtrlStopSoftBegin(); // ends the wait of the old code, so the test can end
        filled.written = writes.get();
        return filled;
    }
};

TEST_F(EngineRingRoom, WithNoControllerAFullRingRefusesAtOnce)
{
    StartEngine();
    ASSERT_FALSE(machine->IsConnected());
    const Filled filled = FillFromHostThread();
    EXPECT_TRUE(filled.ended);
    EXPECT_EQ(filled.written, kRingSlots - 1);
    EXPECT_TRUE(Shown::Get().Logged(kWriteFailure));
    EXPECT_EQ(engine->GetRing().GetFree(), 0);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
}

TEST_F(EngineRingRoom, WithAnIdleEngineNothingEmptiesTheRing)
{
    ConnectSimulator();
    StartEngine();
    const Filled filled = FillFromHostThread();
    EXPECT_TRUE(filled.ended);
    EXPECT_EQ(filled.written, kRingSlots - 1);
    EXPECT_TRUE(Shown::Get().Logged(kWriteFailure));
}

// A run paused at a stopping pause takes nothing from the ring: the host's
// wait for room gives up, and the run still ends when it is stopped.
TEST_F(EngineRingRoom, WhileARunHoldsStillTheWaitGivesUp)
{
    ConnectSimulator();
    StartEngine();
    ASSERT_TRUE(Run("G1 X1 F6000\nM0\nG1 X2\n"));
    ASSERT_TRUE(WaitFor([&] { return engine->IsPausedAtStop(); }));
    const Filled filled = FillFromHostThread();
    EXPECT_TRUE(filled.ended);
    EXPECT_GT(filled.written, 0);
    EXPECT_LT(filled.written, kRingSlots - 1);
    EXPECT_EQ(engine->GetRing().GetFree(), 0);
    EXPECT_TRUE(Shown::Get().Logged(kWriteFailure));
    EXPECT_EQ(engine->GetState(), MotionEngine::Running);
    ASSERT_TRUE(engine->SetCtrlStopSoftBegin());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
}

} // namespace
} // namespace enginetest
