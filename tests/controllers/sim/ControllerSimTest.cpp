#include "controllers/sim/ControllerSim.h"

#include "hooks/CommandHooks.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "interpreter/machine/ControllerSignals.h"
#include "interpreter/machine/MachineState.h"
#include "platform/Realtime.h"
#include "settings/SettingsCopy.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

using korvtest::WaitFor;

std::atomic<int64_t> fakeNow{0};
int64_t FakeClock() { return fakeNow.load(); }

// The engine's control word as the simulator sees it through the signals.
std::atomic<int> engineCtrl{0};
int EngineCtrl() { return engineCtrl.load(); }
std::atomic<bool> estopShown{false};
void EStopIndicated(bool active)
{
    estopShown = active;
    if (active && engineCtrl < 8)
        engineCtrl = 8;
}
void EStopReleased()
{
    if (!estopShown && engineCtrl >= 8)
        engineCtrl = 0;
}

constexpr int32_t kZero[9] = {};

struct Steps {
    int32_t v[9] = {};
    explicit Steps(int32_t x, int32_t y = 0, int32_t z = 0)
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    }
};

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSettings();
        InstallKinematics(std::make_unique<Kinematics_Trivial>());
        theMachineState = &state;
        engineCtrl = 0;
        estopShown = false;
        fakeNow = 1000;
        ControllerSignals::SetEngineControlWord(&EngineCtrl);
        ControllerSignals::SetEngineEStopIndicated(&EStopIndicated);
        ControllerSignals::SetEngineEStopReleased(&EStopReleased);
    }

    void TearDown() override
    {
        sim.reset();
        theMachineState = nullptr;
        ControllerSignals::SetEngineControlWord(nullptr);
        ControllerSignals::SetEngineEStopIndicated(nullptr);
        ControllerSignals::SetEngineEStopReleased(nullptr);
        InstallKinematics(nullptr);
        CollectRetiredKinematics();
    }

    // A simulator stepped by hand on the fake clock.
    ControllerSim& Manual()
    {
        ControllerSim::Options options;
        options.clock = &FakeClock;
        options.runThread = false;
        sim.reset();
        sim = std::make_unique<ControllerSim>(options);
        fakeNow = 1000;
        EXPECT_TRUE(sim->Connect());
        sim->Pump(); // takes the time base
        return *sim;
    }

    // Advances the fake clock to base + ms and runs one loop pass. A pass
    // runs its cycles only once more than one cycle has passed since the
    // last cycle it ran.
    void At(int64_t ms)
    {
        fakeNow = 1000 + ms;
        sim->Pump();
    }

    bool Move(int id, const Steps& steps, float velocity = 0.0f)
    {
        return sim->CmdMove(id, steps.v, nullptr, velocity, 0.0f, 0x12);
    }

    MachineState state;
    std::unique_ptr<ControllerSim> sim;
};

TEST(SimBuffer, AccountingOfTheTenSlots)
{
    struct Case {
        int waiting;
        int avail;
        bool empty;
    };
    for (const Case& c : {Case{0, 7, true}, Case{1, 6, false}, Case{6, 1, false}, Case{7, 0, false},
                          Case{8, 0, false}, Case{9, 0, false}}) {
        for (int read = 0; read < ControllerSim::kRingSize; ++read) {
            const SimBufferState s = SimBufferStateOf((read + c.waiting) % 10, read);
            EXPECT_EQ(s.free, 9 - c.waiting);
            EXPECT_EQ(s.avail, c.avail) << c.waiting << " waiting";
            EXPECT_EQ(s.empty, c.empty);
            EXPECT_DOUBLE_EQ(s.util, c.waiting / 7.0);
        }
    }
}

