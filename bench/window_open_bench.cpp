// Whether the running program keeps answering while a big program opens, as
// a second process sees it: the real program started on an X server of its
// own (Xvfb), a generated CAM-like program of range(0) lines
// (bench/CamProgram.h) handed to it, and meanwhile a parameter read
// ("param _linecount") sent over the control socket every 100 ms from
// another thread, each read on a connection of its own as control-send
// makes it, its answer awaited for up to 10 s (the latency: from the
// connect until the reply came).
// range(1), how the file reaches the program:
//   0: the hand-over, a second start of the program with the file;
//   1: File > Open ... chosen from the menu bar and the file's path typed
//      into the chooser's name box, its Open button clicked (xdotool);
//   2: the control socket's "open".
// range(2): threads that keep as many cores busy beside it (the machine's
// other load).
// range(3): 1 with the profile's default preview limits (a fresh profile),
// 0 with the preview's limits off (the whole program previewed).
// The reads run from the hand-over (or the chooser's Open click) until the
// program has counted the file's lines and its 3D view has drawn the
// preview whole, and one second longer.
// Counters: "reads", "answer_max_ms", "answer_p50_ms", "answer_p90_ms",
// "answer_p99_ms" (goal: every read answered within 250 ms),
// "over_250ms" (the reads answered later than that or not at all),
// "unanswered", "worst_at_s" (when the slowest read was sent, from the
// hand-over), "open_s" (until loaded and drawn), "load" (the machine's load
// average at the end). With KORV_BENCH_VERBOSE=1 every read over 100 ms is
// printed with its time.
// Run it under xvfb-run or with a DISPLAY (the program gets a display of its
// own either way); without Xvfb or xdotool it skips. For a loaded two-core
// machine run the whole of it under taskset -c <two cores> (the program,
// its X server and the busy threads then share them).
#include "BusyCores.h"
#include "CamProgram.h"
#include "WindowSession.h"

#include "app/e2e/MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"
#include "platform/control/ControlSocket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;

constexpr int kReadEveryMs = 100;
constexpr int kAnswerWaitMs = 10000;
constexpr double kGoalMs = 250;

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

using korvbench::BusyCores;

// One parameter read: when it was sent (from the poller's start) and how
// long its answer took (kAnswerWaitMs or more: none came).
struct Read {
    double sentMs = 0;
    double answerMs = 0;
    bool answered = false;
};

// Sends a parameter read every kReadEveryMs on a thread of its own between
// Start and Stop, the next one only once the last was answered or given up
// (as a user's script would), and keeps every read's latency.
class Poller {
public:
    explicit Poller(std::string socketPath) : path(std::move(socketPath)) {}
    ~Poller() { Stop(); }

    void Start()
    {
        started = Clock::now();
        running = true;
        worker = std::thread([this] { Run(); });
    }
    std::vector<Read> Stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        return reads;
    }
    Clock::time_point Started() const { return started; }

private:
    void Run()
    {
        auto next = Clock::now();
        while (running) {
            const auto sent = Clock::now();
            const bool answered = AskOnce();
            const auto back = Clock::now();
            reads.push_back(Read{MsBetween(started, sent), MsBetween(sent, back), answered});
            next += std::chrono::milliseconds(kReadEveryMs);
            if (next < back)
                next = back;
            std::this_thread::sleep_until(next);
        }
    }

    // One read on a connection of its own; whether a number came back.
    bool AskOnce() const
    {
        std::string error;
        const auto connection = Platform::ConnectControlSocket(path, kAnswerWaitMs, error);
        static const std::string line = "param _linecount\n";
        if (connection == nullptr || !connection->SendAll(line.data(), line.size(), kAnswerWaitMs))
            return false;
        std::string reply;
        // The reply is the number alone, sent at once.
        const bool got = connection->ReadReply(kAnswerWaitMs, kAnswerWaitMs, reply,
                                               [](const std::string& r) { return !r.empty(); });
        return got && !reply.empty() && (std::isdigit(static_cast<unsigned char>(reply[0])) || reply[0] == '-');
    }

    std::string path;
    Clock::time_point started;
    std::atomic<bool> running{false};
    std::thread worker;
    std::vector<Read> reads;
};

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

void Report(benchmark::State& state, const std::vector<Read>& reads)
{
    std::vector<double> latencies;
    double worst = 0, worstAt = 0;
    int over = 0, unanswered = 0;
    const char* verbose = std::getenv("KORV_BENCH_VERBOSE");
    for (const Read& read : reads) {
        const double ms = read.answered ? read.answerMs : std::max(read.answerMs, double(kAnswerWaitMs));
        latencies.push_back(ms);
        if (ms > worst) {
            worst = ms;
            worstAt = read.sentMs / 1000.0;
        }
        over += ms > kGoalMs ? 1 : 0;
        unanswered += read.answered ? 0 : 1;
        if (verbose != nullptr && *verbose == '1' && ms > 100)
            std::fprintf(stderr, "read at %.2f s: %.0f ms%s\n", read.sentMs / 1000.0, ms,
                         read.answered ? "" : " (no answer)");
    }
    state.counters["reads"] = static_cast<double>(reads.size());
    state.counters["answer_max_ms"] = worst;
    state.counters["answer_p50_ms"] = Percentile(latencies, 0.50);
    state.counters["answer_p90_ms"] = Percentile(latencies, 0.90);
    state.counters["answer_p99_ms"] = Percentile(latencies, 0.99);
    state.counters["over_250ms"] = over;
    state.counters["unanswered"] = unanswered;
    state.counters["worst_at_s"] = worstAt;
}

