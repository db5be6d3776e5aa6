// The engine's services and its run logic, driven by interpolator doubles:
// arming and ending runs, the control-word rules, lost controllers, the
// pre-scan, the start script, pauses and stops, code run while paused,
// interpreter errors, the interpolator's outcomes, signals and probing,
// input waits, synchronisation and jogs.
#include "EngineTestSupport.h"
#include "PassThroughInterpolator.h"
#include "RecordingDriver.h"
#include "StubInterpolator.h"

#include "hooks/CommandHooks.h"
#include "support/TestSupport.h"

#include <cmath>

namespace enginetest {
namespace {

using MotionCmd::Ctrl;
constexpr int Word(Ctrl c) { return static_cast<int>(c); }

int AlertCount(const juce::String& text)
{
    int n = 0;
    for (const Alert& a : Shown::Get().Alerts())
        n += a.text == text ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------
// With an interpolator that stays where it is put: the run does not move on
// by itself.

class EngineHeld : public MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        ASSERT_NO_FATAL_FAILURE(driver = ConnectRecordingDriver(*machine));
        stub = new StubInterpolator();
        StartEngine(stub);
    }

    // A run of text held in the running state: the interpolator never takes
    // the Begin command.
    void HoldRunning()
    {
        ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
        ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
    }

    void FinishHeld()
    {
        stub->state = MotionEngine::InterpFinished;
        ASSERT_TRUE(WaitIdle());
    }

