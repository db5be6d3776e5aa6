#pragma once
// The motion engine: the one object that makes the machine move.
//
// Its thread "MotionEngine" owns the real-time side: it alone runs the
// machine interpreter theInterp during a run, steps the interpolator that
// reads the command ring, sends every planned point and command to the
// controller (ExecuteOutput), keeps the controller alive and turns
// interpolator outcomes, controller signals and probe results into the next
// step of the run. Other threads act on it only through the operations
// below: arming a run, running G-code text, jogging, immediate commands, the
// control and abort words, and the alerts' answers.
//
// States: 0 idle, 1 armed (a run was prepared), 2 jogging, 3 running a
// program or G-code text, 4 ending (the interpolator was told to finish),
// 5 finished (draining the controller's buffer, then reporting).
//
// Locks, in the order they may nest: textLock, armLock, jogLock; the
// machine-state lock before ctrlLock (the drivers set the stop words while
// they hold it). Nothing takes the machine-state lock while holding
// ctrlLock, and no lock is held across a wait for the controller.
#include "motion/engine/JogInputs.h"
#include "motion/interp/InterpEngine.h"
#include "motion/interp/MotionInterp.h"
#include "interpreter/record/MotionCmd.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "interpreter/LineList.h"
#include "platform/ProcessSpawn.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace Interpreter {
class InterpCls;
}
class MachineState;

// The engine's output callback for interpolators: ExecuteOutput of
// theMotionEngine; false without an engine.
bool EngineOutputCB(int ringIndex, MotionCmd::Data* cmd, double* position, bool backlashOnly);

// The spindle speed in revolutions per minute as the setting
// displaySpindleRPM chooses it from the machine status; 0 without one.
double MachineSpindleRPM();

class MotionEngine : private juce::Thread {
public:
    // How long the end of a run waits at most for the controller to report
    // its buffer empty (tests lengthen it).
    static inline std::atomic<int> drainTimeoutMs{1000};
    // The longest an idle engine sleeps between two passes: the keep-alive
    // period, so that an idle pass is the keep-alive poll and nothing
    // between. It wakes sooner when the poll is due, and every request of
    // another thread wakes it at once (tests lengthen it to show that).
    static inline std::atomic<int> idleSleepMs{100};
    // The alert of a run whose motion commands found no room in the ring.
    static constexpr const char* kRingFullText = "Motion commands could not be queued: the command buffer stayed full.";

    // Called once when a run ends (normally, with an error, refused or lost).
    using CompletionFn = void (*)();

    enum State : int32_t {
        Idle = 0,
        Armed = 1,
        Jogging = 2,
        Running = 3,
        Ending = 4,
        Finished = 5,
    };

    // Interpolator states the engine acts on.
    enum InterpState : int32_t {
        InterpWaitBegin = 0,
        InterpAnalyse = 1,
        InterpInterpolate = 2,
        InterpSignalUnexpected = 3,
        InterpSignalStop = 4,
        InterpZeroSpeedStop = 5,
        InterpPaused = 6,
        InterpSoftStopped = 7,
        InterpHardStopped = 8,
        InterpFinished = 9,
        InterpZeroSpeedMove = 10,
        InterpLimit = 11,
        InterpSyncFailed = 12,
        InterpOutputFailed = 13,
        InterpNoBegin = 14,
        InterpProbeNotTripped = 15,
    };

    // Abort codes of the abort word.
    static constexpr int kAbortSignal = 122;
    static constexpr int kAbortSignalProbe = 201;
    static constexpr int kAbortPause = 102;

    // Builds the ring from the setting motionEngineBuffer and starts the
    // thread at the highest priority. interp: the interpolator to use and
    // own (null: the built-in one).
    // allocate gives the command ring its slots (tests give one that fails).
    explicit MotionEngine(MotionInterp* interp = nullptr,
                          MotionEngineBuffer::SlotAllocator allocate = &MotionEngineBuffer::AllocateSlots);
    // Stops the thread (at most 1000 ms), resets the run and frees
    // everything the engine owns.
    ~MotionEngine() override;

    MotionEngine(const MotionEngine&) = delete;
    MotionEngine& operator=(const MotionEngine&) = delete;

