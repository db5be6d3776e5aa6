/*
 * Plays a motion controller in software: the queued Cmd calls put records into a ring, and the
 * "Sim" thread takes them out by elapsed cycles and applies them to positions, spindle and
 * outputs. Update copies the result from there into theMachineState, while axis positions go back
 * to theSettings, on the message thread where there is one. Producers hold writeLock and the
 * playing side execLock; the emergency stop takes both to empty the ring. Connect loads scales,
 * backlash and pin numbers from the settings, so it has to come before playback.
 */
#include "controllers/sim/ControllerSim.h"

#include "hooks/MainFormHooks.h"
#include "hooks/CommandHooks.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/ControllerSignals.h"
#include "interpreter/machine/MachineState.h"
#include "platform/Realtime.h"
#include "settings/SettingsCopy.h"
#include "settings/SettingsData.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr const char* kBufferFailure = "WARNING!!! --- SIMULATOR BUFFER FAILURE ---";
constexpr int kStopTimeoutMs = 1000;
constexpr int kDisconnectTimeoutMs = 2500;
constexpr int kStopHard = 9;        // the engine's control word after a hard stop
constexpr double kSpindleRampPerPass = 10.0;
constexpr int kPwmPins[ControllerSim::kPwmOutputs] = {1, 2, 6};

// Pin 6 gives index 2, the third PWM output; a pin without PWM gives -1, on which SetPwmOfPin does
// nothing.
int PwmIndexOfPin(int pin)
{
    for (int i = 0; i < ControllerSim::kPwmOutputs; ++i)
        if (kPwmPins[i] == pin)
            return i;
    return -1;
}

int32_t RoundToInt(double value) { return static_cast<int32_t>(std::lround(value)); }

// While a run may copy the whole record on the engine thread.
void CopyPositionsToSettings(const ControllerSim::Positions& positions)
{
    const std::lock_guard<std::mutex> held(SettingsCopy::Lock());
    for (int i = 0; i < ControllerBase::kAxisCount; ++i) {
        theSettings.simPosition[i] = positions.axisPos[i].load();
        theSettings.simBacklash[i] = positions.slack[i].load();
    }
}

// Where a message loop exists, the settings belong to its thread.
bool OnSettingsThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

} // namespace

// Equal indices mean an empty ring and give 9 free, 7 available and a util of 0. With three
// records waiting, free is 6, avail 4 and util 3/7; with seven, avail is 0 and util 1. The two
// held back from avail are still accepted by Enqueue, which tests free.
SimBufferState SimBufferStateOf(int writeIndex, int readIndex)
{
    SimBufferState state;
    // The remainder of a negative number is negative in C++, so kRingSize is added and the
    // remainder taken again once writeIndex has run ahead of readIndex.
    state.free = ((readIndex - writeIndex + 9) % ControllerSim::kRingSize + ControllerSim::kRingSize) %
                 ControllerSim::kRingSize;
    state.avail = state.free < 3 ? 0 : state.free - 2;
    state.empty = state.free == 9;
    state.util = (9 - state.free) / 7.0;
    return state;
}

// One pass moves the speed by at most 10: from 0 towards 25 it goes 10, 20, 25. The min and max
// land exactly on the target, which HasWork relies on when it compares the two for equality.
double SimSpindleRamp(double actual, double target)
{
    if (actual < target)
        return std::min(actual + kSpindleRampPerPass, target);
    return std::max(actual - kSpindleRampPerPass, target);
}

