// The 3D view as a user meets it: the real program started on an X server of
// its own (Xvfb, Mesa's software renderer), a generated CAM-like program of
// range(0) lines (bench/CamProgram.h: a 3D surfacing raster with Z changes)
// opened over the control socket without the preview's limits, and the
// view, at its default camera and the window's default size, turned, panned
// and zoomed through X events (xdotool, one process per gesture so that the
// events come at an even pace):
// - turn: a right-button drag of 200 steps of 3 pixels, one every 30 ms,
//   out and back inside the view;
// - pan: a left-button drag of 200 steps likewise;
// - zoom: 60 wheel steps, one every 50 ms, in and then out;
// - hover: 40 pointer moves of (3, 2) pixels without a button, one every
//   50 ms, out and back (each asks for a pick and a frame with the line
//   under the pointer highlighted).
// "<gesture>_settle_ms" (zoom, hover): from the end of the gesture until the
// view drew its last frame for it (its frame and pick counts then stand
// still for 3 s), and "<gesture>_settle_frame_ms" that frame's time:
// how long the view lags behind the pointer.
// range(1): threads that keep as many cores busy beside it meanwhile (0 or
// 2), for the machine's other load.
// Counters per gesture: "<gesture>_fps", the frames the view drew meanwhile
// (its drawn-frame count, the view's text in the "ui" reply) over the
// gesture's time; "<gesture>_grab_fps", the distinct pictures of the view's
// region grabbed from the X server every 15 ms, over the same time (what a
// user sees change; goal for turning: at least 10 at 1M and at 10M lines);
// "<gesture>_first_ms": from the gesture's start (the pointer moved into the
// view, which asks for a whole frame with a pick, and resting there for
// 100 ms) until the view first showed something else; "<gesture>_picks"
// and "<gesture>_abandoned": picks done and whole frames left unfinished
// for a newer camera meanwhile;
// "<gesture>_render_cpu": the share of one core that the program's render
// thread and Mesa's drawing threads used meanwhile.
// "still_frame_ms" (and "still_stride", 1): the frame that draws the whole
// path once the view stands still again.
// Memory: "bytes_per_line_loaded", what the program's resident memory (from
// /proc) grew by from before the open to the preview drawn whole, over the
// lines; "bytes_per_line_after": the same after the three gestures (goal:
// at most 300). "load_s": from the open until the view drew the preview
// whole; "load": the machine's load average at the end.
// With KORV_BENCH_PICTURES naming a folder, the last picture grabbed during
// each gesture is written there ("turn-<lines>-<busy>.ppm", ...), to look
// at.
// Run it under xvfb-run or with a DISPLAY (the program gets a display of its
// own either way); without Xvfb or xdotool it skips.
#include "BusyCores.h"
#include "CamProgram.h"
#include "ThreadCpu.h"
#include "WindowSession.h"

#include "app/shell/kit/ProgramDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// The resident memory of a process in bytes (VmRSS), 0 when unknown.
double ResidentBytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) * 1024.0;
    return 0;
}

// CPU seconds of the threads of process pid that draw: the framework's
// render thread and Mesa's llvmpipe threads.
double DrawingCpuSeconds(int pid)
{
    double seconds = 0;
    korvbench::ForEachThreadOf(pid, [&](int, const std::string& dir, const std::string& name) {
        if (name.rfind("OpenGL", 0) != 0 && name.rfind("llvmpipe", 0) != 0)
            return;
        double ns = 0;
        if (std::ifstream(dir + "/schedstat") >> ns)
            seconds += ns * 1e-9;
    });
    return seconds;
}