    // ---- Run control (message thread) -------------------------------------

    // Arms a run of the loaded program (text empty) or of text, from
    // firstLine to lastLine (0-based; 0 and 0: all), to be repeated loopCount
    // times by the command layer. Answers at once; the callback is called
    // once when the run ends, or at once when the run is refused with an
    // alert. False without an alert when the interpreter cannot be prepared.
    bool StartProgram(CompletionFn callback, int firstLine, int lastLine, int loopCount, const juce::String& text);
    // Whether G-code text may run now: from idle, or inside a program paused
    // at a stopping Pause command.
    bool CanRunCode();
    // Runs text: from idle as a run of its own; while paused at a stopping
    // Pause inside the program (the program pauses again afterwards).
    bool RunCode(const juce::String& text, CompletionFn callback);
    // Closes the comment files and clears the run's wait flags, queued code
    // and the engine's own text.
    void ResetRun();

    // ---- Jogging (any thread) --------------------------------------------

    // A continuous jog in the direction bits at speed (units per second, at
    // least 0.01); bits 0 lets a running jog decelerate. Starts from idle or
    // from a program paused at a stopping Pause, steers a running jog, and
    // is refused while a run is armed or running, during an emergency or
    // hard stop, and while the controller's inputs jog. The interpreter and
    // ring work of the jog is done by the engine thread.
    bool StartJog(int dirBits, double speed);
    // One step of step (at least 0.001, program units) at speed.
    bool StartJogStep(int dirBits, double step, double speed);
    // The current jog direction bits, and its speed.
    int GetJogDir(double& speed);
    // The dead-man stamp of a held jog button: a continuous jog whose stamp
    // is older than jogTimeout ramps down and ends.
    void KeepJogAlive();
    // The input-pin bindings of the jog commands changed: the engine reads
    // them again before it next looks at the controller's jog inputs.
    void SetBindingsChanged()
    {
        bindingsChanged = true;
        Wake();
    }

    // ---- Immediate commands (any thread) ----------------------------------

    // Takes ownership of a heap record (spindle, coolant, output), executed
    // between interpolation steps; dropped while the firmware is not accepted.
    void QueueImmediate(MotionCmd::Data* record);

    // ---- Control and abort words (any thread) -----------------------------

    int GetCtrl() const { return ctrl.load(); }
    int GetCtrlAbort() const { return ctrlAbort.load(); }
    bool SetCtrlPauseBegin();
    bool SetCtrlPauseEnd();
    bool SetCtrlPauseNone();
    bool SetCtrlStopSoftBegin();
    bool SetCtrlStopSoftNone();
    // A hard stop the engine is asked for (the user interface, a host, an
    // alert closed with Escape, the interpolator): it holds until released
    // with SetCtrlStopHardNone, whatever the controller's status says.
    bool SetCtrlStopHardBegin();
    bool SetCtrlStopHard();
    // The release of a hard stop. The word returns to none once the engine
    // has finished the stop (the word is StopHard, or the engine is idle;
    // until then the release waits for the idle pass) and the controller no
    // longer reports its emergency stop (then false and the word stays: only
    // the controller's own release ends that).
    bool SetCtrlStopHardNone();
    // What the controller's status says of its emergency stop (the board's
    // flag, the simulator's stop): active holds a hard stop for as long as
    // it is reported; inactive ends only that hold.
    void ControllerEStop(bool active);
    // Whether the controller's status reports its emergency stop.
    bool ControllerReportsEStop() const { return controllerEStop.load(); }
    // The words the interpolator writes once it has carried out a pause or
    // soft-stop request (also exported): Pause from 0 or 1, StopSoft from
    // up to 6.
    bool SetCtrlPause();
    bool SetCtrlStopSoft();
    void SetCtrlAbort(int value);
    // The controller reports an event (122, 201): taken while the engine is
    // not idle and the abort word is 0.
    void SignalEvent(int abortCode);
    // A target the controller cannot be sent: the run ends as at a machine
    // limit.
    void SignalLimitReached();

    // ---- Alerts -----------------------------------------------------------