TEST_F(SimTest, ConnectIdentifiesTheSimulatorAndReportsItsBuffer)
{
    Manual();
    EXPECT_EQ(state.type, ControllerBase::kTypeSimulator);
    EXPECT_EQ(state.serial, 65535);
    EXPECT_EQ(state.version, 20180612);
    EXPECT_TRUE(state.versionOk);
    EXPECT_TRUE(state.isvalid);
    EXPECT_EQ(state.bufferavail, 7);
    EXPECT_TRUE(state.bufferempty);
    for (int waiting = 1; waiting <= 9; ++waiting) {
        ASSERT_TRUE(sim->CmdSync(waiting));
        EXPECT_EQ(state.bufferavail, std::max(0, 7 - waiting)) << waiting;
        EXPECT_FALSE(state.bufferempty);
    }
    // Full: refused without a log line, nothing changes.
    EXPECT_FALSE(sim->CmdSync(10));
    EXPECT_EQ(sim->PendingCount(), 9);
}

TEST_F(SimTest, OneRecordPerCycleSoSevenMovesTakeSevenMilliseconds)
{
    Manual();
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Move(i, Steps(10 * (i + 1)), 5.0f));
    At(1); // not more than one cycle yet
    EXPECT_EQ(sim->PendingCount(), 7);
    At(3);
    EXPECT_EQ(sim->PendingCount(), 4);
    EXPECT_EQ(sim->LastId(), 2);
    EXPECT_EQ(sim->AxisSteps(0), 30.0);
    At(7);
    EXPECT_EQ(sim->PendingCount(), 0);
    sim->Update(0);
    EXPECT_TRUE(state.bufferempty);
    EXPECT_EQ(state.sourceidx, 6);
    EXPECT_DOUBLE_EQ(state.motor[0], 70.0 / theSettings.motorStepsPerUnit[0]);
    EXPECT_DOUBLE_EQ(state.machine[0], state.motor[0]);
    EXPECT_EQ(state.speed, 5.0);
    // A cycle with nothing to do reports the machine standing.
    At(9);
    sim->Update(0);
    EXPECT_EQ(state.speed, 0.0);
}

TEST_F(SimTest, TheThreadPlaysTheBufferInRealTime)
{
    sim = std::make_unique<ControllerSim>();
    ASSERT_TRUE(sim->Connect());
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Move(i, Steps(i + 1, -(i + 1))));
    for (int waited = 0; waited < 5000 && sim->PendingCount() > 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const MachineLock::ScopedLock held(state.lock);
        sim->Update(0);
    }
    EXPECT_EQ(sim->PendingCount(), 0);
    EXPECT_EQ(sim->AxisSteps(0), 7.0);
    EXPECT_EQ(sim->AxisSteps(1), -7.0);
}

// With nothing to play the thread sleeps (here far longer than the test
// runs): the records queued wake it, and the time it slept is not owed as
// cycles: while the clock stands nothing is played, and as it goes on the
// records are played. The cycles are counted on a clock of the test's own.
TEST_F(SimTest, AnIdleThreadSleepsUntilARecordWakesItAndOwesNoCycles)
{
    ControllerSim::Options options;
    options.clock = &FakeClock;
    options.idleSleepMs = 600000;
    fakeNow = 1000;
    sim = std::make_unique<ControllerSim>(options);
    ASSERT_TRUE(sim->Connect());
    fakeNow = 61000; // a minute with nothing to do
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Move(i, Steps(i + 1)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sim->PendingCount(), 7);
    // The clock goes on a millisecond at every look.
    ASSERT_TRUE(WaitFor([&] {
        ++fakeNow;
        return sim->PendingCount() == 0;
    }));
    EXPECT_EQ(sim->AxisSteps(0), 7.0);
}

TEST_F(SimTest, SlackIsTakenUpBeforeTheAxisMoves)
{
    theSettings.simBacklashEnabled = 1;
    theSettings.motorBacklashType = 0;
    theSettings.motorBacklash[0] = 0.1;
    theSettings.motorStepsPerUnit[0] = 100;
    Manual();
    ASSERT_TRUE(Move(1, Steps(-50)));
    At(2);
    EXPECT_EQ(sim->DriveSteps(0), -50.0);
    EXPECT_EQ(sim->SlackSteps(0), 10.0);
    EXPECT_EQ(sim->AxisSteps(0), -40.0);
    sim->Update(0);
    EXPECT_DOUBLE_EQ(state.motor[0], -0.4);
    EXPECT_DOUBLE_EQ(state.backlash[0], 0.1);
    ASSERT_TRUE(Move(2, Steps(0)));
    At(4);
    EXPECT_EQ(sim->DriveSteps(0), 0.0);
    EXPECT_EQ(sim->SlackSteps(0), 0.0);
    EXPECT_EQ(sim->AxisSteps(0), 0.0);
}

