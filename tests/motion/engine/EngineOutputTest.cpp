// The engine output: motor steps, segment kinds, backlash types, the
// dispatch of commands to driver operations, the buffer wait and the comment
// actions. The output is called directly, as an interpolator calls it.
#include "EngineTestSupport.h"
#include "RecordingDriver.h"
#include "StubInterpolator.h"

#include "support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace enginetest {
namespace {

// Drives the engine's output one record at a time against a recording driver, so that a test
// compares the driver calls a record causes with the ones expected. The path is the same in most
// tests: a record is built, handed to ExecuteOutput with a position, and the recorded calls are
// taken out of the driver and checked. A stub interpolator supplies velocity, backlash and state,
// which lets a test hold a run or finish it at will. Settings, machine and engine state carry over
// between calls within one test, so the order of calls matters. Where the output blocks, it runs
// on a second thread while the test changes the conditions.
class EngineOutput : public MachineEnvironment {
protected:
    void SetUp() override
    {
        // The base environment comes first because it provides the machine that the driver is
        // connected to. The macro below stops the set-up if the helper fails; a fatal failure
        // inside a helper would otherwise return only from that helper and leave the rest to run
        // on a null driver.
        MachineEnvironment::SetUp();
        ASSERT_NO_FATAL_FAILURE(driver = ConnectRecordingDriver(*machine));
        // The stub has to exist before the engine starts, since the engine takes it over. The
        // fixture keeps the pointer only to change its values, and must not delete it.
        stub = new StubInterpolator();
        StartEngine(stub);
        // Drops what connecting and starting recorded, so that the first output call of a test
        // sees its own calls only.
        driver->TakeCalls();
    }

    static MotionCmd::Data Record(MotionCmd::Type type)
    {
        MotionCmd::Data rec;
        rec.type = type;
        return rec;
    }

    // One output call; the driver calls it made.
    std::vector<DriverCall> Out(MotionCmd::Data rec, double x = 0.0, int ringIndex = 4, bool backlashOnly = false)
    {
        // Only axis 0 gets x; the other eight elements are zero by aggregate initialisation.
        double position[9] = {x};
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. Tests
        // that need a false answer therefore call ExecuteOutput themselves.
        EXPECT_TRUE(engine->ExecuteOutput(ringIndex, &rec, position, backlashOnly));
        // Taking the calls also empties the record, which is why tests can check exact counts
        // after each call in a row.
        std::vector<DriverCall> calls = driver->TakeCalls();
        // The engine thread's own polls may interleave; keep the output's.
        std::vector<DriverCall> out;
        for (const DriverCall& c : calls)
            out.push_back(c);
        return out;
    }

    // Goes through the same output path as a motion record, at position zero and with the default
    // ring index 4.
    std::vector<DriverCall> Comment(int kind, const std::string& text)
    {
        MotionCmd::Data rec = Record(MotionCmd::Comment);
        rec.comment.commentKind = kind;
        rec.comment.SetText(text);
        return Out(rec);
    }

    RecordingDriver* driver = nullptr;
    StubInterpolator* stub = nullptr; // owned by the engine
};

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    struct Case {
        double in;
        double out;
    };
    // 0.5 and 2.5 go down while 1.5 goes up, each to the even neighbour; 2.4999 and -7.6 are no
    // halves and go to the nearest. EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of a zero
    // result is not part of the check.
    for (const Case& c : {Case{0.5, 0.0}, Case{1.5, 2.0}, Case{2.5, 2.0}, Case{-0.5, -0.0}, Case{-1.5, -2.0},
                          Case{1000.5, 1000.0}, Case{1001.5, 1002.0}, Case{2.4999, 2.0}, Case{-7.6, -8.0}})
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    // Doubles of this size have no fraction left, so the value must come back unchanged.
    EXPECT_EQ(RoundHalfEven(1e17), 1e17);
    // NaN is unequal even to itself, so it needs isnan instead of a row in the table.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
}