// Loaded: the program has counted the file's lines and the 3D view says
// it drew the toolpath whole.
bool Loaded(ProgramSession& program)
{
    const std::optional<double> counted = program.Control().Param("_linecount");
    if (!counted || *counted <= 0)
        return false;
    const auto ui = program.Control().Ui("Comp_OpenGL");
    const UiItem* view = ui ? ui->Find("Comp_OpenGL") : nullptr;
    return view != nullptr && view->text.find("toolpath complete") != std::string::npos;
}

// File > Open ... chosen from the menu bar, the path typed into the
// chooser's name box; the chooser's Open button is clicked after
// `beforeClick` ran (the poller starts there).
bool OpenThroughChooser(ProgramSession& program, const std::string& file, const std::function<void()>& beforeClick)
{
    namespace Xdo = korvtest::e2e::Xdo;
    if (!korvtest::e2e::ChooseMenuItem(program, "File", "Open ..."))
        return false;
    const auto nameBox = program.WaitForItem("Open/FileBrowserComponent/TextEditor", [](const UiItem& item) {
        return item.Enabled() && item.Reachable() && item.w > 100;
    });
    if (!nameBox || !Xdo::Click(nameBox->CentreX(), nameBox->CentreY()) || !Xdo::Key("ctrl+a")
        || !Xdo::Type(file))
        return false;
    const std::string name = file.substr(file.rfind('/') + 1);
    if (!program.WaitUntilUi("Open/FileBrowserComponent/TextEditor",
                             [&](const UiItem& item) { return item.text.find(name) != std::string::npos; }))
        return false;
    std::optional<UiItem> button;
    korvtest::e2e::WaitUntil([&] {
        const std::optional<UiSnapshot> ui = program.Ui("Open");
        const UiItem* found = ui ? ui->FindByText("Open", "Open/Open") : nullptr;
        if (found != nullptr && found->Enabled() && found->Reachable())
            button = *found;
        return button.has_value();
    });
    if (!button)
        return false;
    beforeClick();
    return Xdo::Click(button->CentreX(), button->CentreY());
}

void BM_OpenAnswers(benchmark::State& state)
{
    const BusyCores load(static_cast<int>(state.range(2)));
    if (!ProgramSession::CanRun()) {
        state.SkipWithError("Xvfb or xdotool is not installed");
        return;
    }
    const long lines = static_cast<long>(state.range(0));
    const int way = static_cast<int>(state.range(1));
    for (auto _ : state) {
        ProgramSession::Options options;
        if (state.range(3) == 0)
            options.settings = korvbench::WholePreviewSettings();
        ProgramSession program(options);
        const std::string file = korvbench::StartWithCamProgram(program, lines, state);
        if (file.empty())
            return;
        Poller poller(program.Control().Path());
        bool handed = false;
        if (way == 0) {
            poller.Start();
            handed = program.HandOver({file}).exitCode == 0;
        } else if (way == 1) {
            handed = OpenThroughChooser(program, file, [&] { poller.Start(); });
        } else {
            poller.Start();
            handed = program.Control().Send("open " + file);
        }
        if (!handed) {
            poller.Stop();
            state.SkipWithError(("the file was not handed over: " + program.Why()).c_str());
            return;
        }
        const bool loaded = korvtest::e2e::WaitUntil([&] { return Loaded(program); }, 600000, 250);
        const double openS = MsBetween(poller.Started(), Clock::now()) / 1000.0;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::vector<Read> reads = poller.Stop();
        if (!loaded) {
            state.SkipWithError("the program was not loaded in time");
            return;
        }
        Report(state, reads);
        state.counters["open_s"] = openS;
        state.counters["load"] = LoadAverage();
        program.Terminate();
    }
}

} // namespace

BENCHMARK(BM_OpenAnswers)
    ->ArgNames({"lines", "way", "busy", "limits"})
    ->Args({10000000, 0, 0, 0})
    ->Args({10000000, 1, 0, 0})
    ->Args({10000000, 0, 2, 0})
    ->Args({10000000, 1, 2, 0})
    ->Args({10000000, 0, 2, 1})
    ->Args({10000000, 1, 2, 1})
    ->Args({10000000, 0, 16, 0})
    ->Args({10000000, 1, 16, 0})
    ->Args({1000000, 0, 2, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
