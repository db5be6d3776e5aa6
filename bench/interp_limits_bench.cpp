// Real-sized generated programs through motion-run's computed run with both
// interpolators on a realistic machine: per run the worst acceleration of
// any axis over its limit, the worst speed over its limit, and the run's
// time over the time a time-optimal traversal of the same path needs under
// the same limits (a forward and a backward pass). The figures are printed
// and kept as the benchmark's counters; the wall time is what a run costs.
#include "motion/interp/run/MotionRun.h"

#include "support/MotionProgramsRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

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

const std::string& Program(int which)
{
    static const std::string surfacing = SurfacingProgram(400, 260); // 104,000 lines
    static const std::string trochoidal = TrochoidalProgram(2000);
    static const std::string coupled = CoupledProgram(11, 20000);
    static const std::string mixed = MixedProgram(5, 20000);
    switch (which) {
    case 0: return surfacing;
    case 1: return trochoidal;
    case 2: return coupled;
    default: return mixed;
    }
}

const char* ProgramName(int which)
{
    static const char* names[] = { "surfacing-104k", "trochoidal", "coupled-W", "mixed" };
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
    ->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 1 } })
    ->ArgNames({ "program", "kinematic" })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
