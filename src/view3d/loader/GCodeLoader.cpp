#include "view3d/loader/GCodeLoader.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/machine/MachineState.h"
#include "core/LargeBlocks.h"
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/params/StateProviders.h"
#include "platform/Memory.h"
#include "settings/SettingsData.h"
#include "view3d/loader/CoarseClock.h"
#include "view3d/loader/PreviewMoveQueue.h"
#include "view3d/loader/ToolpathBuilder.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <shared_mutex>
#include <stdexcept>
#include <thread>
#include <utility>

std::atomic<GCode_Loader*> theGCodeLoader{nullptr};

namespace {

// States of MainForm_State_CB.
constexpr int kStateCleared = static_cast<int>(MainFormState::ProgramCleared);
constexpr int kStateLoaded = static_cast<int>(MainFormState::ProgramLoaded);
constexpr int kStateError = static_cast<int>(MainFormState::ProgramError);
constexpr int kStateAborted = static_cast<int>(MainFormState::Aborted);
constexpr int kStateStoreReset = 4; // the main form takes no action on it
constexpr double kProgressBusy = 100.0;

const char* const kAbortedText = "Operation was aborted.";

bool OnPreviewMove(void* user, int line, const double position[kAxisCount], int kind, double feed)
{
    return user != nullptr && static_cast<PreviewMoveQueue*>(user)->Push(line, position, kind, feed);
}

bool OnPreviewArc(void* user, int line, const Interpreter::ArcSegmenter& chords, double feed)
{
    return user != nullptr && static_cast<PreviewMoveQueue*>(user)->PushArc(line, chords, feed);
}

void PostFraction(double fraction)
{
    MainForm_LoadProgress_CB(fraction);
}

void PostCleared()
{
    MainForm_State_CB(kStateStoreReset);
    MainForm_LoadProgress_CB(0.0);
    MainForm_State_CB(kStateCleared);
}

// Half of the machine's memory for the points at most: a program that makes
// more ends as out of memory instead of driving the system into swapping.
int DefaultChunkLimit()
{
    const double megabytes = juce::SystemStats::getMemorySizeInMegabytes();
    const double chunks = megabytes * 1048576.0 / 2.0 / static_cast<double>(ToolpathPointStore::kChunkBytes);
    return static_cast<int>(std::clamp(chunks, 64.0, static_cast<double>(ToolpathPointStore::kMaxChunks)));
}

bool BeginWrite(void* user, int timeoutMs)
{
    return static_cast<GCode_Loader*>(user)->BeginProgramWrite(timeoutMs);
}

void EndWrite(void* user, int then)
{
    static_cast<GCode_Loader*>(user)->EndProgramWrite(then);
}

// The thread of one run's builder, from the start of the run: Finish ends the
// moves and waits until the builder has stored the last of them, after which
// the builder belongs to the preview thread again, and throws what the
// builder threw. Left without Finish (the interpreter threw), the moves end
// all the same.
class BuilderThread {
public:
    template <typename Body>
    BuilderThread(PreviewMoveQueue& queue, Body body) : moves(queue), thread([this, body] { Run(body); })
    {
    }
    ~BuilderThread() { End(); }
    BuilderThread(const BuilderThread&) = delete;
    BuilderThread& operator=(const BuilderThread&) = delete;

    void Finish()
    {
        End();
        if (error != nullptr)
            std::rethrow_exception(std::exchange(error, nullptr));
    }

private:
    template <typename Body>
    void Run(Body& body)
    {
        try {
            body();
        } catch (...) {
            error = std::current_exception();
            moves.StopConsuming();
        }
    }
    // The builder takes the moves queued so far, or stops on a stop or a
    // move it refuses.
    void End()
    {
        if (!thread.joinable())
            return;
        moves.Finish();
        thread.join();
    }

