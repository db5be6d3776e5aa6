// Real-sized generated programs through motion-run's computed run with both
// interpolators on a realistic machine: per run the worst acceleration of
// any axis over its limit, the worst speed over its limit, and the run's
// time over the time a time-optimal traversal of the same path needs under
// the same limits (a forward and a backward pass), over milling programs and
// what machinists run besides (threads, rigid taps, tiny helices, V-carving,
// straight reversals); and the worst acceleration while the overrides are
// changed under way, and while the run is paused and resumed under way. The figures are printed and kept as the benchmark's
// counters; the wall time is what a run costs.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/run/MotionRun.h"

#include "support/InterruptedRun.h"
#include "support/MotionProgramsRun.h"
#include "support/SlowAxesRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace motionprograms;

namespace {

struct Figures {
    double worstAccel = 0.0;
    double worstSpeed = 0.0;
    double timeRatio = 0.0;
    double time = 0.0;
    double optimal = 0.0;
    int64_t cyclesOver = 0;
    bool finished = false;
};

Figures Measure(MotionRun::Interpolator which, const std::string& program)
{
    const MeasuredRun m = RunMeasured(which, program);
    Figures f;
    f.finished = !m.result.Failed();
    f.worstAccel = m.axes->WorstAccel();
    f.worstSpeed = m.axes->WorstSpeed();
    f.cyclesOver = m.axes->cyclesOver;
    f.time = m.result.time;
    f.optimal = m.optimal;
    f.timeRatio = f.optimal > 0.0 ? f.time / f.optimal : 0.0;
    return f;
}

std::string Written(const std::function<std::string(Writer&)>& build)
{
    Writer w;
    return build(w);
}

const std::string& Program(int which)
{
    static const std::string surfacing = SurfacingProgram(400, 260); // 104,000 lines
    static const std::string trochoidal = TrochoidalProgram(2000);
    static const std::string coupled = CoupledProgram(11, 20000);
    static const std::string mixed = MixedProgram(5, 20000);
    static const std::string threading = Written([](Writer& w) { return ThreadingInto(w, 40); });
    static const std::string taps = Written([](Writer& w) { return RigidTapsInto(w, 24); });
    static const std::string helices = Written([](Writer& w) { return TinyHelicesInto(w); });
    static const std::string vcarve = Written([](Writer& w) { return VCarveInto(w, 3, 200); });
    static const std::string reversals = Written([](Writer& w) { return ReversalsInto(w, 60); });
    static const std::string segments = Written([](Writer& w) { return BlendedSegmentsInto(w, 6000, 3600); });
    switch (which) {
    case 0: return surfacing;
    case 1: return trochoidal;
    case 2: return coupled;
    case 3: return mixed;
    case 4: return threading;
    case 5: return taps;
    case 6: return helices;
    case 7: return vcarve;
    case 8: return reversals;
    default: return segments;
    }
}

const char* ProgramName(int which)
{
    static const char* names[] = { "surfacing-104k", "trochoidal", "coupled-W",    "mixed",     "threading-G33",
                                   "rigid-taps-G33.1", "tiny-helices", "v-carve", "reversals", "segments-0.3" };
    return names[which];
}

void BM_Limits(benchmark::State& state)
{
    const int program = static_cast<int>(state.range(0));
    const auto which = state.range(1) == 0 ? MotionRun::Interpolator::Builtin : MotionRun::Interpolator::Kinematic;
    Figures f;
    for (auto _ : state)
        f = Measure(which, Program(program));
    state.counters["worstAccel"] = f.worstAccel;
    state.counters["worstSpeed"] = f.worstSpeed;
    state.counters["timeRatio"] = f.timeRatio;
    state.counters["machineTime"] = f.time;
    state.counters["cyclesOver"] = static_cast<double>(f.cyclesOver);
    const char* name = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    std::printf("%-15s %-10s finished %d  worst acceleration %.4f x limit  worst speed %.4f x limit  "
                "time %.3f s against time-optimal %.3f s: %.4f\n",
                ProgramName(program), name, f.finished ? 1 : 0, f.worstAccel, f.worstSpeed, f.time, f.optimal,
                f.timeRatio);
    if (!f.finished)
        state.SkipWithError("the run did not reach the program's end");
}

BENCHMARK(BM_Limits)
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, { 0, 1 } })
    ->ArgNames({ "program", "kinematic" })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The feed and traverse overrides changed under way as the override panel