TEST_F(SimTest, BacklashTypesChooseTheDriveTarget)
{
    struct Case {
        int type;
        int16_t recordBacklash;
        double drive;
        double axis;
    };
    // Slack starts at 10 of 10 steps: the axis lags 10 steps behind the drive.
    for (const Case& c : {Case{0, 0, 100, 100}, Case{1, 0, 90, 90}, Case{2, 4, 96, 96}}) {
        sim.reset(); // its write-back must not land on the settings below
        theSettings.simBacklashEnabled = 1;
        theSettings.motorBacklashType = c.type;
        theSettings.motorBacklash[0] = 0.1;
        theSettings.motorStepsPerUnit[0] = 100;
        theSettings.simPosition[0] = 0;
        theSettings.simBacklash[0] = 10;
        Manual();
        EXPECT_EQ(sim->DriveSteps(0), -10.0);
        int16_t backlash[9] = {c.recordBacklash};
        ASSERT_TRUE(sim->CmdMove(1, Steps(100).v, backlash, 0, 0, 0x12));
        At(2);
        EXPECT_EQ(sim->DriveSteps(0), c.drive) << "type " << c.type;
        // Moving up takes the slack up first: the first 10 steps of the
        // drive do not move the axis.
        EXPECT_EQ(sim->AxisSteps(0), c.axis) << "type " << c.type;
        EXPECT_EQ(sim->SlackSteps(0), 0.0);
    }
}

TEST_F(SimTest, ConnectStartsFromTheStoredPositionAndLimitsTheStoredSlack)
{
    theSettings.simBacklashEnabled = 1;
    theSettings.motorBacklash[1] = 0.05;
    theSettings.motorStepsPerUnit[1] = 200; // 10 steps of slack at most
    theSettings.simPosition[1] = 1234;
    theSettings.simBacklash[1] = 25;
    Manual();
    EXPECT_EQ(sim->AxisSteps(1), 1234.0);
    EXPECT_EQ(sim->SlackSteps(1), 10.0);
    EXPECT_EQ(theSettings.simBacklash[1], 10.0);
    EXPECT_EQ(sim->DriveSteps(1), 1224.0);

    theSettings.simBacklashEnabled = 0;
    Manual();
    EXPECT_EQ(sim->SlackSteps(1), 0.0);
    EXPECT_EQ(theSettings.simBacklash[1], 0.0);
    EXPECT_EQ(sim->DriveSteps(1), 1234.0);
}

TEST_F(SimTest, ADwellHoldsTheBufferForItsDuration)
{
    Manual();
    ASSERT_TRUE(sim->CmdDelay(1, 0.2504));
    ASSERT_TRUE(sim->CmdSync(2));
    At(2); // the dwell starts at the step of time 1
    EXPECT_TRUE(sim->Dwelling());
    EXPECT_EQ(sim->LastId(), 1);
    At(250);
    EXPECT_EQ(sim->LastId(), 1);
    EXPECT_EQ(sim->PendingCount(), 2); // the dwell counts until it is over
    sim->Update(0);
    EXPECT_FALSE(state.bufferempty);
    At(252); // the cycle of time 251, 250 ms after the dwell began
    EXPECT_FALSE(sim->Dwelling());
    EXPECT_EQ(sim->LastId(), 2);
    EXPECT_EQ(sim->PendingCount(), 0);
}

