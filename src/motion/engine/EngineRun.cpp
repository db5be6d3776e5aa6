// A running program, G-code text or jog: stepping the interpolator, reacting
// to its outcome, waiting for inputs and the controller, restarting after
// signals and synchronisation points, code queued while paused, feeding the
// interpreter, and the end of a run.
#include "motion/engine/MotionEngine.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/machine/MachineState.h"
#include "core/CodePage.h"
#include "interpreter/Interp.h"
#include "motion/engine/EngineText.h"
#include "platform/Realtime.h"
#include "settings/SettingsData.h"

#include <limits>

namespace {

using MotionCmd::Ctrl;

constexpr int Word(Ctrl c) { return static_cast<int>(c); }

bool BufferEmpty()
{
    const MachineState* machine = theMachineState;
    return machine != nullptr && machine->bufferempty;
}

const char* OutcomeText(int interpState)
{
    switch (interpState) {
    case MotionEngine::InterpZeroSpeedMove: return "Can not move with zero speed.";
    case MotionEngine::InterpLimit: return "Machine limit reached.";
    case MotionEngine::InterpSyncFailed: return "Synchronization failed.";
    case MotionEngine::InterpOutputFailed: return "Connection with controller failed.";
    case MotionEngine::InterpNoBegin: return "Can not move without initial position.";
    case MotionEngine::InterpProbeNotTripped: return "Probe was expected to trip.";
    default: return "";
    }
}

void CopyMachineIntoProbe(MachineState& machine)
{
    if (machine.probeValid)
        return;
    for (int i = 0; i < 9; ++i)
        machine.probe[i] = static_cast<double>(machine.machine[i]);
}

} // namespace

void MotionEngine::StepPass()
{
    TakeJogRequest();
    ReleaseWaitsOnHardStop();
    MachineState* machine = theMachineState;

    // 1. Waiting for an input; any pause or stop request ends the wait.
    if (const int input = waitInput.load()) {
        const bool on = machine != nullptr && input >= 1 && input <= 16 && ((machine->input >> (input - 1)) & 1u) != 0;
        if (on || ctrl.load() >= Word(Ctrl::PauseBegin)) {
            waitForController = true;
            waitInput = 0;
        }
    }

    // 2. Stepping.
    if (!WaitsForSomething()) {
        ExecuteImmediate();
        StepRepeatedly();
    }
    if (limitReached.exchange(false) && state.load() != Ending) {
        MarkOutcome(InterpLimit);
        EndWithError("Machine limit reached.");
        return;
    }

    // 3. What the interpolator came to.
    const int outcome = interpState.load();
    if (outcome == InterpSignalUnexpected || outcome == InterpSoftStopped || outcome == InterpHardStopped ||
        outcome >= InterpZeroSpeedMove)
        MarkOutcome(outcome);
    switch (outcome) {
    case InterpSignalUnexpected:
        loopCount = 0;
        if (state.load() != Jogging)
            PostAlert(this, 2, EngineText::Translated("Error"), "Signal received but not expected.");
        SetInterp(InterpFinished);
        state = Ending;
        break;
    case InterpSignalStop:
        if (abortCode.load() == 0) {
            if (!BufferEmpty()) {
                wait(1);
                return;
            }
            abortCode = TakeAbortWord();
            waitForController = true;
        }
        break;
    case InterpPaused: wait(5); break;
    case InterpSoftStopped:
    case InterpHardStopped:
        SetInterp(InterpFinished);
        state = Ending;
        break;
    case InterpFinished: EndActions(); return;
    case InterpOutputFailed:
        // The controller went away: that is reported once, as a lost
        // controller, not a second time as a failed point.
        if (ConnectionLost()) {
            LoseRun();
            return;
        }
        EndWithError(OutcomeText(outcome));
        break;
    case InterpZeroSpeedMove:
    case InterpLimit:
    case InterpSyncFailed:
    case InterpNoBegin:
    case InterpProbeNotTripped: EndWithError(OutcomeText(outcome)); break;
    default: break;
    }

    // 4. Synchronisation with the controller.
    if (waitForController.load()) {
        if (!BufferEmpty()) {
            wait(1);
            return;
        }
        SynchroniseWithController();
    }

    // 5. and 6.
    if (abortCode.load() != 0) {
        if (BufferEmpty())
            HandleAbortCode();
        else
            wait(1);
        return;
    }
    RunQueuedCode();
    if (resyncPending.load())
        RestartAfterSignal();
    const bool lineRun = ring.GetUnread() == 0 && !msgdlgOpen.load() && waitInput.load() == 0 && FeedInterpreter();
    // Nothing to do until the interpolator, the controller or the operator
    // moves on: a short sleep instead of spinning.
    const int now = interpState.load();
    if (now != InterpAnalyse && now != InterpInterpolate && !lineRun)
        wait(1);
}