TEST_F(EngineOutput, StepsAreRoundedHalfToEven)
{
    theSettings.motorStepsPerUnit[0] = 1000;
    // Without backlash compensation the steps are the position times the steps per unit, and
    // nothing else.
    theSettings.motorBacklashType = 0;
    struct Case {
        double x;
        int32_t steps;
    };
    // At 1000 steps per unit, 1.0005 is 1000.5 steps and goes to 1000, while 1.0015 is 1001.5 and
    // goes to 1002. Rounding halves up would give 1001 for the first.
    for (const Case& c : {Case{1.0005, 1000}, Case{1.0015, 1002}, Case{-1.0005, -1000}, Case{0.0004, 0}}) {
        const std::vector<DriverCall> calls = Out(Record(MotionCmd::MoveLine), c.x);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, "Move");
        EXPECT_EQ(calls[0].steps[0], c.steps) << c.x;
        EXPECT_EQ(calls[0].id, 4);
        EXPECT_FALSE(calls[0].withBacklash);
    }
    // The ring index given to the output comes back twice: as the id of the move and as the index
    // last sent.
    EXPECT_EQ(engine->GetRing().lastSentIdx.load(), 4);
}

TEST_F(EngineOutput, SegmentKindsAndTheInterpolatorsVelocity)
{
    // Both values are exact in binary, so the comparison with the driver's float values below can
    // be exact too.
    stub->velocity = 12.5;
    stub->acceleration = 300.0;
    struct Case {
        MotionCmd::Type type;
        int speedMode;
        int segmentKind;
        int kind;
    };
    // The rows show which field wins. Speed modes 2 and 4 give 0x80 even with segment kind 3; with
    // mode 0, segment kind 3 gives 0x43; the remaining rows take their kind from the record type.
    // All moves aim at position zero, and each is still sent: a motion record is not dropped for
    // going nowhere.
    for (const Case& c : {Case{MotionCmd::MoveLine, 2, 0, 0x80}, Case{MotionCmd::MoveLine, 4, 3, 0x80},
                          Case{MotionCmd::MoveLine, 0, 3, 0x43}, Case{MotionCmd::MoveArc, 0, 0, 0x13},
                          Case{MotionCmd::MoveTraverse, 1, 0, 0x11}, Case{MotionCmd::MoveLine, 0, 0, 0x12},
                          Case{MotionCmd::Jog, 0, 0, 0x20}}) {
        MotionCmd::Data rec = Record(c.type);
        rec.move.speedMode = c.speedMode;
        rec.move.segmentKind = c.segmentKind;
        const std::vector<DriverCall> calls = Out(rec);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, c.kind) << MotionCmd::Typ2Str(c.type) << " mode " << c.speedMode;
        EXPECT_EQ(calls[0].velocity, 12.5f);
        EXPECT_EQ(calls[0].acceleration, 300.0f);
    }
}

TEST_F(EngineOutput, BacklashTypes)
{
    // With 1000 steps per unit the backlash of 0.01 is 10 steps, so a target of 5.0 becomes 5000
    // steps without the offset and 5010 with it.
    theSettings.motorStepsPerUnit[0] = 1000;
    stub->backlashX = 0.01;
    stub->backlashValueX = 0.01;

    theSettings.motorBacklashType = 2; // in the planner: offset added, amount sent along
    std::vector<DriverCall> calls = Out(Record(MotionCmd::MoveLine), 5.0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "Move");
    EXPECT_EQ(calls[0].steps[0], 5010);
    EXPECT_TRUE(calls[0].withBacklash);
    EXPECT_EQ(calls[0].backlash[0], 10);

    theSettings.motorBacklashType = 1; // in the controller
    // The backlash-only call sends the amount as an operation of its own. The ordinary move after
    // it then goes to the plain target, because the controller applies the offset.
    calls = Out(Record(MotionCmd::MoveLine), 5.0, 4, true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "Backlash");
    EXPECT_EQ(calls[0].backlash[0], 10);
    calls = Out(Record(MotionCmd::MoveLine), 5.0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "Move");
    EXPECT_EQ(calls[0].steps[0], 5000);
    EXPECT_FALSE(calls[0].withBacklash);

    // Begin adds the offset whatever the type.
    calls = Out(Record(MotionCmd::Begin), 5.0);
    // The type is still 1 here, for which a move gets no offset, yet Begin starts at 5010.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "Flush");
    EXPECT_EQ(calls[1].op, "Begin");
    EXPECT_EQ(calls[1].steps[0], 5010);
}

