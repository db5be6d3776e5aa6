// The exported functions as a host calls them beside a running machine: the
// engine drives the fake board (running its queue in real time) or nothing
// at all, and the host stops the run or fills the ring through the exports.
#include "app/exports/korvander.h"

#include "motion/engine/FakeBoardMachine.h"

#include <future>

namespace enginetest {
namespace {

using MotionCmd::Ctrl;
constexpr int Word(Ctrl c) { return static_cast<int>(c); }

class ExportsInProcess : public BoardMachineEnvironment {
protected:
    double BoardX()
    {
        return fake->With([](fakeboard::BoardModel& m) { return m.Position(0); }) / theSettings.motorStepsPerUnit[0];
    }
};

// eng_SetCtrlStopHardBegin from the host mid-run: the statuses the busy
// board keeps sending do not take it back; the run ends and the stop holds
// until eng_SetCtrlStopHardNone.
TEST_F(ExportsInProcess, TheExportedHardStopEndsARunOnABusyBoard)
{
    fake = ConnectFakeBoard(*machine, FakeBoardOptions{true, 1});
    ASSERT_NE(fake, nullptr);
    StartEngine();
    ASSERT_TRUE(Run("G1 X400 F6000\n"));
    ASSERT_TRUE(WaitFor([&] { return BoardX() > 5.0; }));
    ASSERT_TRUE(eng_SetCtrlStopHardBegin());
    ASSERT_TRUE(WaitIdle(5000));
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpHardStopped);
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(WaitFor([&] { return fake->With([](fakeboard::BoardModel& m) { return m.queue.empty(); }); }));
    EXPECT_LT(BoardX(), 350.0);
    const uint32_t passes = engine->GetPassCount();
    ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() > passes + 20; }));
    EXPECT_EQ(eng_GetCtrl(), Word(Ctrl::StopHard));
    EXPECT_TRUE(eng_SetCtrlStopHardNone());
    EXPECT_EQ(eng_GetCtrl(), 0);
}

// eng_Write into a full ring with nothing connected answers false at once.
TEST_F(ExportsInProcess, WritingIntoAFullRingWithNothingConnectedAnswersFalse)
{
    theSettings.motionEngineBuffer = 32;
    StartEngine();
    ASSERT_EQ(eng_GetBufferSize(), 32);
    auto writes = std::async(std::launch::async, [] {
        MotionCmd::Data pause;
        pause.type = MotionCmd::Pause;
        pause.pause.optional = 0;
        int written = 0;
        while (written < 64 && eng_Write(&pause))
            ++written;
        return written;
    });
    const bool ended = writes.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended)
        eng_SetCtrlStopSoftBegin(); // releases the wait of the old code, so the test can end
    EXPECT_TRUE(ended);
    EXPECT_EQ(writes.get(), 31);
    EXPECT_EQ(eng_GetBufferFree(), 0);
}

} // namespace
} // namespace enginetest