    RecordingDriver* driver = nullptr;
    StubInterpolator* stub = nullptr;
};

TEST_F(EngineHeld, ControlWordRules)
{
    HoldRunning();
    struct Step {
        bool (MotionEngine::*setter)();
        int from;
        bool result;
        int to;
    };
    const Step steps[] = {
        {&MotionEngine::SetCtrlPauseBegin, 0, true, 1},     {&MotionEngine::SetCtrlPauseBegin, 1, false, 1},
        {&MotionEngine::SetCtrlPauseEnd, 1, false, 1},      {&MotionEngine::SetCtrlPauseEnd, 2, true, 3},
        {&MotionEngine::SetCtrlPauseNone, 3, true, 0},      {&MotionEngine::SetCtrlPauseNone, 0, true, 0},
        {&MotionEngine::SetCtrlPauseNone, 6, false, 6},     {&MotionEngine::SetCtrlStopSoftBegin, 3, true, 6},
        {&MotionEngine::SetCtrlStopSoftBegin, 6, true, 6},  {&MotionEngine::SetCtrlStopSoftBegin, 7, false, 7},
        {&MotionEngine::SetCtrlStopSoftNone, 7, true, 0},   {&MotionEngine::SetCtrlStopSoftNone, 8, false, 8},
        {&MotionEngine::SetCtrlStopHardBegin, 7, true, 8},  {&MotionEngine::SetCtrlStopHardBegin, 8, true, 8},
        {&MotionEngine::SetCtrlStopSoftBegin, 8, false, 8}, {&MotionEngine::SetCtrlStopHardBegin, 9, false, 9},
        {&MotionEngine::SetCtrlStopHard, 8, true, 9},       {&MotionEngine::SetCtrlStopHard, 9, false, 9},
        {&MotionEngine::SetCtrlStopHardNone, 9, true, 0},   {&MotionEngine::SetCtrlStopHardNone, 0, true, 0},
        {&MotionEngine::SetCtrlStopHardNone, 1, false, 1},  {&MotionEngine::SetCtrlPause, 1, true, 2},
        {&MotionEngine::SetCtrlPause, 2, false, 2},         {&MotionEngine::SetCtrlStopSoft, 6, true, 7},
        {&MotionEngine::SetCtrlStopSoft, 8, false, 8},
    };
    // Each row starts from the word it names, reached through the setters.
    const auto reach = [&](int word) {
        engine->SetCtrlStopHardBegin();
        engine->SetCtrlStopHard();
        engine->SetCtrlStopHardNone();
        switch (word) {
        case 1: engine->SetCtrlPauseBegin(); break;
        case 2: engine->SetCtrlPause(); break;
        case 3: engine->SetCtrlPause(); engine->SetCtrlPauseEnd(); break;
        case 6: engine->SetCtrlStopSoftBegin(); break;
        case 7: engine->SetCtrlStopSoft(); break;
        case 8: engine->SetCtrlStopHardBegin(); break;
        case 9: engine->SetCtrlStopHard(); break;
        default: break;
        }
        return engine->GetCtrl();
    };
    for (const Step& s : steps) {
        ASSERT_EQ(reach(s.from), s.from);
        EXPECT_EQ((engine.get()->*s.setter)(), s.result) << "from " << s.from;
        EXPECT_EQ(engine->GetCtrl(), s.to) << "from " << s.from;
    }
    engine->SetCtrlStopHardNone();
    FinishHeld();
}

TEST_F(EngineHeld, TheAbortWordAndControllerEvents)
{
    engine->SetCtrlAbort(-5);
    EXPECT_EQ(engine->GetCtrlAbort(), -5);
    engine->SetCtrlAbort(0);
    engine->SignalEvent(122); // idle: not taken
    EXPECT_EQ(engine->GetCtrlAbort(), 0);
    HoldRunning();
    engine->SignalEvent(201);
    engine->SignalEvent(122); // the first one stays
    EXPECT_EQ(engine->GetCtrlAbort(), 201);
    engine->SetCtrlAbort(0);
    FinishHeld();
}

TEST_F(EngineHeld, StartingWhileRunningIsRefusedWithAnAlertAndOneCallback)
{
    HoldRunning();
    std::atomic<int> second{0};
    static std::atomic<int>* counter = nullptr;
    counter = &second;
    EXPECT_FALSE(engine->StartProgram([] { ++*counter; }, 0, 0, 1, "G0 X2"));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(AlertCount("Machine is running!"), 1);
    EXPECT_EQ(Shown::Get().Alerts().back().title, "Error");
    EXPECT_EQ(Shown::Get().Alerts().back().kind, 2);
    EXPECT_FALSE(engine->CanRunCode());
    EXPECT_FALSE(engine->RunCode("G0 X3", &CountCompletion));
    FinishHeld();
    EXPECT_EQ(completions, 1);
}

TEST_F(EngineHeld, AFirmwareThatIsNotAcceptedRefusesRunsJogsAndImmediateCommands)
{
    machine->versionOk = false;
    driver->versionOk = false;
    EXPECT_FALSE(engine->StartProgram(&CountCompletion, 0, 0, 1, ""));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AlertCount("Firmware version is not correct!"), 1);
    EXPECT_FALSE(engine->CanRunCode());
    EXPECT_FALSE(engine->StartJog(2, 10.0));
    EXPECT_FALSE(engine->StartJogStep(2, 1.0, 10.0));
    engine->QueueImmediate(new MotionCmd::Data()); // dropped (and freed)
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
}

TEST_F(EngineHeld, ARingWithoutSlotsRefusesRunsAndJogsWithItsReason)
{
    engine.reset();
    stub = new StubInterpolator();
    engine = std::make_unique<MotionEngine>(stub, [](int) -> MotionEngineBuffer::Slot* { return nullptr; });
    ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() >= 2; }));
    EXPECT_FALSE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
    EXPECT_EQ(completions, 1);
    int shown = 0;
    for (const Alert& a : Shown::Get().Alerts())
        shown += a.text.contains("could not be allocated") ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(engine->StartJog(2, 10.0));
    EXPECT_FALSE(engine->StartJogStep(2, 1.0, 10.0));
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
}

TEST_F(EngineHeld, AnArmedRunWhoseFirmwareIsNoLongerAcceptedEndsWithItsCallback)
{
    {
        // The engine thread waits for the lock at the top of its next pass.
        const MachineLock::ScopedLock held(machine->lock);
        ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
        machine->versionOk = false;
    }
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
    EXPECT_EQ(stub->switches.load(), 0); // nothing was run
}

