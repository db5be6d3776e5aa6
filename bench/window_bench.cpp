// The main window built in this process as the program builds it (the
// program's parts, the simulated controller, a profile of its own), on the X
// display (run under xvfb-run; skipped without one):
// - OpenStall/N: a generated CAM-like program of N lines (bench/CamProgram.h)
//   opened through the program's own open (File/Open's ProgramFiles) until
//   its preview is loaded and drawn whole by the 3D view. "stall_ms": the
//   longest the message thread went without running a 1 ms timer meanwhile
//   (goal: at most 50; "stalls_over_50ms" counts those over it);
//   "held_ms": the longest such gap less the time the thread waited in it
//   for a processor, what held it other than the machine's load (its own
//   work, locks, the X server, a late timer thread; "held_over_50ms" counts
//   those over 50 ms); "idle_stall_ms": the same over as long with nothing
//   opening, right before, for the machine's own noise; "message_wait_ms"
//   (and "idle_message_wait_ms"): the longest a message posted every 2 ms
//   from another thread waited before the message thread handled it, which
//   leaves out how late the framework's timer thread was; "listing_s": until
//   the listing has the rows; "preview_s": until the preview is loaded;
//   until then "preview_frames": the frames the 3D view drew (of the
//   sketches), "preview_drawing_cpu_s": the CPU time of the drawing (the
//   render thread and Mesa's llvmpipe threads), "preview_cpu_s" and
//   "preview_wait_s": how long the preview thread was on a processor and
//   how long it waited for one;
//   "drawn_s": until the 3D view has drawn it whole; "bytes_per_line": what
//   the process's resident memory grew by with the program open, over its
//   lines (text, index, preview store, the view's buffers and the driver's
//   memory for drawing it, after five more frames, all told; goal: at most
//   300); "load": the machine's load average meanwhile;
//   "message_thread_nice": the message thread's nice value (the program
//   raises itself only with CAP_SYS_NICE).
//   With KORV_STALL_SAMPLES=1 each open also prints its longest gaps: how
//   long, when, how much of it the message thread ran, waited for a
//   processor or was blocked, and the stacks sampled from it and from the
//   framework's timer thread meanwhile (StallSampler.h).
// - Idle: nothing loaded, nothing running, for 30 s, the main window alone
//   (the start-up checks' alerts closed; "windows": the windows on the
//   desktop meanwhile): the whole process's CPU time as a share of one core
//   in percent (goal: under 5), and the busiest threads' shares.
#include "CamProgram.h"
#include "StallSampler.h"
#include "ThreadCpu.h"

#include "app/mainform/MainForm.h"
#include "app/shell/Entry.h"
#include "app/shell/MainWindow.h"
#include "commands/files/ProgramFiles.h"
#include "interpreter/LineList.h"
#include "interpreter/run/HeadlessRun.h"
#include "kit/snapshot/StandIn.h"
#include "parts/ShellParts.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/view/Comp_OpenGL.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace juce {
// The framework's own step of its message loop: handles the next message,
// waiting for one when none is pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

double ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double NowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// How long the calling thread has waited for a processor in all (the
// scheduler's run-queue time, /proc/thread-self/schedstat), in ms; read
// through a descriptor kept open so that a read costs a few microseconds.
class RunQueueWait {
public:
    RunQueueWait() : fd(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunQueueWait()
    {
        if (fd >= 0)
            close(fd);
    }
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;

    double Ms() const
    {
        char text[96] = {};
        if (fd < 0 || pread(fd, text, sizeof text - 1, 0) <= 0)
            return 0;
        unsigned long long ranNs = 0, waitedNs = 0;
        if (std::sscanf(text, "%llu %llu", &ranNs, &waitedNs) != 2)
            return 0;
        return static_cast<double>(waitedNs) * 1e-6;
    }

private:
    int fd;
};

// The longest gap between two callbacks of a 1 ms timer on the message
// thread: how long the thread was held by anything else; with sampling on,
// also what held it (korvbench::StallSampler). A gap less the time the
// thread spent waiting for a processor in it is what the process itself
// held the thread for (its own work, or waits on locks and the X server):
// on a loaded machine the scheduler's share can be most of a gap.
class StallWatch : private juce::Timer {
public:
    explicit StallWatch(bool sampling) : sampling(sampling) {}
    void Begin()
    {
        worst = 0;
        over50 = 0;
        worstHeld = 0;
        heldOver50 = 0;
        // The descriptor names the thread that opens it: the message thread.
        queue = std::make_unique<RunQueueWait>();
        last = NowMs();
        lastQueued = queue->Ms();
        if (sampling)
            sampler.Begin();
        startTimer(1);
    }
    double End()
    {
        stopTimer();
        sampler.End();
        return worst;
    }
    // The longest gap less its time waiting for a processor.
    double WorstHeld() const { return worstHeld; }
    // Gaps whose held time was over 50 ms.
    int HeldOver50() const { return heldOver50; }
    // The longest gaps and the stacks sampled within them, times counted
    // from originMs (korvbench::StallSampler::NowMs).
    std::string Report(double originMs) const { return sampling ? sampler.Report(originMs) : std::string(); }
    // When the longest gap ended (NowMs).
    double WorstAt() const { return worstAt; }
    // Gaps over 50 ms.
    int Over50() const { return over50; }

private:
    void timerCallback() override
    {
        if (sampling)
            sampler.Tick();
        const double now = NowMs();
        const double queued = queue->Ms();
        const double gap = now - last;
        const double held = gap - (queued - lastQueued);
        if (gap > 50.0)
            ++over50;
        if (gap > worst) {
            worst = gap;
            worstAt = now;
        }
        if (held > 50.0)
            ++heldOver50;
        worstHeld = std::max(worstHeld, held);
        last = now;
        lastQueued = queued;
    }
    std::unique_ptr<RunQueueWait> queue;
    double lastQueued = 0;
    double worstHeld = 0;
    int heldOver50 = 0;
    double last = 0;
    double worst = 0;
    double worstAt = 0;
    int over50 = 0;
    const bool sampling;
    korvbench::StallSampler sampler;
};

// The longest a message posted to the message thread waited there before it
// was handled: a thread of its own posts one every 2 ms with the time it
// was posted. Unlike the timer's gaps this leaves out how late the
// framework's timer thread is, so it is the message thread's own hold (and
// how long it waited for a processor).
class MessageLatency {
public:
    void Begin()
    {
        End();
        state = std::make_shared<State>();
        poster = std::thread([s = state] {
            while (s->posting.load()) {
                const double posted = NowMs();
                juce::MessageManager::callAsync([s, posted] {
                    const double waited = NowMs() - posted;
                    if (waited > s->worst.load())
                        s->worst.store(waited);
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The longest wait; messages still on their way count no more.
    double End()
    {
        if (state == nullptr)
            return 0;
        state->posting.store(false);
        if (poster.joinable())
            poster.join();
        const double worst = state->worst.load();
        state.reset();
        return worst;
    }
    ~MessageLatency() { End(); }

private:
    struct State {
        std::atomic<bool> posting{true};
        std::atomic<double> worst{0};
    };
    std::shared_ptr<State> state;
    std::thread poster;
};

// Runs the message loop until done() holds or timeoutMs passed.
bool Pump(const std::function<bool()>& done, double timeoutMs)
{
    const double deadline = NowMs() + timeoutMs;
    while (!done()) {
        if (NowMs() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

// The program's main window, once per process, as the program builds it.
class Window {
public:
    static Window* Get()
    {
        static Window window;
        return window.ready ? &window : nullptr;
    }

    GCode_Loader* Loader() const { return theGCodeLoader.load(); }
    ProgramFiles* Files() const { return TheProgramFiles(); }
    View3D::OpenGL_Context& Renderer() const { return theComp_OpenGL->Renderer(); }

private:
    Window()
    {
        UiSnapshot::InstallStandInApplication();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        if (!UiSnapshot::HasDisplay())
            return;
        Interpreter::LoadRunSettings({});
        const juce::File profile = root.dir().getChildFile("Bench");
        profile.createDirectory();
        SetSettingText(theSettings.profilesFolder, root.dir().getFullPathName() + juce::File::getSeparatorString());
        SetSettingText(theSettings.profileName, "Bench");
        theSettings.connectionPrimaryDevice = 0; // the simulator
        theSettings.displayLineLimit = 0;
        theSettings.displayTimeLimit = 0;
        theSettings.displayLoopLimit = 0;
        ShellParts::InstallProgramParts(ShellParts::Get());
        ShellParts::Get().makeTextChannel = nullptr;
        InstallMainFormHooks();
        window = std::make_unique<MainWindow>();
        window->setSize(1280, 900);
        ready = window->IsReady() && theComp_OpenGL != nullptr && TheProgramFiles() != nullptr &&
                Pump([] { return theComp_OpenGL->Renderer().HasContext(); }, 60000);
    }

    korvtest::TempDir root;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<MainWindow> window;
    bool ready = false;
};

juce::File CamProgram(long lines)
{
    static korvtest::TempDir dir;
    static std::map<long, juce::File> made;
    if (auto found = made.find(lines); found != made.end())
        return found->second;
    const juce::File file = dir.file("cam" + juce::String(lines) + ".nc");
    if (!korvbench::WriteCamProgram(file.getFullPathName().toStdString(), lines))
        return {};
    made[lines] = file;
    return file;
}

bool PreviewDrawnWhole(Window& w)
{
    GCode_Loader* loader = w.Loader();
    return loader != nullptr && !w.Files()->IsOpening() && !loader->IsBusy() && loader->IsLoaded() &&
           w.Renderer().HasToolpath() && w.Renderer().IsToolpathComplete() &&
           w.Renderer().ShownGeneration() == loader->PublishedGeneration();
}

void OpenStall(benchmark::State& state)
{
    Window* w = Window::Get();
    if (w == nullptr) {
        state.SkipWithError("no X display, or the main window did not start (run under xvfb-run)");
        return;
    }
    const long lines = state.range(0);
    const juce::File file = CamProgram(lines);
    if (file == juce::File()) {
        state.SkipWithError("the program could not be written");
        return;
    }
    // KORV_STALL_SAMPLES=1: print the longest gaps of each open and what the
    // message thread ran in them.
    const char* const samplingSetting = std::getenv("KORV_STALL_SAMPLES");
    const bool sampling = samplingSetting != nullptr && std::string(samplingSetting) == "1";
    StallWatch watch(sampling);
    MessageLatency latency;
    for (auto _ : state) {
        w->Files()->CloseProgram();
        Pump([&] { return !w->Loader()->IsBusy(); }, 60000);
        Pump([] { return false; }, 3000); // what the close gave back is gone
        const double residentBefore = ResidentBytes();
        const double load0 = LoadAverage();

        watch.Begin();
        latency.Begin();
        const double began = NowMs();
        Pump([] { return false; }, 5000);
        state.counters["idle_stall_ms"] = watch.End();
        state.counters["idle_message_wait_ms"] = latency.End();

        watch.Begin();
        latency.Begin();
        const double opened = NowMs();
        const double sampleOrigin = korvbench::StallSampler::NowMs();
        // What the preview thread and the drawing spent until the preview
        // was loaded (the drawing: the render thread and Mesa's llvmpipe
        // threads, which it wakes for each frame).
        const int frames0 = w->Renderer().framesDrawn.load();
        const korvbench::ThreadTimes loader0 = korvbench::ThreadTimesOf("GCodeLoader");
        const double drawing0 = korvbench::ThreadTimesOf("OpenGL Renderer").onCpu +
                                korvbench::ThreadTimesOf("llvmpipe").onCpu;
        w->Files()->OpenGCodeFile(file.getFullPathName());
        double listing = 0, preview = 0;
        const bool drawn = Pump(
            [&] {
                const double now = NowMs();
                if (listing == 0 && !w->Files()->IsOpening() && theProgram.GetLineCount() > 0)
                    listing = now;
                if (preview == 0 && w->Loader()->IsLoaded()) {
                    preview = now;
                    const korvbench::ThreadTimes loader = korvbench::ThreadTimesOf("GCodeLoader");
                    state.counters["preview_frames"] = w->Renderer().framesDrawn.load() - frames0;
                    state.counters["preview_cpu_s"] = loader.onCpu - loader0.onCpu;
                    state.counters["preview_wait_s"] = loader.waiting - loader0.waiting;
                    state.counters["preview_drawing_cpu_s"] = korvbench::ThreadTimesOf("OpenGL Renderer").onCpu +
                                                              korvbench::ThreadTimesOf("llvmpipe").onCpu - drawing0;
                }
                return PreviewDrawnWhole(*w);
            },
            600000);
        const double done = NowMs();
        state.counters["stall_ms"] = watch.End();
        state.counters["message_wait_ms"] = latency.End();
        state.counters["stall_at_s"] = (watch.WorstAt() - opened) / 1000.0;
        state.counters["stalls_over_50ms"] = watch.Over50();
        state.counters["held_ms"] = watch.WorstHeld();
        state.counters["held_over_50ms"] = watch.HeldOver50();
        if (sampling)
            std::fprintf(stderr, "OpenStall/%ld, the message thread's longest gaps:\n%s", lines,
                         watch.Report(sampleOrigin).c_str());
        if (!drawn) {
            state.SkipWithError("the preview was not drawn within 10 minutes");
            return;
        }
        state.counters["listing_s"] = (listing - opened) / 1000.0;
        state.counters["preview_s"] = (preview - opened) / 1000.0;
        state.counters["drawn_s"] = (done - opened) / 1000.0;
        state.counters["lines"] = static_cast<double>(theProgram.GetLineCount());
        state.counters["points"] = w->Loader()->Snapshot()->PointCount();
        // A few more frames of the whole toolpath: the driver's memory for
        // drawing it counts too.
        const int framesDrawnWhole = w->Renderer().framesDrawn.load();
        Pump([&] { return w->Renderer().framesDrawn.load() >= framesDrawnWhole + 5; }, 10000);
        state.counters["bytes_per_line"] = (ResidentBytes() - residentBefore) / static_cast<double>(lines);
        state.counters["load"] = (load0 + LoadAverage()) / 2.0;
        // The process raises itself only with CAP_SYS_NICE (or a nice limit).
        state.counters["message_thread_nice"] = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        (void)began;
    }
    w->Files()->CloseProgram();
    Pump([&] { return !w->Loader()->IsBusy(); }, 60000);
}

// Closes the alerts that are open (the start-up checks' warnings about the
// bench's own profile): an idle program shows its main window alone, and
// every window on the desktop has a frame timer of its own.
void CloseAlerts()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = modal.getNumModalComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal.getModalComponent(i)))
            alert->exitModalState(0);
    Pump([] { return false; }, 500);
}

void Idle(benchmark::State& state)
{
    Window* w = Window::Get();
    if (w == nullptr) {
        state.SkipWithError("no X display, or the main window did not start (run under xvfb-run)");
        return;
    }
    for (auto _ : state) {
        w->Files()->CloseProgram();
        Pump([] { return false; }, 3000);
        CloseAlerts();
        const double load0 = LoadAverage();
        const double cpu0 = ProcessCpuSeconds();
        const std::map<std::string, double> threads0 = korvbench::ThreadCpuSeconds();
        const int frames0 = w->Renderer().framesDrawn.load();
        const double wall0 = NowMs();
        // The message loop runs as the program's does, waiting for the next
        // message (runDispatchLoopUntil would poll every millisecond).
        while (NowMs() - wall0 < static_cast<double>(state.range(0)) * 1000.0)
            juce::dispatchNextMessageOnSystemQueue(false);
        const double wall = (NowMs() - wall0) / 1000.0;
        state.counters["process_pct"] = 100.0 * (ProcessCpuSeconds() - cpu0) / wall;
        state.counters["frames_per_s"] = (w->Renderer().framesDrawn.load() - frames0) / wall;
        // The busiest threads, each as a share of a core.
        std::vector<std::pair<double, std::string>> shares;
        for (const auto& [name, seconds] : korvbench::ThreadCpuSeconds()) {
            const auto before = threads0.find(name);
            shares.emplace_back(100.0 * (seconds - (before != threads0.end() ? before->second : 0.0)) / wall, name);
        }
        std::sort(shares.rbegin(), shares.rend());
        for (size_t i = 0; i < shares.size() && i < 4; ++i)
            state.counters[shares[i].second + "_pct"] = shares[i].first;
        state.counters["load"] = (load0 + LoadAverage()) / 2.0;
        state.counters["windows"] = juce::Desktop::getInstance().getNumComponents();
    }
}

} // namespace

BENCHMARK(OpenStall)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(Idle)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
