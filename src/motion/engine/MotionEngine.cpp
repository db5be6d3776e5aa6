// The engine's thread: construction, the run loop with its keep-alive and
// connection watch, the preparation of an armed run and the end of a run.
#include "motion/engine/MotionEngine.h"

#include "hooks/MainFormHooks.h"
#include "hooks/CommandHooks.h"
#include "interpreter/machine/ControllerSignals.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "motion/engine/EngineText.h"
#include "motion/kin/MotionInterpKin.h"
#include "platform/Realtime.h"
#include "settings/SettingsData.h"

#include <algorithm>

std::atomic<MotionEngine*> theMotionEngine{nullptr};

namespace {

constexpr int kStopTimeoutMs = 1000;
constexpr int kEndWaitMs = 10000;
constexpr int kEnginePriority = 10;

void SignalEStopIndicated(bool active)
{
    if (MotionEngine* engine = theMotionEngine)
        engine->ControllerEStop(active);
}

void SignalEStopRequested()
{
    if (MotionEngine* engine = theMotionEngine)
        engine->SetCtrlStopHardBegin();
}

void SignalEStopReleased()
{
    if (MotionEngine* engine = theMotionEngine)
        engine->SetCtrlStopHardNone();
}

void SignalEvent(int abortCode)
{
    if (MotionEngine* engine = theMotionEngine)
        engine->SignalEvent(abortCode);
}

void SignalLimitReached()
{
    if (MotionEngine* engine = theMotionEngine)
        engine->SignalLimitReached();
}

int ControlWord()
{
    const MotionEngine* engine = theMotionEngine;
    return engine != nullptr ? engine->GetCtrl() : 0;
}

void InstallSignals(bool on)
{
    ControllerSignals::SetEngineEStopIndicated(on ? &SignalEStopIndicated : nullptr);
    ControllerSignals::SetEngineEStopRequested(on ? &SignalEStopRequested : nullptr);
    ControllerSignals::SetEngineEStopReleased(on ? &SignalEStopReleased : nullptr);
    ControllerSignals::SetEngineEvent(on ? &SignalEvent : nullptr);
    ControllerSignals::SetEngineLimitReached(on ? &SignalLimitReached : nullptr);
    ControllerSignals::SetEngineControlWord(on ? &ControlWord : nullptr);
}

} // namespace

MotionEngine::MotionEngine(MotionInterp* given, MotionEngineBuffer::SlotAllocator allocate)
    : juce::Thread("MotionEngine"), ring(theSettings.motionEngineBuffer, allocate)
{
    interp = given != nullptr ? given : new MotionInterpTrivial();
    interpExternal = false;
    AttachInterpolator();
    ring.SetRoomWait(&RoomWaitFn, this);
    theMotionEngineBuffer = &ring;
    theMotionEngine = this;
    InstallSignals(true);
    StartEngineThread();
}

MotionEngine::~MotionEngine()
{
    // The creator may have cleared the pointer already.
    MotionEngine* self = this;
    theMotionEngine.compare_exchange_strong(self, nullptr);
    if (theMotionEngine.load() == nullptr)
        InstallSignals(false);
    StopEngineThread();
    ResetRun();
    ClearImmediate();
    MotionEngineBuffer* ours = &ring;
    theMotionEngineBuffer.compare_exchange_strong(ours, nullptr);
    if (theInterp.motionUser == &ring) {
        theInterp.motionCallback = nullptr;
        theInterp.motionUser = nullptr;
    }
    if (!interpExternal)
        delete interp;
    Platform::ReapDetachedProcesses();
}

void MotionEngine::StartEngineThread()
{
    juce::String note;
    realtime = Platform::StartThreadPreferRealtime(*this, kEnginePriority, juce::Thread::Priority::highest, note);
    if (note.isNotEmpty())
        MainFormHooks::PostLog(note);
}

// A step is short, but a thread just started may not have run at all yet on
// a loaded host. Ended by force, it would still begin its step later, on an
// interpolator its stopper deleted meanwhile: so the force comes only after
// a long wait.
void MotionEngine::StopEngineThread() { stopThread(kEndWaitMs); }