// changes them: through 0.25, 0.5, 1.7 and 2.0 every 401 cycles; the worst
// acceleration, the cycles beyond 1.01x of a limit and the machine time.
void BM_Overrides(benchmark::State& state)
{
    const int program = static_cast<int>(state.range(0));
    const auto which = state.range(1) == 0 ? MotionRun::Interpolator::Builtin : MotionRun::Interpolator::Kinematic;
    constexpr double kTable[] = { 0.25, 0.5, 1.7, 2.0 };
    double worstAccel = 0.0;
    int64_t cyclesOver = 0;
    double machineTime = 0.0;
    bool finished = false;
    for (auto _ : state) {
        SettingsData machine = theSettings;
        RealisticMachine(machine);
        const double start[9] = {};
        AxisMeasure axes(machine, start, which == MotionRun::Interpolator::Kinematic);
        MotionRun::Options options;
        options.interpolator = which;
        options.adjustSettings = [](SettingsData& s) { RealisticMachine(s); };
        int changes = 0;
        int64_t lastChange = 0;
        options.beforeStep = [&](int64_t cycles, int interpState, LocalInterpEngine&) {
            if (interpState != StateInterpolate || cycles - lastChange < 401)
                return;
            theSettings.speedFeedOverride = theSettings.speedTraverseOverride = kTable[changes++ % 4];
            lastChange = cycles;
        };
        const MotionRun::Result result = MotionRun::RunText(juce::String(Program(program)), options,
                                                            [&axes](const MotionRun::Point& p) { axes.Add(p.position, p.speed); });
        finished = !result.Failed();
        worstAccel = axes.WorstAccel();
        cyclesOver = axes.cyclesOver;
        machineTime = result.time;
    }
    state.counters["worstAccel"] = worstAccel;
    state.counters["cyclesOver"] = static_cast<double>(cyclesOver);
    state.counters["machineTime"] = machineTime;
    const char* name = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    std::printf("%-15s %-10s overrides changed under way: finished %d  worst acceleration %.4f x limit  "
                "cycles beyond 1.01x %lld  time %.3f s\n",
                ProgramName(program), name, finished ? 1 : 0, worstAccel, static_cast<long long>(cyclesOver), machineTime);
}

BENCHMARK(BM_Overrides)
    ->ArgsProduct({ { 1, 2, 3, 9 }, { 0, 1 } })
    ->ArgNames({ "program", "kinematic" })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Pauses begun under way as the window's pause button begins them, every
// 397 cycles (or every `period` cycles), each resumed after 20 paused
// steps: the ramps to standstill meet hand-overs, blends and arcs at every
// stage of their plans.
void BM_Pauses(benchmark::State& state)
{
    const int program = static_cast<int>(state.range(0));
    const auto which = state.range(1) == 0 ? MotionRun::Interpolator::Builtin : MotionRun::Interpolator::Kinematic;
    const int64_t period = state.range(2);
    double worstAccel = 0.0;
    int64_t cyclesOver = 0;
    int pauses = 0;
    double machineTime = 0.0;
    bool finished = false;
    for (auto _ : state) {
        const double start[9] = {};
        pathfollow::PathFollower path(start);
        const InterruptedRun run = RunPausedEvery(which, Program(program), period, period, path);
        finished = !run.result.Failed();
        worstAccel = run.axes->WorstAccel();
        cyclesOver = run.axes->cyclesOver;
        pauses = run.pauses;
        machineTime = run.result.time;
    }
    state.counters["worstAccel"] = worstAccel;
    state.counters["cyclesOver"] = static_cast<double>(cyclesOver);
    state.counters["pauses"] = pauses;
    state.counters["machineTime"] = machineTime;
    const char* name = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    std::printf("%-15s %-10s paused every %lld cycles: finished %d  pauses %d  worst acceleration %.4f x limit  "
                "cycles beyond 1.01x %lld  time %.3f s\n",
                ProgramName(program), name, static_cast<long long>(period), finished ? 1 : 0, pauses, worstAccel,
                static_cast<long long>(cyclesOver), machineTime);
    if (!finished)
        state.SkipWithError("the run did not reach the program's end");
}