// The frames the view has drawn, from its text in the "ui" reply
// ("<n> frames, ..."); -1 when the view was not found.
struct ViewState {
    long frames = -1;
    bool complete = false;
    int stride = 0;          // the toolpath's thinning in the last frame
    double frameMs = 0;      // how long the last frame took to draw
    long picks = 0;          // picking passes done (a mouse move asks for one)
    long abandoned = 0;      // whole frames left for a newer camera
    std::optional<UiItem> item;
};
ViewState ReadView(ProgramSession& program)
{
    ViewState state;
    const auto ui = program.Control().Ui("Comp_OpenGL");
    if (!ui)
        return state;
    const UiItem* view = ui->Find("Comp_OpenGL");
    if (view == nullptr)
        return state;
    state.item = *view;
    state.frames = std::atol(view->text.c_str());
    state.complete = view->text.find("toolpath complete") != std::string::npos;
    if (const size_t at = view->text.find("stride "); at != std::string::npos)
        state.stride = std::atoi(view->text.c_str() + at + 7);
    if (const size_t at = view->text.find("complete, "); at != std::string::npos)
        state.picks = std::atol(view->text.c_str() + at + 10);
    if (const size_t at = view->text.find("picks, "); at != std::string::npos)
        state.abandoned = std::atol(view->text.c_str() + at + 7);
    if (const size_t at = view->text.find(" ms,"); at != std::string::npos) {
        const size_t from = view->text.rfind(' ', at - 1);
        state.frameMs = std::atof(view->text.c_str() + from + 1);
    }
    return state;
}

// Grabs a region of the X display every period and counts the distinct
// pictures it saw, on a thread of its own between Start and Stop.
class DistinctGrabs {
public:
    DistinctGrabs(const std::string& display, const UiItem& region) : name(display), area(region) {}
    ~DistinctGrabs() { Stop(); }

    void Start()
    {
        running = true;
        worker = std::thread([this] { Run(); });
    }
    // Milliseconds from Start to the first picture unlike the first one
    // (-1: none).
    double FirstChangeMs() const { return firstChangeMs; }
    // With a file name, the last picture grabbed is written there (PPM).
    void KeepLastPicture(const std::string& file) { picture = file; }
    long Stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        if (!picture.empty() && !kept.empty()) {
            if (std::FILE* out = std::fopen(picture.c_str(), "wb")) {
                std::fprintf(out, "P6\n%d %d\n255\n", keptWidth, keptHeight);
                std::fwrite(kept.data(), 1, kept.size(), out);
                std::fclose(out);
            }
            kept.clear();
        }
        return static_cast<long>(seen.size());
    }

private:
    void Run()
    {
        Display* x = XOpenDisplay(name.c_str());
        if (x == nullptr)
            return;
        const Window root = DefaultRootWindow(x);
        uint64_t last = 0;
        const auto started = Clock::now();
        while (running) {
            const auto next = Clock::now() + std::chrono::milliseconds(15);
            if (XImage* image = XGetImage(x, root, area.x, area.y, static_cast<unsigned>(area.w),
                                          static_cast<unsigned>(area.h), AllPlanes, ZPixmap)) {
                const uint64_t hash = Hash(image);
                if (!picture.empty())
                    Keep(image);
                XDestroyImage(image);
                if (hash != last)
                    seen.insert(hash);
                if (seen.size() == 2 && firstChangeMs < 0)
                    firstChangeMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                last = hash;
            }
            std::this_thread::sleep_until(next);
        }
        XCloseDisplay(x);
    }
    // The last grab, as RGB rows.
    void Keep(XImage* image)
    {
        kept.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3);
        size_t i = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                kept[i++] = static_cast<unsigned char>(p >> 16);
                kept[i++] = static_cast<unsigned char>(p >> 8);
                kept[i++] = static_cast<unsigned char>(p);
            }
        keptWidth = image->width;
        keptHeight = image->height;
    }
    static uint64_t Hash(const XImage* image)
    {
        uint64_t h = 1469598103934665603ull; // FNV-1a
        const auto* bytes = reinterpret_cast<const unsigned char*>(image->data);
        const size_t size = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height);
        for (size_t i = 0; i < size; i += 4) {
            h ^= static_cast<uint64_t>(bytes[i]) | static_cast<uint64_t>(bytes[i + 1]) << 8
                 | static_cast<uint64_t>(bytes[i + 2]) << 16;
            h *= 1099511628211ull;
        }
        return h;
    }

    std::string name;
    UiItem area;
    std::atomic<bool> running{false};
    std::thread worker;
    std::unordered_set<uint64_t> seen;
    double firstChangeMs = -1;
    std::string picture;
    std::vector<unsigned char> kept;
    int keptWidth = 0, keptHeight = 0;
};