// Turns a speed into a fraction of the configured range, applies the override, and expresses the
// result as frequency and duty for one of three kinds of output: PWM, RC servo or a pulse train.
SpindleOutput ComputeSpindleOutput(int direction, float rpm)
{
    const SettingsData& s = theSettings;
    SpindleOutput out;
    out.rpm = rpm;
    const float sMin = static_cast<float>(s.ioOutputSpindleSpeedMin);
    const float sMax = static_cast<float>(s.ioOutputSpindleSpeedMax);
    // Without a usable range the fraction keeps its initial value and the override is not applied;
    // the test also keeps the divisor above zero.
    if (sMax > 0.0f && sMax > sMin) {
        out.fraction = (std::min(std::max(std::fabs(rpm), sMin), sMax) - sMin) / (sMax - sMin);
        if (out.fraction > 0.0f) {
            // The override is capped at full scale and rpm follows by the same ratio. With a range
            // of 0 to 1000, 500 rpm and an override of 1.2, the fraction goes from 0.5 to 0.6 and
            // rpm to 600; at 900 rpm and 1.5 the cap gives 1.0 and 1000 rpm.
            const float scaled =
                std::min(out.fraction * static_cast<float>(s.speedSpindleOverride), 1.0f);
            out.rpm = rpm * scaled / out.fraction;
            out.fraction = scaled;
        }
    }
    if (s.ioOutputSpindleUsePWM != 0) {
        out.frequency = direction != 0 ? static_cast<float>(s.ioOutputSpindleUsePWMFreq) : 0.0f;
        out.duty = direction != 0 ? out.fraction * 100.0f : 0.0f;
    } else if (s.ioOutputSpindleUseRC != 0) {
        // The servo pulse does not depend on direction, so it goes on while the spindle is
        // stopped. Fraction 1 gives ioOutputRCServoHi / 200 and fraction 0 ioOutputRCServoLo /
        // 200: a setting of 2000 becomes 10 percent, which is 2 ms of the 20 ms period.
        out.frequency = 50.0f;
        out.duty = (static_cast<float>(s.ioOutputRCServoHi) +
                    static_cast<float>(s.ioOutputRCServoLo - s.ioOutputRCServoHi) * (1.0f - out.fraction)) /
                   200.0f;
    } else {
        // Here the speed is carried by the frequency at a fixed half duty: a fraction of 0.5 gives
        // 1500.
        out.duty = direction != 0 ? 50.0f : 0.0f;
        out.frequency = direction != 0 ? out.fraction * 3000.0f : 0.0f;
    }
    return out;
}

ControllerSim::ControllerSim() : ControllerSim(Options{}) {}

// A null clock falls back to the monotonic one. The idle sleep is at least 1 ms, because JUCE's
// wait returns at once for 0 and waits without limit for a negative time.
ControllerSim::ControllerSim(const Options& options)
    : juce::Thread("Sim"),
      clock(options.clock != nullptr ? options.clock : &Platform::MonotonicMilliseconds),
      runThread(options.runThread),
      idleSleepMs(std::max(1, options.idleSleepMs)),
      onStep(options.onStep),
      positions(std::make_shared<Positions>()),
      jitter(static_cast<std::minstd_rand::result_type>(juce::Time::currentTimeMillis()))
{
    type = kTypeSimulator;
    version = kVersionRequired;
    versionExpected = kVersionRequired;
    serial = kSerial;
    for (int i = 0; i < kAxisCount; ++i) {
        positions->axisPos[i] = 0.0;
        positions->slack[i] = 0.0;
        drivePos[i] = 0.0;
    }
    for (int i = 0; i < kPwmOutputs; ++i) {
        pwmFreq[i] = 0;
        pwmDuty[i] = 0;
    }
    extOut[0] = extOut[1] = 0;
    // Enqueue takes a slot that is not null as occupied and ClearRing deletes what it finds, so
    // the slots must start out null.
    for (auto& slot : ring)
        slot = nullptr;
}

// The thread stops first, since it may still be using the ring and the positions. The exchange
// makes the final write-back happen once, whether Disconnect or this destructor gets there first.
ControllerSim::~ControllerSim()
{
    StopThread(kStopTimeoutMs);
    ClearRing();
    if (connected.exchange(false))
        WriteBackNow();
    // Set after WriteBackNow: copies still waiting from PostWriteBack now do nothing, while the
    // one posted by WriteBackNow does not look at this flag and still stores the last positions.
    positions->retired = true;
    if (MachineState* state = theMachineState)
        state->Reset();
}

int64_t ControllerSim::Now() const { return clock(); }

void ControllerSim::StopThread(int timeoutMs)
{
    if (isThreadRunning())
        stopThread(timeoutMs);
}

// ---------------------------------------------------------------------------
// Connection and status

