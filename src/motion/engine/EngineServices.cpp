// What other threads ask of the engine: arming runs, running G-code text,
// jogging, immediate commands, the control and abort words, and the alerts.
#include "motion/engine/MotionEngine.h"

#include "hooks/MainFormHooks.h"
#include "hooks/CommandHooks.h"
#include "interpreter/machine/MachineState.h"
#include "core/AxisVector.h"
#include "interpreter/Interp.h"
#include "motion/engine/EngineText.h"
#include "platform/Realtime.h"
#include "settings/SettingsData.h"

#include <algorithm>

namespace {

using MotionCmd::Ctrl;

constexpr int Word(Ctrl c) { return static_cast<int>(c); }

bool FirmwareAccepted()
{
    const MachineState* machine = theMachineState;
    return machine != nullptr && machine->versionOk;
}

uint32_t JogClock() { return JogInputs::Clock(); }

double AtLeast(double value, double minimum) { return value >= minimum ? value : minimum; }

// "_start_firstline" and "_start_lastline" count lines from 1; 0 for none.
double LineParameter(int line) { return line >= 1 ? line + 1.0 : 0.0; }

} // namespace

// ---------------------------------------------------------------------------
// Run control

bool MotionEngine::PrepareInterpreter(Interpreter::LineListCls* text)
{
    Interpreter::InterpCls& in = theInterp;
    if (in.Init(text, &in.setup, &in.runtime) != 0)
        return false;
    in.setup.machineRun = true;
    in.setup.machinePositions = 1;
    in.setup.commentCommands = 1;
    in.motionUser = &ring;
    in.motionCallback = &InterpreterOutputCB;
    return true;
}

bool MotionEngine::StartProgram(CompletionFn callback, int firstLine, int lastLine, int loops,
                                const juce::String& text)
{
    const juce::ScopedLock textHeld(textLock);
    const juce::ScopedLock armHeld(armLock);
    // A jog cannot start from idle while the run is being armed.
    const juce::ScopedLock jogHeld(jogLock);
    if (state.load() != Idle) {
        PostAlert(this, 2, EngineText::Translated("Error"), "Machine is running!");
        if (callback != nullptr)
            callback();
        return false;
    }
    ResetRun();
    loopCount = 0;
    if (!FirmwareAccepted()) {
        PostAlert(this, 2, EngineText::Translated("Error"), "Firmware version is not correct!");
        if (callback != nullptr)
            callback();
        return false;
    }
    // Without its slots the ring takes no record: nothing could run.
    if (!ring.IsAllocated()) {
        PostAlert(this, 2, EngineText::Translated("Error"), ring.GetAllocationError());
        if (callback != nullptr)
            callback();
        return false;
    }
    completionCallback = callback;
    bool prepared = false;
    if (text.isNotEmpty()) {
        codeLines.Clear();
        juce::StringArray lines;
        lines.addLines(text);
        for (const juce::String& line : lines)
            codeLines.AddString(line);
        codeLines.BuildLineIndex();
        prepared = PrepareInterpreter(&codeLines);
        runningText = true;
    } else {
        prepared = PrepareInterpreter(&theProgram);
        runningText = false;
    }
    if (!prepared) {
        completionCallback = nullptr;
        return false;
    }
    Interpreter::InterpCls& in = theInterp;
    in.setup.firstLine = firstLine;
    in.setup.lastLine = lastLine;
    in.runtime.systemParams.Set("_start_firstline", LineParameter(firstLine));
    in.runtime.systemParams.Set("_start_lastline", LineParameter(lastLine));
    loopCount = loops;
    runFirstLine = firstLine;
    endOutcome = 0;
    interpreterDone = false;
    const MachineState* machine = theMachineState;
    armedConnection = machine != nullptr ? static_cast<int64_t>(machine->connectTime) : 0;
    state = Armed;
    Wake();
    return true;
}

bool MotionEngine::CanRunCode()
{
    const juce::ScopedLock held(textLock);
    const MachineState* machine = theMachineState;
    if (machine == nullptr || !machine->bufferempty || !machine->versionOk)
        return false;
    // Queued code taken by the engine thread still stands at the pause
    // until the interpolator moves on: no second code is taken meanwhile
    // (the first one's end would drop it).
    if (queuedCode.isNotEmpty() || queuedCodeRunning || codeLines.GetLineCount() > 0)
        return false;
    return state.load() == Idle || IsPausedAtStop();
}