void MotionEngine::RegisterInterpolator(MotionInterp* given, bool external)
{
    StopEngineThread();
    InstallInterpolator(given, external);
    StartEngineThread();
}

// With the engine thread stopped.
void MotionEngine::InstallInterpolator(MotionInterp* given, bool external)
{
    ResetRun();
    if (!interpExternal)
        delete interp;
    interp = given != nullptr ? given : new MotionInterpTrivial();
    interpExternal = given != nullptr && external;
    AttachInterpolator();
}

bool MotionEngine::TryRegisterInterpolator(MotionInterp* given, bool external)
{
    if (juce::Thread::getCurrentThreadId() == getThreadId() || state.load() != Idle)
        return false;
    signalThreadShouldExit();
    notify();
    if (!waitForThreadToExit(kStopTimeoutMs)) {
        // Slow to end its step: it has been asked to end, so it is waited
        // for once more and started again with the old interpolator.
        const bool ended = waitForThreadToExit(4 * kStopTimeoutMs);
        if (ended)
            StartEngineThread();
        MainFormHooks::PostLog(ended ? juce::String("Interpolator: the engine was busy; not changed")
                                     : juce::String("Interpolator: the engine thread does not end; not changed"));
        return false;
    }
    if (state.load() != Idle) {
        // A jog or run was asked for meanwhile: it keeps the old interpolator.
        StartEngineThread();
        return false;
    }
    InstallInterpolator(given, external);
    StartEngineThread();
    return true;
}

// The built-in interpolator reads the ring and the control words through
// the engine's side of it.
void MotionEngine::AttachInterpolator()
{
    interpInstalled = interp;
    if (auto* builtIn = dynamic_cast<MotionInterpTrivial*>(interp))
        builtIn->interpolator.SetEngine(&interpSide);
    else if (auto* kinematic = dynamic_cast<MotionInterpKin*>(interp))
        kinematic->interpolator.SetEngine(&interpSide);
}

void MotionEngine::SetInterp(int s)
{
    interp->SetState(static_cast<StateEnum>(s));
    interpState = s;
}

int MotionEngine::InterpStateNow()
{
    const int s = static_cast<int>(interp->GetState());
    interpState = s;
    return s;
}

bool MotionEngine::IsPausedAtStop() const
{
    return state.load() == Running && interpState.load() == InterpZeroSpeedStop && pauseStop.load();
}

juce::String MotionEngine::GetStatusMessage() const
{
    const juce::ScopedLock held(textLock);
    return statusMessage;
}

void MotionEngine::MarkOutcome(int outcome)
{
    int32_t none = 0;
    endOutcome.compare_exchange_strong(none, outcome);
}

void MotionEngine::CallCompletion()
{
    if (const CompletionFn callback = completionCallback.exchange(nullptr))
        callback();
}

// ---------------------------------------------------------------------------
// The loop

void MotionEngine::run()
{
    ResetRun();
    connectionStamp = 0;
    SetInterp(InterpWaitBegin);
    while (!threadShouldExit()) {
        MachineState* machine = theMachineState;
        if (machine != nullptr)
            machine->Update();
        WatchConnection();
        // Without a user interface asking for program lines nothing else
        // frees what the controller has passed.
        if (machine != nullptr)
            ring.FreeExecuted(machine->sourceidx);
        switch (state.load()) {
        case Idle: IdlePass(); break;
        case Armed: PreparePass(); break;
        case Jogging:
        case Running:
        case Ending: StepPass(); break;
        case Finished: FinishPass(); break;
        default: state = Idle; break;
        }
        ++passCount;
    }
}

void MotionEngine::WatchConnection()
{
    const MachineState* machine = theMachineState;
    const int64_t connection = machine != nullptr ? static_cast<int64_t>(machine->connectTime) : 0;
    // What a controller reported of its emergency stop goes with it; the
    // next one reports its own.
    if (connection == 0 || (connectionStamp.load() != 0 && connection != connectionStamp.load()))
        ControllerEStop(false);
    if (connection == 0) {
        if (state.load() != Idle)
            LoseRun();
        connectionStamp = 0;
        return;
    }
    if (connectionStamp.load() == 0) {
        // The first connection the engine sees; a run armed on it in the
        // meantime keeps going.
        connectionStamp = connection;
        return;
    }
    if (connection != connectionStamp.load()) {
        // A run armed on the new connection (started just after a reconnect
        // that this thread had not seen yet) keeps going, as on a first one.
        if (state.load() != Idle && armedConnection.load() != connection)
            LoseRun();
        connectionStamp = connection;
    }
}