bool ControllerSim::Connect()
{
    // The loop reads config, stepsPerUnit and backlashSteps without a lock, so it must not run
    // while they are rewritten here.
    StopThread(kStopTimeoutMs);
    SettingsData& s = theSettings;
    {
        // The backlash written back into the settings, as a write-back is.
        const std::lock_guard<std::mutex> writing(SettingsCopy::Lock());
        for (int i = 0; i < kAxisCount; ++i) {
            stepsPerUnit[i] = s.motorStepsPerUnit[i];
            // Positions and slack are kept in motor steps: a backlash of 0.05 at 400 steps per
            // unit becomes 20 steps.
            backlashSteps[i] = s.motorBacklash[i] * stepsPerUnit[i];
            const double axis = s.simPosition[i];
            positions->axisPos[i] = axis;
            if (s.simBacklashEnabled != 0) {
                // The saved slack may stem from a larger backlash setting; it can't exceed the
                // present one, so a saved 30 with a backlash of 20 becomes 20.
                if (s.simBacklash[i] > backlashSteps[i])
                    s.simBacklash[i] = backlashSteps[i];
                positions->slack[i] = s.simBacklash[i];
                // Sets up the relation the moves keep: drive position plus slack equals axis
                // position. An axis at 1000 with a slack of 20 has its drive at 980.
                drivePos[i] = axis - s.simBacklash[i];
            } else {
                s.simBacklash[i] = 0.0;
                positions->slack[i] = 0.0;
                drivePos[i] = axis;
            }
        }
    }
    config.backlashEnabled = s.simBacklashEnabled != 0;
    config.backlashType = s.motorBacklashType;
    // Whole milliseconds, fraction cut off. Pump divides by this value, so a cycle time below 1 ms
    // is raised to 1.
    config.cycleMs = std::max(1, static_cast<int>(s.cycleTime * 1000.0));
    config.thcAxis = s.thcAxis;
    config.spindlePin = s.ioOutputSpindlePin;
    config.spindleDirPin = s.ioOutputSpindleDirPin;
    config.spindleSpeedPin = s.ioOutputSpindleSpeedPin;
    config.mistPin = s.ioOutputMistPin;
    config.floodPin = s.ioOutputFloodPin;

    thcOffset = 0;
    moveVelocity = 0.0;
    moveAcceleration = 0.0;
    spindleDir = 0;
    spindleRpm = 0.0;
    spindleActual = 0.0;
    outputs = 0;
    for (int i = 0; i < kPwmOutputs; ++i) {
        pwmFreq[i] = 0;
        pwmDuty[i] = 0;
    }
    extOut[0] = extOut[1] = 0;
    // Zero never equals a cycle length, so the first Pump starts its time base afresh instead of
    // counting the time before the connection.
    cycleBaseMs = 0;

    if (MachineState* state = theMachineState) {
        state->type = type;
        state->serial = serial;
        state->version = version;
        state->versionOk = version == versionExpected;
    }
    positions->retired = false;
    connected = true;
    Update(0);
    if (runThread) {
        // The simulated board keeps the cycle only as long as its thread
        // wakes in time: with more cycles late than the buffer holds, the
        // cycles beyond it play nothing. Below the engine's level, which
        // fills the buffer; where real-time scheduling is refused the
        // engine's own start says so in the log.
        juce::String refused;
        Platform::StartThreadPreferRealtime(*this, kThreadLevel, juce::Thread::Priority::normal, refused);
    }
    return true;
}

// Stopping the thread before the write-back makes the stored positions the final ones; a second
// call finds connected already false and writes nothing.
void ControllerSim::Disconnect()
{
    StopThread(kDisconnectTimeoutMs);
    if (connected.exchange(false))
        WriteBackNow();
    if (MachineState* state = theMachineState)
        state->Reset();
}

bool ControllerSim::IsConnected() { return connected.load(); }

