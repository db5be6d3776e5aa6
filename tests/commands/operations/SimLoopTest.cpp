// Start Loop on the simulated controller: the real engine runs the rounds,
// its completion posts the end of each round to the message loop, and the
// preview comes from the real loader.
#include "OperationsRig.h"

#include "commands/machine/MachineSide.h"
#include "motion/engine/EngineTestSupport.h"
#include "support/MessageLoop.h"

namespace opstest {
namespace {

class AnswerLoops : public LoopCountDialog {
public:
    int runs = 3;
    // Answers inside the call, so the loop is requested before Execute(256) returns.
    void Ask(std::function<void(int)> answer) override { answer(runs); }
};

class SimLoop : public enginetest::MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        enginetest::QuickMachine(theSettings);
        ConnectSimulator();
        // A fatal assertion inside a helper leaves only that helper. Without these checks SetUp
        // would carry on with no simulator or no engine.
        if (HasFatalFailure())
            return;
        StartEngine();
        if (HasFatalFailure())
            return;
        CommandSetup commandSetup;
        commandSetup.profileFolder = profile.dir();
        stack.Make(commandSetup, profile.dir(), [this](ProgramOperationsSetup& setup) {
            setup.loops = &loops;
            setup.recentFiles = &recent;
        });
        // The ports point at objects that stack.Make builds, so they can only be filled in after
        // it.
        CommandPorts ports;
        ports.machine = &TheMachineSide();
        ports.preview = stack.preview.get();
        ports.operations = stack.operations.get();
        stack.command->SetPorts(ports);
        loader = stack.loader.get();
        command = stack.command.get();
        operations = stack.operations.get();
        ASSERT_TRUE(korvtest::PumpUntil([] { return TheMachineSide().IsFirmwareAccepted(); }, 20000));
    }

    void TearDown() override
    {
        // The loader is null when SetUp gave up early. Otherwise the order matters: loading ends,
        // the engine goes so that it posts nothing more, the messages already posted are delivered
        // while the stack still exists, and only then is the stack taken down.
        if (loader != nullptr)
            loader->WaitUntilIdle(30000);
        engine.reset();
        korvtest::PumpPending();
        stack.Reset();
        MachineEnvironment::TearDown();
    }

    void Load(const juce::String& program)
    {
        ASSERT_TRUE(operations->Files().LoadProgramLines(program));
        ASSERT_TRUE(loader->WaitUntilIdle(30000));
        ASSERT_TRUE(loader->IsLoaded());
    }

    // Counted from the simulated axis steps, so it shows how far the axis really went: steps
    // divided by steps per unit.
    double MachineX() { return Sim()->AxisSteps(0) / theSettings.motorStepsPerUnit[0]; }

    bool RoundsHandled(int rounds)
    {
        // A handled round may already have started the next one, so the engine must be idle as
        // well. The test compares the exact count afterwards, since this accepts more rounds than
        // asked.
        return korvtest::PumpUntil(
            [&] {
                return operations->Starts().GetAfterRunsDone() >= rounds && engine->GetState() == MotionEngine::Idle;
            },
            60000);
    }

    korvtest::TempDir profile;
    OperationsStack stack;
    GCode_Loader* loader = nullptr;
    Command* command = nullptr;
    ProgramOperations* operations = nullptr;
    AnswerLoops loops;
    juce::StringArray recent;
};

TEST_F(SimLoop, StartLoopThreeRunsTheProgramThreeTimes)
{
    // The relative move adds 10 in each round, which makes the rounds countable: 3 runs end 30
    // further on. An absolute X10 would end at the same place after one round or three.
    Load("G91 G1 X10 F3000\nG90\nM30");
    const double before = MachineX();
    command->Execute(256);
    ASSERT_TRUE(RoundsHandled(3));
    // Delivers whatever is still posted, so that a fourth round would show in the counts below.
    korvtest::PumpPending();
    EXPECT_EQ(3, operations->Starts().GetAfterRunsDone());
    EXPECT_EQ(2, operations->Starts().GetRestarts());
    EXPECT_NEAR(before + 30.0, MachineX(), 1e-6);
    EXPECT_EQ(0, engine->GetLoopCount());
}

TEST_F(SimLoop, StopDuringALoopDoesNotRestart)
{
    Load("G91 G1 X100 F60\nG90\nM30"); // 100 s: it is stopped long before
    command->Execute(256);
    // Waits for real motion, so that the stop meets a running round and not one about to start.
    ASSERT_TRUE(korvtest::PumpUntil([&] { return engine->GetState() == MotionEngine::Running && MachineX() > 0.01; },
                                    20000));
    command->Execute(231);
    ASSERT_TRUE(RoundsHandled(1));
    korvtest::PumpPending();
    EXPECT_EQ(0, operations->Starts().GetRestarts());
    EXPECT_EQ(MotionEngine::Idle, engine->GetState());
    // Less than half of the 100 programmed, so the move was cut short and did not simply finish.
    EXPECT_LT(MachineX(), 50.0);
}

} // namespace
} // namespace opstest