// The controller went away or was replaced: the run is over at once. What it
// left in the ring and the interpreter is dropped, so the next run starts
// from its own Begin.
void MotionEngine::LoseRun()
{
    ClearImmediate();
    DropJogRequest();
    jogInputsHeld = true; // a held jog input does not start a jog on the next controller
    loopCount = 0;
    ring.FreeUnread();
    theInterp.exec.ClearPending();
    SetCtrlAbort(0);
    SetCtrlPauseNone();
    SetCtrlStopSoftNone();
    ResetRun();
    SetInterp(InterpWaitBegin);
    MarkOutcome(InterpOutputFailed);
    const CompletionFn callback = completionCallback.exchange(nullptr);
    state = Idle;
    PostAlert(this, 2, EngineText::Translated("Error"), "Controller disconnected!");
    if (callback != nullptr)
        callback();
    else
        PostCommandRefresh();
}

void MotionEngine::PreparePass()
{
    const MachineState* machine = theMachineState;
    if (machine == nullptr || !machine->versionOk) {
        const CompletionFn callback = completionCallback.exchange(nullptr);
        state = Idle;
        if (callback != nullptr)
            callback();
        return;
    }
    wait(1);
    SetInterp(InterpWaitBegin);
    int scanned = 0;
    while ((scanned = theInterp.ScanLine()) == 0) {
        if (threadShouldExit()) {
            scanned = 1;
            break;
        }
    }
    if (scanned != -1) {
        loopCount = 0;
        const CompletionFn callback = completionCallback.exchange(nullptr);
        state = Idle;
        PostAlert(this, 2, EngineText::Translated("Error"), EngineText::Translated("Error") + "!");
        if (callback != nullptr)
            callback();
        return;
    }
    startTime = juce::Time::currentTimeMillis();
    state = Running;
    theInterp.Reset();
    if (theInterp.exec.Cmd_Program_Begin() != 0) {
        SetInterp(InterpFinished);
        state = Ending;
        return;
    }
    if (!runningText.load() && runFirstLine == 0) {
        const juce::String script = ReadCommandScript(kCommandMachineStart);
        if (script.isNotEmpty())
            PushTempSubText(script, nullptr);
    }
}

void MotionEngine::FinishPass()
{
    const MachineState* machine = theMachineState;
    const bool draining = machine != nullptr && machine->isvalid && !machine->bufferempty;
    // A hard stop or an emergency stop ends the wait for the controller's
    // last moves: nothing is left to hand to it.
    const bool hardStop = ctrl.load() >= static_cast<int>(MotionCmd::Ctrl::StopHardBegin);
    if (draining && !hardStop && Platform::MonotonicMilliseconds() - endTime < drainTimeoutMs.load() &&
        !threadShouldExit()) {
        wait(1);
        return;
    }
    const juce::String error = theInterp.GetErrorText();
    if (error.isNotEmpty())
        PostAlert(this, 2, EngineText::Translated("Error"), error);
    const CompletionFn callback = completionCallback.exchange(nullptr);
    state = Idle;
    if (callback != nullptr)
        callback();
}

void MotionEngine::IdlePass()
{
    // Nothing runs: sleep until the keep-alive is due or a request wakes the
    // engine, not a cycle at a time.
    MachineState* machine = theMachineState;
    const int due = machine != nullptr ? machine->MsUntilKeepAlive() : MachineState::kKeepAliveMaxAgeMs;
    wait(std::clamp(due, 1, std::max(1, idleSleepMs.load())));
    const int word = ctrl.load();
    if (word != 0) {
        SetCtrlPauseNone();
        SetCtrlStopSoftNone();
        if (word >= static_cast<int>(MotionCmd::Ctrl::StopHardBegin))
            SettleHardStop();
    }
    limitReached = false;
    SetInterp(InterpWaitBegin);
    ExecuteImmediate();
    IdleJogInputs();
    Platform::ReapDetachedProcesses();
}