bool MotionEngine::ConnectionLost() const
{
    const MachineState* machine = theMachineState;
    const int64_t connection = machine != nullptr ? static_cast<int64_t>(machine->connectTime) : 0;
    return connection == 0 || connection != connectionStamp.load();
}

bool MotionEngine::WaitsForSomething() const
{
    return waitForController.load() || msgdlgOpen.load() || waitInput.load() != 0;
}

// A stop must get through whatever the run waits for: the program's message
// dialog and its input wait end at a stop, and at a hard stop the wait for
// the controller too, so that the interpolator sees the stop.
void MotionEngine::ReleaseWaitsOnHardStop()
{
    const int word = ctrl.load();
    if (word >= Word(Ctrl::StopSoftBegin)) {
        msgdlgOpen = false;
        waitInput = 0;
    }
    if (word >= Word(Ctrl::StopHardBegin))
        waitForController = false;
}

void MotionEngine::StepRepeatedly()
{
    do {
        StepInterpolator();
    } while (interpState.load() == InterpInterpolate && !WaitsForSomething() && immediateQueued.load() == 0 &&
             !limitReached.load() && !threadShouldExit());
}

void MotionEngine::StepInterpolator()
{
    const int s = InterpStateNow();
    if (s == InterpWaitBegin && restartPending.load()) {
        waitForController = true;
        restartPending = false;
        const juce::ScopedLock held(ctrlLock);
        ctrlAbort = 0;
    } else if (s == InterpAnalyse && restartPending.load()) {
        waitForController = true;
        restartPending = false;
        SetInterp(InterpWaitBegin);
    }
    interp->SwitchState();
    InterpStateNow();
    if (state.load() == Jogging || jogStarted.load())
        RefreshJog();
}

void MotionEngine::SynchroniseWithController()
{
    if (state.load() != Jogging && probeKind.load() <= 0) {
        bool changed = false;
        theInterp.UpdateStatePositions(changed);
        if (changed || waitSynchronize.load())
            resyncPending = true;
    } else {
        resyncPending = false;
        if (state.load() == Jogging)
            jogSynced = true;
    }
    restartPending = false;
    waitForController = false;
    waitSynchronize = false;
}

void MotionEngine::HandleAbortCode()
{
    MachineState* machine = theMachineState;
    const int code = abortCode.load();
    const int kind = probeKind.load();
    abortCode = 0;
    probeKind = 0;
    const auto restart = [this] {
        resyncPending = false;
        SetInterp(InterpWaitBegin);
        state = Running;
        ring.FreeUnread();
        theInterp.exec.Cmd_Program_Begin();
        restartPending = true;
    };
    switch (code) {
    case kAbortSignal: restart(); return;
    case kAbortSignalProbe:
        if (machine != nullptr)
            CopyMachineIntoProbe(*machine);
        WriteProbeLine(true);
        restart();
        return;
    case kAbortPause:
        restart();
        WritePauseRecord(theInterp.runtime.GetProgramLine());
        return;
    case -1:
        if (kind == 1 || kind == 2 || kind == 4) {
            SetInterp(InterpProbeNotTripped);
            state = Ending;
            return;
        }
        if (kind == 3 || kind == 5) {
            if (machine != nullptr)
                CopyMachineIntoProbe(*machine);
            WriteProbeLine(false);
            restart();
            return;
        }
        break;
    default: break;
    }
    resyncPending = false;
    restartPending = false;
    SetInterp(InterpFinished);
    state = Ending;
}