bool Xdotool(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    return korvtest::RunAndCapture(argv, 120000).exitCode == 0;
}

// The pointer moved from beside the view to its centre, where it rests for
// 100 ms: a user who reaches for the view (the moves ask for a whole frame
// with a pick).
std::vector<std::string> Enter(const UiItem& view)
{
    return {"mousemove", std::to_string(view.x + view.w + 20), std::to_string(view.CentreY()), "mousemove",
            std::to_string(view.CentreX() + 10), std::to_string(view.CentreY()), "mousemove",
            std::to_string(view.CentreX()), std::to_string(view.CentreY()), "sleep", "0.1"};
}

// A drag with button from the view's centre: steps moves of (dx, dy), one
// every 30 ms, out and back (a quarter of them one way, a half the other,
// a quarter back), so that it stays inside the view.
std::vector<std::string> Drag(const UiItem& view, int button, int steps, int dx, int dy)
{
    std::vector<std::string> w = Enter(view);
    w.insert(w.end(), {"mousedown", std::to_string(button)});
    for (int i = 0; i < steps; ++i) {
        const int quarter = 4 * i / steps;
        const int sign = quarter == 1 || quarter == 2 ? -1 : 1;
        w.insert(w.end(), {"mousemove_relative", "--", std::to_string(sign * dx), std::to_string(sign * dy), "sleep",
                           "0.03"});
    }
    w.insert(w.end(), {"mouseup", std::to_string(button)});
    return w;
}

std::vector<std::string> Wheel(const UiItem& view, int steps)
{
    std::vector<std::string> w = Enter(view);
    for (int i = 0; i < 2 * steps; ++i)
        w.insert(w.end(), {"click", i < steps ? "4" : "5", "sleep", "0.05"});
    return w;
}

// The pointer moved over the view without a button: steps moves of (dx, dy),
// one every 50 ms (each asks for a pick and a frame with the line under the
// pointer highlighted).
std::vector<std::string> Hover(const UiItem& view, int steps, int dx, int dy)
{
    std::vector<std::string> w = Enter(view);
    for (int i = 0; i < steps; ++i) {
        const int sign = i < steps / 2 ? 1 : -1;
        w.insert(w.end(), {"mousemove_relative", "--", std::to_string(sign * dx), std::to_string(sign * dy), "sleep",
                           "0.05"});
    }
    return w;
}

// One gesture: its frame rate by the view's count and by distinct grabs,
// and the drawing threads' CPU share.
bool Measure(benchmark::State& state, ProgramSession& program, const std::string& name,
             const std::vector<std::string>& gesture)
{
    const ViewState before = ReadView(program);
    if (!before.item)
        return false;
    DistinctGrabs grabs(program.Display()->Name(), *before.item);
    const char* pictures = std::getenv("KORV_BENCH_PICTURES");
    if (pictures != nullptr && *pictures != '\0')
        grabs.KeepLastPicture(std::string(pictures) + "/" + name + "-" + std::to_string(state.range(0)) + "-"
                              + std::to_string(state.range(1)) + ".ppm");
    const double cpu0 = DrawingCpuSeconds(program.Process().Pid());
    const auto start = Clock::now();
    grabs.Start();
    const bool sent = Xdotool(gesture);
    const long distinct = grabs.Stop();
    const double seconds = SecondsSince(start);
    const double cpu = DrawingCpuSeconds(program.Process().Pid()) - cpu0;
    const ViewState after = ReadView(program);
    if (!sent || after.frames < 0)
        return false;
    state.counters[name + "_fps"] = static_cast<double>(after.frames - before.frames) / seconds;
    state.counters[name + "_grab_fps"] = static_cast<double>(distinct) / seconds;
    state.counters[name + "_first_ms"] = grabs.FirstChangeMs();
    state.counters[name + "_render_cpu"] = cpu / seconds;
    state.counters[name + "_stride"] = after.stride;
    state.counters[name + "_frame_ms"] = after.frameMs;
    state.counters[name + "_picks"] = static_cast<double>(after.picks - before.picks);
    state.counters[name + "_abandoned"] = static_cast<double>(after.abandoned - before.abandoned);
    return true;
}

