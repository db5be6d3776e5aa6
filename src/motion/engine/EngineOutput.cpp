// Every planned point and every command that is not a move goes from here to
// the current controller driver, as motor steps and driver operations.
#include "motion/engine/MotionEngine.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/machine/MachineState.h"
#include "core/CodePage.h"
#include "settings/SettingsData.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kAxes = 9;

// Segment kind byte of a move or jog point.
uint8_t SegmentKind(const MotionCmd::Data& rec)
{
    const MotionCmd::MovePayload& move = rec.move;
    if (move.speedMode == 2 || move.speedMode == 3 || move.speedMode == 4)
        return 0x80;
    if (move.segmentKind > 0)
        return static_cast<uint8_t>(move.segmentKind | 0x40);
    switch (rec.type) {
    case MotionCmd::MoveTraverse: return 0x11;
    case MotionCmd::MoveLine: return 0x12;
    case MotionCmd::MoveArc: return 0x13;
    default: return 0x20; // Jog
    }
}

// Step counts of positions (plus offsets), false when one cannot be sent: not
// a number, or outside the controller's 32-bit range (sending the low bits
// would move the machine somewhere else).
bool ToSteps(const double* position, const double* offset, int32_t (&steps)[kAxes])
{
    for (int i = 0; i < kAxes; ++i) {
        const double units = position[i] + (offset != nullptr ? offset[i] : 0.0);
        const double value = RoundHalfEven(units * theSettings.motorStepsPerUnit[i]);
        if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
            return false;
        steps[i] = static_cast<int32_t>(value);
    }
    return true;
}

// Backlash amounts in steps: the low 16 bits of the rounded value.
void ToBacklashSteps(MotionInterp& interp, int16_t (&backlash)[kAxes])
{
    for (int i = 0; i < kAxes; ++i) {
        const double value = RoundHalfEven(interp.GetBacklash(i) * theSettings.motorStepsPerUnit[i]);
        const int64_t whole = std::isfinite(value) && std::fabs(value) < 9.0e15 ? static_cast<int64_t>(value) : 0;
        backlash[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFFu));
    }
}

void BacklashValues(MotionInterp& interp, double (&values)[kAxes])
{
    for (int i = 0; i < kAxes; ++i)
        values[i] = interp.GetBacklashValue(i);
}

} // namespace

double RoundHalfEven(double value)
{
    // Adding and subtracting 1.5 * 2^52 leaves the nearest integer, halves
    // to even; beyond 2^51 every double is an integer already.
    constexpr double kShift = 6755399441055744.0;
    if (!std::isfinite(value) || std::fabs(value) >= 2251799813685248.0)
        return value;
    volatile double shifted = value + kShift;
    return shifted - kShift;
}

bool EngineOutputCB(int ringIndex, MotionCmd::Data* cmd, double* position, bool backlashOnly)
{
    MotionEngine* engine = theMotionEngine;
    return engine != nullptr && engine->ExecuteOutput(ringIndex, cmd, position, backlashOnly);
}

bool MotionEngine::ExecuteOutput(int ringIndex, MotionCmd::Data* rec, double* position, bool backlashOnly)
{
    if (rec == nullptr)
        return false;
    if (!WaitForBufferRoom())
        return false;
    if (!DriverConnected())
        return false;
    if (ctrl.load() >= static_cast<int>(MotionCmd::Ctrl::StopHardBegin) && theMachineState.load()->bufferavail < 1)
        return true; // a hard stop drops what has no room; the interpolator stops at its next step
    double none[kAxes] = {};
    const double* at = position != nullptr ? position : none;
    const int id = runningText.load() ? -1 : ringIndex;
    const bool motion = rec->IsMove() || rec->type == MotionCmd::Jog;
    if (!motion && position != nullptr && rec->type != MotionCmd::Begin)
        CatchUpPosition(id, at);
    bool sent = true;
    if (motion)
        sent = OutputMove(id, *rec, at, backlashOnly);
    else if (!RepeatedCommand(ringIndex, *rec))
        OutputCommand(id, *rec, at);
    NoteCommand(ringIndex, *rec);
    if (motion && !backlashOnly)
        RememberSentPosition(*rec, at);
    else if (rec->type == MotionCmd::Begin)
        RememberSentPosition(*rec, at);
    if (id >= 0)
        ring.lastSentIdx = id;
    return sent;
}

// A pause or stop asked for while the run waits at a command (an input wait
// that the pause ends) ramps down to where the machine already stands, and
// the interpolator hands the command it stands on to the output again. Its
// position goes out, the command is not carried out twice: the input wait
// would start again behind the pause that ended it (and the restart that
// follows would lose the program's place), a probe, a delay, a message or a
// started program would happen twice. A stopping Pause is the exception:
// handed on again once the interpolator has come to its stop, it tells the
// engine that the program stands there now.
bool MotionEngine::RepeatedCommand(int ringIndex, const MotionCmd::Data& rec) const
{
    return rec.type != MotionCmd::Pause && ctrl.load() != static_cast<int>(MotionCmd::Ctrl::NoRequest) && ringIndex >= 0 &&
           ringIndex == lastCommandSlot && reinterpret_cast<uintptr_t>(&rec) == lastCommand;
}