    PreviewMoveQueue& moves;
    std::exception_ptr error; // written by the thread, read after the join
    std::thread thread;       // last: it starts at once
};

// A private interpreter set up from theInterp for one preview pass, its
// moves going to the queue.
std::unique_ptr<Interpreter::InterpCls> NewPreviewInterpreter(const PreviewSettings& settings, PreviewMoveQueue& moves)
{
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(&theProgram, &theInterp.setup, &theInterp.runtime);
    interp->transformation.Reset();
    interp->transformation.CopyStateFrom(theInterp.transformation);
    interp->segmentCallback = &OnPreviewMove;
    // The builder's thread walks the chords of the arcs.
    interp->arcChordsCallback = &OnPreviewArc;
    interp->segmentUser = &moves;
    interp->chordTolerance = settings.resolution;
    // Off the machine: nothing saved, no dialogs, no machine positions, no
    // comment commands, no script lines; the whole program.
    Interpreter::InterpSetup& setup = interp->setup;
    setup.PrepareOffMachineRun();
    setup.machinePositions = 0;
    setup.commentCommands = 0;
    setup.runScripts = 0;
    setup.loopLimit = settings.loopLimit;
    interp->runtime.linesRead = 0;
    interp->runtime.loopLimitHits = 0;
    return interp;
}

} // namespace

PreviewSettings PreviewSettings::FromSettings()
{
    PreviewSettings s;
    s.lineLimit = std::max(theSettings.displayLineLimit, 0);
    s.timeLimit = std::max(theSettings.displayTimeLimit, 0);
    s.loopLimit = std::max(theSettings.displayLoopLimit, 0);
    s.resolution = theSettings.displayResolution;
    for (int a = 0; a < kAxisCount; ++a)
        s.origin[a] = theSettings.displayAxisOrigin[a];
    s.colourTraverse = theSettings.color3DToolpathTraverse;
    s.colourLine = theSettings.color3DToolpathLine;
    s.colourArc = theSettings.color3DToolpathArc;
    s.colourSync = theSettings.color3DToolpathSync;
    s.colourProbe = theSettings.color3DToolpathProbe;
    s.depthAlpha = theSettings.color3DAlpha;
    return s;
}

GCode_Loader::GCode_Loader()
    : juce::Thread("GCodeLoader"), chunkLimit(DefaultChunkLimit()), published(std::make_shared<Toolpath>()),
      selectedLines(std::make_shared<const std::vector<int32_t>>())
{
    ProgramWriteHooks::Install(&BeginWrite, &EndWrite, this);
}

GCode_Loader::~GCode_Loader()
{
    ProgramWriteHooks::Remove(this);
    if (theGCodeLoader.load() == this)
        SetTheGCodeLoader(nullptr);
    {
        const std::lock_guard<std::mutex> guard(jobLock);
        exiting = true;
        loadPending = false;
        if (runActive)
            stopRequest.store(kDropped);
    }
    jobChanged.notify_all();
    signalThreadShouldExit();
    // The run looks at the stop before every move and line, so it ends
    // promptly; a thread is never killed, since that would leave locks held.
    if (!waitForThreadToExit(kStopTimeoutMs)) {
        MainFormHooks::PostLog("The preview thread did not stop within 30 s; waiting for it");
        waitForThreadToExit(-1);
    }
}

