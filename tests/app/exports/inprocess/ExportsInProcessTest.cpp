// The exported functions as a host calls them beside a running machine: the
// engine drives the fake board (running its queue in real time) or nothing
// at all, and the host stops the run or fills the ring through the exports.
#include "app/exports/korvander.h"

#include "motion/lifecycle/ExportGate.h"
#include "commands/dispatch/Command.h"
#include "motion/engine/FakeBoardMachine.h"
#include "motion/interp/MotionInterp.h"

#include <atomic>
#include <cmath>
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

// A host's interpolator: the built-in one, and a flag set when it is deleted.
class HostInterpolator final : public MotionInterpTrivial {
public:
    explicit HostInterpolator(bool& deleted) : deleted(deleted) {}
    ~HostInterpolator() override { deleted = true; }

private:
    bool& deleted;
};

TEST_F(ExportsInProcess, TheSpindleSpeedFollowsDisplaySpindleRpm)
{
    machine->spindle = 333.0;
    machine->spindleidx_rpm = 444.0;
    machine->spindle_dir = -1;
    machine->spindle_rpm = 1200.0;
    struct Case {
        int mode;
        double rpm;
    };
    for (const Case c : {Case{0, 333.0}, Case{1, 444.0}, Case{2, -1200.0}, Case{7, 333.0}}) {
        theSettings.displaySpindleRPM = c.mode;
        EXPECT_EQ(eng_GetSpindleRPM(), c.rpm) << c.mode;
    }
    machine->spindle_dir = 1;
    theSettings.displaySpindleRPM = 2;
    EXPECT_EQ(eng_GetSpindleRPM(), 1200.0);
}

TEST_F(ExportsInProcess, TheControllerFunctionsReadTheStatus)
{
    EXPECT_EQ(machine_GetControllerType(), 0);
    EXPECT_FALSE(machine_IsControllerBufferAvailable());
    machine->type = 258;
    machine->serial = 4711;
    machine->version = 5021;
    machine->bufferavail = 0;
    machine->bufferempty = true;
    EXPECT_EQ(machine_GetControllerType(), 258);
    EXPECT_EQ(machine_GetControllerSerial(), 4711);
    EXPECT_EQ(machine_GetControllerVersion(), 5021);
    EXPECT_FALSE(machine_IsControllerBufferAvailable());
    EXPECT_TRUE(machine_IsControllerBufferEmpty());
    machine->bufferavail = 3;
    EXPECT_TRUE(machine_IsControllerBufferAvailable());
    EXPECT_EQ(GetSettings(), &theSettings);
}

TEST_F(ExportsInProcess, PauseAndSoftStopSettersRefuseWhileAStrongerWordStands)
{
    StartEngine();
    ASSERT_EQ(eng_GetCtrl(), 0);
    EXPECT_TRUE(eng_SetCtrlPause()); // from 0
    EXPECT_EQ(eng_GetCtrl(), Word(Ctrl::Pause));
    EXPECT_FALSE(eng_SetCtrlPause()); // from 2
    EXPECT_TRUE(eng_SetCtrlPauseNone());
    EXPECT_TRUE(eng_SetCtrlPauseBegin());
    EXPECT_EQ(eng_GetCtrl(), Word(Ctrl::PauseBegin));
    EXPECT_TRUE(eng_SetCtrlPause()); // from 1
    EXPECT_EQ(eng_GetCtrl(), Word(Ctrl::Pause));
    EXPECT_TRUE(eng_SetCtrlPauseEnd());
    EXPECT_FALSE(eng_SetCtrlPause()); // from 3
    EXPECT_EQ(eng_GetCtrl(), Word(Ctrl::PauseEnd));
    EXPECT_TRUE(eng_SetCtrlPauseNone());
    EXPECT_TRUE(eng_SetCtrlStopSoftBegin());
    EXPECT_TRUE(eng_SetCtrlStopSoft()); // from 6
    EXPECT_EQ(eng_GetCtrl(), Word(Ctrl::StopSoft));
    EXPECT_TRUE(eng_SetCtrlStopSoftNone());
    EXPECT_TRUE(eng_SetCtrlStopHardBegin());
    EXPECT_FALSE(eng_SetCtrlStopSoft()); // from 8
    EXPECT_FALSE(eng_SetCtrlPause());
    EXPECT_GE(eng_GetCtrl(), Word(Ctrl::StopHardBegin));
    EXPECT_TRUE(eng_SetCtrlStopHardNone());
    EXPECT_EQ(eng_GetCtrl(), 0);
}