TEST_F(EngineHeld, RunParametersCountLinesFromOne)
{
    struct Case {
        int first;
        int last;
        double firstParam;
        double lastParam;
    };
    LoadProgram("G0 X1\nG0 X2\nG0 X3\nG0 X4\nG0 X5\nG0 X6\nG0 X7\nG0 X8\nG0 X9\nG0 X10\nG0 X11\n");
    for (const Case& c : {Case{0, 0, 0.0, 0.0}, Case{9, 0, 10.0, 0.0}, Case{2, 5, 3.0, 6.0}}) {
        ASSERT_TRUE(engine->StartProgram(&CountCompletion, c.first, c.last, 1, ""));
        ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
        FinishHeld();
        EXPECT_EQ(theInterp.runtime.systemParams.Get("_start_firstline"), c.firstParam);
        EXPECT_EQ(theInterp.runtime.systemParams.Get("_start_lastline"), c.lastParam);
    }
}

TEST_F(EngineHeld, UnpluggingDuringARunGivesOneAlertAndOneCallback)
{
    HoldRunning();
    driver->connected = false; // the driver reports the connection lost
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AlertCount("Controller disconnected!"), 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine->GetLoopCount(), 0);
}

TEST_F(EngineHeld, ADisconnectWhileIdleShowsNothing)
{
    machine->Disconnect();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(AlertCount("Controller disconnected!"), 0);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
}

TEST_F(EngineHeld, AControllerReplacedDuringARunEndsIt)
{
    HoldRunning();
    machine->ConnectConfigured(); // a new connection
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AlertCount("Controller disconnected!"), 1);
    EXPECT_EQ(completions, 1);
    // The new connection serves the next run.
    driver = RecordingDriver::current;
    HoldRunning();
    FinishHeld();
    EXPECT_EQ(completions, 2);
}

// A run started at once after a reconnect (a settings apply), before the
// engine's thread has looked at the new connection, runs on it: it is not
// taken for a run the reconnect cut off.
TEST_F(EngineHeld, ARunStartedRightAfterAReconnectRunsOnTheNewConnection)
{
    {
        // The engine's thread waits for the machine's lock at its next look.
        const MachineLock::ScopedLock held(machine->lock);
        machine->ConnectConfigured();
        ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
    }
    driver = RecordingDriver::current;
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running || completions > 0; }));
    EXPECT_EQ(engine->GetState(), MotionEngine::Running);
    FinishHeld();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AlertCount("Controller disconnected!"), 0);
}

TEST_F(EngineHeld, TheInterpolatorsErrorsEndTheRunWithTheirAlert)
{
    struct Case {
        int state;
        const char* text;
    };
    for (const Case& c : {Case{3, "Signal received but not expected."}, Case{10, "Can not move with zero speed."},
                          Case{11, "Machine limit reached."}, Case{12, "Synchronization failed."},
                          Case{13, "Connection with controller failed."},
                          Case{14, "Can not move without initial position."},
                          Case{15, "Probe was expected to trip."}}) {
        completions = 0;
        HoldRunning();
        stub->state = c.state;
        ASSERT_TRUE(WaitIdle()) << c.state;
        EXPECT_EQ(AlertCount(c.text), 1) << c.state;
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(engine->GetLoopCount(), 0);
    }
    // Stops end the run without an alert.
    for (const int stopped : {7, 8}) {
        Shown::Get().Clear();
        HoldRunning();
        stub->state = stopped;
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(Shown::Get().Alerts().empty());
    }
}

TEST_F(EngineHeld, TheEndOfARunTellsTheControllerAndWaitsBoundedlyForItsBuffer)
{
    HoldRunning();
    driver->empty = false; // the buffer never reports empty
    driver->TakeCalls();
    stub->state = MotionEngine::InterpFinished;
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Finished; }));
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(WaitIdle(5000)); // after at most a second
    EXPECT_EQ(completions, 1);
    bool ended = false;
    bool cleared = false;
    for (const DriverCall& c : driver->TakeCalls()) {
        ended = ended || c.op == "End";
        cleared = cleared || c.op == "ClearMoves";
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(cleared);
}

TEST_F(EngineHeld, AHardStopEndsTheWaitForTheControllersLastMoves)
{
    HoldRunning();
    driver->empty = false; // the buffer never reports empty
    stub->state = MotionEngine::InterpFinished;
    struct LongDrain {
        LongDrain() { MotionEngine::drainTimeoutMs = 600000; } // far beyond the wait below
        ~LongDrain() { MotionEngine::drainTimeoutMs = 1000; }
    } longDrain;
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Finished; }));
    engine->SetCtrlStopHardBegin();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    engine->SetCtrlStopHardNone();
    driver->empty = true;
}