TEST_F(SimTest, AnEmergencyStopEndsADwellAndEmptiesTheBuffer)
{
    Manual();
    ASSERT_TRUE(sim->CmdDelay(1, 10.0));
    ASSERT_TRUE(Move(2, Steps(5)));
    At(2);
    ASSERT_TRUE(sim->Dwelling());
    ASSERT_TRUE(sim->SetEStop(true));
    EXPECT_FALSE(sim->Dwelling());
    EXPECT_EQ(sim->PendingCount(), 0);
    EXPECT_EQ(engineCtrl, 8);
    sim->Update(0);
    EXPECT_TRUE(state.bufferempty);
    EXPECT_EQ(state.bufferavail, 7);

    // Queued calls answer true and do nothing until the stop is released.
    EXPECT_TRUE(Move(3, Steps(100)));
    EXPECT_TRUE(sim->CmdSync(4));
    EXPECT_EQ(sim->PendingCount(), 0);
    At(20);
    EXPECT_EQ(sim->AxisSteps(0), 0.0);

    ASSERT_TRUE(sim->SetEStop(false));
    EXPECT_EQ(engineCtrl, 0);
    EXPECT_TRUE(Move(5, Steps(100)));
    At(22);
    EXPECT_EQ(sim->AxisSteps(0), 100.0);
}

TEST_F(SimTest, AnEmergencyStopLeavesAHardStopWordAlone)
{
    Manual();
    engineCtrl = 9;
    ASSERT_TRUE(sim->SetEStop(true));
    EXPECT_EQ(engineCtrl, 9);
}

TEST_F(SimTest, SpindleSpeedFractionFrequencyAndDuty)
{
    theSettings.ioOutputSpindleSpeedMin = 1200;
    theSettings.ioOutputSpindleSpeedMax = 24000;
    theSettings.speedSpindleOverride = 1;
    theSettings.ioOutputSpindleUsePWM = 0;
    theSettings.ioOutputSpindleUseRC = 0;
    theSettings.ioOutputSpindleSpeedPin = 1;
    theSettings.ioOutputSpindlePin = 3;
    theSettings.ioOutputSpindleDirPin = 4;
    const SpindleOutput out = ComputeSpindleOutput(1, 12600.0f);
    EXPECT_FLOAT_EQ(out.fraction, 0.5f);
    EXPECT_FLOAT_EQ(out.frequency, 1500.0f);
    EXPECT_FLOAT_EQ(out.duty, 50.0f);
    EXPECT_FLOAT_EQ(out.rpm, 12600.0f);

    Manual();
    ASSERT_TRUE(sim->CmdSpindle(1, -1, 12600.0f, false));
    At(2);
    sim->Update(0);
    EXPECT_EQ(state.output_freq1, 15000u);
    EXPECT_EQ(state.output_duty1, 50000u);
    EXPECT_EQ(state.spindle, -12600.0);
    EXPECT_EQ(state.output, (1u << 2) | (1u << 3)); // spindle on, direction reverse
    // The measured speed ramps towards the command, 10 rpm per pass.
    EXPECT_EQ(sim->SpindleActual(), 0.0);
    At(4);
    EXPECT_EQ(sim->SpindleActual(), -10.0);
    At(5);
    EXPECT_EQ(sim->SpindleActual(), -20.0);

    // Stop: spindle pin and speed output cleared.
    ASSERT_TRUE(sim->CmdSpindleCmd(2, 1, true));
    sim->Update(0);
    EXPECT_EQ(state.spindle, 0.0);
    EXPECT_EQ(state.output_freq1, 0u);
    EXPECT_EQ(state.output & (1u << 2), 0u);
}

