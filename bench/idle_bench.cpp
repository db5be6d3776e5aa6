// What the machine side costs while nothing runs, and that a run keeps its
// cycle: the motion engine's thread and the simulated controller's thread,
// as the program starts them with the default settings (1 ms cycle).
// - BM_IdleMachine: nothing loaded and nothing running for range(0)
//   seconds; the CPU time of the whole process and of the threads
//   "MotionEngine" and "Sim", each as a share of one core in percent (goal:
//   under 5 for the process).
// - BM_IdleMachineEStop: the same with the emergency stop on (the engine
//   holds its hard stop while idle).
// - BM_RunKeepsTheCycle: a 100 mm move at 50 mm/s on the simulator, which
//   plays one point per 1 ms cycle: the run's wall time against the move's
//   own time as the interpolator computes it (a ratio near 1 keeps the
//   cycle), and the process's CPU share meanwhile.
// - BM_IdleMachine with range(1) = 1: the engine's idle pass paced at 1 ms
//   as before, for comparison.
// - BM_CycleLateness: a 500 mm move at 50 mm/s on the simulator, alone
//   (range(0) = 0: with what else runs on the machine) and with threads
//   spinning at normal priority beside it (range(0) = 1: KORV_SPINNERS of
//   them, one per core by default): how late each cycle is played against
//   the cycle clock (late_*_ms: median, p99, p99.9, max over the played
//   cycles), how far the points fall behind an uninterrupted 1 ms schedule
//   from the first (behind_*_ms), the cycles the simulated board found
//   nothing to play in (starved), the run against the move's own time, and
//   whether the engine's and the simulator's threads got real-time
//   scheduling (engine_rt, sim_rt). To measure without real-time
//   scheduling where the process has CAP_SYS_NICE, run it without that
//   capability (as root: setpriv --bounding-set=-sys_nice --inh-caps=-sys_nice).
// - BM_IdleWindow: the real program as a user starts it (on an X server of
//   its own, with a profile of its own, the simulated controller), a
//   generated program of 100000 lines opened and drawn, then left alone for
//   range(0) seconds with range(1) threads of this bench keeping as many
//   cores busy beside it: the program's CPU share of one core in percent
//   (process_pct, from /proc/<pid>/stat; goal: under 5, also under load),
//   and for each of its threads that woke up, its voluntary context switches
//   per second ("<thread>_wakes") and its CPU share ("<thread>_pct"); the
//   framework's timer thread is "Timer"s, the message thread the program's
//   own name. Without Xvfb or xdotool it skips.
#include "BusyCores.h"
#include "CamProgram.h"
#include "app/shell/kit/ProgramDriver.h"
#include "motion/engine/EngineTestSupport.h"
#include "motion/interp/run/MotionRun.h"
#include "ThreadCpu.h"

#include <juce_events/juce_events.h>
#include <benchmark/benchmark.h>

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The machine of the program with its default settings: the simulator as
// the configured controller and the engine with the built-in interpolator;
// all undone in reverse order.
class SimulatedMachine {
public:
    // `simulator` creates the simulated controller in place of the program's own creator.
    explicit SimulatedMachine(ControllerCreator simulator = nullptr)
    {
        LoadSettings();
        enginetest::LimitsOff(theSettings); // the run's move goes anywhere
        InstallKinematics(std::make_unique<Kinematics_Trivial>());
        machine = std::make_unique<MachineState>();
        theMachineState = machine.get();
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        enginetest::Shown::Get().Install();
        RegisterSimulatorDriver();
        if (simulator != nullptr)
            SetControllerCreator(DriverChoice::Simulator, simulator);
        machine->ConnectConfigured();
        engine = std::make_unique<MotionEngine>(nullptr);
        ready = machine->isinit && korvtest::WaitFor([&] { return engine->GetPassCount() >= 2; });
    }
    ~SimulatedMachine()
    {
        engine.reset();
        machine->Disconnect();
        theMachineState = nullptr;
        machine.reset();
        enginetest::Shown::Uninstall();
        SetControllerCreator(DriverChoice::Simulator, nullptr);
        InstallKinematics(nullptr);
        CollectRetiredKinematics();
        theProgram.Clear();
    }
    SimulatedMachine(const SimulatedMachine&) = delete;
    SimulatedMachine& operator=(const SimulatedMachine&) = delete;

    bool Ready() const { return ready; }