    // Shows an alert (kind 2 warning, 3 information) through the main
    // window's alert hook and returns at once; callable from any thread.
    static void PostAlert(MotionEngine* engine, int kind, const juce::String& title, const juce::String& text);
    // The answer to an engine alert (message thread): 1 closed with "OK",
    // anything else engages the emergency stop (never releases it).
    static void AlertClosed(int result);

    // ---- Output (engine thread) --------------------------------------------

    // One planned point or command to the controller; false only when the
    // controller of the run is gone.
    bool ExecuteOutput(int ringIndex, MotionCmd::Data* rec, double* position, bool backlashOnly);

    // ---- Interpolator -------------------------------------------------------

    // Installs interp (null: a new built-in one) with the thread stopped;
    // an interpolator from outside is never deleted by the engine.
    void RegisterInterpolator(MotionInterp* interp, bool external);
    // The same for a host thread: only while the engine is idle (no run
    // armed or running, no jog), never on the engine thread itself, and the
    // thread is only asked to end, never killed. False, with nothing
    // changed, when refused; also when the thread did not end within the
    // stop time (it is then started again and keeps the old interpolator).
    bool TryRegisterInterpolator(MotionInterp* interp, bool external);
    // Whether interp is the interpolator installed (any thread; a snapshot).
    bool UsesInterpolator(const MotionInterp* given) const { return interpInstalled.load() == given; }
    // The state of the interpolator as the engine thread last saw it; safe
    // to read from any thread.
    int GetInterpState() const { return interpState.load(); }

    // ---- State for the user interface, tools and tests ------------------------

    int GetState() const { return state.load(); }
    // The interpolator state that ended the last run (9 for a run that
    // reached its end, 13 also for a lost controller); 0 while none ended.
    int GetEndOutcome() const { return endOutcome.load(); }
    int GetLoopCount() const { return loopCount.load(); }
    bool IsPausedAtStop() const;
    bool IsRunningText() const { return runningText.load(); }
    bool IsRealtime() const { return realtime; }
    MotionEngineBuffer& GetRing() { return ring; }
    juce::String GetStatusMessage() const;
    // What the run waits for.
    struct Waits {
        bool controller;
        bool synchronize;
        int input;
        bool messageDialog;
        bool pauseStop;
        int probeKind;
    };
    Waits GetWaits() const
    {
        return Waits{waitForController.load(), waitSynchronize.load(), waitInput.load(),
                     msgdlgOpen.load(),       pauseStop.load(),       probeKind.load()};
    }
    // Passes the engine loop has made; a caller that saw it grow knows the
    // thread has run (and everything it did before is visible).
    uint32_t GetPassCount() const { return passCount.load(); }

    // Queues a spindle code (1 stop, 2 reverse) for immediate execution.
    bool QueueSpindleCode(int code);

private:
    // What the built-in interpolator reads and writes of the engine.
    class InterpSide : public InterpEngine {
    public:
        explicit InterpSide(MotionEngine& owner) : engine(owner) {}
        MotionEngineBuffer* Ring() override { return &engine.ring; }
        InterpolatorOutputCB OutputCallback() override { return &EngineOutputCB; }
        MotionCmd::Ctrl GetCtrl() override { return static_cast<MotionCmd::Ctrl>(engine.ctrl.load()); }
        int32_t GetCtrlAbort() override { return engine.ctrlAbort.load(); }
        bool SetCtrlWhenAtMost(MotionCmd::Ctrl limit, MotionCmd::Ctrl value) override;
        bool SetCtrlPauseNone() override { return engine.SetCtrlPauseNone(); }
        void SetCtrlStopHard() override { engine.SetCtrlStopHard(); }
        MotionCmd::Ctrl ReachPauseCommand() override;
        int GetJogDir(double& speed) override { return engine.GetJogDir(speed); }
        double GetSpindleRPM() override { return MachineSpindleRPM(); }
        bool SpindleStop() override { return engine.QueueSpindleCode(1); }
        bool SpindleReverse() override { return engine.QueueSpindleCode(2); }

    private:
        MotionEngine& engine;
    };

    // A jog asked for by another thread, started by the engine thread.
    struct JogRequest {
        bool pending = false;
        bool isStep = false;
        bool fromPause = false;
        int dirBits = 0;
        double stepSize = 0.0;
        double speed = 0.0;
    };