TEST_F(SimTest, SpindleOutputOptions)
{
    theSettings.ioOutputSpindleSpeedMin = 0;
    theSettings.ioOutputSpindleSpeedMax = 10000;
    theSettings.speedSpindleOverride = 1.5;
    theSettings.ioOutputSpindleUsePWM = 1;
    theSettings.ioOutputSpindleUsePWMFreq = 400;
    SpindleOutput out = ComputeSpindleOutput(1, 5000.0f);
    EXPECT_FLOAT_EQ(out.fraction, 0.75f);
    EXPECT_FLOAT_EQ(out.rpm, 7500.0f);
    EXPECT_FLOAT_EQ(out.frequency, 400.0f);
    EXPECT_FLOAT_EQ(out.duty, 75.0f);
    out = ComputeSpindleOutput(0, 5000.0f);
    EXPECT_EQ(out.frequency, 0.0f);
    EXPECT_EQ(out.duty, 0.0f);

    theSettings.ioOutputSpindleUsePWM = 0;
    theSettings.ioOutputSpindleUseRC = 1;
    theSettings.ioOutputRCServoHi = 2000;
    theSettings.ioOutputRCServoLo = 1000;
    theSettings.speedSpindleOverride = 1;
    out = ComputeSpindleOutput(0, 5000.0f); // whatever the direction
    EXPECT_FLOAT_EQ(out.frequency, 50.0f);
    EXPECT_FLOAT_EQ(out.duty, (2000.0f - 1000.0f * 0.5f) / 200.0f);
}

TEST_F(SimTest, SpindleReverseFlipsDirectionAndItsPin)
{
    theSettings.ioOutputSpindleDirPin = 2;
    Manual();
    ASSERT_TRUE(sim->CmdSpindle(1, 1, 1000.0f, true));
    sim->Update(0);
    EXPECT_EQ(state.output & 2u, 0u);
    ASSERT_TRUE(sim->CmdSpindleCmd(2, 2, false));
    At(2);
    sim->Update(0);
    EXPECT_EQ(state.spindle, -1000.0);
    EXPECT_EQ(state.output & 2u, 2u);
}

TEST_F(SimTest, OutputsPwmAndExtendedWords)
{
    Manual();
    const uint8_t word[4] = {0x34, 0x12, 0, 0};
    ASSERT_TRUE(sim->CmdOutput(1, 5, 1, false));
    ASSERT_TRUE(sim->CmdOutputPWM(2, 6, 2.5, 0.25, false));
    ASSERT_TRUE(sim->CmdOutputPWM(3, 4, 9.0, 9.0, false)); // no PWM on pin 4
    ASSERT_TRUE(sim->CmdExtOut(4, 2, 0, word, 4));
    ASSERT_TRUE(sim->CmdExtOut(5, 1, 3, word, 1));
    ASSERT_TRUE(sim->CmdExtOut(6, 3, 0, word, 4)); // no word 3
    At(7);
    sim->Update(0);
    EXPECT_EQ(state.output, 1u << 4);
    EXPECT_EQ(state.output_freq3, 25u);
    EXPECT_EQ(state.output_duty3, 250u);
    EXPECT_EQ(state.output_freq2, 0u);
    EXPECT_EQ(state.extout2, 0x1234u);
    EXPECT_EQ(state.extout1, 1u << 2);
    // Pin 0 sets the whole word; the immediate form applies at once.
    ASSERT_TRUE(sim->CmdOutput(7, 0, 0x81, true));
    sim->Update(0);
    EXPECT_EQ(state.output, 0x81u);
}

TEST_F(SimTest, AHardStopSwitchesSpindleMistAndFloodOff)
{
    theSettings.ioOutputSpindlePin = 1;
    theSettings.ioOutputMistPin = 2;
    theSettings.ioOutputFloodPin = 3;
    theSettings.ioOutputSpindleSpeedPin = 6;
    theSettings.ioOutputSpindleSpeedMin = 0;
    theSettings.ioOutputSpindleSpeedMax = 1000;
    Manual();
    ASSERT_TRUE(sim->CmdSpindle(1, 1, 500.0f, true));
    ASSERT_TRUE(sim->CmdOutput(2, 2, 1, true));
    ASSERT_TRUE(sim->CmdOutput(3, 3, 1, true));
    ASSERT_TRUE(sim->CmdOutput(4, 8, 1, true));
    theRememberedStates.spindle = 1;
    theRememberedStates.mist = 1;
    theRememberedStates.flood = 1;
    sim->Update(0);
    EXPECT_EQ(state.output, 0x87u);
    EXPECT_NE(state.output_freq3, 0u);

    engineCtrl = 9;
    sim->Update(0);
    EXPECT_EQ(state.spindle, 0.0);
    EXPECT_EQ(state.output, 0x80u);
    EXPECT_EQ(state.output_freq3, 0u);
    EXPECT_EQ(theRememberedStates.spindle, 0);
    EXPECT_EQ(theRememberedStates.mist, 0);
    EXPECT_EQ(theRememberedStates.flood, 0);
}