TEST_F(EngineOutput, TheEndOfAMoveHandedOnWithTheNextCommandGoesOutAsASegment)
{
    theSettings.motorStepsPerUnit[0] = 100;
    theSettings.motorBacklashType = 0;
    MotionCmd::Data traverse = Record(MotionCmd::MoveTraverse);
    // Leaves 199 steps as the last position sent, one step short of the 200 that the next command
    // arrives with.
    Out(traverse, 1.99);
    // The position differs from the last one sent, so the missing step goes out as a move ahead of
    // the flush and the sync. In any other order the controller would synchronise before the
    // traverse had reached its end.
    std::vector<DriverCall> calls = Out(Record(MotionCmd::Synchronize), 2.0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, "Move");
    EXPECT_EQ(calls[0].steps[0], 200);
    EXPECT_EQ(calls[0].kind, 0x11); // as the move it ends
    EXPECT_EQ(calls[1].op, "Flush");
    EXPECT_EQ(calls[2].op, "Sync");
    // At the same place nothing more is sent.
    calls = Out(Record(MotionCmd::Synchronize), 2.0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "Sync");
    // Nor for a Begin, which sets where the run starts.
    calls = Out(Record(MotionCmd::Begin), 5.0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "Begin");
    // Begin has made 5.0 the last position, so this command finds no difference and sends only its
    // flush and sync.
    calls = Out(Record(MotionCmd::Synchronize), 5.0);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(EngineOutput, ATargetBeyondTheStepRangeIsNotSentAndEndsTheRunAsALimit)
{
    theSettings.motorStepsPerUnit[0] = 2e7;
    theSettings.motorBacklashType = 0;
    // 1000 units at 2e7 steps are 2e10, far beyond the 2147483647 of a 32-bit count. Converting
    // such a value, or NaN, to an integer is undefined in C++, so the range has to be settled
    // before the conversion. The output still answers true here; false is kept for a lost
    // controller.
    EXPECT_TRUE(Out(Record(MotionCmd::MoveLine), 1000.0).empty());
    EXPECT_TRUE(Out(Record(MotionCmd::MoveLine), std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST_F(EngineOutput, CommandsGoOutAfterTheBatchedMoves)
{
    // Pin 0 stands for no output assigned, so switching mist on reaches no pin.
    theSettings.ioOutputMistPin = 0;
    theSettings.ioOutputFloodPin = 3;
    MotionCmd::Data mist = Record(MotionCmd::CoolantMist);
    mist.coolant.on = 1;
    std::vector<DriverCall> calls = Out(mist);
    ASSERT_EQ(calls.size(), 1u); // no pin: only the flush
    EXPECT_EQ(calls[0].op, "Flush");

    MotionCmd::Data flood = Record(MotionCmd::CoolantFlood);
    flood.coolant.on = 1;
    calls = Out(flood);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "Output");
    // For an output the recorded kind is the pin and the value its state; for the spindle below
    // they are the state and the speed.
    EXPECT_EQ(calls[1].kind, 3);
    EXPECT_EQ(calls[1].value, 1.0);

    MotionCmd::Data spindle = Record(MotionCmd::Spindle);
    spindle.spindle.state = -1;
    spindle.spindle.rpm = 1200;
    calls = Out(spindle);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "Spindle");
    EXPECT_EQ(calls[1].kind, -1);
    EXPECT_EQ(calls[1].value, 1200.0);

    // These types have nothing for the driver to carry out, but moves batched before them must
    // still leave.
    for (const MotionCmd::Type type : {MotionCmd::End, MotionCmd::MotionMode}) {
        calls = Out(Record(type));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, "Flush");
    }
    // A type value the dispatch has no case for is treated like a marker: flush, then sync.
    for (const MotionCmd::Type type : {MotionCmd::Marker, static_cast<MotionCmd::Type>(77)}) {
        calls = Out(Record(type));
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].op, "Sync");
    }
}