    void run() override;
    // Ends the idle pass's sleep: something was asked of the engine.
    void Wake() { notify(); }
    void StartEngineThread();
    void StopEngineThread();

    // The loop and its states.
    void WatchConnection();
    void LoseRun();
    void IdlePass();
    void PreparePass();
    void StepPass();
    void FinishPass();
    void StepInterpolator();
    void StepRepeatedly();
    void SynchroniseWithController();
    void HandleAbortCode();
    void RestartAfterSignal();
    void RunQueuedCode();
    bool FeedInterpreter();
    void EndActions();
    void EndWithError(const juce::String& text);
    bool WaitsForSomething() const;
    bool ConnectionLost() const;
    void ReleaseWaitsOnHardStop();
    void TakeJogRequest();
    void StartRequestedJog(const JogRequest& request);
    void SetJogRequest(int dirBits, double speed);
    void DropJogRequest();

    // The controller's jog inputs and handwheel (engine thread).
    void IdleJogInputs();
    void AfterJogRun();
    void EndIdleJogs(const MachineState* machine);
    bool StartInputJog(const MachineState& machine);
    void StartHandwheelJog(const MachineState& machine);
    void RefreshJog();
    void RefreshInputJog(const MachineState* machine, int& bits, double& speed) const;
    void RefreshHandwheelJog(const MachineState* machine, int& bits, double& speed) const;
    void PushTempSubText(const juce::String& text, void (*onReturn)(Interpreter::InterpCls*));

    // Interpreter preparation for a run, a jog and the start script.
    bool PrepareInterpreter(Interpreter::LineListCls* text);
    void WriteJogRecord();
    void WritePauseRecord(int line);

    // Output helpers.
    bool WaitForBufferRoom();
    bool DriverConnected();
    bool OutputMove(int id, MotionCmd::Data& rec, const double* position, bool backlashOnly);
    void OutputCommand(int id, MotionCmd::Data& rec, const double* position);
    void RememberSentPosition(const MotionCmd::Data& rec, const double* position);
    // Whether rec in ringIndex is the command carried out last, handed on
    // again with nothing between; NoteCommand keeps what was output last.
    bool RepeatedCommand(int ringIndex, const MotionCmd::Data& rec) const;
    void NoteCommand(int ringIndex, const MotionCmd::Data& rec);
    void CatchUpPosition(int id, const double* position);
    void OutputComment(int id, const MotionCmd::Data& rec);
    void RunExec(const std::string& text, bool wait);
    void WaitForProcess(Platform::ChildProcess& child);
    void WriteProbeLine(bool zeroWhenInvalid);
    void CloseCommentFiles();

    // Immediate list.
    void ExecuteImmediate();
    void ClearImmediate();

    // Control word.
    template <typename Rule>
    bool ChangeCtrl(Rule&& rule);
    int TakeAbortWord();
    // Idle: a hard stop that nothing holds any more ends, one still held
    // becomes StopHard.
    void SettleHardStop();
    // With ctrlLock held: no reason for a hard stop of control word word is
    // left and the engine has finished it.
    bool HardStopMayEnd(int word) const;

    void InstallInterpolator(MotionInterp* given, bool external);
    void AttachInterpolator();
    void SetInterp(int s);
    int InterpStateNow();
    void CallCompletion();
    void MarkOutcome(int outcome);
    bool RoomWait();
    bool RoomWaitOffEngineThread();
    bool RoomWaitStopped() const;
    // A controller of the run is connected and takes what is sent.
    bool ControllerTakesOutput() const;
    static bool RoomWaitFn(void* user);
    static void QueuedCodeDone(Interpreter::InterpCls* interp);
    static void MessageDialogClosed(int result);