// Builds the whole status from the simulator's current values. It also acts on the engine's hard
// stop, so outputs may change here and not only in played records.
bool ControllerSim::Update(int)
{
    MachineState* state = theMachineState;
    if (state == nullptr)
        return true;
    // The status shows the emergency stop for as long as it is on, as a
    // board's does: releasing the engine's word alone does not end it.
    if (estop.load())
        ControllerSignals::EngineEStopIndicated(true);
    // Repeated at each status while the word stays at the hard stop, so HardStopOutputs has to
    // bear being run again and again.
    if (ControllerSignals::EngineControlWord() == kStopHard)
        HardStopOutputs();

    // The buffer and the last command played are read before the positions:
    // the simulator moves the axes before it lets a command go, so a status
    // that shows the buffer empty (or a command's id) never comes with the
    // positions from before that command (a probing move's end read where
    // the move began).
    PublishBuffer();
    state->sourceidx = lastId.load();
    double motor[kAxisCount];
    for (int i = 0; i < kAxisCount; ++i) {
        motor[i] = positions->axisPos[i].load() / stepsPerUnit[i];
        state->motor[i] = motor[i];
        state->backlash[i] = positions->slack[i].load() / stepsPerUnit[i];
        state->thc[i] = i == config.thcAxis ? thcOffset.load() / stepsPerUnit[i] : 0.0;
    }
    double machine[kAxisCount];
    const KinematicsRef kinematics = AcquireKinematics();
    // A missing or failed transformation gives NaN for all axes, so that the machine position from
    // an earlier status does not stay on as if it were current.
    if (kinematics == nullptr || !kinematics->Forward(motor, machine))
        std::fill(std::begin(machine), std::end(machine), std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < kAxisCount; ++i)
        state->machine[i] = machine[i];

    state->speed = moveVelocity.load();
    state->accel = moveAcceleration.load();
    state->spindle = spindleDir.load() * spindleRpm.load();

    state->output = outputs.load();
    state->output_freq1 = static_cast<uint32_t>(pwmFreq[0].load());
    state->output_duty1 = static_cast<uint32_t>(pwmDuty[0].load());
    state->output_freq2 = static_cast<uint32_t>(pwmFreq[1].load());
    state->output_duty2 = static_cast<uint32_t>(pwmDuty[1].load());
    state->output_freq3 = static_cast<uint32_t>(pwmFreq[2].load());
    state->output_duty3 = static_cast<uint32_t>(pwmDuty[2].load());
    state->extin1 = 0;
    state->extin2 = 0;
    state->extout1 = extOut[0].load();
    state->extout2 = extOut[1].load();
    // Inputs, limits, jog inputs, potentiometer and the control and aux
    // words are not simulated.
    state->input = 0;
    state->limit = 0;
    state->jog = 0;
    state->jogpot = 0;
    state->ctrl = 0;
    state->aux1 = 0;
    state->aux2 = 0;
    state->aux3 = 0;
    state->aux4 = 0;
    state->error = false;

    double measured = spindleActual.load();
    // Above 20 rpm the reading gets a scatter from -5.00 to +4.99, like a measured speed; below
    // that it stays exact, so a standing spindle reads 0. The direction further down uses the
    // value without scatter.
    if (std::fabs(measured) > 20.0)
        measured += (static_cast<double>(jitter() % 1000) - 500.0) / 100.0;
    state->spindleidx_rpm = std::fabs(measured);
    state->spindle_rpm = std::fabs(measured);
    const double actual = spindleActual.load();
    state->spindle_dir = static_cast<int8_t>(actual > 0.0 ? 1 : (actual < 0.0 ? -1 : 0));
    state->spindleidx_val = 0;
    state->spindle_val = 0;
    state->mpg_rpm = 0.0;
    state->mpg_dir = 0;
    state->mpg_val = 0;
    state->enc_rpm = 0.0;
    state->enc_dir = 0;
    state->enc_val = 0;
    state->isvalid = true;
    return true;
}

// Separate from Update so that Enqueue and SetEStop can show a changed fill level at once, without
// waiting for the next status.
void ControllerSim::PublishBuffer()
{
    MachineState* state = theMachineState;
    if (state == nullptr)
        return;
    const SimBufferState buffer = SimBufferStateOf(writeIndex.load(), readIndex.load());
    state->bufferavail = buffer.avail;
    state->bufferempty = buffer.empty;
    state->bufferutil = buffer.util;
}

// After a hard stop the spindle is off and its pins, mist and flood are
// cleared, as a board's emergency stop would leave them.
void ControllerSim::HardStopOutputs()
{
    spindleDir = 0;
    spindleRpm = 0.0;
    SetPwmOfPin(config.spindleSpeedPin, 0, 0);
    for (const int pin : {config.spindlePin, config.floodPin, config.mistPin})
        if (pin > 0)
            SetOutputBit(pin, false);
    theRememberedStates.SetAllOff();
    // Once the spindle has run down, further calls no longer wake the loop.
    if (spindleActual.load() != 0.0)
        notify(); // the spindle runs down on the simulation's thread
}

// ---------------------------------------------------------------------------
// The buffer

int ControllerSim::PendingCount() const
{
    return ((writeIndex.load() - readIndex.load()) % kRingSize + kRingSize) % kRingSize;
}

bool ControllerSim::Dwelling() const { return holding.load(); }

// Takes ownership of the record. On success it passes to the ring, where Step or ClearRing deletes
// it; when refused or discarded it is freed on return.
bool ControllerSim::Enqueue(std::unique_ptr<SimCommand> command)
{
    if (estop.load())
        return true; // discarded: nothing moves while the emergency stop is on
    // Records come from any calling thread; the lock keeps two of them from filling the same slot.
    const juce::ScopedLock held(writeLock);
    const int w = writeIndex.load();
    if (ring[w].load() != nullptr) {
        MainFormHooks::PostLog(kBufferFailure);
        return false;
    }
    if (SimBufferStateOf(w, readIndex.load()).free < 1)
        return false;
    // The slot is filled before the index moves on, so a reader that sees the record counted also
    // finds its pointer.
    ring[w].store(command.release());
    writeIndex.store((w + 1) % kRingSize);
    PublishBuffer();
    notify(); // the loop may sleep with nothing to play
    return true;
}