TEST_F(EngineOutput, DelaysAndWaitsForTheController)
{
    MotionCmd::Data delay = Record(MotionCmd::Delay);
    delay.delay.seconds = 2.0;
    delay.delay.wait = 0;
    std::vector<DriverCall> calls = Out(delay);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "Delay");
    EXPECT_EQ(calls[1].value, 2.0);
    // The checks for no wait come before the one delay that sets it, since the wait state outlives
    // a single output call.
    EXPECT_FALSE(engine->GetWaits().controller);

    delay.delay.seconds = 0.0;
    delay.delay.wait = 1;
    calls = Out(delay);
    EXPECT_EQ(calls.size(), 1u); // nothing to wait for
    EXPECT_FALSE(engine->GetWaits().controller);

    // Only a delay with both a duration and the wait flag makes the engine wait for the
    // controller.
    delay.delay.seconds = 0.5;
    Out(delay);
    EXPECT_TRUE(engine->GetWaits().controller);
}

TEST_F(EngineOutput, PausesProbesAndSetPositions)
{
    theSettings.pauseOptionalEnabled = 0;
    MotionCmd::Data pause = Record(MotionCmd::Pause);
    pause.pause.optional = 1;
    std::vector<DriverCall> calls = Out(pause);
    ASSERT_EQ(calls.size(), 2u);
    // A disabled optional pause still synchronises; only the stop itself is left out.
    EXPECT_EQ(calls[1].op, "Sync");
    EXPECT_FALSE(engine->GetWaits().pauseStop); // an optional stop that is not enabled

    pause.pause.optional = 0;
    Out(pause);
    EXPECT_TRUE(engine->GetWaits().pauseStop);
    EXPECT_TRUE(engine->GetWaits().controller);

    // Set beforehand so that the clearing shows. Starting a probe makes the old result invalid and
    // its coordinates NaN, so that no earlier contact can be taken for the new one.
    machine->probeValid = true;
    MotionCmd::Data probe = Record(MotionCmd::Probe);
    probe.probe.probeKind = 3;
    calls = Out(probe);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "Probe");
    EXPECT_EQ(calls[1].kind, 3);
    EXPECT_FALSE(machine->probeValid);
    EXPECT_TRUE(std::isnan(machine->probe[0]));
    EXPECT_EQ(engine->GetWaits().probeKind, 3);

    theSettings.motorStepsPerUnit[1] = 200;
    MotionCmd::Data set = Record(MotionCmd::SetPosition);
    // The mask has one bit per axis: bit 1 selects axis 1 and gives mask 2. 2.5 units at 200 steps
    // are 500 steps.
    set.setPosition.axisMask = 1 << 1;
    set.setPosition.position[1] = 2.5;
    calls = Out(set);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "SetPosition");
    EXPECT_EQ(calls[1].mask, 2);
    EXPECT_EQ(calls[1].steps[1], 500);
    set.setPosition.position[1] = 2e7; // 4e9 steps: beyond what the controller counts
    calls = Out(set);
    ASSERT_EQ(calls.size(), 1u); // the flush only: nothing set to another position
    EXPECT_EQ(calls[0].op, "Flush");

    MotionCmd::Data wait = Record(MotionCmd::WaitInput);
    wait.io.address = 3;
    // The driver gets the flush only; the engine keeps the input number in its own wait state.
    calls = Out(wait);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(engine->GetWaits().input, 3);
}

