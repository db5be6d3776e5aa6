#pragma once
// The program preview: GCode_Loader runs the loaded program theProgram
// through a private interpreter on its own thread ("GCodeLoader"), whose
// moves a builder stores on a second thread ("PreviewBuilder", fed through a
// PreviewMoveQueue), and publishes the result as an immutable Toolpath:
// points, per-line runs, extents, lengths, a time estimate and counters. The 3D view, the listing,
// the simulation slider, the main form and the system parameters read it.
//
// The preview interpreter is set up from theInterp when a run begins (tables,
// parameters, modal state, transformation) and runs off the machine: nothing
// saved, no dialogs, no comment commands, no script lines; lines marked "/"
// as the machine would take them. The settings of a run (limits, chord
// tolerance, display origin, colours) are taken when it is asked for. The
// line and time limits are looked at between lines, a stop request also
// before every move.
//
// Reading. Snapshot() hands out the published toolpath as a shared pointer;
// it stays valid and unchanged for as long as the reader holds it, however
// often the loader restarts, so readers on any thread (the render thread
// during an upload, the message thread in the listing and the slider) need
// no lock. PublishedGeneration() is a cheap test for "something new was
// published". While a preview is being made the published toolpath is an
// empty one that is not loaded, and from its first second on a sketch of
// what has been made so far (every k-th point, no runs, not loaded), so that
// the view shows a big program's preview as it grows. A sketch is made again
// once the run has gone on by half of its time so far (at least a second
// later): drawing one costs the more the further the preview has got, and
// the view draws it beside the run.
//
// How the readers use it:
// - The 3D view's render thread compares PublishedGeneration() with the
//   generation it uploaded; when they differ it takes Snapshot(), releases
//   its buffers and uploads every chunk (Points().ChunkPoints(c),
//   ChunkPointCount(c)), and keeps that snapshot, so that the runs it draws
//   for the selected and the hovered line (ForEachRun) and the extents boxes
//   (Figures(), MakeExtentsBox) always belong to the buffers it shows. The
//   selection comes from GetSelectedLines().
// - The listing shows rows while IsLoaded(), hands its selection to
//   SetSelectedLines and finds the position of a line from a snapshot's
//   Runs().FirstRun / RunCount and Point.
// - The simulation slider takes a snapshot per move of the slider:
//   FindByLength(total length x value) and Point(i), Point(i - 1) ... for the
//   walk back.
//
// Requests (any thread, normally the message thread; none of them waits for
// the preview thread):
// - StartLoading: a preview of the current program. A preview that is being
//   made is dropped and started again, so the newest request always gets a
//   complete run; requests made while a program writer is at work run once
//   it has finished.
// - ClearPreview: publishes an empty preview; a preview being made is
//   dropped, a requested one cancelled.
// - RequestAbort: the user stops the preview; it ends as aborted.
// Program writers go through ProgramWriteScope (interpreter/ProgramWrite.h):
// the loader stops and waits before the text changes and starts again (or
// clears) afterwards. Changes of what a preview copies from theInterp when it
// begins (transformation, warp set, tool table, switches) go through
// RunHeldOff, which keeps the published preview.
//
// A preview that fails (an error in the program, memory that ran out, a move
// outside the program) or is aborted publishes nothing and keeps the program
// text; StartRefusal() then tells the start commands why the program may not
// start, until a preview succeeds.
//
// Posts to the main form (MainForm_LoadProgress_CB, which moves the
// progress bar without the busy overlay, and MainForm_State_CB): a run
// posts progress 100, state 4 (store reset), state 0 (preview cleared),
// fractions of the program done, and at its end, when it succeeded, state 4,
// progress 0 and state 1; when it failed, progress 0 and state 2 with the
// error text; when it was aborted, progress 0 and state 3 with the text. A
// run dropped for a newer request or a program writer posts nothing more.
// ClearPreview posts progress 100, state 4, progress 0 and state 0.
#include "view3d/loader/PreviewSettings.h"
#include "view3d/loader/Toolpath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How the last preview ended.
enum class PreviewOutcome : int {
    None,     // nothing previewed since the program was loaded or cleared
    Loaded,   // a complete preview (a limit stop included)
    Failed,   // an error; the text says which
    Aborted,  // stopped by the user
};

class PreviewMoveQueue;
class ToolpathBuilder;

class GCode_Loader : private juce::Thread {
public:
    // The time-out of the thread's stop at destruction.
    static constexpr int kStopTimeoutMs = 30000;
    // When the first sketch of a preview being made is published, the least
    // time between two, and how many points one has at most.
    static constexpr std::chrono::milliseconds kSketchInterval{1000};
    static constexpr int kSketchPoints = 200000;
    // The time from one sketch to the next, made when the run had gone on
    // for elapsed: half of that, at least kSketchInterval.
    static std::chrono::steady_clock::duration SketchPause(std::chrono::steady_clock::duration elapsed)
    {
        return std::max<std::chrono::steady_clock::duration>(kSketchInterval, elapsed / 2);
    }

    // Registers itself as the reader of ProgramWriteScope; the thread starts
    // with the first request.
    GCode_Loader();
    // Stops a running preview and the thread, then unregisters.
    ~GCode_Loader() override;

    // ---- Requests.
    void StartLoading();
    void ClearPreview();
    // ClearPreview and StartLoading, only when a preview is loaded.
    void Reload();
    void RequestAbort();