// Resets both indices, so neither a producer nor the playing side may be active: the destructor
// has stopped the thread, and SetEStop holds both locks.
void ControllerSim::ClearRing()
{
    for (auto& slot : ring)
        delete slot.exchange(nullptr);
    writeIndex = 0;
    readIndex = 0;
}

bool ControllerSim::SetEStop(bool on)
{
    // Set before the locks are taken, so that a Step still waiting for execLock sees the stop when
    // it looks again and plays nothing.
    estop = on;
    if (on) {
        // Enqueue takes only the first of these locks and Step only the second. Code that needs
        // both must keep this order, or two threads could block each other.
        const juce::ScopedLock producers(writeLock);
        const juce::ScopedLock consumer(execLock);
        ClearRing();
        // The dwell's record has just been deleted; with holding left on, Step would later remove
        // whatever record stood at the read position.
        holding = false;
        // Inside both locks, so no record can slip in before the engine
        // sees the stop.
        ControllerSignals::EngineEStopIndicated(true);
    } else {
        // Only this release ends the simulator's stop, and with it the
        // engine's hard stop.
        ControllerSignals::EngineEStopIndicated(false);
        ControllerSignals::EngineEStopReleased();
    }
    PublishBuffer();
    return true;
}

// Acts at once rather than through the ring; the next Update reports -1 as the source index.
bool ControllerSim::CmdEnd()
{
    lastId = -1;
    return true;
}

// ---------------------------------------------------------------------------
// Queued operations

template <typename Fill>
bool ControllerSim::Queue(int32_t kind, int id, Fill&& fill)
{
    auto command = std::make_unique<SimCommand>();
    command->kind = kind;
    command->id = id;
    fill(*command);
    return Enqueue(std::move(command));
}

// Carries nothing but its id, which appears in the status once all records queued before it have
// been played.
bool ControllerSim::CmdSync(int id)
{
    return Queue(SimCommand::Sync, id, [](SimCommand&) {});
}

bool ControllerSim::CmdSetPosition(int id, int axisMask, const int32_t steps[kAxisCount])
{
    return Queue(SimCommand::SetPosition, id, [&](SimCommand& c) {
        c.axisMask = axisMask;
        std::copy(steps, steps + kAxisCount, c.steps);
    });
}

// Steps are absolute targets, reached in the single cycle that plays the record. Velocity and
// acceleration are only shown in the status and do not affect the timing.
bool ControllerSim::CmdMove(int id, const int32_t steps[kAxisCount], const int16_t backlash[kAxisCount],
                            float velocity, float acceleration, uint8_t)
{
    return Queue(SimCommand::Move, id, [&](SimCommand& c) {
        std::copy(steps, steps + kAxisCount, c.steps);
        if (backlash != nullptr)
            std::copy(backlash, backlash + kAxisCount, c.backlash);
        c.velocity = velocity;
        c.acceleration = acceleration;
    });
}

bool ControllerSim::CmdBacklash(int id, const int16_t backlash[kAxisCount])
{
    return Queue(SimCommand::Backlash, id, [&](SimCommand& c) {
        if (backlash != nullptr)
            std::copy(backlash, backlash + kAxisCount, c.backlash);
    });
}

bool ControllerSim::CmdDelay(int id, double seconds)
{
    return Queue(SimCommand::Delay, id, [&](SimCommand& c) { c.seconds = seconds; });
}

// The immediate forms act at once on the calling thread; the others wait in
// the buffer for their cycle.
bool ControllerSim::CmdSpindle(int id, int state, float rpm, bool immediate)
{
    // Worked out when the command is given, so a queued record keeps the override and spindle
    // settings of that moment, even if they change before it is played.
    const SpindleOutput out = ComputeSpindleOutput(state, rpm);
    if (immediate) {
        ApplySpindle(state, out.rpm, out.frequency, out.duty);
        notify(); // the spindle ramps on the simulation's thread
        return true;
    }
    return Queue(SimCommand::Spindle, id, [&](SimCommand& c) {
        c.rpm = out.rpm;
        c.direction = state;
        c.frequency = out.frequency;
        c.duty = out.duty;
    });
}

bool ControllerSim::CmdSpindleCmd(int id, int code, bool immediate)
{
    if (immediate) {
        ApplySpindleCode(code);
        notify();
        return true;
    }
    return Queue(SimCommand::SpindleCode, id, [&](SimCommand& c) { c.code = code; });
}

bool ControllerSim::CmdOutput(int id, int pin, int value, bool immediate)
{
    if (immediate) {
        // No wake-up is needed, unlike for the spindle: the output changes right here and leaves
        // the loop nothing to do.
        ApplyOutput(pin, value);
        return true;
    }
    return Queue(SimCommand::Output, id, [&](SimCommand& c) {
        c.pin = pin;
        c.value = value;
    });
}