// After the pointer's last move over the view: how long until the view has
// drawn what that move asked for (its frame and pick counts then stand still
// for longer than a whole frame at 10M lines takes), and that frame's time.
constexpr double kQuietSeconds = 3.0;
bool MeasureSettle(benchmark::State& state, ProgramSession& program, const std::string& name)
{
    const auto start = Clock::now();
    ViewState last = ReadView(program);
    auto lastChange = Clock::now();
    const bool settled = korvtest::e2e::WaitUntil(
        [&] {
            const ViewState now = ReadView(program);
            if (now.frames != last.frames || now.picks != last.picks) {
                last = now;
                lastChange = Clock::now();
            }
            return SecondsSince(lastChange) >= kQuietSeconds;
        },
        120000, 20);
    if (!settled)
        return false;
    state.counters[name + "_settle_ms"] = 1000.0 * std::chrono::duration<double>(lastChange - start).count();
    state.counters[name + "_settle_frame_ms"] = last.frameMs;
    return true;
}

using korvbench::BusyCores;

void BM_WindowView(benchmark::State& state)
{
    const BusyCores load(static_cast<int>(state.range(1)));
    if (!ProgramSession::CanRun()) {
        state.SkipWithError("Xvfb or xdotool is not installed");
        return;
    }
    const long lines = static_cast<long>(state.range(0));
    for (auto _ : state) {
        ProgramSession::Options options;
        options.settings = korvbench::WholePreviewSettings();
        ProgramSession program(options);
        const std::string file = korvbench::StartWithCamProgram(program, lines, state);
        if (file.empty())
            return;
        const int pid = program.Process().Pid();
        const ViewState empty = ReadView(program);
        const double rssBefore = ResidentBytes(pid);
        const auto opened = Clock::now();
        if (!program.Control().Send("open " + file)) {
            state.SkipWithError("open was not taken");
            return;
        }
        // Loaded: the preview has counted its lines and the view has drawn
        // the whole of it, a few frames on.
        long framesAtComplete = -1;
        const bool drawn = korvtest::e2e::WaitUntil(
            [&] {
                const std::optional<double> counted = program.Control().Param("_linecount");
                if (!counted || *counted <= 0)
                    return false;
                const ViewState view = ReadView(program);
                if (!view.complete) {
                    framesAtComplete = -1;
                    return false;
                }
                if (framesAtComplete < 0)
                    framesAtComplete = view.frames;
                return view.frames >= framesAtComplete + 2 || view.frames > empty.frames + 2;
            },
            600000, 250);
        if (!drawn) {
            state.SkipWithError("the preview was not drawn in time");
            return;
        }
        state.counters["load_s"] = SecondsSince(opened);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["bytes_per_line_loaded"] = (ResidentBytes(pid) - rssBefore) / static_cast<double>(lines);

        const ViewState view = ReadView(program);
        if (!view.item || !Measure(state, program, "turn", Drag(*view.item, 3, 200, 3, 1))
            || !Measure(state, program, "pan", Drag(*view.item, 1, 200, 2, 1))
            || !Measure(state, program, "zoom", Wheel(*view.item, 30))
            || !MeasureSettle(state, program, "zoom")
            || !Measure(state, program, "hover", Hover(*view.item, 40, 3, 2))
            || !MeasureSettle(state, program, "hover")) {
            state.SkipWithError("the view could not be driven");
            return;
        }
        // The frame after the view stood still draws the whole path.
        ViewState still;
        korvtest::e2e::WaitUntil([&] { return (still = ReadView(program)).stride == 1; }, 60000, 100);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["still_frame_ms"] = still.frameMs;
        state.counters["still_stride"] = still.stride;
        state.counters["bytes_per_line_after"] = (ResidentBytes(pid) - rssBefore) / static_cast<double>(lines);
        state.counters["view_w"] = view.item->w;
        state.counters["view_h"] = view.item->h;
        state.counters["load"] = LoadAverage();
        program.Terminate();
    }
}

} // namespace

BENCHMARK(BM_WindowView)
    ->Args({1000000, 0})
    ->Args({10000000, 0})
    ->Args({1000000, 2})
    ->Args({10000000, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