    // ---- State.
    // The published preview is complete and belongs to the current program.
    bool IsLoaded() const { return loaded.load(std::memory_order_acquire); }
    // A preview is being made or waits to be made.
    bool IsBusy() const;
    PreviewOutcome GetOutcome() const;
    // The text of the last failed or aborted preview; empty otherwise.
    juce::String GetErrorText() const;
    // Empty when a program run may start; otherwise why not: no program, a
    // preview still being made, or the preview failed or was aborted.
    juce::String StartRefusal() const;
    // Seconds the last completed run took; 0 before one.
    double GetLoadSeconds() const;

    // ---- The published preview.
    ToolpathSnapshot Snapshot() const;
    uint64_t PublishedGeneration() const { return generation.load(std::memory_order_acquire); }

    // The estimated machine time in seconds, with the run-time correction of
    // the settings: 0 when a loop was cut short; after a limit stop the time
    // of the previewed lines scaled to the whole program (line count / stop
    // line).
    double GetEstimatedTime() const;
    // The share of the program the machine has done: the machine
    // interpreter's executed lines, less ten times the controller buffer's
    // utilisation, over the preview's executed lines; 0 to 1.
    double GetProgressFraction() const;

    // ---- The listing's selection (line numbers from 1, ascending), which
    // the 3D view draws.
    void SetSelectedLines(std::vector<int32_t> lines);
    std::shared_ptr<const std::vector<int32_t>> GetSelectedLines() const;

    // ---- For tools and tests.
    // Waits until no preview is being made or waits to be made; false when
    // timeoutMs (-1 none) passed first.
    bool WaitUntilIdle(int timeoutMs) const;
    // The wall clock of the line and time limits, in seconds; null restores
    // the steady clock.
    using Clock = double (*)();
    void SetClockForTesting(Clock clock) { testClock.store(clock); }
    // Chunks of points the store may take; the default follows the memory
    // of the machine.
    void SetChunkLimit(int chunks) { chunkLimit.store(chunks); }

    // Runs change with the preview held off: a running preview is stopped
    // (and made again afterwards), requests wait until change has returned;
    // what is published stays. For changes of theInterp, not of the text.
    // False, change not run, when a running preview did not stop within
    // timeoutMs. Not on the preview thread.
    bool RunHeldOff(const std::function<void()>& change, int timeoutMs = kStopTimeoutMs);

    // ---- ProgramWriteScope's reader.
    // Stops a running preview and holds off new ones; false when the run did
    // not stop within timeoutMs.
    bool BeginProgramWrite(int timeoutMs);
    void EndProgramWrite(int then);

private:
    enum Stop : int {
        kRunOn = 0,
        kDropped = 1,  // a newer request or a program writer: end silently
        kAborted = 2,  // the user: end as aborted
    };

    void run() override;
    // The builder's side of a run, on a thread of its own: stores the queued
    // moves, publishes the sketches.
    void BuildFromQueue(ToolpathBuilder& builder, PreviewMoveQueue& moves);
    // A sketch once the time next has come, and the time of the next one
    // (the run began at begun).
    void PublishSketchWhenDue(const ToolpathBuilder& builder, std::chrono::steady_clock::time_point begun,
                              std::chrono::steady_clock::time_point& next);
    void RunPreview(const PreviewSettings& settings);
    void Publish(std::unique_ptr<Toolpath> toolpath);
    void PublishEmpty();
    void EnsureThread();
    void RequestLoadLocked();
    void CancelLocked(Stop why);
    // Takes lock (on jobLock, not held), stops a running preview (wasRunning:
    // one ran) and holds new ones off (writers + 1), lock kept. False, lock
    // not held and nothing held off, on the preview thread or when the run
    // did not stop within timeoutMs (a preview is then asked for again).
    bool HoldOff(std::unique_lock<std::mutex>& lock, int timeoutMs, bool& wasRunning);
    // Lets go of one hold; starts the thread when a preview waits.
    void ReleaseHold(std::unique_lock<std::mutex>& lock);
    double Now() const;
    // The clock of the time limit, read between every two lines: the coarse
    // clock (or the test's).
    double LimitClock() const;

    // Job state, guarded by jobLock.
    mutable std::mutex jobLock;
    mutable std::condition_variable jobChanged;
    bool loadPending = false;
    bool runActive = false;
    int writers = 0;
    bool exiting = false;
    PreviewSettings pendingSettings;
    PreviewOutcome outcome = PreviewOutcome::None;
    juce::String errorText;
    double loadSeconds = 0.0;

    std::atomic<int> stopRequest{kRunOn};
    std::atomic<bool> loaded{false};
    std::atomic<Clock> testClock{nullptr};
    std::atomic<int> chunkLimit;

    // The published toolpath, guarded by publishLock.
    mutable std::mutex publishLock;
    ToolpathSnapshot published;
    std::atomic<uint64_t> generation{0};

    mutable std::mutex selectionLock;
    std::shared_ptr<const std::vector<int32_t>> selectedLines;

    // Toolpaths the message thread let go of, freed by the preview thread.
    void FreeRetired();
    std::mutex retiredLock;
    std::vector<ToolpathSnapshot> retired; // guarded by retiredLock
    std::atomic<bool> hasRetired{false};
};

// The loader of the main window, set by the shell (null before and after);
// SetTheGCodeLoader also makes it the source of the interpreter's system
// parameters "_progress", "_runtime", "_linecount" and "_file_*", and waits
// for readers of the one it replaces before it returns.
extern std::atomic<GCode_Loader*> theGCodeLoader;
void SetTheGCodeLoader(GCode_Loader* loader);