TEST_F(SimTest, WhatIsNotSimulated)
{
    Manual();
    ASSERT_TRUE(sim->CmdSync(7));
    At(2);
    sim->Update(0);
    EXPECT_EQ(state.sourceidx, 7);
    EXPECT_TRUE(sim->CmdEnd());
    sim->Update(0);
    EXPECT_EQ(state.sourceidx, -1);
    const uint8_t bytes[2] = {1, 2};
    EXPECT_FALSE(sim->CmdProbe(1, 2));
    EXPECT_FALSE(sim->CmdTHC(1, 1));
    EXPECT_FALSE(sim->CmdInput(1, 0, 0, 1));
    EXPECT_FALSE(sim->CmdI2C(1, 0, bytes, 2, 0, 0));
    EXPECT_FALSE(sim->CmdTXOut(1, bytes, 2));
    EXPECT_FALSE(sim->UploadSettings());
    EXPECT_FALSE(sim->FlushMoves(1));
    EXPECT_TRUE(sim->CmdBegin(1, kZero, 0));
    EXPECT_EQ(state.input, 0);
    EXPECT_EQ(state.limit, 0);
    EXPECT_EQ(state.jog, 0);
    EXPECT_EQ(sim->PendingCount(), 0);
}

TEST_F(SimTest, SetPositionAndBacklashRecords)
{
    theSettings.simBacklashEnabled = 1;
    theSettings.motorBacklash[2] = 1;
    theSettings.thcAxis = 2;
    Manual();
    int32_t steps[9] = {0, 0, 0, 77, 0, 0, 0, 0, 0};
    steps[2] = 500;
    ASSERT_TRUE(sim->CmdSetPosition(1, 1 << 2, steps));
    At(2);
    EXPECT_EQ(sim->AxisSteps(2), 500.0);
    EXPECT_EQ(sim->AxisSteps(3), 0.0); // not in the mask
    EXPECT_EQ(sim->SlackSteps(2), 0.0);
    int16_t backlash[9] = {};
    backlash[2] = 30;
    ASSERT_TRUE(sim->CmdBacklash(2, backlash));
    At(4);
    EXPECT_EQ(sim->AxisSteps(2), 500.0); // the axis stays where it is
    EXPECT_EQ(sim->SlackSteps(2), 30.0);
    EXPECT_EQ(sim->DriveSteps(2), 470.0);
}

TEST_F(SimTest, DisconnectWritesThePositionIntoTheSettings)
{
    theSettings.simBacklashEnabled = 1;
    theSettings.motorBacklash[0] = 0.1;
    theSettings.motorStepsPerUnit[0] = 100;
    Manual();
    ASSERT_TRUE(Move(1, Steps(-50, 25)));
    At(2);
    // The simulation never writes the settings itself.
    EXPECT_EQ(theSettings.simPosition[0], 0.0);
    sim->Disconnect();
    EXPECT_FALSE(sim->IsConnected());
    EXPECT_EQ(theSettings.simPosition[0], -40.0);
    EXPECT_EQ(theSettings.simPosition[1], 25.0);
    EXPECT_EQ(theSettings.simBacklash[0], 10.0);
    EXPECT_FALSE(state.isvalid);

    // The next connection carries the machine on from there.
    ASSERT_TRUE(sim->Connect());
    EXPECT_EQ(sim->AxisSteps(0), -40.0);
    EXPECT_EQ(sim->SlackSteps(0), 10.0);
}

