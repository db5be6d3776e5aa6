#pragma once
// The worker threads of the converters: one framework thread object per
// converter kind, held in a function-local static of its start function.
//
// Importers derive from ImportThread and implement Convert, which writes the
// new program into a private staging program. The common run frame posts
// progress 100, converts, posts progress 0 and then either replaces
// theProgram with the staged text and posts state 5 (import finished), or
// leaves theProgram as it was and posts state 6 (import failed) with the
// reason, which also goes to the log. A failed or stopped import therefore
// never leaves a half-written program behind, and callers need not clear
// theProgram before a start: a failed import keeps the loaded program. The
// staged program is checked before theProgram is touched: a line longer
// than a program line holds fails the import.
//
// What the converter left out (its ImportMessages, handed to PostMessages)
// goes to the log at once and, when the import finishes, into comment lines
// after the program's opening "%" and into the text of state 5, which is
// otherwise empty: the import finished, with a warning.
//
// Only one import runs at a time: StartImportThread stops every running
// import (of any kind) first, waiting at most kStopTimeoutMs, and a run takes
// the one import slot before it converts.
//
// Exporters derive from ExportThread: the run opens the target, runs the
// loaded program through a private interpreter (RunExportInterpreterPass)
// whose segment callback feeds Segment, finishes the output and calls the
// completion hook.
//
// Start functions run on the message thread (or the thread of a tool) and
// return at once. Workers report only through MainForm_Progress_CB and
// MainForm_State_CB.
//
// A derived class must call StopBeforeDestruction() in its own destructor,
// so that the thread has ended before the derived members go.
#include "interpreter/Interp.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

class ImportThread : public juce::Thread {
public:
    static constexpr int kStopTimeoutMs = 15000;
    static constexpr juce::uint32 kProgressIntervalMs = 100;

    explicit ImportThread(const juce::String& threadName);
    ~ImportThread() override;

    // The end of the last run: 5 finished, 6 failed, 0 before the first run.
    struct Result {
        int state = 0;
        juce::String error;   // why it failed; empty on success
        juce::String warning; // what a finished import left out; empty when nothing
    };

    // The text of state 5 and the program's comment lines for the items an
    // import left out; empty texts when there are none.
    static juce::String LeftOutWarning(const std::vector<juce::String>& items);
    static std::vector<juce::String> LeftOutComment(const std::vector<juce::String>& items);
    Result LastResult() const;

protected:
    // The conversion, on the worker thread: writes the program (its "%"
    // lines included) into staged. False with the reason in error when it
    // failed. A conversion may look at StopRequested() to end early.
    virtual bool Convert(Interpreter::LineListCls& staged, juce::String& error) = 0;

    // Posts the fraction done, at most once every 100 ms.
    void PostProgress(double fraction);
    bool StopRequested() const { return threadShouldExit(); }
    // Writes what the converter left out (ImportMessages::Messages) to the
    // log, each after the thread's name, and keeps it for the end of the run.
    void PostMessages(const std::vector<juce::String>& messages);
    // The path theSourceFilePath takes when the import succeeds.
    void SetSourcePath(const juce::String& path) { sourcePath = path; }

    void StopBeforeDestruction();

private:
    void run() final;
    bool Commit(Interpreter::LineListCls& staged, juce::String& error);
    // Commit without comment lines: the staged store, indexed, becomes
    // theProgram.
    bool StoreStaged(Interpreter::LineListCls& staged, juce::String& error);

    juce::uint32 lastProgressMs = 0;
    juce::String sourcePath;
    std::vector<juce::String> leftOut; // of the running import
    mutable juce::CriticalSection resultLock;
    Result result;
};

// Stops every running import (asks it to exit, wakes it, waits at most
// stopTimeoutMs in all), then copies the job in with copyIn and starts
// thread. When a running import does not end in time, posts state 6 and
// starts nothing. True when the thread was started.
bool StartImportThread(ImportThread& thread, const std::function<void()>& copyIn,
                       int stopTimeoutMs = ImportThread::kStopTimeoutMs);

// The result of a private interpreter pass over theProgram.
struct ExportPassResult {
    int code = 0;            // -1 normal end, 1 error, 2 stopped, other codes passed on
    juce::String errorText;  // the interpreter's error text
    unsigned loopsCut = 0;   // loops the loop limit cut short
    bool Succeeded() const { return code != 1 && code != 2 && errorText.isEmpty(); }
};

// Runs theProgram through a private interpreter prepared from theInterp
// (setup, parameters, modal state), off the machine, with the loop limit
// displayLoopLimit and arcs cut at chordTolerance; every end point goes to
// callback(user, ...). The subroutine pre-pass and the execution stop with
// code 2 between two lines when thread (if given) is asked to exit.
// theProgram's read lock is held for the pass, so the text cannot be
// replaced under it.
ExportPassResult RunExportInterpreterPass(Interpreter::SegmentCallback callback, void* user, double chordTolerance,
                                          const juce::Thread* thread);

class ExportThread : public juce::Thread {
public:
    using CompletionHook = std::function<void(bool success)>;

    explicit ExportThread(const juce::String& threadName);
    ~ExportThread() override;

    // The target path and the completion hook, replaced as a whole (any
    // thread). A run uses the ones in place when it was started.
    void SetTarget(const juce::String& path);
    juce::String GetTarget() const;
    void SetCompletionHook(CompletionHook hook);
    // Starts a run with the current target and hook unless one is running.
    bool StartRun();

    // The success flag of the last run that ended.
    bool LastSuccess() const { return lastSuccess.load(); }
    // Why the last run that ended failed (it also went to the log); empty
    // when it succeeded.
    juce::String LastError() const;

protected:
    // Opens the output; false ends the run at once without success.
    virtual bool OpenTarget(const juce::String& path) { return true; }
    // One end point of the pass (kind 2 traverse, 3 line, 4 arc chord, 5
    // synchronised, 6 probe); false stops the pass.
    virtual bool Segment(int line, const double position[kAxisCount], int kind, double feed) = 0;
    // Ends the output; passSucceeded tells whether the pass got through.
    virtual void FinishOutput(bool passSucceeded) = 0;
    // The chord tolerance of arcs: displayResolution unless overridden.
    virtual double ChordTolerance() const;
    // Why the output failed (it could not be opened, written or put in
    // place); empty when it did not. Asked when OpenTarget returned false
    // and after FinishOutput: a reason then makes the run fail.
    virtual juce::String OutputError() const { return {}; }

    void StopBeforeDestruction();

private:
    void run() final;
    static bool OnSegment(void* user, int line, const double position[kAxisCount], int kind, double feed);

    mutable juce::CriticalSection targetLock;
    juce::String target;
    CompletionHook completion;
    juce::String runTarget;       // what the running pass writes to
    CompletionHook runCompletion;
    std::atomic<bool> lastSuccess{false};
    juce::String lastError; // guarded by targetLock
};

// Starts an export to target unless theProgram is empty (then nothing is
// started and nothing posted). A running export of the same kind is not
// stopped: the start then only replaces the target for the next run. The
// completion hook is replaced as well (empty: a hook that does nothing).
// True when a run was started.
bool StartExportThread(ExportThread& thread, const juce::String& target, ExportThread::CompletionHook hook = {});

// Asks every converter thread to exit and waits at most timeoutMs in all;
// from then on every start is refused (nothing started, nothing posted)
// until AllowConverterStarts. The main window calls it before it goes, so
// that no worker posts to a window that no longer exists. True when every
// thread has ended.
bool StopConverterThreads(int timeoutMs);
void AllowConverterStarts();