    // ---- Fields (in the order they guard or are used) ----
    juce::CriticalSection armLock;
    std::atomic<int32_t> state{Idle};
    MotionEngineBuffer ring;
    juce::CriticalSection immediateLock;
    std::vector<MotionCmd::Data*> immediate; // guarded by immediateLock
    std::atomic<int32_t> immediateQueued{0};
    std::atomic<int64_t> connectionStamp{0}; // written by the engine thread
    std::atomic<int64_t> armedConnection{0}; // the connection the last run was armed on
    std::FILE* logFile = nullptr;            // engine thread (and ResetRun while idle)
    std::FILE* probeFile = nullptr;
    juce::String statusMessage;              // guarded by textLock
    std::atomic<CompletionFn> completionCallback{nullptr};
    int64_t endTime = 0;
    int64_t startTime = 0;
    std::atomic<int32_t> loopCount{0};
    juce::CriticalSection textLock;
    juce::String queuedCode;                 // guarded by textLock
    bool queuedCodeRunning = false;          // taken from queuedCode, not yet done; guarded by textLock
    Interpreter::LineListCls codeLines;      // guarded by textLock
    std::atomic<bool> msgdlgOpen{false};
    std::atomic<int32_t> waitInput{0};
    std::atomic<bool> waitForController{false};
    std::atomic<bool> waitSynchronize{false};
    std::atomic<bool> resyncPending{false};
    std::atomic<bool> restartPending{false};
    std::atomic<bool> pauseStop{false};
    std::atomic<int32_t> abortCode{0};
    std::atomic<int32_t> probeKind{0};
    std::atomic<bool> limitReached{false};
    InterpSide interpSide{*this};
    MotionInterp* interp = nullptr;
    std::atomic<const MotionInterp*> interpInstalled{nullptr};
    bool interpExternal = false;
    std::atomic<int32_t> interpState{0};
    juce::CriticalSection ctrlLock;
    std::atomic<int32_t> ctrl{0};
    std::atomic<int32_t> ctrlAbort{0};
    // Why the control word holds a hard stop; written under ctrlLock.
    std::atomic<bool> hardStopAsked{false};   // the engine was asked for one
    std::atomic<bool> controllerEStop{false}; // the controller reports its emergency stop
    juce::CriticalSection jogLock;
    std::atomic<bool> jogStarted{false};
    std::atomic<bool> inputJog{false};
    std::atomic<bool> mpgJog{false};
    std::atomic<bool> stepJog{false};
    std::atomic<int32_t> jogDir{0};
    std::atomic<double> jogSpeed{0.0};
    std::atomic<uint32_t> jogTime{0};
    JogRequest jogRequest;                   // guarded by jogLock
    std::atomic<bool> bindingsChanged{true};
    std::vector<JogBinding> jogBindings;     // engine thread
    bool jogRunSeen = false;                 // engine thread: a jog run started from idle since the last idle pass
    // Engine thread: a jog from the controller's inputs was cut short (limit,
    // stop, time-out, lost controller); they start none until all are released.
    bool jogInputsHeld = false;
    std::atomic<bool> runningText{false};
    int runFirstLine = 0;                    // first line of the armed run
    bool interpreterDone = false;            // engine thread: the program ended or failed
    bool jogSynced = false;                  // engine thread: the jog synchronised
    bool realtime = false;
    int64_t roomWaitIdleSince = 0;           // engine thread
    std::atomic<uint32_t> passCount{0};
    std::atomic<int32_t> endOutcome{0};
    // The last position sent as a segment or Begin, and the kind of move it
    // was (engine thread).
    double lastSentPosition[9] = {};
    bool lastSentValid = false;
    MotionCmd::Data lastSentMove;
    // The ring slot and the record's address of the last output when it was
    // a command that is no move; -1 and 0 otherwise (engine thread).
    int lastCommandSlot = -1;
    uintptr_t lastCommand = 0;
};

// The one engine while it exists; null before start-up made it and after
// shutdown began.
extern std::atomic<MotionEngine*> theMotionEngine;

// exec and execwait comments: whether the program word is allowed by the
// whitelist (one entry per line) and which file it starts. A word with a
// '/' must be an absolute path; it matches an entry with a path that
// resolves to the same file. A bare word matches a bare entry of the same
// name and runs what PATH finds for it (absolute folders only, never the
// current folder); it also matches an entry with a path when PATH finds
// exactly that file. Empty when not allowed.
std::string ResolveWhitelistedProgram(const std::string& word, const juce::String& whitelist);

// Round to the nearest integer, halves to even.
double RoundHalfEven(double value);