TEST_F(EngineHeld, ImmediateCommandsRunWhileIdle)
{
    auto* spindle = new MotionCmd::Data();
    spindle->type = MotionCmd::SpindleCmd;
    spindle->spindleCmd.code = 1;
    auto* move = new MotionCmd::Data();
    move->type = MotionCmd::MoveLine; // never executed from the immediate list
    engine->QueueImmediate(spindle);
    engine->QueueImmediate(move);
    ASSERT_TRUE(WaitFor([&] {
        for (const DriverCall& c : driver->TakeCalls())
            if (c.op == "SpindleCmd" && c.kind == 1 && c.id == -1)
                return true;
        return false;
    }));
    for (const DriverCall& c : driver->TakeCalls())
        EXPECT_NE(c.op, "Move");
}

// An idle engine sleeps between its passes (here far longer than the test
// runs) and does nothing it need not; what another thread asks of it wakes
// it at once: an immediate command, the emergency stop and its release, a
// run.
TEST_F(EngineHeld, AnIdleEngineSleepsUntilAskedAndEveryRequestWakesIt)
{
    struct LongIdleSleep {
        RecordingDriver& driver;
        const int sleepBefore = MotionEngine::idleSleepMs.load();
        explicit LongIdleSleep(RecordingDriver& d) : driver(d)
        {
            MotionEngine::idleSleepMs = 600000;
            driver.untilUpdateDueMs = 600000; // no keep-alive due either
        }
        ~LongIdleSleep()
        {
            MotionEngine::idleSleepMs = sleepBefore;
            driver.untilUpdateDueMs = -1;
        }
    };
    // Counted before the long sleep is set: a pass that ends after it sleeps
    // long, and a pass counted after it might never come.
    const uint32_t passes = engine->GetPassCount();
    LongIdleSleep sleeping(*driver);
    ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() > passes; }));
    driver->TakeCalls();

    auto* spindle = new MotionCmd::Data();
    spindle->type = MotionCmd::SpindleCmd;
    spindle->spindleCmd.code = 1;
    engine->QueueImmediate(spindle);
    ASSERT_TRUE(WaitFor([&] {
        for (const DriverCall& c : driver->TakeCalls())
            if (c.op == "SpindleCmd")
                return true;
        return false;
    }));

    EXPECT_TRUE(machine->SetEStop(true));
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == Word(Ctrl::StopHard); }));
    EXPECT_TRUE(machine->SetEStop(false));
    EXPECT_EQ(engine->GetCtrl(), 0);

    HoldRunning();
    MotionEngine::idleSleepMs = sleeping.sleepBefore; // the passes after the run are counted
    driver->untilUpdateDueMs = -1;
    FinishHeld();
    EXPECT_EQ(completions, 1);
}

// The emergency stop is never refused: when the controller does not confirm
// it (its reply was lost, it is not there), the engine stops the run all the
// same and holds the hard stop, nothing moves, and only the release ends it.
TEST_F(EngineHeld, AnEmergencyStopTheControllerDoesNotConfirmStillStopsAndHolds)
{
    HoldRunning();
    driver->refuseEStop = true;
    EXPECT_FALSE(machine->SetEStop(true));
    EXPECT_EQ(engine->GetCtrl(), Word(Ctrl::StopHardBegin));
    stub->nextState = MotionEngine::InterpHardStopped; // the interpolator carries the stop out
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpHardStopped);
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == Word(Ctrl::StopHard); }));
    EXPECT_FALSE(engine->StartJog(0x2, 10.0));
    driver->refuseEStop = false;
    EXPECT_TRUE(machine->SetEStop(false));
    EXPECT_EQ(engine->GetCtrl(), 0);
}