void MotionEngine::NoteCommand(int ringIndex, const MotionCmd::Data& rec)
{
    const bool command = !rec.IsMove() && rec.type != MotionCmd::Jog && rec.type != MotionCmd::Begin;
    lastCommandSlot = command ? ringIndex : -1;
    lastCommand = command && ringIndex >= 0 ? reinterpret_cast<uintptr_t>(&rec) : 0;
}

void MotionEngine::RememberSentPosition(const MotionCmd::Data& rec, const double* position)
{
    std::copy(position, position + kAxes, lastSentPosition);
    lastSentValid = true;
    if (rec.type != MotionCmd::Begin) {
        lastSentMove.type = rec.type;
        lastSentMove.move.speedMode = rec.move.speedMode;
        lastSentMove.move.segmentKind = rec.move.segmentKind;
    } else {
        lastSentMove.type = MotionCmd::MoveLine;
        lastSentMove.move.speedMode = 0;
        lastSentMove.move.segmentKind = 0;
    }
}

// The interpolator hands the end point of a move on with the command that
// follows the move (the step that ends the move emits nothing). A driver
// call of that command carries no position, so the point goes out as a
// segment first; otherwise the machine would stop one cycle short of a
// stopping point.
void MotionEngine::CatchUpPosition(int id, const double* position)
{
    if (!lastSentValid)
        return;
    bool differs = false;
    for (int i = 0; i < kAxes && !differs; ++i)
        differs = std::isfinite(position[i]) && std::fabs(position[i] - lastSentPosition[i]) > 1e-9;
    if (!differs)
        return;
    OutputMove(id, lastSentMove, position, false);
    RememberSentPosition(lastSentMove, position);
}

// Waits in 1 ms steps, polling the controller, until it has a free slot.
// False when the run's controller is gone or the engine is asked to exit; a
// hard stop ends the wait too (the caller then drops the point).
bool MotionEngine::WaitForBufferRoom()
{
    MachineState* machine = theMachineState;
    if (machine == nullptr)
        return false;
    const bool onEngineThread = juce::Thread::getCurrentThreadId() == getThreadId();
    while (machine->bufferavail < 1) {
        if (onEngineThread && threadShouldExit())
            return false;
        if (ctrl.load() >= static_cast<int>(MotionCmd::Ctrl::StopHardBegin))
            return true;
        if (onEngineThread)
            wait(1);
        else
            juce::Thread::sleep(1);
        {
            const MachineLock::ScopedLock held(machine->lock);
            ControllerBase* driver = machine->controller.get();
            if (driver != nullptr && driver->IsConnected())
                driver->Update(0);
            else
                machine->Reset();
        }
        const int64_t connection = machine->connectTime;
        if (connection == 0 || connection != connectionStamp)
            return false;
    }
    return true;
}

// A driver that is there but not connected cannot take the output: that is
// a failure of the run, not a silent skip.
bool MotionEngine::DriverConnected()
{
    MachineState* machine = theMachineState;
    return machine != nullptr && machine->IsConnected();
}

bool MotionEngine::OutputMove(int id, MotionCmd::Data& rec, const double* position, bool backlashOnly)
{
    MachineState& machine = *theMachineState.load();
    const uint8_t kind = SegmentKind(rec);
    const float velocity = static_cast<float>(interp->GetVelocity());
    const float acceleration = static_cast<float>(interp->GetAcceleration());
    const int type = theSettings.motorBacklashType;
    int32_t steps[kAxes];
    int16_t backlash[kAxes];
    if (type == 2) {
        double offset[kAxes];
        BacklashValues(*interp, offset);
        if (!ToSteps(position, offset, steps)) {
            SignalLimitReached();
            return true;
        }
        ToBacklashSteps(*interp, backlash);
        machine.WithConnectedDriver(
            [&](ControllerBase& d) { return d.CmdMove(id, steps, backlash, velocity, acceleration, kind); });
        return true;
    }
    if (type == 1 && backlashOnly) {
        ToBacklashSteps(*interp, backlash);
        machine.WithConnectedDriver([&](ControllerBase& d) { return d.CmdBacklash(id, backlash); });
        return true;
    }
    if (!ToSteps(position, nullptr, steps)) {
        SignalLimitReached();
        return true;
    }
    machine.CmdMove(id, steps, nullptr, velocity, acceleration, kind);
    return true;
}