bool ControllerSim::CmdOutputPWM(int id, int pin, double frequency, double duty, bool immediate)
{
    if (immediate) {
        ApplyPwm(pin, frequency, duty);
        return true;
    }
    return Queue(SimCommand::OutputPWM, id, [&](SimCommand& c) {
        c.pin = pin;
        c.frequency = frequency;
        c.duty = duty;
    });
}

bool ControllerSim::CmdExtOut(int id, int channel, int address, const uint8_t* data, unsigned length)
{
    // At most four bytes are taken; with shorter data the remaining bytes of the value stay 0.
    int32_t value = 0;
    if (data != nullptr)
        std::memcpy(&value, data, std::min<unsigned>(length, sizeof value));
    return Queue(SimCommand::ExtOut, id, [&](SimCommand& c) {
        c.word = channel;
        c.pin = address;
        c.value = value;
    });
}

// ---------------------------------------------------------------------------
// The simulation loop

void ControllerSim::run()
{
    while (!threadShouldExit()) {
        if (!HasWork()) {
            wait(idleSleepMs);
            // The time asleep held nothing to play: the cycles count again
            // from the wake, so that what woke the loop is played in real
            // time rather than all at once.
            cycleBaseMs = 0;
        } else {
            wait(1);
        }
        Pump();
    }
}

// Whether a pass would change anything: records to play or a dwell under
// way, a spindle still ramping, or a speed still shown from the last move.
bool ControllerSim::HasWork() const
{
    const double target = spindleDir.load() * std::fabs(spindleRpm.load());
    return PendingCount() > 0 || holding.load() || spindleActual.load() != target || moveVelocity.load() != 0.0 ||
           moveAcceleration.load() != 0.0;
}

// One pass: ramps the spindle once, then plays each cycle that has come due. The ramp thus follows
// the number of passes, not the length of a cycle.
void ControllerSim::Pump()
{
    spindleActual = SimSpindleRamp(spindleActual.load(), spindleDir.load() * std::fabs(spindleRpm.load()));

    const int cycle = config.cycleMs;
    const int64_t now = Now();
    // A changed cycle length, or the 0 set by Connect and by the idle loop, restarts the count at
    // now, so this pass plays nothing.
    if (cycle != cycleBaseMs) {
        cycleBaseMs = cycle;
        baseMs = now;
        accountedMs = 0;
    }
    const int64_t elapsed = now - baseMs - accountedMs;
    if (elapsed <= cycle)
        return;
    // Late cycles are caught up and the remainder is carried over. With a cycle of 5 ms and 12 ms
    // elapsed, two steps fall due at +5 and +10, and 2 ms are left for the next pass. Exactly 5 ms
    // elapsed still waits.
    const int64_t steps = elapsed / cycle;
    for (int64_t k = 1; k <= steps; ++k) {
        const int64_t due = baseMs + accountedMs + k * cycle;
        const bool played = Step(due);
        if (onStep != nullptr)
            onStep(due, played);
    }
    accountedMs += steps * cycle;
}

// Plays one cycle and returns whether it was used, by a record or by a running dwell. An idle
// cycle clears the shown speed and returns false.
bool ControllerSim::Step(int64_t stepTime)
{
    // A cheap test without the lock; the state may change before execLock is held, so it is tested
    // again below.
    if (estop.load() || (PendingCount() == 0 && !holding)) {
        moveVelocity = 0.0;
        moveAcceleration = 0.0;
        return false;
    }
    const juce::ScopedLock held(execLock);
    if (holding) {
        if (stepTime < holdUntil) {
            moveVelocity = 0.0;
            moveAcceleration = 0.0;
            return true;
        }
        // The dwell is over: its record leaves the buffer now.
        holding = false;
        // The dwell's record leaves and the same cycle goes on to play the next one, so a dwell
        // costs no extra cycle at its end.
        const int r = readIndex.load();
        delete ring[r].exchange(nullptr);
        readIndex.store((r + 1) % kRingSize);
    }
    const int r = readIndex.load();
    SimCommand* command = ring[r].load();
    if (estop.load() || command == nullptr || PendingCount() == 0) {
        moveVelocity = 0.0;
        moveAcceleration = 0.0;
        return false;
    }
    // The effects come first, then the id, then the release of the slot, which is the order Update
    // depends on when it reads them in reverse.
    Execute(*command);
    lastId = command->id;
    if (command->kind == SimCommand::Delay) {
        const int64_t duration = std::llround(command->seconds * 1000.0);
        if (duration > 0) {
            holding = true;
            // Counted from the cycle's due time, not from the clock, so that cycles being caught
            // up shorten a dwell correctly. With 5 ms cycles, a dwell of 12 ms begun at 100 holds
            // at 105 and 110 and ends at 115.
            holdUntil = stepTime + duration;
            moveVelocity = 0.0;
            moveAcceleration = 0.0;
            return true;
        }
    }
    // The slot is emptied before readIndex moves on, because Enqueue reports a buffer failure when
    // it finds its slot still filled.
    delete ring[r].exchange(nullptr);
    readIndex.store((r + 1) % kRingSize);
    return true;
}

