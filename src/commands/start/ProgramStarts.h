#pragma once
// The commands that run the loaded program on the machine (Start, Start
// Loop, from the selected line, between bookmarks), and the common end of
// every run the command layer starts: ProgramDoneCB / ProgramDoneReloadCB,
// called once by the engine on its thread, post AfterRun to the message
// thread, which refreshes the commands, rebuilds the preview when asked and
// starts the next round of a looped run.
//
// A looped run restarts only when its round reached the program's end: a
// user stop, an emergency stop, an abort or an error ends the loop, and no
// round starts while the control word asks for a stop. When the machine is
// still busy at the end of a round, AfterRun looks again on a timer (every
// 10 ms, at most kBusyRetries times) instead of blocking the message thread
// or handing the engine a start it would refuse.
//
// Message thread only, except the two callbacks.
#include "commands/dispatch/Command.h"
#include "motion/engine/MotionEngine.h"

#include <functional>

// The engine as the start commands use it.
class RunPort {
public:
    virtual ~RunPort() = default;
    // Arms a run of the loaded program (lines 0-based, 0 and 0 all); false
    // when the engine refused it (it then keeps no callback).
    virtual bool StartProgram(MotionEngine::CompletionFn done, int firstLine, int lastLine, int runs) = 0;
    // The runs left of a looped run.
    virtual int GetLoopCount() = 0;
    // How the last run ended (MotionEngine::InterpFinished at its end).
    virtual int GetEndOutcome() = 0;
    // The engine's control word (MotionCmd::Ctrl).
    virtual int GetCtrl() = 0;
};

// The "Please enter number of loops!" question. Shows it and returns; answer
// is called on the message thread with the number chosen (1 .. 100000), or
// 0 when cancelled.
class LoopCountDialog {
public:
    virtual ~LoopCountDialog() = default;
    virtual void Ask(std::function<void(int runs)> answer) = 0;
};

struct ProgramStartsSetup {
    Command* command = nullptr;       // required; its ports give machine, preview and listing
    RunPort* run = nullptr;           // null: the program's engine
    LoopCountDialog* loops = nullptr; // null: Start Loop starts nothing
    // Runs a function on the message thread after a delay; empty:
    // juce::Timer::callAfterDelay.
    std::function<void(int milliseconds, std::function<void()>)> callAfterDelay;
};

class ProgramStarts {
public:
    // How often AfterRun looks again for a machine that is still busy.
    static constexpr int kBusyRetryMs = 10;
    static constexpr int kBusyRetries = 1000;

    // Becomes theProgramStarts, the receiver of the posted AfterRun.
    explicit ProgramStarts(ProgramStartsSetup setup);
    ~ProgramStarts();
    ProgramStarts(const ProgramStarts&) = delete;
    ProgramStarts& operator=(const ProgramStarts&) = delete;

    void Start();
    void StartLoop();
    void StartFromSelectedLine();
    void StartFromBookmarkToBookmark();
    void StartFromBeginningToBookmark();
    void StartFromBookmarkToEnd();

    // The end of a run (posted by the callbacks). reload: rebuild the
    // preview when displayAutoReload2 is set.
    void AfterRun(bool reload);

    // Rounds started by AfterRun, and AfterRuns completed, since
    // construction (for tests and tools).
    int GetRestarts() const { return restarts; }
    int GetAfterRunsDone() const { return afterRunsDone; }

private:
    bool MayStart();
    bool PreviewLoaded();
    void StartLines(int firstLine, int lastLine);
    void AfterRunAttempt(bool reload, int attempt);
    bool LoopMayGoOn();

    Command& command;
    RunPort* run;
    LoopCountDialog* loops;
    std::function<void(int, std::function<void()>)> callAfterDelay;
    int restarts = 0;
    int afterRunsDone = 0;
};

// The completion callbacks every run of the command layer ends with.
void ProgramDoneCB();
void ProgramDoneReloadCB();

// The one program-start object while it exists (message thread only).
extern ProgramStarts* theProgramStarts;

// The program's engine, theMotionEngine (nothing while it is absent).
RunPort& TheEngineRun();