bool MotionEngine::RunCode(const juce::String& text, CompletionFn callback)
{
    const juce::ScopedLock held(textLock);
    if (text.isEmpty() || !CanRunCode())
        return false;
    if (state.load() == Idle)
        return StartProgram(callback, 0, 0, 1, text);
    queuedCode = text; // run by the engine thread inside the paused program
    return true;
}

void MotionEngine::QueuedCodeDone(Interpreter::InterpCls* in)
{
    MotionEngine* engine = theMotionEngine;
    if (in == nullptr || engine == nullptr)
        return;
    // The program pauses again after the queued code.
    in->exec.Cmd_Pause(-1, 0);
    const juce::ScopedLock held(engine->textLock);
    engine->queuedCode.clear();
    engine->queuedCodeRunning = false;
    engine->codeLines.Clear();
}

void MotionEngine::ResetRun()
{
    CloseCommentFiles();
    {
        const juce::ScopedLock held(textLock);
        statusMessage.clear();
        msgdlgOpen = false;
        waitInput = 0;
        waitForController = false;
        waitSynchronize = false;
        resyncPending = false;
        restartPending = false;
        pauseStop = false;
        abortCode = 0;
        probeKind = 0;
        queuedCode.clear();
        queuedCodeRunning = false;
        codeLines.Clear();
    }
    jogStarted = false;
    // A step jog of the user interface is over with its run; input and
    // handwheel steps end when their input is let go.
    if (!inputJog.load() && !mpgJog.load())
        stepJog = false;
}

// ---------------------------------------------------------------------------
// Jogging

bool MotionEngine::StartJog(int dirBits, double speed)
{
    const juce::ScopedLock held(jogLock);
    if (inputJog.load() || mpgJog.load() || ctrlAbort.load() != 0 || !FirmwareAccepted() || !ring.IsAllocated())
        return false;
    const int now = state.load();
    const bool startable = now == Idle || (IsPausedAtStop() && !jogStarted.load());
    const bool steering = now == Jogging || (now == Running && jogStarted.load());
    if (dirBits != 0) {
        // No jog during an emergency or hard stop, nor beside a run that is
        // armed or moving.
        if (ctrl.load() >= Word(Ctrl::StopHardBegin) || !(startable || steering))
            return false;
    }
    jogDir = dirBits;
    jogSpeed = AtLeast(speed, 0.01);
    jogTime = JogClock();
    if (dirBits == 0)
        return true; // a running jog ramps down
    int32_t expected = Idle;
    if (state.compare_exchange_strong(expected, Jogging)) {
        endOutcome = 0;
        jogRequest = JogRequest{true, false, false, dirBits, 0.0, jogSpeed.load()};
        Wake();
        return true;
    }
    if (IsPausedAtStop() && !jogStarted.load())
        jogRequest = JogRequest{true, false, true, dirBits, 0.0, jogSpeed.load()};
    return true;
}

bool MotionEngine::StartJogStep(int dirBits, double step, double speed)
{
    const juce::ScopedLock held(jogLock);
    if (stepJog.load() || ctrlAbort.load() != 0 || jogDir.load() != 0 || !FirmwareAccepted() ||
        !ring.IsAllocated() || ctrl.load() >= Word(Ctrl::StopHardBegin))
        return false;
    if (!JogDirToVector(static_cast<unsigned>(dirBits)).AnySet())
        return false;
    const JogRequest request{true, true, false, dirBits, AtLeast(step, 0.001), AtLeast(speed, 0.01)};
    int32_t expected = Idle;
    if (state.compare_exchange_strong(expected, Jogging)) {
        endOutcome = 0;
        jogRequest = request;
    } else if (IsPausedAtStop() && !jogStarted.load()) {
        jogRequest = request;
        jogRequest.fromPause = true;
    } else {
        return false;
    }
    stepJog = true;
    jogTime = JogClock();
    Wake();
    return true;
}

void MotionEngine::KeepJogAlive() { jogTime = JogClock(); }

// The engine's own writes of the request (the inputs' refresh, the dead-man).
void MotionEngine::SetJogRequest(int dirBits, double speed)
{
    const juce::ScopedLock held(jogLock);
    jogDir = dirBits;
    jogSpeed = speed;
}