double GCode_Loader::Now() const
{
    if (const Clock clock = testClock.load())
        return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double GCode_Loader::LimitClock() const
{
    if (const Clock clock = testClock.load())
        return clock();
    return static_cast<double>(CoarseMilliseconds()) / 1000.0;
}

void GCode_Loader::EnsureThread()
{
    if (!isThreadRunning())
        startThread(juce::Thread::Priority::normal);
}

void GCode_Loader::RequestLoadLocked()
{
    loaded.store(false, std::memory_order_release);
    pendingSettings = PreviewSettings::FromSettings();
    loadPending = true;
    if (runActive)
        stopRequest.store(kDropped);
}

void GCode_Loader::CancelLocked(Stop why)
{
    loadPending = false;
    if (runActive)
        stopRequest.store(why);
}

void GCode_Loader::StartLoading()
{
    MainForm_LoadProgress_CB(kProgressBusy);
    {
        const std::lock_guard<std::mutex> guard(jobLock);
        if (exiting)
            return;
        RequestLoadLocked();
    }
    EnsureThread();
    jobChanged.notify_all();
}

void GCode_Loader::ClearPreview()
{
    MainForm_LoadProgress_CB(kProgressBusy);
    {
        const std::lock_guard<std::mutex> guard(jobLock);
        CancelLocked(kDropped);
        outcome = PreviewOutcome::None;
        errorText.clear();
        PublishEmpty();
    }
    jobChanged.notify_all();
    PostCleared();
}

void GCode_Loader::Reload()
{
    if (!IsLoaded())
        return;
    ClearPreview();
    StartLoading();
}

void GCode_Loader::RequestAbort()
{
    bool cancelledWaiting = false;
    {
        const std::lock_guard<std::mutex> guard(jobLock);
        cancelledWaiting = loadPending && !runActive;
        CancelLocked(kAborted);
        if (cancelledWaiting) {
            outcome = PreviewOutcome::Aborted;
            errorText = kAbortedText;
        }
    }
    jobChanged.notify_all();
    if (cancelledWaiting) {
        MainForm_LoadProgress_CB(0.0);
        MainForm_State_CB(kStateAborted, kAbortedText);
    }
}

bool GCode_Loader::IsBusy() const
{
    const std::lock_guard<std::mutex> guard(jobLock);
    return runActive || loadPending;
}

PreviewOutcome GCode_Loader::GetOutcome() const
{
    const std::lock_guard<std::mutex> guard(jobLock);
    return outcome;
}

juce::String GCode_Loader::GetErrorText() const
{
    const std::lock_guard<std::mutex> guard(jobLock);
    return errorText;
}

double GCode_Loader::GetLoadSeconds() const
{
    const std::lock_guard<std::mutex> guard(jobLock);
    return loadSeconds;
}

juce::String GCode_Loader::StartRefusal() const
{
    const std::lock_guard<std::mutex> guard(jobLock);
    if (runActive || loadPending)
        return "The program preview is still being made";
    if (theProgram.GetLineCount() <= 0)
        return "No program is loaded";
    if (loaded.load(std::memory_order_acquire))
        return {};
    switch (outcome) {
    case PreviewOutcome::Failed: return "The program preview failed:\n" + errorText;
    case PreviewOutcome::Aborted:
        return "The program preview was aborted; the program can start once a preview has succeeded";
    case PreviewOutcome::None:
    case PreviewOutcome::Loaded: break;
    }
    return "The program has not been previewed yet";
}

ToolpathSnapshot GCode_Loader::Snapshot() const
{
    const std::lock_guard<std::mutex> guard(publishLock);
    return published;
}

void GCode_Loader::Publish(std::unique_ptr<Toolpath> toolpath)
{
    ToolpathSnapshot old;
    {
        const std::lock_guard<std::mutex> guard(publishLock);
        toolpath->generation = generation.load(std::memory_order_relaxed) + 1;
        old = std::move(published);
        published = ToolpathSnapshot(std::move(toolpath));
        generation.store(published->generation, std::memory_order_release);
    }
    // The old toolpath goes with the last reader that holds it. A big one
    // takes a while to give back, so the message thread hands its share to
    // the preview thread.
    if (old != nullptr && juce::Thread::getCurrentThreadId() != getThreadId() &&
        juce::MessageManager::existsAndIsCurrentThread()) {
        {
            const std::lock_guard<std::mutex> guard(retiredLock);
            retired.push_back(std::move(old));
            hasRetired.store(true, std::memory_order_release);
        }
        jobChanged.notify_all();
    }
}

void GCode_Loader::PublishSketchWhenDue(const ToolpathBuilder& builder, std::chrono::steady_clock::time_point begun,
                                        std::chrono::steady_clock::time_point& next)
{
    const auto now = std::chrono::steady_clock::now();
    if (now < next)
        return;
    next = now + SketchPause(now - begun);
    std::unique_ptr<Toolpath> sketch = builder.Sketch(kSketchPoints);
    if (sketch == nullptr)
        return;
    // Only while this run is still wanted: a clear or a newer request has
    // published what belongs on show instead.
    const std::lock_guard<std::mutex> guard(jobLock);
    if (stopRequest.load() == kRunOn && !exiting)
        Publish(std::move(sketch));
}

void GCode_Loader::BuildFromQueue(ToolpathBuilder& builder, PreviewMoveQueue& moves)
{
    juce::Thread::setCurrentThreadName("PreviewBuilder");
    const auto begun = std::chrono::steady_clock::now();
    auto nextSketch = begun + kSketchInterval;
    bool refused = false;
    const auto store = [&](int line, const double* position, int type, double feed) {
        refused = !builder.OnMove(line, position, type, feed);
        return !refused;
    };
    while (moves.TakeBlock(store))
        PublishSketchWhenDue(builder, begun, nextSketch);
    if (refused)
        moves.StopConsuming();
}

void GCode_Loader::FreeRetired()
{
    std::vector<ToolpathSnapshot> freeing;
    {
        const std::lock_guard<std::mutex> guard(retiredLock);
        freeing.swap(retired);
        hasRetired.store(false, std::memory_order_release);
    }
}

void GCode_Loader::PublishEmpty()
{
    loaded.store(false, std::memory_order_release);
    Publish(std::make_unique<Toolpath>());
}

double GCode_Loader::GetEstimatedTime() const
{
    const ToolpathSnapshot toolpath = Snapshot();
    const ToolpathFigures& f = toolpath->Figures();
    if (f.loopsCut > 0)
        return 0.0;
    const double time = theSettings.displayRunTimeCorrection * f.totalTime;
    // The time of the lines the preview got to, for the whole program.
    if (f.stopLine > 0)
        return time * f.lineCount / f.stopLine;
    return time;
}

double GCode_Loader::GetProgressFraction() const
{
    const int32_t previewed = Snapshot()->Figures().linesExecuted;
    const MachineState* const machine = theMachineState.load();
    const double utilisation = machine != nullptr ? static_cast<double>(machine->bufferutil) : 0.0;
    const double done = theInterp.runtime.linesRead - 10.0 * utilisation;
    if (done <= 0.0 || previewed <= 0)
        return 0.0;
    if (done >= previewed)
        return 1.0;
    return done / previewed;
}

void GCode_Loader::SetSelectedLines(std::vector<int32_t> lines)
{
    auto selection = std::make_shared<const std::vector<int32_t>>(std::move(lines));
    const std::lock_guard<std::mutex> guard(selectionLock);
    selectedLines = std::move(selection);
}

std::shared_ptr<const std::vector<int32_t>> GCode_Loader::GetSelectedLines() const
{
    const std::lock_guard<std::mutex> guard(selectionLock);
    return selectedLines;
}

bool GCode_Loader::WaitUntilIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(jobLock);
    const auto idle = [this] { return !runActive && !loadPending; };
    if (timeoutMs < 0) {
        jobChanged.wait(lock, idle);
        return true;
    }
    return jobChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

bool GCode_Loader::HoldOff(std::unique_lock<std::mutex>& lock, int timeoutMs, bool& wasRunning)
{
    // The preview thread cannot wait for itself.
    if (juce::Thread::getCurrentThreadId() == getThreadId())
        return false;
    lock.lock();
    ++writers;
    wasRunning = runActive;
    if (runActive)
        stopRequest.store(kDropped);
    if (jobChanged.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [this] { return !runActive; }))
        return true;
    // Nothing changes now; the preview is made again once this run ends.
    --writers;
    loadPending = true;
    lock.unlock();
    jobChanged.notify_all();
    return false;
}