    std::unique_ptr<MachineState> machine;
    std::unique_ptr<MotionEngine> engine;

private:
    bool ready = false;
};

// The CPU shares of the process and of the machine's two threads over
// seconds of wall time, in percent of one core.
void MeasureIdle(benchmark::State& state, SimulatedMachine& m, double seconds)
{
    // Let the start settle: the first passes after the connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double process0 = ProcessCpuSeconds();
    const std::map<std::string, double> threads0 = korvbench::ThreadCpuSeconds();
    const uint32_t passes0 = m.engine->GetPassCount();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double process1 = ProcessCpuSeconds();
    std::map<std::string, double> threads1 = korvbench::ThreadCpuSeconds();
    const auto share = [&](const std::string& name) {
        return 100.0 * (threads1[name] - (threads0.count(name) != 0 ? threads0.at(name) : 0.0)) / wall;
    };
    state.counters["process_pct"] = 100.0 * (process1 - process0) / wall;
    state.counters["engine_pct"] = share("MotionEngine");
    state.counters["sim_pct"] = share("Sim");
    state.counters["passes_per_s"] = static_cast<double>(m.engine->GetPassCount() - passes0) / wall;
}

void BM_IdleMachine(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juceRunning;
    const int sleepBefore = MotionEngine::idleSleepMs.load();
    if (state.range(1) > 0)
        MotionEngine::idleSleepMs = static_cast<int>(state.range(1));
    for (auto _ : state) {
        SimulatedMachine m;
        if (!m.Ready()) {
            state.SkipWithError("the simulator or the engine did not start");
            return;
        }
        MeasureIdle(state, m, static_cast<double>(state.range(0)));
    }
    MotionEngine::idleSleepMs = sleepBefore;
}

void BM_IdleMachineEStop(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juceRunning;
    for (auto _ : state) {
        SimulatedMachine m;
        if (!m.Ready() || !m.machine->SetEStop(true)) {
            state.SkipWithError("the simulator or the engine did not start");
            return;
        }
        MeasureIdle(state, m, static_cast<double>(state.range(0)));
        m.machine->SetEStop(false);
    }
}