void ControllerSim::Execute(const SimCommand& command)
{
    switch (command.kind) {
    case SimCommand::Move: ExecuteMove(command); break;
    case SimCommand::Backlash: ExecuteBacklash(command); break;
    case SimCommand::SetPosition: ExecuteSetPosition(command); break;
    case SimCommand::Spindle: ApplySpindle(command.direction, command.rpm, command.frequency, command.duty); break;
    case SimCommand::SpindleCode: ApplySpindleCode(command.code); break;
    case SimCommand::Output: ApplyOutput(command.pin, command.value); break;
    case SimCommand::OutputPWM: ApplyPwm(command.pin, command.frequency, command.duty); break;
    case SimCommand::ExtOut: ApplyExtOut(command.word, command.pin, command.value); break;
    default: break; // Sync and Delay carry only their id here
    }
}

// Moves the drive to its target and lets the axis follow by what the slack does not absorb. Drive
// plus slack equals axis before and after; only the backlash type decides how the target is
// corrected.
void ControllerSim::ExecuteMove(const SimCommand& command)
{
    for (int i = 0; i < kAxisCount; ++i) {
        const double steps = command.steps[i];
        if (!config.backlashEnabled) {
            drivePos[i] = steps;
            positions->axisPos[i] = steps;
            continue;
        }
        double slack = positions->slack[i].load();
        // Say the axis is at 1000 with no slack, the backlash is 20 and the move goes to 900.
        // Uncorrected, the drive goes to 900, 20 steps are absorbed and the axis stops at 920.
        // Type 2 with 20 in the record sends the drive to 880, and the axis arrives at 900.
        double target = steps;
        // Type 1 relies on a Backlash record having set the slack beforehand: with the slack at 20
        // and the axis at 1000, a move to 900 drives from 980 to 880 and the axis goes the full
        // 100.
        if (config.backlashType == 1)
            target = steps - slack;
        else if (config.backlashType == 2)
            target = steps - command.backlash[i];
        double delta = target - drivePos[i].load();
        drivePos[i] = target;
        // The slack is taken up before the axis moves.
        if (delta > 0.0) {
            const double take = std::min(slack, delta);
            delta -= take;
            slack -= take;
        } else if (delta < 0.0) {
            // Backwards, the slack grows up to the full backlash before the axis moves; forwards,
            // it is used up down to 0.
            const double take = std::min(backlashSteps[i] - slack, -delta);
            delta += take;
            slack += take;
        }
        positions->slack[i] = slack;
        positions->axisPos[i] = positions->axisPos[i].load() + delta;
    }
    thcOffset = 0;
    moveVelocity = command.velocity;
    moveAcceleration = command.acceleration;
    PostWriteBack();
}

// Changes the slack without moving the axis: the drive shifts the opposite way by the same amount,
// so their sum is unchanged.
void ControllerSim::ExecuteBacklash(const SimCommand& command)
{
    for (int i = 0; i < kAxisCount; ++i) {
        const double slack = positions->slack[i].load();
        drivePos[i] = drivePos[i].load() - (command.backlash[i] - slack);
        positions->slack[i] = command.backlash[i];
    }
    PostWriteBack();
}

void ControllerSim::ExecuteSetPosition(const SimCommand& command)
{
    for (int i = 0; i < kAxisCount; ++i) {
        // Bit 0 stands for axis 0: a mask of 5 sets axes 0 and 2 and leaves the others alone. The
        // slack is cleared because drive and axis are set equal.
        if ((command.axisMask & (1 << i)) == 0)
            continue;
        drivePos[i] = command.steps[i];
        positions->axisPos[i] = command.steps[i];
        positions->slack[i] = 0.0;
        if (i == config.thcAxis)
            thcOffset = 0;
    }
    PostWriteBack();
}

// ---------------------------------------------------------------------------
// Spindle and outputs