// The default rows pause every 397 cycles; KORV_PAUSE_PERIODS (periods
// separated by commas, e.g. "113,409") adds rows with other periods.
std::vector<int64_t> PausePeriods()
{
    std::vector<int64_t> periods{ 397 };
    const char* const given = std::getenv("KORV_PAUSE_PERIODS");
    if (given == nullptr)
        return periods;
    std::string list(given);
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const long long period = std::atoll(list.substr(at, comma - at).c_str());
        if (period > 0 && std::find(periods.begin(), periods.end(), period) == periods.end())
            periods.push_back(period);
        at = comma + 1;
    }
    return periods;
}

BENCHMARK(BM_Pauses)
    ->ArgsProduct({ { 1, 2, 3, 9 }, { 0, 1 }, PausePeriods() })
    ->ArgNames({ "program", "kinematic", "period" })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Blended lines moving X and Y with a slow axis (W or A at the profile's
// default limits) at feeds from F30 to F6000 and feed overrides from 1 down
// to the lowest the settings take: the worst acceleration and speed of any
// axis over its limit, the cycles beyond 1.01x, the farthest point from the
// programmed path and how far the last point lies from the programmed end.
void BM_SlowAxes(benchmark::State& state)
{
    const char axis = state.range(0) == 0 ? 'W' : 'A';
    const double feed = static_cast<double>(state.range(1));
    const double factor = state.range(2) == 0 ? 1.0 : state.range(2) == 1 ? 0.05 : LowestFeedOverride();
    const auto which = state.range(3) == 0 ? MotionRun::Interpolator::Builtin : MotionRun::Interpolator::Kinematic;
    const SlowAxisProgram program = SlowAxisLines(axis, 40, feed, 7);
    double worstAccel = 0.0;
    double worstSpeed = 0.0;
    int64_t cyclesOver = 0;
    double worstOff = 0.0;
    double endError = 0.0;
    bool finished = false;
    for (auto _ : state) {
        const SlowAxesRun run = RunOnSlowAxes(which, program.text, program.path, factor);
        finished = !run.result.Failed();
        worstAccel = run.axes->WorstAccel();
        worstSpeed = run.axes->WorstSpeed();
        cyclesOver = run.axes->cyclesOver;
        worstOff = run.worstOff;
        if (!finished)
            std::printf("slow %c F%.0f override %.2f: %s\n", axis, feed, factor, run.result.errorText.toRawUTF8());
        endError = 0.0;
        for (int i = 0; i < 9; ++i)
            endError = std::max(endError, std::fabs(run.last[i] - program.path.end[i]));
    }
    state.counters["worstAccel"] = worstAccel;
    state.counters["worstSpeed"] = worstSpeed;
    state.counters["cyclesOver"] = static_cast<double>(cyclesOver);
    state.counters["worstOffPath"] = worstOff;
    state.counters["endError"] = endError;
    const char* name = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
    std::printf("slow %c F%-5.0f override %.2f %-10s finished %d  worst acceleration %.4f x limit  worst speed %.4f x "
                "limit  cycles beyond 1.01x %lld  off the path %.4f mm  end %.1e mm\n",
                axis, feed, factor, name, finished ? 1 : 0, worstAccel, worstSpeed, static_cast<long long>(cyclesOver),
                worstOff, endError);
    if (!finished)
        state.SkipWithError("the run did not reach the program's end");
}

BENCHMARK(BM_SlowAxes)
    ->ArgsProduct({ { 0, 1 }, { 30, 150, 600, 3000, 6000 }, { 0, 1, 2 }, { 0, 1 } })
    ->ArgNames({ "axisA", "feed", "override", "kinematic" })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