void MotionEngine::OutputCommand(int id, MotionCmd::Data& rec, const double* position)
{
    MachineState& machine = *theMachineState.load();
    machine.WithConnectedDriver([&](ControllerBase& d) { return d.FlushMoves(id); });
    const auto call = [&](auto&& operation) { machine.WithConnectedDriver(operation); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (rec.type) {
    case MotionCmd::Begin: {
        double offset[kAxes];
        BacklashValues(*interp, offset);
        int32_t steps[kAxes];
        if (!ToSteps(position, offset, steps)) {
            SignalLimitReached();
            break;
        }
        call([&](ControllerBase& d) { return d.CmdBegin(id, steps, rec.begin.beginValue); });
        break;
    }
    case MotionCmd::End:
    case MotionCmd::MotionMode: break;
    case MotionCmd::Probe:
        machine.probeValid = false;
        for (int i = 0; i < kAxes; ++i)
            machine.probe[i] = nan;
        call([&](ControllerBase& d) { return d.CmdProbe(id, rec.probe.probeKind); });
        probeKind = rec.probe.probeKind;
        waitForController = true;
        break;
    case MotionCmd::Delay:
        if (rec.delay.seconds > 0.0) {
            call([&](ControllerBase& d) { return d.CmdDelay(id, rec.delay.seconds); });
            if (rec.delay.wait != 0)
                waitForController = true;
        }
        break;
    case MotionCmd::SetPosition: {
        int32_t steps[kAxes] = {};
        bool representable = true;
        for (int i = 0; i < kAxes; ++i) {
            if ((rec.setPosition.axisMask & (1 << i)) == 0)
                continue;
            const double value = RoundHalfEven(theSettings.motorStepsPerUnit[i] * rec.setPosition.position[i]);
            representable = representable && value >= std::numeric_limits<int32_t>::min() &&
                            value <= std::numeric_limits<int32_t>::max();
            steps[i] = representable ? static_cast<int32_t>(value) : 0;
        }
        // A position the controller cannot count to is not set to something
        // else: the run ends as at a machine limit, as for a move.
        if (!representable) {
            SignalLimitReached();
            break;
        }
        call([&](ControllerBase& d) { return d.CmdSetPosition(id, rec.setPosition.axisMask, steps); });
        waitForController = true;
        break;
    }
    case MotionCmd::Pause:
        machine.CmdSync(id);
        if (rec.IsSpeedZero(theSettings.pauseOptionalEnabled != 0)) {
            pauseStop = true;
            waitForController = true;
        }
        break;
    case MotionCmd::Spindle:
        call([&](ControllerBase& d) {
            return d.CmdSpindle(id, rec.spindle.state, static_cast<float>(rec.spindle.rpm), rec.spindle.immediate != 0);
        });
        break;
    case MotionCmd::SpindleCmd:
        call([&](ControllerBase& d) { return d.CmdSpindleCmd(id, rec.spindleCmd.code, rec.spindleCmd.immediate != 0); });
        break;
    case MotionCmd::CoolantMist:
    case MotionCmd::CoolantFlood: {
        const int pin = rec.type == MotionCmd::CoolantMist ? theSettings.ioOutputMistPin : theSettings.ioOutputFloodPin;
        if (pin != 0)
            machine.CmdOutput(id, pin, rec.coolant.on, rec.coolant.immediate != 0);
        break;
    }
    case MotionCmd::Output:
        machine.CmdOutput(id, rec.output.pin, rec.output.value, rec.output.immediate != 0);
        break;
    case MotionCmd::OutputPWM:
        call([&](ControllerBase& d) {
            return d.CmdOutputPWM(id, rec.outputPWM.pin, rec.outputPWM.value, rec.outputPWM.value2,
                                  rec.outputPWM.immediate != 0);
        });
        break;
    case MotionCmd::ExtOut:
        call([&](ControllerBase& d) {
            return d.CmdExtOut(id, rec.io.channel, rec.io.address, rec.io.bytes,
                               static_cast<unsigned>(rec.io.ByteCount()));
        });
        break;
    case MotionCmd::TXOut:
        call([&](ControllerBase& d) { return d.CmdTXOut(id, rec.io.bytes, static_cast<unsigned>(rec.io.ByteCount())); });
        break;
    case MotionCmd::I2C:
        call([&](ControllerBase& d) {
            return d.CmdI2C(id, rec.io.address, rec.io.bytes, static_cast<unsigned>(rec.io.ByteCount()), rec.io.param,
                            static_cast<unsigned>(rec.io.reply));
        });
        waitForController = rec.io.reply != 0;
        break;
    case MotionCmd::Input:
        call([&](ControllerBase& d) {
            return d.CmdInput(id, rec.io.address, rec.io.param, static_cast<unsigned>(rec.io.reply));
        });
        waitForController = true;
        break;
    case MotionCmd::ExtIn:
        call([&](ControllerBase& d) {
            return d.CmdExtIn(id, rec.io.channel, rec.io.address, rec.io.param, static_cast<unsigned>(rec.io.reply));
        });
        waitForController = true;
        break;
    case MotionCmd::Aux:
        call([&](ControllerBase& d) {
            return d.CmdAux(id, rec.io.address, rec.io.param, static_cast<unsigned>(rec.io.reply));
        });
        waitForController = true;
        break;
    case MotionCmd::THC:
        call([&](ControllerBase& d) { return d.CmdTHC(id, rec.thc.on); });
        waitForController = true;
        break;
    case MotionCmd::WaitInput: waitInput = rec.io.address; break;
    case MotionCmd::Synchronize:
        machine.CmdSync(id);
        waitForController = true;
        waitSynchronize = true;
        break;
    case MotionCmd::Comment:
        machine.CmdSync(id);
        OutputComment(id, rec);
        break;
    default: machine.CmdSync(id); break;
    }
}