TEST_F(EngineHeld, AWaitForAnInputEndsWithTheInputOrAPauseRequest)
{
    HoldRunning();
    MotionCmd::Data wait;
    wait.type = MotionCmd::WaitInput;
    wait.io.address = 3;
    double position[9] = {};
    ASSERT_TRUE(engine->ExecuteOutput(-1, &wait, position, false));
    ASSERT_TRUE(WaitFor([&] { return engine->GetWaits().input == 3; }));
    driver->input = 0x3; // inputs 1 and 2
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine->GetWaits().input, 3);
    driver->input = 0x4; // input 3
    ASSERT_TRUE(WaitFor([&] { return engine->GetWaits().input == 0; }));
    driver->input = 0;

    ASSERT_TRUE(engine->ExecuteOutput(-1, &wait, position, false));
    ASSERT_TRUE(WaitFor([&] { return engine->GetWaits().input == 3; }));
    engine->SetCtrlPauseBegin();
    ASSERT_TRUE(WaitFor([&] { return engine->GetWaits().input == 0; }));
    engine->SetCtrlPauseNone();
    FinishHeld();
}

TEST_F(EngineHeld, AHardStopEndsEveryWaitOfTheRun)
{
    HoldRunning();
    MotionCmd::Data dialog;
    dialog.type = MotionCmd::Comment;
    dialog.comment.commentKind = 2;
    dialog.comment.SetText("Insert tool");
    double position[9] = {};
    driver->empty = false;
    ASSERT_TRUE(engine->ExecuteOutput(-1, &dialog, position, false));
    EXPECT_TRUE(engine->GetWaits().messageDialog);
    engine->SetCtrlStopHardBegin();
    ASSERT_TRUE(WaitFor([&] { return !engine->GetWaits().messageDialog && !engine->GetWaits().controller; }));
    engine->SetCtrlStopHardNone();
    driver->empty = true;
    FinishHeld();
}

// ---------------------------------------------------------------------------
// With the pass-through interpolator on the simulated controller.

class EngineRun : public MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        ConnectSimulator();
        pass = new PassThroughInterpolator();
        StartEngine(pass);
    }
    void TearDown() override
    {
        CommandHooks::SetReadScriptFile(nullptr);
        MachineEnvironment::TearDown();
    }

    double SimX() { return Sim()->AxisSteps(0) / theSettings.motorStepsPerUnit[0]; }

    PassThroughInterpolator* pass = nullptr;
};

TEST_F(EngineRun, AProgramRunsToItsEndWithOneCallback)
{
    ASSERT_TRUE(Run("G0 X10 Y5\nG1 X20 F600\nM7\nG0 X0\n"));
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
    EXPECT_EQ(pass->Types().front(), MotionCmd::Begin);
    EXPECT_EQ(pass->Types().back(), MotionCmd::End);
    EXPECT_EQ(pass->Count(MotionCmd::MoveTraverse), 2);
    EXPECT_EQ(pass->Count(MotionCmd::MoveLine), 1);
    EXPECT_EQ(pass->Count(MotionCmd::CoolantMist), 1);
    ASSERT_TRUE(WaitFor([&] { return Sim()->PendingCount() == 0; }));
    EXPECT_NEAR(SimX(), 0.0, 1e-9);
    EXPECT_NEAR(Sim()->AxisSteps(1) / theSettings.motorStepsPerUnit[1], 5.0, 1e-9);
}

TEST_F(EngineRun, ALineWhoseRecordsFindNoRoomEndsTheRunWithAnAlert)
{
    // A ring of 32 slots and an interpolator that stalls after a few
    // commands: the peck cycle's records find no room, the wait gives up,
    // and the run ends instead of waiting for an end that was never queued.
    engine.reset();
    theSettings.motionEngineBuffer = 32;
    pass = new PassThroughInterpolator();
    pass->takeLimit = 5;
    StartEngine(pass);
    ASSERT_TRUE(Run("G0 X0 Y0 Z5\nG83 X10 Y10 Z-10 R1 Q0.1 F600\nG0 Z5\n"));
    ASSERT_TRUE(WaitIdle(10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AlertCount(MotionEngine::kRingFullText), 1);
}

TEST_F(EngineRun, GCodeTextRunsLikeAProgram)
{
    ASSERT_TRUE(engine->CanRunCode());
    ASSERT_TRUE(engine->RunCode("G0 X3\nG0 Y4", &CountCompletion));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pass->Count(MotionCmd::MoveTraverse), 2);
    EXPECT_TRUE(engine->CanRunCode()); // its text is gone with the run
    EXPECT_FALSE(engine->RunCode("", &CountCompletion));
}