void ControllerSim::SetOutputBit(int pin, bool on)
{
    // Pins count from 1, so pin 3 is the mask 4. Outside 1 to 32 the shift below would be
    // undefined.
    if (pin < 1 || pin > 32)
        return;
    const uint32_t bit = 1u << (pin - 1);
    // Immediate commands and the loop may change different pins at the same time; the atomic
    // operations keep either change from being lost.
    if (on)
        outputs.fetch_or(bit);
    else
        outputs.fetch_and(~bit);
}

void ControllerSim::SetPwmOfPin(int pin, int32_t frequency, int32_t duty)
{
    const int index = PwmIndexOfPin(pin);
    if (index < 0)
        return;
    pwmFreq[index] = frequency;
    pwmDuty[index] = duty;
}

// Shared by immediate and queued commands, so it may run on the caller's thread or on the loop's.
void ControllerSim::ApplySpindle(int direction, double rpm, double frequency, double duty)
{
    spindleDir = direction;
    spindleRpm = rpm;
    if (config.spindlePin > 0)
        SetOutputBit(config.spindlePin, direction != 0);
    // A stop leaves the direction pin as it was; when turning, the pin is on for a negative
    // direction.
    if (direction != 0 && config.spindleDirPin > 0)
        SetOutputBit(config.spindleDirPin, direction < 0);
    // Stored as integers in tenths and thousandths: 50 Hz becomes 500 and a duty of 7.5 becomes
    // 7500.
    SetPwmOfPin(config.spindleSpeedPin, RoundToInt(frequency * 10.0), RoundToInt(duty * 1000.0));
}

// Code 1 stops the spindle but keeps its rpm, and code 2 reverses it; other codes do nothing.
// Reversing a stopped spindle leaves it stopped, since the negated direction is still 0.
void ControllerSim::ApplySpindleCode(int code)
{
    if (code == 1) {
        spindleDir = 0;
        if (config.spindlePin > 0)
            SetOutputBit(config.spindlePin, false);
        SetPwmOfPin(config.spindleSpeedPin, 0, 0);
    } else if (code == 2) {
        const int direction = -spindleDir.load();
        spindleDir = direction;
        if (direction != 0 && config.spindleDirPin > 0)
            SetOutputBit(config.spindleDirPin, direction < 0);
    }
}

void ControllerSim::ApplyOutput(int pin, int value)
{
    if (pin >= 1)
        SetOutputBit(pin, value != 0);
    else
        outputs = static_cast<uint32_t>(value);
}

void ControllerSim::ApplyPwm(int pin, double frequency, double duty)
{
    SetPwmOfPin(pin, RoundToInt(frequency * 10.0), RoundToInt(duty * 1000.0));
}

void ControllerSim::ApplyExtOut(int word, int pin, int value)
{
    // Words 1 and 2 map to extOut[0] and extOut[1]. As with ApplyOutput, a pin of 0 or less writes
    // the whole word.
    if (word != 1 && word != 2)
        return;
    std::atomic<uint32_t>& bits = extOut[word - 1];
    if (pin > 0) {
        if (pin > 32)
            return;
        const uint32_t bit = 1u << (pin - 1);
        if (value != 0)
            bits.fetch_or(bit);
        else
            bits.fetch_and(~bit);
    } else {
        bits = static_cast<uint32_t>(value);
    }
}

// ---------------------------------------------------------------------------
// Settings write-back

void ControllerSim::PostWriteBack()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return; // no message loop: Disconnect writes the settings
    if (positions->writePosted.exchange(true))
        return; // one write-back in flight carries the latest values
    // The message holds the shared positions and not this object, which may be gone by the time it
    // runs.
    const std::shared_ptr<Positions> shared = positions;
    juce::MessageManager::callAsync([shared] {
        // Cleared before the copy: a move that comes in during it posts a new message, whereas
        // clearing it afterwards could lose that last position.
        shared->writePosted = false;
        if (!shared->retired.load())
            CopyPositionsToSettings(*shared);
    });
}

// The final copy, made directly when already on the right thread and otherwise posted. Unlike
// PostWriteBack it ignores retired, because the object is usually being taken down at this point.
void ControllerSim::WriteBackNow()
{
    if (OnSettingsThread()) {
        CopyPositionsToSettings(*positions);
        return;
    }
    const std::shared_ptr<Positions> shared = positions;
    juce::MessageManager::callAsync([shared] { CopyPositionsToSettings(*shared); });
}

// ---------------------------------------------------------------------------
// Factory

namespace {

// The target is ignored, as the simulator has no device to address; it runs with the default
// Options.
std::unique_ptr<ControllerBase> CreateControllerSim(const ControllerTarget&)
{
    return std::make_unique<ControllerSim>();
}

} // namespace

void RegisterSimulatorDriver()
{
    SetControllerCreator(DriverChoice::Simulator, &CreateControllerSim);
}