void MotionEngine::RunQueuedCode()
{
    if (!pauseStop.load())
        return;
    if (interpState.load() != InterpZeroSpeedStop) {
        pauseStop = false;
        return;
    }
    if (!BufferEmpty())
        return;
    wait(1);
    juce::String text;
    {
        const juce::ScopedLock held(textLock);
        if (queuedCode.isEmpty() || queuedCodeRunning || runningText.load())
            return;
        text = queuedCode;
        queuedCode.clear();
        queuedCodeRunning = true;
    }
    PushTempSubText(text, &QueuedCodeDone);
    SetCtrlPauseEnd();
}

// A temporary sub on top of the interpreter, filled with text. It is pushed
// between lines, so nothing of the last line is run again and the program
// goes on at its next line when the sub returns.
void MotionEngine::PushTempSubText(const juce::String& text, void (*onReturn)(Interpreter::InterpCls*))
{
    Interpreter::InterpCls& in = theInterp;
    in.parsedLine.Reset();
    Interpreter::SubCls* sub = in.exec.PushTempSub(onReturn);
    if (sub == nullptr)
        return; // the interpreter recorded why; the next line reports it
    Interpreter::LineListCls& lines = sub->text;
    lines.AddLineF("O<%s>sub", sub->name);
    juce::StringArray textLines;
    textLines.addLines(text);
    for (const juce::String& textLine : textLines) {
        char buffer[Interpreter::kLineTextSize];
        const int length = StringToCodePage(textLine, buffer, theCodePageEncoder);
        lines.AddLine(length, buffer);
    }
    lines.AddLineF("O<%s>endsub", sub->name);
    lines.BuildLineIndex();
}

void MotionEngine::RestartAfterSignal()
{
    resyncPending = false;
    ring.FreeUnread();
    theInterp.exec.Cmd_Program_Begin();
    restartPending = true;
    if (jogStarted.exchange(false)) {
        // A jog ran while the program was paused: the program stays paused.
        if (!inputJog.load() && !mpgJog.load())
            stepJog = false;
        WritePauseRecord(-1);
    }
}

bool MotionEngine::FeedInterpreter()
{
    const int s = interpState.load();
    if (state.load() == Jogging) {
        // The jog is over once the interpolator took everything from the
        // ring and synchronised with the controller at the jog's end (both
        // kinds of jog end with a synchronisation point), not while it only
        // analyses between two parts of the motion.
        const bool ended = jogSynced || (s != InterpWaitBegin && s != InterpAnalyse && s != InterpInterpolate);
        if (ended) {
            SetInterp(InterpFinished);
            state = Ending;
        }
        return false;
    }
    if (state.load() != Running || interpreterDone || restartPending.load())
        return false;
    if (s != InterpWaitBegin && s != InterpAnalyse)
        return false;
    roomWaitIdleSince = 0;
    const int result = theInterp.ProcessLine();
    if (result == 0)
        return true;
    interpreterDone = true;
    // A stop the operator did not ask for: the line's records found no room
    // in the ring. The end of the program could not be queued either, so the
    // run ends here.
    if (result == 2 && ctrl.load() < Word(Ctrl::StopSoftBegin) && !threadShouldExit()) {
        EndWithError(kRingFullText);
        return true;
    }
    theInterp.exec.Cmd_Program_End(result);
    if (result == 1) {
        SetInterp(InterpFinished);
        state = Ending;
    }
    return true;
}

void MotionEngine::EndWithError(const juce::String& text)
{
    PostAlert(this, 2, EngineText::Translated("Error"), text);
    loopCount = 0;
    SetInterp(InterpFinished);
    state = Ending;
}

void MotionEngine::EndActions()
{
    MarkOutcome(InterpFinished);
    if (MachineState* machine = theMachineState) {
        machine->CmdEnd();
        machine->ClearMoves();
    }
    bool hadMessage = false;
    {
        const juce::ScopedLock held(textLock);
        hadMessage = statusMessage.isNotEmpty();
        statusMessage.clear();
    }
    if (hadMessage)
        MainFormHooks::PostStatusText({});
    theInterp.exec.ClearPending();
    ring.FreeUnread();
    msgdlgOpen = false;
    waitInput = 0;
    ClearImmediate();
    SetCtrlAbort(0);
    SetCtrlPauseNone();
    SetCtrlStopSoftNone();
    ResetRun();
    bool changed = false;
    theInterp.UpdateStatePositions(changed);
    endTime = Platform::MonotonicMilliseconds();
    if (loopCount.load() > 0)
        --loopCount;
    state = Finished;
}