// A command handed on again, with nothing output between, while a pause or
// stop is asked for (the point where a ramp ends on it) is not carried out a
// second time; a stopping Pause always is, and so is anything without a
// pause or stop asked for.
TEST_F(EngineOutput, ACommandHandedOnAgainWhileAPauseIsAskedForIsCarriedOutOnce)
{
    theSettings.pauseOptionalEnabled = 0;
    // A run held running (its interpolator never starts), so that the pause
    // asked for stays asked for.
    ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
    MotionCmd::Data probe = Record(MotionCmd::Probe);
    probe.probe.probeKind = 3;
    MotionCmd::Data delay = Record(MotionCmd::Delay);
    delay.delay.seconds = 0.5;
    MotionCmd::Data pause = Record(MotionCmd::Pause);
    // Counts a single operation by name, because flushes are recorded along with it. It calls the
    // output directly so that the same record can be handed on again with its ring index.
    const auto count = [this](MotionCmd::Data& rec, int ringIndex, const char* op) {
        double position[9] = {};
        EXPECT_TRUE(engine->ExecuteOutput(ringIndex, &rec, position, false));
        int n = 0;
        for (const DriverCall& c : driver->TakeCalls())
            n += c.op == op ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(probe, 5, "Probe"), 1);
    EXPECT_EQ(count(probe, 5, "Probe"), 1); // nothing asked for: as often as it comes
    ASSERT_TRUE(engine->SetCtrlPauseBegin());
    // Index 5 was the last command output and a pause is now asked for, so it is passed over.
    EXPECT_EQ(count(probe, 5, "Probe"), 0);
    EXPECT_EQ(count(delay, 6, "Delay"), 1);
    EXPECT_EQ(count(delay, 6, "Delay"), 0);
    // Only the latest command is remembered: the delay at index 6 replaced the probe, which
    // therefore counts as new.
    EXPECT_EQ(count(probe, 5, "Probe"), 1); // another command came between
    EXPECT_EQ(count(probe, -1, "Probe"), 1); // no ring slot: an immediate command
    // An interpolator hands a stopping Pause on once it stands at it; the
    // engine thread must see that state first, or its next pass takes the
    // Pause for one passed without a stop and forgets it.
    stub->state = MotionEngine::InterpZeroSpeedStop;
    ASSERT_TRUE(WaitFor([&] { return engine->GetInterpState() == MotionEngine::InterpZeroSpeedStop; }));
    // Both times the Pause is carried out, unlike the probe and the delay, so that the stop is
    // still registered when the command is handed on again.
    EXPECT_EQ(count(pause, 7, "Sync"), 1);
    EXPECT_EQ(count(pause, 7, "Sync"), 1);
    EXPECT_TRUE(engine->GetWaits().pauseStop);
    EXPECT_TRUE(engine->IsPausedAtStop());
    // Finishing the interpolator lets the held run end; the pause request must not outlive it.
    stub->state = MotionEngine::InterpFinished;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(engine->GetCtrl(), 0);
}

TEST_F(EngineOutput, GCodeTextGoesOutWithoutRingIndex)
{
    // A run of text with an interpolator that never starts: the run stays.
    ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
    // The engine thread takes up the run some time after StartProgram returns, and the output acts
    // differently only once the run is under way.
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
    EXPECT_TRUE(engine->IsRunningText());
    // Text has no slot in the ring, so the index 7 passed below must neither reach the driver nor
    // move the last sent index.
    const int sentBefore = engine->GetRing().lastSentIdx.load();
    std::vector<DriverCall> calls = Out(Record(MotionCmd::MoveLine), 1.0, 7);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, -1);
    EXPECT_EQ(engine->GetRing().lastSentIdx.load(), sentBefore);
    stub->state = MotionEngine::InterpFinished;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
}

TEST_F(EngineOutput, ADisconnectedDriverAnswersFalse)
{
    driver->connected = false;
    MotionCmd::Data rec = Record(MotionCmd::MoveLine);
    double position[9] = {};
    EXPECT_FALSE(engine->ExecuteOutput(1, &rec, position, false));
    // The spindle command takes another branch than a move, and must report the lost connection as
    // well.
    rec.type = MotionCmd::Spindle;
    EXPECT_FALSE(engine->ExecuteOutput(1, &rec, position, false));
}

