// Jogs from the controller: while idle the engine matches the controller's
// jog inputs against the input-pin bindings of the jog commands and reads
// the handwheel, and starts jogs from them; while a jog runs it steers the
// jog from the same inputs at every step and ends any continuous jog whose
// dead-man stamp has aged. A jog that was cut short while its inputs were
// still held (a limit, a stop, the dead-man, a lost controller) is not
// started again until every jog input and the handwheel are let go.
#include "motion/engine/MotionEngine.h"

#include "hooks/CommandHooks.h"
#include "interpreter/machine/MachineState.h"
#include "settings/SettingsData.h"

namespace {

// In step mode a turning wheel gives a step at most this often.
constexpr int kHandwheelStepMs = 600;

uint32_t LowByte(uint32_t word) { return word & JogInputs::kInputs; }

} // namespace

// Idle pass, after the immediate commands.
void MotionEngine::IdleJogInputs()
{
    AfterJogRun();
    const MachineState* machine = theMachineState;
    EndIdleJogs(machine);
    if (bindingsChanged.exchange(false))
        jogBindings = JogInputs::BuildBindings(&GetCommandInputPin);
    if (machine == nullptr || !machine->isvalid)
        return;
    const bool wheelTurns = JogInputs::Turning(machine->mpg_dir, machine->mpg_rpm);
    if (jogInputsHeld) {
        if (LowByte(machine->jog) != 0 || wheelTurns)
            return;
        jogInputsHeld = false;
    }
    if (!StartInputJog(*machine))
        StartHandwheelJog(*machine);
}

// The first idle pass after a jog run: a jog of the inputs that ended while
// it was still asked for, or that did not end normally, holds the inputs.
void MotionEngine::AfterJogRun()
{
    if (!jogRunSeen)
        return;
    jogRunSeen = false;
    double speed = 0.0;
    const bool stillAsked = GetJogDir(speed) != 0;
    const bool normalEnd = endOutcome.load() == InterpFinished;
    if ((inputJog.load() || mpgJog.load()) && (stillAsked || !normalEnd))
        jogInputsHeld = true;
    // No jog runs: none is asked for (unless one was just started again).
    const juce::ScopedLock held(jogLock);
    if (state.load() == Idle) {
        jogDir = 0;
        jogSpeed = 0.0;
    }
}

void MotionEngine::EndIdleJogs(const MachineState* machine)
{
    const bool valid = machine != nullptr && machine->isvalid;
    uint32_t word = 0;
    double rpm = 0.0;
    bool bufferEmpty = false;
    if (machine != nullptr) {
        word = valid ? static_cast<uint32_t>(machine->jog) : 0u;
        rpm = valid ? static_cast<double>(machine->mpg_rpm) : 0.0;
        bufferEmpty = machine->bufferempty;
    }
    // A continuous input jog is over; a step is over once its input is let
    // go, so that one press gives one step.
    if (inputJog.load() && (!stepJog.load() || LowByte(word) == 0)) {
        stepJog = false;
        inputJog = false;
    }
    if (!mpgJog.load())
        return;
    if (!stepJog.load()) {
        mpgJog = false;
        return;
    }
    if (bufferEmpty && (rpm == 0.0 || JogInputs::StampOlderThan(JogInputs::Clock(), jogTime.load(), kHandwheelStepMs))) {
        stepJog = false;
        mpgJog = false;
    }
}

bool MotionEngine::StartInputJog(const MachineState& machine)
{
    const uint32_t word = machine.jog;
    if (LowByte(word) == 0)
        return false;
    const JogInputs::Selection chosen =
        JogInputs::Select(jogBindings, JogInputs::SelectInputs(word, true), false);
    if (chosen.dirBits == 0)
        return false; // inputs without a jog binding do nothing
    const double speed = JogInputs::PotentiometerSpeed(machine.jogpot, theSettings);
    if (chosen.step)
        StartJogStep(chosen.dirBits, theSettings.jogStep, speed);
    else
        StartJog(chosen.dirBits, speed);
    inputJog = true;
    return true;
}

void MotionEngine::StartHandwheelJog(const MachineState& machine)
{
    const SettingsData& s = theSettings;
    if (s.ioMPGEnabled == 0 || !JogInputs::Turning(machine.mpg_dir, machine.mpg_rpm))
        return;
    const JogInputs::Handwheel wheel = JogInputs::Decode(machine.ctrl, machine.mpg_dir);
    if (wheel.dirBits == 0)
        return;
    if (s.ioMPGMode[wheel.mode] == 1) {
        const double step = s.ioMPGModeValue[wheel.mode];
        if (step > 0.0 && StartJogStep(wheel.dirBits, step, s.speedTraverse / 60.0))
            mpgJog = true;
        return;
    }
    const double speed = JogInputs::ContinuousSpeed(machine.mpg_rpm, wheel.mode, s);
    if (speed > 0.0 && StartJog(wheel.dirBits, speed))
        mpgJog = true;
}

// After each interpolator step while a jog runs.
void MotionEngine::RefreshJog()
{
    const uint32_t now = JogInputs::Clock();
    const bool fromInputs = inputJog.load() || mpgJog.load();
    const int timeout = theSettings.jogTimeout;
    // Another thread may stamp the jog after now was read.
    if (JogInputs::StampOlderThan(now, jogTime.load(), timeout) && (fromInputs || jogDir.load() != 0)) {
        // The dead-man: the jog ramps down and ends.
        SetJogRequest(0, 0.0);
        if (fromInputs)
            jogInputsHeld = true;
        inputJog = false;
        mpgJog = false;
        return;
    }
    if (!fromInputs)
        return;
    const MachineState* machine = theMachineState;
    int bits = 0;
    double speed = 0.0;
    if (inputJog.load())
        RefreshInputJog(machine, bits, speed);
    else
        RefreshHandwheelJog(machine, bits, speed);
    SetJogRequest(bits, speed);
    jogTime = now;
}

void MotionEngine::RefreshInputJog(const MachineState* machine, int& bits, double& speed) const
{
    if (machine == nullptr || !machine->isvalid)
        return;
    const uint32_t word = machine->jog;
    // Holding S turns a continuous jog into steps: the jog ramps down.
    if ((word & JogInputs::kShift) != 0 || LowByte(word) == 0)
        return;
    bits = JogInputs::Select(jogBindings, JogInputs::SelectInputs(word, false), true).dirBits;
    speed = JogInputs::PotentiometerSpeed(machine->jogpot, theSettings);
}

void MotionEngine::RefreshHandwheelJog(const MachineState* machine, int& bits, double& speed) const
{
    if (machine == nullptr || !machine->isvalid || !JogInputs::Turning(machine->mpg_dir, machine->mpg_rpm))
        return;
    const JogInputs::Handwheel wheel = JogInputs::Decode(machine->ctrl, machine->mpg_dir);
    if (theSettings.ioMPGMode[wheel.mode] == 1)
        return; // steps are line moves; nothing to steer
    bits = wheel.dirBits;
    speed = bits != 0 ? JogInputs::ContinuousSpeed(machine->mpg_rpm, wheel.mode, theSettings) : 0.0;
}