// No jog is asked for any more, from anywhere.
void MotionEngine::DropJogRequest()
{
    const juce::ScopedLock held(jogLock);
    jogDir = 0;
    jogSpeed = 0.0;
    jogRequest.pending = false;
    inputJog = false;
    mpgJog = false;
    stepJog = false;
}

int MotionEngine::GetJogDir(double& speed)
{
    const juce::ScopedLock held(jogLock);
    speed = jogSpeed.load();
    return jogDir.load();
}

// Engine thread: starts the jog another thread asked for.
void MotionEngine::TakeJogRequest()
{
    JogRequest request;
    {
        const juce::ScopedLock held(jogLock);
        request = jogRequest;
        jogRequest.pending = false;
    }
    if (!request.pending)
        return;
    const bool fromIdle = !request.fromPause && state.load() == Jogging;
    if (fromIdle || (request.fromPause && IsPausedAtStop())) {
        StartRequestedJog(request);
        return;
    }
    if (request.isStep && !inputJog.load() && !mpgJog.load())
        stepJog = false;
}

void MotionEngine::StartRequestedJog(const JogRequest& request)
{
    Interpreter::InterpCls& in = theInterp;
    jogSynced = false;
    if (!request.fromPause) {
        jogRunSeen = true;
        PrepareInterpreter(nullptr);
        interpreterDone = true; // a jog reads no program
        in.exec.Cmd_Program_Begin();
    }
    if (!request.isStep) {
        WriteJogRecord();
    } else {
        if (!request.fromPause)
            runningText = true;
        // Target in machine units: program units of an inch program are
        // inches. The program's modal motion mode stays as it is.
        AxisVector direction = JogDirToVector(static_cast<unsigned>(request.dirBits));
        const double scale = in.runtime.modal.units == 1 ? 25.4 : 1.0;
        AxisVector target = in.runtime.machinePosition;
        for (int i = 0; i < 9; ++i) {
            const double d = direction.GetAxis(i);
            if (AxisVector::IsSet(d))
                *target.AxisPtr(i) = in.runtime.machinePosition.GetAxis(i) + d * request.stepSize * scale;
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        in.exec.MotionCmd_MoveLine(-1, in.runtime.syncPosition, target, request.speed, nan);
        // Both end on a synchronisation point; after a jog from a pause the
        // restart that follows it writes the one pause the program stays in.
        in.exec.Cmd_StopAndSync(-1);
        jogTime = JogClock();
    }
    jogStarted = true;
    if (request.fromPause)
        SetCtrlPauseEnd(); // the interpolator leaves the pause to jog
}

void MotionEngine::WriteJogRecord()
{
    MotionCmd::Data record;
    record.type = MotionCmd::Jog;
    record.line = -1;
    record.ringIndex = -1;
    theInterp.exec.Cmd_Raw(record);
}

void MotionEngine::WritePauseRecord(int line)
{
    MotionCmd::Data record;
    record.type = MotionCmd::Pause;
    record.line = line;
    record.pause.optional = 0;
    theInterp.exec.Cmd_Raw(record);
}

// ---------------------------------------------------------------------------
// Immediate commands

void MotionEngine::QueueImmediate(MotionCmd::Data* record)
{
    if (record == nullptr)
        return;
    if (!FirmwareAccepted()) {
        delete record;
        return;
    }
    {
        const juce::ScopedLock held(immediateLock);
        immediate.push_back(record);
        ++immediateQueued;
    }
    Wake();
}

// The list is taken out under its lock and executed without it: the output
// may wait for the controller, and nobody queueing must wait behind that.
void MotionEngine::ExecuteImmediate()
{
    std::vector<MotionCmd::Data*> taken;
    {
        const juce::ScopedLock held(immediateLock);
        taken.swap(immediate);
        immediateQueued = 0;
    }
    for (MotionCmd::Data* record : taken) {
        // No position: an immediate command is not on the path.
        if (!record->IsMove() && record->type != MotionCmd::Probe)
            ExecuteOutput(-1, record, nullptr, false);
        delete record;
    }
}

void MotionEngine::ClearImmediate()
{
    std::vector<MotionCmd::Data*> taken;
    {
        const juce::ScopedLock held(immediateLock);
        taken.swap(immediate);
        immediateQueued = 0;
    }
    for (MotionCmd::Data* record : taken)
        delete record;
}

// ---------------------------------------------------------------------------
// Control and abort words

// rule(word) answers the result and may change word; a change posts the
// refresh of the command states.
template <typename Rule>
bool MotionEngine::ChangeCtrl(Rule&& rule)
{
    bool result = false;
    bool changed = false;
    bool hardStop = false;
    {
        const juce::ScopedLock held(ctrlLock);
        int word = ctrl.load();
        const int before = word;
        result = rule(word);
        if (word != before) {
            ctrl = word;
            changed = true;
            hardStop = std::max(word, before) >= Word(Ctrl::StopHardBegin);
        }
    }
    if (changed) {
        // An idle engine settles a hard stop and its end at once; pause and
        // soft-stop words it only clears, whenever it next looks.
        if (hardStop)
            Wake();
        PostCommandRefresh();
    }
    return result;
}

bool MotionEngine::SetCtrlPauseBegin()
{
    return ChangeCtrl([](int& w) {
        if (w >= Word(Ctrl::PauseBegin))
            return false;
        w = Word(Ctrl::PauseBegin);
        return true;
    });
}

bool MotionEngine::SetCtrlPauseEnd()
{
    return ChangeCtrl([](int& w) {
        if (w != Word(Ctrl::Pause))
            return false;
        w = Word(Ctrl::PauseEnd);
        return true;
    });
}

bool MotionEngine::SetCtrlPauseNone()
{
    return ChangeCtrl([](int& w) {
        if (w > Word(Ctrl::PauseEnd))
            return false;
        w = Word(Ctrl::NoRequest);
        return true;
    });
}

bool MotionEngine::SetCtrlStopSoftBegin()
{
    return ChangeCtrl([](int& w) {
        if (w > Word(Ctrl::StopSoftBegin))
            return false;
        w = Word(Ctrl::StopSoftBegin);
        return true;
    });
}

bool MotionEngine::SetCtrlStopSoftNone()
{
    return ChangeCtrl([](int& w) {
        if (w != Word(Ctrl::StopSoftBegin) && w != Word(Ctrl::StopSoft))
            return false;
        w = Word(Ctrl::NoRequest);
        return true;
    });
}

bool MotionEngine::SetCtrlStopHardBegin()
{
    return ChangeCtrl([this](int& w) {
        hardStopAsked = true;
        if (w > Word(Ctrl::StopHardBegin))
            return false;
        w = Word(Ctrl::StopHardBegin);
        return true;
    });
}

bool MotionEngine::SetCtrlStopHard()
{
    return ChangeCtrl([this](int& w) {
        if (w >= Word(Ctrl::StopHard))
            return false;
        if (w < Word(Ctrl::StopHardBegin))
            hardStopAsked = true; // a new stop, not the end of one under way
        w = Word(Ctrl::StopHard);
        return true;
    });
}

bool MotionEngine::HardStopMayEnd(int word) const
{
    // StopHard: the interpolator has carried the stop out (or the run is
    // over); a StopHardBegin still under way waits for that or for idle.
    const bool finished = word == Word(Ctrl::StopHard) || state.load() == Idle;
    return !hardStopAsked.load() && !controllerEStop.load() && finished;
}

bool MotionEngine::SetCtrlStopHardNone()
{
    return ChangeCtrl([this](int& w) {
        if (w == Word(Ctrl::NoRequest))
            return true;
        if (w != Word(Ctrl::StopHardBegin) && w != Word(Ctrl::StopHard))
            return false;
        hardStopAsked = false;
        if (controllerEStop.load())
            return false; // held by the controller's emergency stop
        if (HardStopMayEnd(w))
            w = Word(Ctrl::NoRequest);
        return true; // otherwise the idle pass ends it once the run is over
    });
}

void MotionEngine::ControllerEStop(bool active)
{
    // Every status calls this: nothing to do when it says what is known.
    if (active == controllerEStop.load() && (!active || ctrl.load() >= Word(Ctrl::StopHardBegin)))
        return;
    ChangeCtrl([&](int& w) {
        controllerEStop = active;
        if (active && w < Word(Ctrl::StopHardBegin))
            w = Word(Ctrl::StopHardBegin);
        else if (!active && (w == Word(Ctrl::StopHardBegin) || w == Word(Ctrl::StopHard)) && HardStopMayEnd(w))
            w = Word(Ctrl::NoRequest);
        return true;
    });
}

void MotionEngine::SettleHardStop()
{
    ChangeCtrl([this](int& w) {
        if (w != Word(Ctrl::StopHardBegin) && w != Word(Ctrl::StopHard))
            return false;
        w = HardStopMayEnd(w) ? Word(Ctrl::NoRequest) : Word(Ctrl::StopHard);
        return true;
    });
}

bool MotionEngine::SetCtrlPause()
{
    return ChangeCtrl([](int& w) {
        if (w > Word(Ctrl::PauseBegin))
            return false;
        w = Word(Ctrl::Pause);
        return true;
    });
}

bool MotionEngine::SetCtrlStopSoft()
{
    return ChangeCtrl([](int& w) {
        if (w > Word(Ctrl::StopSoftBegin))
            return false;
        w = Word(Ctrl::StopSoft);
        return true;
    });
}

void MotionEngine::SetCtrlAbort(int value)
{
    const juce::ScopedLock held(ctrlLock);
    ctrlAbort = value;
}

void MotionEngine::SignalEvent(int code)
{
    const juce::ScopedLock held(ctrlLock);
    if (state.load() != Idle && ctrlAbort.load() == 0)
        ctrlAbort = code;
}

void MotionEngine::SignalLimitReached()
{
    if (state.load() != Idle)
        limitReached = true;
}

int MotionEngine::TakeAbortWord()
{
    const juce::ScopedLock held(ctrlLock);
    const int word = static_cast<int>(static_cast<uint32_t>(ctrlAbort.load()) & 0x0FFFFFFFu);
    ctrlAbort = 0;
    return word != 0 ? word : -1;
}

// The built-in interpolator's writes of the control word.
bool MotionEngine::InterpSide::SetCtrlWhenAtMost(Ctrl limit, Ctrl value)
{
    return engine.ChangeCtrl([&](int& w) {
        if (w > Word(limit))
            return false;
        w = Word(value);
        return true;
    });
}

Ctrl MotionEngine::InterpSide::ReachPauseCommand()
{
    int before = 0;
    engine.ChangeCtrl([&](int& w) {
        before = w;
        if (w == Word(Ctrl::NoRequest) || w == Word(Ctrl::PauseBegin))
            w = Word(Ctrl::Pause);
        else if (w == Word(Ctrl::StopSoftBegin))
            w = Word(Ctrl::StopSoft);
        else if (w == Word(Ctrl::StopHardBegin))
            w = Word(Ctrl::StopHard);
        return true;
    });
    return static_cast<Ctrl>(before);
}

bool MotionEngine::QueueSpindleCode(int code)
{
    auto* record = new MotionCmd::Data();
    record->type = MotionCmd::SpindleCmd;
    record->line = -1;
    record->ringIndex = -1;
    record->spindleCmd.code = code;
    record->spindleCmd.immediate = 0;
    QueueImmediate(record);
    return true;
}

double MachineSpindleRPM()
{
    const MachineState* machine = theMachineState;
    if (machine == nullptr)
        return 0.0;
    switch (theSettings.displaySpindleRPM) {
    case 1: return machine->spindleidx_rpm;
    case 2: return machine->spindle_dir * machine->spindle_rpm;
    default: return machine->spindle;
    }
}

// ---------------------------------------------------------------------------
// Alerts

void MotionEngine::PostAlert(MotionEngine*, int kind, const juce::String& title, const juce::String& text)
{
    MainFormHooks::ShowAlert(kind, title, text, &AlertClosed);
}

// Closing an alert any other way than with "OK" means the operator wants the
// machine stopped: the emergency stop is engaged. An emergency stop that is
// on already stays on; releasing it is left to its own command.
void MotionEngine::AlertClosed(int result)
{
    if (result == 1)
        return;
    MotionEngine* engine = theMotionEngine;
    if (engine != nullptr && engine->GetCtrl() >= Word(Ctrl::StopHardBegin))
        return;
    if (MachineState* machine = theMachineState)
        machine->SetEStop(true);
    if (engine != nullptr)
        engine->SetCtrlStopHardBegin();
}

void MotionEngine::MessageDialogClosed(int result)
{
    AlertClosed(result);
    if (MotionEngine* engine = theMotionEngine)
        engine->msgdlgOpen = false;
}