TEST_F(EngineRun, AnInterpreterErrorStopsTheRunAtThatLine)
{
    ASSERT_TRUE(Run("G0 X1\nG0 X2\nG1 X3 F\nG0 X4\n"));
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 1);
    const std::vector<Alert> alerts = Shown::Get().Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error");
    EXPECT_TRUE(alerts[0].text.contains("Line (3)")) << alerts[0].text;
    EXPECT_LT(SimX(), 3.0); // nothing of line 3 or later moved
}

TEST_F(EngineRun, AFailedPreScanAlertsAndMovesNothing)
{
    ASSERT_TRUE(Run("G0 X1\nO<a> sub\nO<a> sub\nO<a> endsub\nG0 X2\n")); // defined twice
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AlertCount("Error!"), 1);
    EXPECT_TRUE(pass->Types().empty());
}

juce::String StartScript(int id) { return id == kCommandMachineStart ? juce::String("M7") : juce::String(); }
juce::String EmptyScript(int) { return {}; }

TEST_F(EngineRun, TheStartScriptRunsOnlyBeforeALoadedProgramFromItsFirstLine)
{
    CommandHooks::SetReadScriptFile(&StartScript);
    ASSERT_TRUE(Run("G0 X1\nG0 X2\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(pass->Count(MotionCmd::CoolantMist), 1);
    EXPECT_EQ(pass->Count(MotionCmd::MoveTraverse), 2); // the first line still runs

    ASSERT_TRUE(Run("G0 X1\nG0 X2\n", 1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(pass->Count(MotionCmd::CoolantMist), 1);

    ASSERT_TRUE(engine->RunCode("G0 X5", &CountCompletion));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(pass->Count(MotionCmd::CoolantMist), 1);

    CommandHooks::SetReadScriptFile(&EmptyScript);
    ASSERT_TRUE(Run("G0 X1\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(pass->Count(MotionCmd::CoolantMist), 1);
    EXPECT_EQ(completions, 4);
}

TEST_F(EngineRun, PauseAndResume)
{
    pass->delayMs = 5;
    ASSERT_TRUE(Run("G0 X1\nG0 X2\nG0 X3\nG0 X4\nG0 X5\nG0 X6\n"));
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
    ASSERT_TRUE(engine->SetCtrlPauseBegin());
    ASSERT_TRUE(WaitFor([&] { return engine->GetInterpState() == MotionEngine::InterpPaused; }));
    EXPECT_EQ(engine->GetCtrl(), Word(Ctrl::Pause));
    const size_t taken = pass->Types().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(pass->Types().size(), taken); // nothing moves while paused
    EXPECT_EQ(engine->GetState(), MotionEngine::Running);
    ASSERT_TRUE(engine->SetCtrlPauseEnd());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pass->Count(MotionCmd::End), 1);
}

TEST_F(EngineRun, SoftAndHardStopsEndTheRun)
{
    for (auto stop : {&MotionEngine::SetCtrlStopSoftBegin, &MotionEngine::SetCtrlStopHardBegin}) {
        completions = 0;
        pass->delayMs = 5;
        // The interpolator stands after a few commands: the run is still
        // running when it is stopped, however slowly the test looks.
        pass->takeLimit = 3;
        ASSERT_TRUE(Run("G0 X1\nG0 X2\nG0 X3\nG0 X4\nG0 X5\nG0 X6\nG0 X7\nG0 X8\n"));
        ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
        ASSERT_TRUE((engine.get()->*stop)());
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(pass->Count(MotionCmd::End), 0);
        // The idle engine holds a hard stop until it is released.
        ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() != Word(Ctrl::StopHardBegin); }));
        if (engine->GetCtrl() == Word(Ctrl::StopHard))
            engine->SetCtrlStopHardNone();
        EXPECT_EQ(engine->GetCtrl(), 0);
    }
}

TEST_F(EngineRun, AnEmergencyStopOfTheControllerStopsAtOnce)
{
    pass->delayMs = 5;
    pass->takeLimit = 3; // still running when the stop comes, however slowly the test looks
    ASSERT_TRUE(Run("G0 X1\nG0 X2\nG0 X3\nG0 X4\nG0 X5\nG0 X6\nG0 X7\nG0 X8\n"));
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
    ASSERT_TRUE(machine->SetEStop(true));
    EXPECT_EQ(Sim()->PendingCount(), 0);
    EXPECT_GE(engine->GetCtrl(), Word(Ctrl::StopHardBegin));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pass->Count(MotionCmd::End), 0);
    // The idle engine holds it as a hard stop until it is released.
    ASSERT_TRUE(WaitFor([&] { return engine->GetCtrl() == Word(Ctrl::StopHard); }));
    ASSERT_TRUE(machine->SetEStop(false));
    EXPECT_EQ(engine->GetCtrl(), 0);
}

TEST_F(EngineRun, CodeRunWhilePausedAtAnOptionalStopRunsInsideTheProgram)
{
    theSettings.pauseOptionalEnabled = 1;
    ASSERT_TRUE(Run("G0 X1\nM1\nG0 X2\n"));
    ASSERT_TRUE(WaitFor([&] { return engine->IsPausedAtStop(); }));
    ASSERT_TRUE(WaitFor([&] { return engine->CanRunCode(); }));
    ASSERT_TRUE(engine->RunCode("M7\nG0 Y7", &CountCompletion));
    EXPECT_FALSE(engine->CanRunCode()); // until the queued text has run
    // The text runs, then the program pauses again at a new stop.
    ASSERT_TRUE(WaitFor([&] { return pass->Count(MotionCmd::CoolantMist) == 1 && engine->IsPausedAtStop(); }));
    ASSERT_TRUE(WaitFor([&] { return Sim()->PendingCount() == 0; }));
    EXPECT_NEAR(Sim()->AxisSteps(1) / theSettings.motorStepsPerUnit[1], 7.0, 1e-9);
    EXPECT_NEAR(SimX(), 1.0, 1e-9);
    EXPECT_EQ(pass->Count(MotionCmd::Pause), 2);
    ASSERT_TRUE(engine->SetCtrlPauseEnd());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1); // the queued text's callback is not used
    EXPECT_NEAR(SimX(), 2.0, 1e-9);
}