void GCode_Loader::ReleaseHold(std::unique_lock<std::mutex>& lock)
{
    --writers;
    const bool start = writers == 0 && loadPending && !exiting;
    lock.unlock();
    if (start)
        EnsureThread();
    jobChanged.notify_all();
}

bool GCode_Loader::RunHeldOff(const std::function<void()>& change, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(jobLock, std::defer_lock);
    bool wasRunning = false;
    if (!HoldOff(lock, timeoutMs, wasRunning))
        return false;
    // The dropped preview is made again, with the changed state.
    if (wasRunning)
        loadPending = true;
    lock.unlock();
    struct Release {
        GCode_Loader& loader;
        std::unique_lock<std::mutex>& lock;
        ~Release()
        {
            lock.lock();
            loader.ReleaseHold(lock);
        }
    } release{*this, lock};
    change();
    return true;
}

bool GCode_Loader::BeginProgramWrite(int timeoutMs)
{
    // The preview thread only reads the program.
    std::unique_lock<std::mutex> lock(jobLock, std::defer_lock);
    bool wasRunning = false;
    if (!HoldOff(lock, timeoutMs, wasRunning))
        return false;
    // What is published belongs to the text that is about to change.
    outcome = PreviewOutcome::None;
    errorText.clear();
    PublishEmpty();
    return true;
}