// ---------------------------------------------------------------------------
// The ring's room wait: Write calls it while the ring is full. Only the
// engine empties the ring: its interpolator reads the records and it frees
// those the controller has passed. So with no controller connected nothing
// can make room, and the wait answers false at once.
//
// On the engine thread (the interpreter writing a line): a line may make
// more records than the ring holds (a peck cycle, a pocket), and the
// interpolator that takes them runs on this thread too: while the writer
// waits, the interpolator steps on, the points go out and the engine frees
// what the controller has passed. A pause keeps the line waiting; a stop, an
// exit, an interpolator outcome that ends the run, or a wait in which nothing
// moves any more gives up (the records are then refused and the run ends).
//
// On any other thread (a host writing through eng_Write): the writer never
// touches the interpolator, which belongs to the engine thread; it waits for
// the engine to make room while a run goes on, and gives up when nothing
// moves for as long, or at once when the engine runs nothing.
namespace {
constexpr int kRoomGiveUpMs = 2000;
}

bool MotionEngine::RoomWaitFn(void* user) { return static_cast<MotionEngine*>(user)->RoomWait(); }

bool MotionEngine::RoomWaitStopped() const
{
    return threadShouldExit() || ctrl.load() >= Word(Ctrl::StopSoftBegin) || limitReached.load();
}

bool MotionEngine::ControllerTakesOutput() const
{
    MachineState* machine = theMachineState;
    return machine != nullptr && !ConnectionLost() && machine->IsConnected();
}

bool MotionEngine::RoomWait()
{
    if (RoomWaitStopped() || !ControllerTakesOutput())
        return false;
    if (juce::Thread::getCurrentThreadId() != getThreadId())
        return RoomWaitOffEngineThread();
    MachineState* machine = theMachineState;
    const int freeBefore = ring.GetFreeIdx();
    const int unreadBefore = ring.GetUnread();
    const int s = InterpStateNow();
    const bool paused = s == InterpPaused || ctrl.load() >= Word(Ctrl::PauseBegin);
    if (unreadBefore > 0 && (s == InterpWaitBegin || s == InterpAnalyse || s == InterpInterpolate) &&
        !WaitsForSomething()) {
        ExecuteImmediate();
        StepInterpolator();
    } else {
        wait(1);
    }
    const int after = InterpStateNow();
    if (after == InterpOutputFailed || after == InterpLimit || after == InterpSoftStopped ||
        after == InterpHardStopped || after == InterpSignalUnexpected || limitReached.load())
        return false;
    machine->Update(0);
    ring.FreeExecuted(machine->sourceidx);
    const int64_t now = Platform::MonotonicMilliseconds();
    const bool moved = ring.GetFreeIdx() != freeBefore || ring.GetUnread() != unreadBefore || !machine->bufferempty;
    if (moved || paused || roomWaitIdleSince == 0)
        roomWaitIdleSince = now;
    return now - roomWaitIdleSince < kRoomGiveUpMs;
}

bool MotionEngine::RoomWaitOffEngineThread()
{
    const auto engineEmptiesTheRing = [this] {
        const int now = state.load();
        return isThreadRunning() && (now == Running || now == Jogging || now == Ending) && ControllerTakesOutput();
    };
    int freeIdx = ring.GetFreeIdx();
    int readIdx = ring.GetReadIdx();
    int64_t quietSince = Platform::MonotonicMilliseconds();
    while (ring.GetFree() == 0) {
        if (RoomWaitStopped() || !engineEmptiesTheRing())
            return false;
        juce::Thread::sleep(1);
        const int64_t now = Platform::MonotonicMilliseconds();
        if (ring.GetFreeIdx() != freeIdx || ring.GetReadIdx() != readIdx) {
            freeIdx = ring.GetFreeIdx();
            readIdx = ring.GetReadIdx();
            quietSince = now;
        } else if (now - quietSince >= kRoomGiveUpMs) {
            return false;
        }
    }
    return true;
}