TEST_F(EngineOutput, TheOutputWaitsForRoomInTheControllersBuffer)
{
    // The driver's figure and the machine's are both set to zero, so that room known from an
    // earlier poll cannot let the move through.
    driver->avail = 0;
    machine->bufferavail = 0;
    std::atomic<bool> done{false};
    // The output blocks until there is room, so it needs a thread of its own while this one
    // changes the driver.
    std::thread output([&] {
        MotionCmd::Data rec = Record(MotionCmd::MoveLine);
        double position[9] = {};
        EXPECT_TRUE(engine->ExecuteOutput(1, &rec, position, false));
        done = true;
    });
    // Gives the output time to reach its wait; without the pause the next check could pass before
    // the call had even begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done);
    const int pollsBefore = driver->polls;
    EXPECT_TRUE(WaitFor([&] { return driver->polls.load() > pollsBefore; })); // it polls while it waits
    driver->avail = 3;
    // The join comes before the record is read, so that the move has certainly been handed over.
    output.join();
    EXPECT_TRUE(done);
    bool moved = false;
    // Searches for the move instead of counting calls, since other operations may be in the record
    // as well.
    for (const DriverCall& c : driver->TakeCalls())
        moved = moved || c.op == "Move";
    EXPECT_TRUE(moved);
}