void GCode_Loader::EndProgramWrite(int then)
{
    bool start = false;
    {
        const std::lock_guard<std::mutex> guard(jobLock);
        --writers;
        switch (static_cast<ProgramWriteScope::Then>(then)) {
        case ProgramWriteScope::Then::Preview: RequestLoadLocked(); break;
        case ProgramWriteScope::Then::ClearPreview: loadPending = false; break;
        case ProgramWriteScope::Then::Nothing: break;
        }
        start = writers == 0 && loadPending && !exiting;
    }
    // The preview of the old text was withdrawn when the write began: either
    // a new one is on its way, or the main form hears that it is gone.
    MainForm_LoadProgress_CB(kProgressBusy);
    if (start)
        EnsureThread();
    else
        PostCleared();
    jobChanged.notify_all();
}

namespace {

// What a finished run or the freed previews leave behind would otherwise
// stay resident beside the preview (the sketches' regions kept for the next
// store, the queue's and the builder's freed lists in the heap) until the
// next program is opened.
void ReturnIdleMemory()
{
    LargeBlocks::ReleaseCache();
    Platform::ReturnFreedMemory();
}

} // namespace

void GCode_Loader::run()
{
    std::unique_lock<std::mutex> lock(jobLock);
    for (;;) {
        jobChanged.wait(lock, [this] {
            return exiting || hasRetired.load(std::memory_order_acquire) || (loadPending && writers == 0);
        });
        if (exiting)
            return;
        if (hasRetired.load(std::memory_order_acquire)) {
            lock.unlock();
            FreeRetired();
            ReturnIdleMemory();
            lock.lock();
            continue;
        }
        loadPending = false;
        runActive = true;
        stopRequest.store(kRunOn);
        const PreviewSettings settings = pendingSettings;
        lock.unlock();
        RunPreview(settings);
        ReturnIdleMemory();
        lock.lock();
        runActive = false;
        jobChanged.notify_all();
    }
}

