// What the running program costs while it stands idle with a program
// loaded, seen from outside: the real program started on an X server of its
// own (Xvfb) on the simulated controller, a generated CAM-like program of
// range(0) lines (bench/CamProgram.h) opened over the control socket and
// drawn whole, then nothing done for 20 s while range(1) threads keep as
// many cores busy beside it (the machine's other load).
// Counters: "cpu_percent", the process's CPU time (utime + stime from
// /proc/<pid>/stat) over the 20 s as a share of one core (goal: under 5);
// "wakeups_per_s", the context switches of all its threads
// (voluntary_ctxt_switches + nonvoluntary_ctxt_switches of
// /proc/<pid>/task/*/status) per second; "<thread>_wakeups_per_s" and
// "<thread>_cpu_percent" for the busiest threads by wakeups (their names
// from /proc, spaces as '_'); "load", the machine's load average at the end.
// Run it under xvfb-run or with a DISPLAY (the program gets a display of its
// own either way); without Xvfb or xdotool it skips.
#include "CamProgram.h"

#include "app/shell/kit/ProgramDriver.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;

constexpr int kIdleSeconds = 20;
constexpr size_t kThreadsShown = 4;

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

class BusyCores {
public:
    explicit BusyCores(int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyCores()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

// utime + stime in clock ticks from a stat file (the fields after the
// command's closing parenthesis).
long StatTicks(const std::string& file)
{
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields 3.. of stat: state is the first here; utime is field 14.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

long ContextSwitches(const std::string& statusFile)
{
    std::ifstream status(statusFile);
    long switches = 0;
    for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos)
            switches += std::atol(line.c_str() + line.find(':') + 1);
    return switches;
}

struct ThreadSample {
    std::string name;
    long switches = 0;
    long ticks = 0;
};

// Every thread of the process by its id.
std::map<std::string, ThreadSample> SampleThreads(int pid)
{
    std::map<std::string, ThreadSample> threads;
    const std::string root = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(root.c_str());
    if (tasks == nullptr)
        return threads;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string dir = root + "/" + entry->d_name;
        ThreadSample sample;
        std::getline(std::ifstream(dir + "/comm"), sample.name);
        std::replace(sample.name.begin(), sample.name.end(), ' ', '_');
        sample.switches = ContextSwitches(dir + "/status");
        sample.ticks = StatTicks(dir + "/stat");
        threads[entry->d_name] = sample;
    }
    closedir(tasks);
    return threads;
}

bool Drawn(ProgramSession& program)
{
    const std::optional<double> counted = program.Control().Param("_linecount");
    if (!counted || *counted <= 0)
        return false;
    const auto ui = program.Control().Ui("Comp_OpenGL");
    const UiItem* view = ui ? ui->Find("Comp_OpenGL") : nullptr;
    return view != nullptr && view->text.find("toolpath complete") != std::string::npos;
}

void BM_IdleWithProgram(benchmark::State& state)
{
    const BusyCores load(static_cast<int>(state.range(1)));
    if (!ProgramSession::CanRun()) {
        state.SkipWithError("Xvfb or xdotool is not installed");
        return;
    }
    for (auto _ : state) {
        ProgramSession program;
        if (!program.Start()) {
            state.SkipWithError(("the program did not start: " + program.Why()).c_str());
            return;
        }
        const std::string file = program.Root().getChildFile("surface.nc").getFullPathName().toStdString();
        if (!korvbench::WriteCamProgram(file, static_cast<long>(state.range(0)))
            || !program.Control().Send("open " + file)
            || !korvtest::e2e::WaitUntil([&] { return Drawn(program); }, 600000, 250)) {
            state.SkipWithError("the program was not loaded");
            return;
        }
        // The pointer away from the window, and the last frames and saves
        // of the open done.
        korvtest::e2e::Xdo::Move(0, 0);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const int pid = program.Process().Pid();
        const long hz = sysconf(_SC_CLK_TCK);
        const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
        const auto before = SampleThreads(pid);
        const long ticks0 = StatTicks(stat);
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        const long ticks1 = StatTicks(stat);
        const auto after = SampleThreads(pid);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        state.counters["cpu_percent"] = 100.0 * static_cast<double>(ticks1 - ticks0) / static_cast<double>(hz) / seconds;
        // Per thread name: the switches and ticks of the threads that lived
        // through the whole span.
        std::map<std::string, ThreadSample> byName;
        long switches = 0;
        for (const auto& [id, end] : after) {
            const auto start = before.find(id);
            if (start == before.end())
                continue;
            ThreadSample& sum = byName[end.name];
            sum.name = end.name;
            sum.switches += end.switches - start->second.switches;
            sum.ticks += end.ticks - start->second.ticks;
            switches += end.switches - start->second.switches;
        }
        state.counters["wakeups_per_s"] = static_cast<double>(switches) / seconds;
        std::vector<ThreadSample> busiest;
        for (const auto& [name, sample] : byName)
            busiest.push_back(sample);
        std::sort(busiest.begin(), busiest.end(),
                  [](const ThreadSample& a, const ThreadSample& b) { return a.switches > b.switches; });
        for (size_t i = 0; i < busiest.size() && i < kThreadsShown; ++i) {
            state.counters[busiest[i].name + "_wakeups_per_s"] = static_cast<double>(busiest[i].switches) / seconds;
            state.counters[busiest[i].name + "_cpu_percent"]
                = 100.0 * static_cast<double>(busiest[i].ticks) / static_cast<double>(hz) / seconds;
        }
        state.counters["load"] = LoadAverage();
        program.Terminate();
    }
}

} // namespace

BENCHMARK(BM_IdleWithProgram)
    ->ArgNames({"lines", "busy"})
    ->Args({100000, 0})
    ->Args({100000, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
