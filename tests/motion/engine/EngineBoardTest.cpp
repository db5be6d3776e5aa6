// End to end over the network: a program runs through the engine and the
// board driver to the fake board on 127.0.0.1 over UDP, and the board ends
// where the simulated controller ends for the same program.
#include "FakeBoardMachine.h"

#include <memory>

namespace enginetest {
namespace {

class EngineBoard : public BoardMachineEnvironment {
protected:
    bool RunToTheEnd(const std::string& program)
    {
        LoadProgram(program);
        const int before = completions;
        return engine->StartProgram(&CountCompletion, 0, 0, 1, "") && WaitIdle() && completions == before + 1;
    }

    // The fake board as the configured controller.
    void ConnectBoard()
    {
        fake = ConnectFakeBoard(*machine);
        ASSERT_NE(fake, nullptr);
    }
};

TEST_F(EngineBoard, AProgramEndsOnTheFakeBoardWhereItEndsOnTheSimulator)
{
    const std::string program = "G0 X10 Y5\n"
                                "G1 X20 Y-3 Z1 F3000\n"
                                "G2 X30 Y-3 I5 J0\n"
                                "G1 X12.34 Y6.78 A15 F6000\n"
                                "G0 Z2\n";
    ConnectSimulator();
    StartEngine();
    ASSERT_TRUE(RunToTheEnd(program));
    ASSERT_TRUE(WaitFor([&] { return Sim()->PendingCount() == 0; }));
    int32_t simulated[9];
    for (int i = 0; i < 9; ++i)
        simulated[i] = static_cast<int32_t>(std::llround(Sim()->AxisSteps(i)));
    EXPECT_EQ(simulated[0], std::llround(12.34 * theSettings.motorStepsPerUnit[0]));

    engine.reset();
    machine->Disconnect();
    ConnectBoard();
    StartEngine();
    ASSERT_TRUE(RunToTheEnd(program));
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
    ASSERT_TRUE(WaitFor([&] { return fake->With([](fakeboard::BoardModel& m) { return m.queue.empty(); }); }));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(fake->With([i](fakeboard::BoardModel& m) { return m.Position(i); }), simulated[i]) << "axis " << i;
    // The whole program went over the network: every move was acknowledged.
    EXPECT_GT(fake->With([](fakeboard::BoardModel& m) { return m.executed.size(); }), 10u);
}

} // namespace
} // namespace enginetest