void GCode_Loader::RunPreview(const PreviewSettings& settings)
{
    const double begun = Now();
    MainForm_LoadProgress_CB(kProgressBusy);
    {
        const std::lock_guard<std::mutex> guard(jobLock);
        PublishEmpty();
    }
    MainForm_State_CB(kStateStoreReset);
    MainForm_State_CB(kStateCleared);

    const int lineCount = theProgram.GetLineCount();
    juce::String error;
    std::unique_ptr<Toolpath> toolpath;
    try {
        ToolpathBuilder builder(settings, lineCount, &stopRequest, &PostFraction);
        builder.SetChunkLimit(chunkLimit.load());
        bool limitStopped = false;
        int stopLine = 0;
        int linesExecuted = 0;
        int loopsCut = 0;
        auto stopWanted = [this] { return stopRequest.load(std::memory_order_relaxed) != kRunOn; };

        if (lineCount <= 0) {
            error = "Program is empty";
        } else if (!builder.Begin()) {
            error = builder.FailureText();
        } else {
            PreviewMoveQueue moves(&stopRequest);
            BuilderThread building(moves, [&] { BuildFromQueue(builder, moves); });
            auto interp = NewPreviewInterpreter(settings, moves);
            const double start = LimitClock();
            int result = 0;
            while ((result = interp->ScanLine()) == 0) {
                if (stopWanted()) {
                    result = 2;
                    break;
                }
            }
            if (result == -1) {
                interp->Reset();
                result = interp->exec.Cmd_Program_Begin();
                // The limits are looked at between lines only: the first line
                // always runs.
                bool first = true;
                while (result == 0) {
                    if (!first) {
                        // A move the builder refused ends the run as a stop
                        // would; its failure is the run's error.
                        if (stopWanted() || moves.ConsumerStopped()) {
                            result = 2;
                            break;
                        }
                        const bool lineLimitReached =
                            settings.lineLimit > 0 && interp->runtime.linesRead >= settings.lineLimit;
                        const bool timeLimitReached =
                            settings.timeLimit > 0 && LimitClock() - start >= settings.timeLimit;
                        if (lineLimitReached || timeLimitReached) {
                            limitStopped = true;
                            stopLine = interp->runtime.frames[0].lineCounter;
                            result = 2;
                            break;
                        }
                    }
                    first = false;
                    result = interp->ProcessLine();
                }
                interp->exec.Cmd_Program_End(result);
            }
            linesExecuted = interp->runtime.linesRead;
            loopsCut = static_cast<int>(interp->runtime.loopLimitHits);
            building.Finish();
            if (builder.GetFailure() != ToolpathBuilder::Failure::None) {
                error = builder.FailureText();
            } else if (!stopWanted()) {
                error = interp->GetErrorText();
                if (error.isEmpty() && result == 1)
                    error = "Unknown error!";
            }
        }

        if (error.isEmpty() && !stopWanted()) {
            ToolpathFigures& figures = builder.Result().figures;
            figures.linesExecuted = linesExecuted;
            figures.stopLine = stopLine;
            figures.limitStopped = limitStopped;
            figures.loopsCut = loopsCut;
            if (builder.FinishColours() && builder.CopyRuns(limitStopped, stopLine)) {
                figures.loaded = true;
                toolpath = builder.Take();
            } else if (builder.GetFailure() != ToolpathBuilder::Failure::None) {
                error = builder.FailureText();
            }
        }
    } catch (const std::bad_alloc&) {
        error = "Out of memory: the preview could not be made";
        toolpath.reset();
    } catch (const std::exception& e) {
        error = juce::String("The preview failed: ") + e.what();
        toolpath.reset();
    }

    int state = kStateLoaded;
    juce::String text;
    {
        const std::lock_guard<std::mutex> guard(jobLock);
        const int why = stopRequest.load();
        // Dropped for a newer request or a program writer, which post what
        // follows.
        if (why == kDropped || exiting)
            return;
        loadSeconds = Now() - begun;
        // A sketch of what was made so far is no preview of the program: a
        // failed or aborted run shows none.
        if ((why == kAborted || toolpath == nullptr) && Snapshot()->PointCount() > 0)
            Publish(std::make_unique<Toolpath>());
        if (why == kAborted) {
            outcome = PreviewOutcome::Aborted;
            errorText = kAbortedText;
            state = kStateAborted;
        } else if (toolpath == nullptr) {
            outcome = PreviewOutcome::Failed;
            errorText = error.isNotEmpty() ? error : juce::String("Unknown error!");
            state = kStateError;
        } else {
            outcome = PreviewOutcome::Loaded;
            errorText.clear();
            Publish(std::move(toolpath));
            loaded.store(true, std::memory_order_release);
        }
        text = errorText;
    }
    if (state == kStateLoaded)
        MainForm_State_CB(kStateStoreReset);
    MainForm_LoadProgress_CB(0.0);
    MainForm_State_CB(state, text);
}

// ---- The source of the interpreter's system parameters.

namespace {

std::shared_mutex& ProviderLock()
{
    static std::shared_mutex lock;
    return lock;
}

GCode_Loader* providerLoader = nullptr; // guarded by ProviderLock()

void FillPreviewFigures(Interpreter::StateProviders::PreviewFigures& out)
{
    const std::shared_lock<std::shared_mutex> guard(ProviderLock());
    if (providerLoader == nullptr)
        return;
    const ToolpathSnapshot toolpath = providerLoader->Snapshot();
    const ToolpathFigures& f = toolpath->Figures();
    out.linesRun = f.linesExecuted;
    out.limitLine = f.stopLine;
    out.loopsCut = f.loopsCut;
    out.minAll = f.minAll;
    out.maxAll = f.maxAll;
    out.minRapid = f.minTraverse;
    out.maxRapid = f.maxTraverse;
    out.minFeed = f.minFeed;
    out.maxFeed = f.maxFeed;
    out.totalLength = f.totalLength;
    out.totalTime = f.totalTime;
    out.progressFraction = providerLoader->GetProgressFraction();
    out.estimatedTime = providerLoader->GetEstimatedTime();
}

} // namespace

void SetTheGCodeLoader(GCode_Loader* loader)
{
    {
        const std::unique_lock<std::shared_mutex> guard(ProviderLock());
        providerLoader = loader;
        theGCodeLoader.store(loader);
    }
    Interpreter::StateProviders::SetPreviewFigures(loader != nullptr ? &FillPreviewFigures : nullptr);
}
