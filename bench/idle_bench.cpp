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
#include "motion/engine/EngineTestSupport.h"
#include "motion/interp/run/MotionRun.h"
#include "ThreadCpu.h"

#include <juce_events/juce_events.h>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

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
    SimulatedMachine()
    {
        LoadSettings();
        enginetest::LimitsOff(theSettings); // the run's move goes anywhere
        InstallKinematics(std::make_unique<Kinematics_Trivial>());
        machine = std::make_unique<MachineState>();
        theMachineState = machine.get();
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        enginetest::Shown::Get().Install();
        RegisterSimulatorDriver();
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

} // namespace

BENCHMARK(BM_IdleMachine)->Args({5, 0})->Args({5, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleMachineEStop)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunKeepsTheCycle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