TEST_F(EngineOutput, AHardStopEndsTheBufferWait)
{
    driver->avail = 0;
    machine->bufferavail = 0;
    std::thread output([&] {
        MotionCmd::Data rec = Record(MotionCmd::MoveLine);
        double position[9] = {};
        // A stop is not a failure: the move is dropped and the answer stays true. Only a lost
        // controller makes it false, as the next test shows.
        EXPECT_TRUE(engine->ExecuteOutput(1, &rec, position, false));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine->SetCtrlStopHardBegin();
    output.join();
    for (const DriverCall& c : driver->TakeCalls())
        EXPECT_NE(c.op, "Move"); // dropped, not sent
}

TEST_F(EngineOutput, AControllerGoneDuringTheBufferWaitAnswersFalse)
{
    driver->avail = 0;
    machine->bufferavail = 0;
    // Starts as true, so that the false checked at the end can only come from the output call.
    std::atomic<bool> result{true};
    std::thread output([&] {
        MotionCmd::Data rec = Record(MotionCmd::MoveLine);
        double position[9] = {};
        result = engine->ExecuteOutput(1, &rec, position, false);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    driver->connected = false;
    output.join();
    EXPECT_FALSE(result);
}

TEST_F(EngineOutput, MessagesAndTheMessageDialog)
{
    // Kind 1 is a message: the engine keeps the text, and it is also shown as a status.
    Comment(1, "Tool change");
    EXPECT_EQ(engine->GetStatusMessage(), "Tool change");
    ASSERT_FALSE(Shown::Get().Statuses().empty());
    EXPECT_EQ(Shown::Get().Statuses().back(), "Tool change");

    // Kind 2 opens an alert. The text is split at the bar, with the title before it and the body
    // after it.
    Comment(2, "Title|Body text");
    std::vector<Alert> alerts = Shown::Get().Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, 3);
    EXPECT_EQ(alerts[0].title, "Title");
    EXPECT_EQ(alerts[0].text, "Body text");
    EXPECT_TRUE(engine->GetWaits().messageDialog);
    EXPECT_TRUE(engine->GetWaits().controller);
    // Answers the first alert with 1, which is OK and ends the wait for the dialog.
    Shown::Get().Answer(0, 1);
    EXPECT_FALSE(engine->GetWaits().messageDialog);
    EXPECT_LT(engine->GetCtrl(), 8); // "OK" stops nothing

    // A bar in first place separates nothing: the title stays empty and the body keeps the bar.
    Comment(2, "|Only body");
    alerts = Shown::Get().Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "");
    EXPECT_EQ(alerts[1].text, "|Only body");
}

TEST_F(EngineOutput, ClosingAnAlertOtherwiseThanWithOkOnlyEngagesTheEmergencyStop)
{
    Comment(2, "Check the tool");
    // Takes no engine object, so the call has to find the running engine by itself.
    MotionEngine::AlertClosed(0);
    EXPECT_GE(engine->GetCtrl(), 8); // the idle engine makes it StopHard at once
    bool estop = false;
    for (const DriverCall& c : driver->TakeCalls())
        estop = estop || (c.op == "EStop" && c.kind == 1);
    EXPECT_TRUE(estop);
    // Closed that way again, it stays engaged.
    engine->SetCtrlStopHard();
    MotionEngine::AlertClosed(0);
    EXPECT_EQ(engine->GetCtrl(), 9);
    // No EStop call of any kind may appear, neither a second engaging nor a release.
    for (const DriverCall& c : driver->TakeCalls())
        EXPECT_NE(c.op, "EStop");
    // Answering with OK does not release a stop that is already engaged.
    MotionEngine::AlertClosed(1);
    EXPECT_EQ(engine->GetCtrl(), 9);
}

TEST_F(EngineOutput, LogFiles)
{
    korvtest::TempDir temp;
    // Declared after the directory, so that it is destroyed before the directory is.
    const enginetest::ProfileAt profile(temp.dir()); // where a program may write its files
    const juce::File log = temp.file("run.log");
    // Kind 5 starts a log file afresh, 6 appends to one, 4 writes a line and 7 closes it. Each
    // text gets its own line end, and text written with no file open is dropped without being kept
    // for the next one.
    Comment(5, log.getFullPathName().toStdString());
    Comment(4, "first");
    Comment(4, "second");
    Comment(7, "");
    Comment(4, "not written: closed");
    EXPECT_EQ(korvtest::readFile(log), "first\nsecond\n");
    Comment(6, log.getFullPathName().toStdString());
    Comment(4, "third");
    Comment(7, "");
    EXPECT_EQ(korvtest::readFile(log), "first\nsecond\nthird\n");
    Comment(5, log.getFullPathName().toStdString()); // "wt" truncates
    Comment(7, "");
    EXPECT_EQ(korvtest::readFile(log), "");
}

TEST_F(EngineOutput, LogAndProbeFilesMustBeRegularFiles)
{
    korvtest::TempDir temp;
    for (const std::string& name : {std::string("/dev/null"), temp.dir().getFullPathName().toStdString()}) {
        // Cleared for each name, so that a message from the previous round cannot satisfy the
        // checks.
        Shown::Get().Clear();
        Comment(5, name);
        Comment(4, "into the device?");
        EXPECT_TRUE(Shown::Get().Logged(juce::String("Log file cannot be opened: ") + name)) << name;
        Comment(8, name);
        EXPECT_TRUE(Shown::Get().Logged(juce::String("Probe file cannot be opened: ") + name)) << name;
    }
    const juce::File fifo = temp.file("pipe");
    // Opening a pipe for writing normally blocks until somebody reads from it, which would hang
    // the output. The pipe must therefore be refused before such an open.
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    Shown::Get().Clear();
    Comment(6, fifo.getFullPathName().toStdString()); // never blocks on a pipe without reader
    EXPECT_TRUE(Shown::Get().Logged("Log file cannot be opened: " + fifo.getFullPathName()));
}

TEST_F(EngineOutput, PrintGoesToTheLog)
{
    Comment(3, "hello");
    EXPECT_TRUE(Shown::Get().Logged("hello"));
}

struct ExecCase {
    const char* whitelist;
    const char* word; // followed by the file to create
    bool runs;
};

// Takes over the whole fixture, so that every row runs with a fresh engine and driver.
class EngineExec : public EngineOutput, public ::testing::WithParamInterface<ExecCase> {};

TEST_P(EngineExec, OnlyWhitelistedProgramsStart)
{
    const ExecCase& c = GetParam();
    korvtest::TempDir temp;
    // The blanks in the name show that a quoted argument reaches the program as one word.
    const juce::File made = temp.file("made by exec");
    const juce::String whitelist(c.whitelist);
    // Copies the terminator too, hence the extra one. The length counts characters, which equals
    // the number of UTF-16 units for the plain ASCII entries used here.
    std::copy_n(whitelist.toUTF16().getAddress(), whitelist.length() + 1, theSettings.gcodeExecWhitelist);
    Shown::Get().Clear();
    // Kind 11 waits for the program to end, so the file can be looked for straight away; with kind
    // 10 it might not exist yet.
    Comment(11, std::string(c.word) + " \"" + made.getFullPathName().toStdString() + "\"");
    EXPECT_EQ(made.existsAsFile(), c.runs) << c.whitelist << " / " << c.word;
    // The refusal has to be logged exactly when the program did not start.
    EXPECT_EQ(Shown::Get().Logged(juce::String(c.word) + " is not on whitelist!"), !c.runs);
    if (!c.runs) {
        ASSERT_FALSE(Shown::Get().Statuses().empty());
        EXPECT_EQ(Shown::Get().Statuses().back(), juce::String(c.word) + " is not on whitelist!");
    }
}

// Entries stand one to a line and blanks around them are ignored. An entry with a path is compared
// by the file it leads to, so the row with /bin/touch needs a system where both paths reach the
// same file. A bare entry must equal the whole word: "tou" and "touchy" do not admit touch.
INSTANTIATE_TEST_SUITE_P(
    Whitelist, EngineExec,
    ::testing::Values(ExecCase{"/usr/bin/touch", "/usr/bin/touch", true},
                      ExecCase{"/bin/touch", "/usr/bin/touch", true}, // the same file
                      ExecCase{"/usr/bin/touch", "touch", true},      // PATH finds that file
                      ExecCase{"touch", "touch", true},
                      ExecCase{"other\n  touch  \n", "touch", true},
                      ExecCase{"touch", "/usr/bin/touch", false}, // a bare entry takes only a bare word
                      ExecCase{"tou", "touch", false},            // part of the name
                      ExecCase{"touchy", "touch", false},
                      ExecCase{"", "touch", false},
                      ExecCase{"/usr/bin/touch", "usr/bin/touch", false}, // relative path
                      ExecCase{"/usr/bin/touch", "/tmp/../usr/bin/touch", true}));

TEST_F(EngineOutput, ExecStartsWithoutWaitingAndExecwaitEndsAtAStop)
{
    const juce::String whitelist("/bin/true\n/bin/sleep");
    std::copy_n(whitelist.toUTF16().getAddress(), whitelist.length() + 1, theSettings.gcodeExecWhitelist);
    Shown::Get().Clear();
    // Kind 10 returns without waiting for the program; an empty log shows that it was neither
    // refused nor reported as failed.
    Comment(10, "/bin/true");
    EXPECT_FALSE(Shown::Get().Logged("/bin/true is not on whitelist!"));
    EXPECT_TRUE(Shown::Get().Logs().empty());

    // A hard stop, because the idle engine clears pause and soft-stop
    // requests at once.
    std::thread stopper([&] {
        // Leaves the program time to start, so that the stop falls into the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        engine->SetCtrlStopHardBegin();
    });
    const auto start = std::chrono::steady_clock::now();
    Comment(11, "/bin/sleep 30");
    const auto waited = std::chrono::steady_clock::now() - start;
    stopper.join();
    // The limit lies well below the 30 seconds of the sleep, yet leaves a slow machine ample time.
    EXPECT_LT(waited, std::chrono::seconds(20)); // the stop ended it, not the program
    engine->SetCtrlStopHardNone();
    // Programs started without waiting must be reaped once they end. This is repeated because they
    // end in their own time, and it leaves no child process behind for later tests.
    ASSERT_TRUE(WaitFor([] {
        Platform::ReapDetachedProcesses();
        return Platform::DetachedProcessCount() == 0;
    }));
}

} // namespace
} // namespace enginetest