TEST_F(EngineRun, ASynchronizeCommandAlwaysRestartsFromTheMachinePosition)
{
    ASSERT_TRUE(Run("G0 X1\nG92 X0\nG0 X1\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_GE(pass->Count(MotionCmd::Synchronize), 1);
    EXPECT_EQ(pass->Count(MotionCmd::Begin), 2); // the restart's Begin
    ASSERT_TRUE(WaitFor([&] { return Sim()->PendingCount() == 0; }));
    EXPECT_NEAR(SimX(), 2.0, 1e-9);
}

TEST_F(EngineRun, ACommentDialogHoldsTheRunUntilItIsClosed)
{
    ASSERT_TRUE(Run("G0 X1\n(msgdlg,Check|Is the tool in?)\nG0 X2\n"));
    ASSERT_TRUE(WaitFor([&] { return !Shown::Get().Alerts().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(engine->GetState(), MotionEngine::Running);
    EXPECT_EQ(pass->Count(MotionCmd::End), 0);
    const Alert alert = Shown::Get().Alerts()[0];
    EXPECT_EQ(alert.title, "Check");
    EXPECT_EQ(alert.text, "Is the tool in?");
    Shown::Get().Answer(0, 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(SimX(), 2.0, 1e-9);
}

TEST_F(EngineRun, ProbingSignalsRestartTheRunAndWriteProbeLines)
{
    korvtest::TempDir temp;
    const enginetest::ProfileAt profile(temp.dir());
    const juce::File probes = temp.file("probes.txt");
    // A probing move that trips: the controller reports the signal with a
    // probe result.
    ASSERT_TRUE(Run("(probeopen," + probes.getFullPathName().toStdString() + ")\nG38.2 X5 F100\nG0 X0\n"));
    // Reported before the probing move stops, as a board reports it while
    // the move runs: the engine takes the word once the move has stopped.
    engine->SignalEvent(MotionEngine::kAbortSignalProbe);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pass->Count(MotionCmd::Begin), 2);
    EXPECT_EQ(pass->Count(MotionCmd::End), 1);
    const std::string line = korvtest::readFile(probes);
    // The controller gave no probe position: the machine's, marked invalid.
    EXPECT_EQ(line, "0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 ;INVALID\n");
}

TEST_F(EngineRun, AProbingMoveThatDoesNotTripDependsOnItsKind)
{
    korvtest::TempDir temp;
    const enginetest::ProfileAt profile(temp.dir());
    const juce::File probes = temp.file("probes.txt");
    // G38.3 may miss: the run goes on and the machine position is written.
    ASSERT_TRUE(Run("G0 X2\n(probeopen," + probes.getFullPathName().toStdString() + ")\nG38.3 X5 F100\nG0 X0\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pass->Count(MotionCmd::End), 1);
    const std::string line = korvtest::readFile(probes);
    EXPECT_EQ(line.rfind(";INVALID\n"), line.size() - 9) << line;
    EXPECT_NE(line.find("5.000000"), std::string::npos) << line; // where the pass-through left X

    // G31 must trip.
    ASSERT_TRUE(Run("G31 X5 F100\nG0 X0\n"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(AlertCount("Probe was expected to trip."), 1);
    EXPECT_EQ(completions, 2);
}

TEST_F(EngineRun, AnOutsidePauseRequestStopsTheProgramAtItsLine)
{
    ASSERT_TRUE(Run("G38.3 X5 F100\nG0 X1\n"));
    engine->SetCtrlAbort(MotionEngine::kAbortPause); // taken once the probing move has stopped
    ASSERT_TRUE(WaitFor([&] { return engine->IsPausedAtStop(); }));
    ASSERT_TRUE(engine->SetCtrlPauseEnd());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pass->Count(MotionCmd::Pause), 1);
}

TEST_F(EngineRun, AContinuousJogFromIdle)
{
    ASSERT_TRUE(engine->StartJog(0x2, 0.0)); // X+, raised to 0.01
    double speed = 0.0;
    EXPECT_EQ(engine->GetJogDir(speed), 0x2);
    EXPECT_EQ(speed, 0.01);
    EXPECT_EQ(engine->GetState(), MotionEngine::Jogging);
    EXPECT_FALSE(engine->StartJogStep(0x2, 1.0, 10.0)); // not while a continuous jog runs
    ASSERT_TRUE(engine->StartJog(0x2, 50.0)); // steers the running jog
    EXPECT_FALSE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
    ASSERT_TRUE(WaitFor([&] { return pass->Count(MotionCmd::Jog) == 1; }));
    ASSERT_TRUE(WaitFor([&] { return SimX() > 0.0; })); // held until the machine moves
    ASSERT_TRUE(engine->StartJog(0, 50.0)); // released
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return Sim()->PendingCount() == 0; }));
    EXPECT_GT(SimX(), 0.0);
}

TEST_F(EngineRun, AStepJogMovesOneStepInProgramUnits)
{
    for (const int units : {0, 1}) {
        const double before = SimX();
        theInterp.runtime.modal.units = units;
        // The first step's records wait in the ring until the second
        // request has been made: however loaded the machine, that request
        // comes while the step still runs.
        if (units == 0)
            pass->takeLimit = 0;
        ASSERT_TRUE(engine->StartJogStep(0x2, 1.0, units == 0 ? 1.0 : 20.0));
        if (units == 0) {
            EXPECT_FALSE(engine->StartJogStep(0x2, 1.0, 20.0)); // one at a time
            pass->takeLimit = -1;
        }
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([&] { return Sim()->PendingCount() == 0; }));
        EXPECT_NEAR(SimX() - before, units == 1 ? 25.4 : 1.0, 1e-9);
    }
    theInterp.runtime.modal.units = 0;
    EXPECT_FALSE(engine->StartJogStep(0, 1.0, 20.0)); // no axis
}

} // namespace
} // namespace enginetest