TEST_F(ExportsInProcess, TheRingFunctionsNeverLeaveTheRing)
{
    theSettings.motionEngineBuffer = 32;
    StartEngine();
    const int size = eng_GetBufferSize();
    ASSERT_EQ(size, 32);
    const int read = eng_GetReadIdx();
    EXPECT_EQ(eng_Read(), nullptr); // empty: read stays
    EXPECT_EQ(eng_GetReadIdx(), read);
    for (int index : {-1, size, size + 1, -1000, 1 << 30})
        EXPECT_EQ(eng_Peek(index), nullptr) << index;
    for (int index : {-1, size, 1 << 30, -(1 << 30)}) {
        eng_SetReadIdx(index);
        EXPECT_EQ(eng_GetReadIdx(), read) << index;
        EXPECT_EQ(eng_Read(), nullptr) << index;
    }
    eng_Free(size * 4);
    eng_Free(-7);
    EXPECT_EQ(eng_GetBufferFull(), 0);
    double speed = 1.0;
    EXPECT_EQ(eng_GetJogDir(&speed), 0);
    EXPECT_EQ(eng_GetJogDir(nullptr), 0);
}

// Null puts a new built-in interpolator back; the host's own is never
// deleted by the program.
TEST_F(ExportsInProcess, RegisteringNullRestoresTheBuiltInOneAndKeepsTheHostsObject)
{
    StartEngine();
    bool deleted = false;
    auto host = std::make_unique<HostInterpolator>(deleted);
    ASSERT_TRUE(eng_RegisterInterpolator(host.get()));
    EXPECT_TRUE(engine->UsesInterpolator(host.get()));
    ASSERT_TRUE(eng_RegisterInterpolator(nullptr));
    EXPECT_FALSE(engine->UsesInterpolator(host.get()));
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() >= 2; }));
    host.reset();
    EXPECT_TRUE(deleted);
}

// While a program runs the interpolator stays: the run goes on to its end.
TEST_F(ExportsInProcess, RegisteringIsRefusedWhileTheEngineIsNotIdle)
{
    fake = ConnectFakeBoard(*machine, FakeBoardOptions{true, 0});
    ASSERT_NE(fake, nullptr);
    StartEngine();
    ASSERT_TRUE(Run("G1 X20 F6000\n"));
    ASSERT_TRUE(WaitFor([&] { return BoardX() > 1.0; }));
    bool deleted = false;
    HostInterpolator host(deleted);
    EXPECT_FALSE(eng_RegisterInterpolator(&host));
    EXPECT_FALSE(eng_RegisterInterpolator(nullptr));
    EXPECT_FALSE(engine->UsesInterpolator(&host));
    korv_motion_interp* kinematic = eng_NewKinematicInterpolator();
    ASSERT_NE(kinematic, nullptr);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_NEAR(BoardX(), 20.0, 1e-6);
    EXPECT_TRUE(eng_RegisterInterpolator(kinematic));
    EXPECT_TRUE(eng_DeleteKinematicInterpolator(kinematic)); // idle: the built-in one back first
    EXPECT_FALSE(engine->UsesInterpolator(kinematic));
    EXPECT_FALSE(eng_DeleteKinematicInterpolator(kinematic));
}

namespace {
std::atomic<int> lastHookId{-1};
void Hook(int id) { lastHookId = id; }
} // namespace

TEST_F(ExportsInProcess, TheCommandHookHearsDispatchedCommands)
{
    cmd_RegisterCallback(&Hook); // no command object: nothing
    cmd_Refresh();
    {
        CommandSetup setup;
        auto command = std::make_unique<Command>(std::move(setup));
        theCommand = command.get();
        lastHookId = -1;
        cmd_RegisterCallback(&Hook);
        EXPECT_TRUE(command->Execute(161)); // a view toggle
        EXPECT_EQ(lastHookId.load(), 161);
        cmd_Refresh(); // posts only
        cmd_RegisterCallback(nullptr);
        lastHookId = -1;
        command->Execute(161);
        EXPECT_EQ(lastHookId.load(), -1);
        command->Execute(161);
        theCommand = nullptr;
    }
}

// While the gate is closed every export answers as without its object,
// even though the objects still exist.
TEST_F(ExportsInProcess, AClosedGateAnswersTheFallbacks)
{
    StartEngine();
    ASSERT_GT(eng_GetBufferSize(), 0);
    ASSERT_TRUE(ExportGate::CloseAndDrain(1000));
    EXPECT_EQ(eng_GetBufferSize(), 0);
    EXPECT_EQ(eng_GetBufferFree(), 0);
    EXPECT_EQ(eng_GetInterpolatorOutputCB(), nullptr);
    EXPECT_FALSE(eng_SetCtrlStopHardBegin());
    EXPECT_EQ(eng_GetCtrl(), 0);
    EXPECT_FALSE(eng_RegisterInterpolator(nullptr));
    EXPECT_EQ(machine_GetControllerType(), 0);
    EXPECT_EQ(eng_GetSpindleRPM(), 0.0);
    wchar_t name[KORV_KINEMATICS_NAME_SIZE] = {L'x'};
    EXPECT_EQ(kinematics_GetName(name), 0);
    EXPECT_EQ(GetSettings(), &theSettings); // no guard
    ExportGate::Reopen();
    EXPECT_GT(eng_GetBufferSize(), 0);
    EXPECT_EQ(ExportGate::CallsInside(), 0);
}

} // namespace
} // namespace enginetest