void BM_RunKeepsTheCycle(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juceRunning;
    // 100 mm at 50 mm/s with the default acceleration of X.
    constexpr const char* kMove = "G91 G1 X100 F3000\nG90\n";
    for (auto _ : state) {
        // The move's own time: its cycles as the interpolator computes them.
        MotionRun::Options computing;
        computing.adjustSettings = [](SettingsData& s) { enginetest::LimitsOff(s); };
        const MotionRun::Result computed = MotionRun::RunText(kMove, computing, [](const MotionRun::Point&) {});
        if (computed.Failed()) {
            state.SkipWithError(("the move does not run in computed time: " + computed.errorText.toStdString() +
                                 " state " + std::to_string(computed.state))
                                    .c_str());
            return;
        }
        const double moveSeconds = computed.time;
        SimulatedMachine m;
        if (!m.Ready()) {
            state.SkipWithError("the simulator or the engine did not start");
            return;
        }
        theProgram.Clear();
        theProgram.SetText(kMove, std::strlen(kMove));
        theProgram.BuildLineIndex();
        const double process0 = ProcessCpuSeconds();
        const auto start = Clock::now();
        if (!m.engine->StartProgram(&enginetest::CountCompletion, 0, 0, 1, "") ||
            !korvtest::WaitFor([&] { return m.engine->GetState() != MotionEngine::Idle; }) ||
            !korvtest::WaitFor([&] { return m.engine->GetState() == MotionEngine::Idle; }, 60000)) {
            state.SkipWithError("the run did not end");
            return;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["run_s"] = wall;
        state.counters["move_s"] = moveSeconds;
        state.counters["run_per_move"] = wall / moveSeconds;
        state.counters["process_pct"] = 100.0 * (ProcessCpuSeconds() - process0) / wall;
    }
}

// Every cycle the simulated board steps, as it steps it: when it was due on
// the cycle clock, when it ran and whether it played a record. Written only
// by the simulation thread; `count` publishes the entries.
struct StepLog {
    static constexpr size_t kCapacity = 1 << 21;
    struct Entry {
        int64_t dueMs;
        int64_t ranUs;
        bool played;
    };
    std::vector<Entry> entries = std::vector<Entry>(kCapacity);
    std::atomic<size_t> count{0};
    std::atomic<int> policy{-1}; // the simulation thread's scheduling policy

    static StepLog& Get()
    {
        static StepLog log;
        return log;
    }
    static void Observe(int64_t dueMs, bool played)
    {
        StepLog& log = Get();
        const size_t n = log.count.load(std::memory_order_relaxed);
        if (n == 0)
            log.policy = sched_getscheduler(0);
        if (n >= kCapacity)
            return;
        const int64_t ranUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
        log.entries[n] = { dueMs, ranUs, played };
        log.count.store(n + 1, std::memory_order_release);
    }
    static std::unique_ptr<ControllerBase> CreateObservedSimulator(const ControllerTarget&)
    {
        ControllerSim::Options options;
        options.onStep = &StepLog::Observe;
        return std::make_unique<ControllerSim>(options);
    }
};

using korvbench::BusyCores;

double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void SetDistribution(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    state.counters[name + "_p50_ms"] = Quantile(values, 0.5);
    state.counters[name + "_p99_ms"] = Quantile(values, 0.99);
    state.counters[name + "_p999_ms"] = Quantile(values, 0.999);
    state.counters[name + "_max_ms"] = values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// The played cycles from the first to the last: how late each ran against
// its due time, how far each fell behind the uninterrupted schedule, and the
// cycles between them that played nothing.
void Summarise(benchmark::State& state, const StepLog& log, size_t count, double cycleMs)
{
    size_t first = count, last = 0;
    for (size_t i = 0; i < count; ++i)
        if (log.entries[i].played) {
            first = std::min(first, i);
            last = i;
        }
    std::vector<double> late, behind;
    int64_t starved = 0, played = 0;
    for (size_t i = first; i <= last && first < count; ++i) {
        const StepLog::Entry& e = log.entries[i];
        if (!e.played) {
            ++starved;
            continue;
        }
        const double ranMs = static_cast<double>(e.ranUs) * 1e-3;
        late.push_back(ranMs - static_cast<double>(e.dueMs));
        const double scheduledMs = static_cast<double>(log.entries[first].ranUs) * 1e-3 +
                                   static_cast<double>(played) * cycleMs;
        behind.push_back(std::max(0.0, ranMs - scheduledMs));
        ++played;
    }
    SetDistribution(state, "late", late);
    SetDistribution(state, "behind", behind);
    // Cycles the sleeping board skipped show only in the schedule: the time
    // from the first played cycle to the last against the cycles played.
    const double spanMs = first < count ? static_cast<double>(log.entries[last].ranUs - log.entries[first].ranUs) * 1e-3
                                        : 0.0;
    state.counters["starved"] = static_cast<double>(starved);
    state.counters["lost_cycles"] = std::max(0.0, spanMs / cycleMs + 1.0 - static_cast<double>(played));
    state.counters["played"] = static_cast<double>(played);
}

void BM_CycleLateness(benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juceRunning;
    constexpr const char* kMove = "G91 G1 X500 F3000\nG90\n";
    const char* const given = std::getenv("KORV_SPINNERS");
    const int perCore = static_cast<int>(std::thread::hardware_concurrency());
    const int spinners = state.range(0) == 0 ? 0 : (given != nullptr ? std::atoi(given) : perCore);
    for (auto _ : state) {
        MotionRun::Options computing;
        computing.adjustSettings = [](SettingsData& s) { enginetest::LimitsOff(s); };
        const MotionRun::Result computed = MotionRun::RunText(kMove, computing, [](const MotionRun::Point&) {});
        if (computed.Failed()) {
            state.SkipWithError("the move does not run in computed time");
            return;
        }
        SimulatedMachine m(&StepLog::CreateObservedSimulator);
        if (!m.Ready()) {
            state.SkipWithError("the simulator or the engine did not start");
            return;
        }
        theProgram.Clear();
        theProgram.SetText(kMove, std::strlen(kMove));
        theProgram.BuildLineIndex();
        const BusyCores load(spinners);
        StepLog& log = StepLog::Get();
        log.count = 0;
        const auto start = Clock::now();
        if (!m.engine->StartProgram(&enginetest::CountCompletion, 0, 0, 1, "") ||
            !korvtest::WaitFor([&] { return m.engine->GetState() != MotionEngine::Idle; }) ||
            !korvtest::WaitFor([&] { return m.engine->GetState() == MotionEngine::Idle; }, 120000)) {
            state.SkipWithError("the run did not end");
            return;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const size_t count = std::min(log.count.load(std::memory_order_acquire), StepLog::kCapacity);
        Summarise(state, log, count, computed.cycleTime * 1000.0);
        state.counters["run_per_move"] = wall / computed.time;
        state.counters["engine_rt"] = m.engine->IsRealtime() ? 1.0 : 0.0;
        const int policy = log.policy.load();
        state.counters["sim_rt"] = policy == SCHED_RR || policy == SCHED_FIFO ? 1.0 : 0.0;
        state.counters["spinners"] = spinners;
        double load1 = 0.0;
        if (getloadavg(&load1, 1) == 1)
            state.counters["loadavg"] = load1;
    }
}

// What one thread of another process has used and how often it gave up
// its processor of its own accord (it waits, then wakes again).
struct ThreadUse {
    double cpuSeconds = 0;
    long wakes = 0;
};

// The threads of process pid by name (threads of one name added up).
std::map<std::string, ThreadUse> ThreadUseOf(int pid)
{
    std::map<std::string, ThreadUse> byName;
    korvbench::ForEachThreadOf(pid, [&](int, const std::string& dir, const std::string& name) {
        ThreadUse& use = byName[name];
        use.cpuSeconds += std::max(0.0, korvbench::ThreadCpuSecondsOf(dir));
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                use.wakes += std::atol(line.c_str() + 24);
    });
    return byName;
}

// User and system time of the whole process pid in seconds.
double ProcessCpuSecondsOf(int pid)
{
    return std::max(0.0, korvbench::StatCpuSecondsOf("/proc/" + std::to_string(pid) + "/stat"));
}

void BM_IdleWindow(benchmark::State& state)
{
    const BusyCores load(static_cast<int>(state.range(1)));
    if (!korvtest::e2e::ProgramSession::CanRun()) {
        state.SkipWithError("Xvfb or xdotool is not installed");
        return;
    }
    constexpr long kLines = 100000;
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        korvtest::e2e::ProgramSession program;
        if (!program.Start()) {
            state.SkipWithError(("the program did not start: " + program.Why()).c_str());
            return;
        }
        const std::string file = program.Root().getChildFile("surface.nc").getFullPathName().toStdString();
        if (!korvbench::WriteCamProgram(file, kLines) || !program.Control().Send("open " + file)) {
            state.SkipWithError("the program could not be opened");
            return;
        }
        const bool drawn = korvtest::e2e::WaitUntil(
            [&] {
                const std::optional<double> counted = program.Control().Param("_linecount");
                if (!counted || *counted <= 0)
                    return false;
                const auto ui = program.Control().Ui("Comp_OpenGL");
                const korvtest::e2e::UiItem* view = ui ? ui->Find("Comp_OpenGL") : nullptr;
                return view != nullptr && view->text.find("toolpath complete") != std::string::npos;
            },
            120000, 250);
        if (!drawn) {
            state.SkipWithError("the program was not drawn in time");
            return;
        }
        // Let what the open started settle (the view's last frames, the
        // listing, the settings written).
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const int pid = program.Process().Pid();
        const std::map<std::string, ThreadUse> before = ThreadUseOf(pid);
        const double cpu0 = ProcessCpuSecondsOf(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu1 = ProcessCpuSecondsOf(pid);
        const std::map<std::string, ThreadUse> after = ThreadUseOf(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["process_pct"] = 100.0 * (cpu1 - cpu0) / wall;
        long wakes = 0;
        for (const auto& [name, use] : after) {
            const auto was = before.find(name);
            const ThreadUse earlier = was != before.end() ? was->second : ThreadUse{};
            const double perSecond = static_cast<double>(use.wakes - earlier.wakes) / wall;
            wakes += use.wakes - earlier.wakes;
            if (perSecond < 0.5)
                continue;
            state.counters[name + "_wakes"] = perSecond;
            state.counters[name + "_pct"] = 100.0 * (use.cpuSeconds - earlier.cpuSeconds) / wall;
        }
        state.counters["all_wakes"] = static_cast<double>(wakes) / wall;
        double load1 = 0.0;
        if (getloadavg(&load1, 1) == 1)
            state.counters["loadavg"] = load1;
        program.Terminate();
    }
}

} // namespace

BENCHMARK(BM_CycleLateness)->ArgName("loaded")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleMachine)->Args({5, 0})->Args({5, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleMachineEStop)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleWindow)->Args({20, 0})->Args({20, 2})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RunKeepsTheCycle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