// The test program's main thread runs the message loop.
TEST_F(SimTest, TheWriteBackIsPostedToTheMessageThread)
{
    juce::MessageManager* manager = juce::MessageManager::getInstance();
    ASSERT_TRUE(manager->isThisTheMessageThread());
    Manual();
    ASSERT_TRUE(Move(1, Steps(321)));
    std::thread simulation([this] { At(2); });
    simulation.join();
    EXPECT_EQ(theSettings.simPosition[0], 0.0);
    manager->runDispatchLoopUntil(50);
    EXPECT_EQ(theSettings.simPosition[0], 321.0);
}

// The write-back on the message thread and a copy of the whole record on
// another thread (the kinematic interpolator's at the start of a run): under
// ThreadSanitizer this shows the two never touch the record at once.
TEST_F(SimTest, TheWriteBackAndACopyOfTheSettingsOnAnotherThreadShareSafely)
{
    juce::MessageManager* manager = juce::MessageManager::getInstance();
    ASSERT_TRUE(manager->isThisTheMessageThread());
    Manual();
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::thread copier([&] {
        auto copy = std::make_unique<SettingsData>();
        while (!done) {
            SettingsCopy::Take(*copy, theSettings);
            ++copies;
        }
    });
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(Move(i, Steps(10 * i)));
        std::thread simulation([this, i] { At(2 * i); });
        simulation.join();
        manager->runDispatchLoopUntil(2);
    }
    manager->runDispatchLoopUntil(20);
    done = true;
    copier.join();
    EXPECT_GT(copies.load(), 0);
    EXPECT_EQ(theSettings.simPosition[0], 200.0);
}

TEST_F(SimTest, FactoryMakesTheSimulatorForTheDefaultSettings)
{
    RegisterSimulatorDriver();
    state.ConnectConfigured();
    EXPECT_TRUE(state.isinit);
    EXPECT_NE(state.connectTime, 0);
    EXPECT_EQ(state.type, 1);
    EXPECT_TRUE(state.versionOk);
    EXPECT_TRUE(state.CmdSync(3));
    state.Disconnect();
    EXPECT_FALSE(state.CmdSync(3));
    SetControllerCreator(DriverChoice::Simulator, nullptr);
}

// Status polls and queued calls on the callers' side while the simulation
// thread executes: under ThreadSanitizer this shows the shared state is
// atomic or locked.
TEST_F(SimTest, CallersAndTheSimulationThreadShareSafely)
{
    sim = std::make_unique<ControllerSim>();
    ASSERT_TRUE(sim->Connect());
    std::atomic<bool> done{false};
    std::thread poller([&] {
        while (!done) {
            const MachineLock::ScopedLock held(state.lock);
            sim->Update(0);
            (void)sim->PendingCount();
        }
    });
    int sent = 0;
    for (int i = 0; i < 200; ++i) {
        const MachineLock::ScopedLock held(state.lock);
        if (state.bufferavail >= 1 && Move(i, Steps(i)))
            ++sent;
        if (i == 100)
            sim->CmdSpindle(-1, 1, 100.0f, true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sim->SetEStop(true);
    sim->SetEStop(false);
    done = true;
    poller.join();
    EXPECT_GT(sent, 0);
}

// A status is never older than what it reports played: while the simulator
// plays move after move (move k to k + 1 steps on X), every status read
// beside it that names move k as the last one played shows X at least at
// k + 1 steps, and one that shows the buffer empty shows X at least where
// the last move sent before the read went (a probing move's end is read
// from that status).
TEST_F(SimTest, AStatusShowsThePositionOfEveryMoveItReportsPlayed)
{
    Manual();
    constexpr int kMoves = 1000;
    const double unit = 1.0 / theSettings.motorStepsPerUnit[0];
    std::atomic<int> sent{0};
    std::atomic<bool> done{false};
    std::atomic<int> looks{0};
    std::atomic<int> stale{0};
    std::string first;
    std::thread poller([&] {
        while (!done) {
            const int sentBefore = sent.load();
            const MachineLock::ScopedLock held(state.lock);
            sim->Update(0);
            const int played = state.sourceidx;
            const double x = state.machine[0];
            const bool namedStale = played >= 0 && x < (played + 1) * unit - 1e-9;
            const bool emptyStale = state.bufferempty && x < sentBefore * unit - 1e-9;
            if ((namedStale || emptyStale) && stale++ == 0)
                first = "move " + std::to_string(played) + " played, " + std::to_string(sentBefore) + " sent, empty "
                        + std::to_string(state.bufferempty) + ", X at " + std::to_string(x / unit) + " steps";
            ++looks;
        }
    });
    // Each cycle is played while the poller looks: one look at least
    // between two cycles (the deadline is a safety net only).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int64_t now = 0;
    while (sim->LastId() < kMoves - 1 && std::chrono::steady_clock::now() < deadline) {
        if (sent.load() < kMoves) {
            const MachineLock::ScopedLock held(state.lock);
            if (Move(sent.load(), Steps(sent.load() + 1)))
                ++sent;
        }
        const int seen = looks.load();
        while (looks.load() == seen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        now += 2;
        At(now);
    }
    done = true;
    poller.join();
    EXPECT_EQ(sim->LastId(), kMoves - 1);
    EXPECT_EQ(stale.load(), 0) << "first: " << first;
}

} // namespace

namespace {

// What the step observer saw: every cycle's due time and whether it played,
// and the scheduling policy of the thread that stepped.
struct ObservedSteps {
    std::atomic<int> count{0};
    std::atomic<int> played{0};
    std::atomic<int64_t> lastDue{0};
    std::atomic<int> policy{-1};

    static ObservedSteps& Get()
    {
        static ObservedSteps steps;
        return steps;
    }
    static void Observe(int64_t dueMs, bool played)
    {
        ObservedSteps& s = Get();
        s.policy = sched_getscheduler(0);
        s.lastDue = dueMs;
        if (played)
            ++s.played;
        ++s.count;
    }
    void Reset()
    {
        count = 0;
        played = 0;
        lastDue = 0;
        policy = -1;
    }
};

} // namespace

// Every cycle a pass steps is reported with the time it was due; the cycles
// after the buffer ran empty are reported as playing nothing.
TEST_F(SimTest, TheStepObserverSeesEveryCycleAndTheOnesThatFoundNothing)
{
    ObservedSteps& seen = ObservedSteps::Get();
    seen.Reset();
    ControllerSim::Options options;
    options.clock = &FakeClock;
    options.runThread = false;
    options.onStep = &ObservedSteps::Observe;
    sim = std::make_unique<ControllerSim>(options);
    fakeNow = 1000;
    ASSERT_TRUE(sim->Connect());
    sim->Pump();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Move(i, Steps(i + 1)));
    At(5); // five cycles late: three play, two find nothing
    EXPECT_EQ(seen.count.load(), 5);
    EXPECT_EQ(seen.played.load(), 3);
    EXPECT_EQ(seen.lastDue.load(), 1005);
    EXPECT_EQ(sim->AxisSteps(0), 3.0);
}

// The thread runs with real-time scheduling where the process may use it,
// as the engine's thread does, so that under load it wakes within the
// cycles its buffer holds.
TEST_F(SimTest, TheThreadRunsInRealTimeWherePermitted)
{
    ObservedSteps& seen = ObservedSteps::Get();
    seen.Reset();
    ControllerSim::Options options;
    options.onStep = &ObservedSteps::Observe;
    sim = std::make_unique<ControllerSim>(options);
    ASSERT_TRUE(sim->Connect());
    ASSERT_TRUE(Move(1, Steps(1)));
    ASSERT_TRUE(WaitFor([&] { return seen.played.load() > 0; }));
    const bool permitted = Platform::PermittedRealtimeLevel(ControllerSim::kThreadLevel) >= 0;
    EXPECT_EQ(seen.policy.load() == SCHED_RR, permitted) << "policy " << seen.policy.load();
}
