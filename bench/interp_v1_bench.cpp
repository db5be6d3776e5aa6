// The built-in interpolator: the cost of one interpolation cycle on a
// program of short moves (goal: at most 10 microseconds, so that planning
// never delays a 1 ms cycle), and a full re-plan of a 10,000-move window
// after an override change (goal: at most 10 ms).
#include "motion/interp/Interpolator_v1.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include "InterpBenchPath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using interpbench::BenchSettings;
using interpbench::WritePath;

int64_t emittedPoints = 0;

bool CountPoint(int, MotionCmd::Data*, double*, bool)
{
    ++emittedPoints;
    return true;
}

struct Run {
    SettingsData settings;
    MotionEngineBuffer ring;
    LocalInterpEngine engine;
    Interpolator_v1 interp;

    // The ring holds the whole path twice over, so that the look-ahead is
    // never cut at half the ring.
    Run(const SettingsData& s, int moves) : settings(s), ring(2 * moves + 16), engine(&ring, &CountPoint)
    {
        interp.SetSettings(&settings);
        interp.SetEngine(&engine);
        WritePath(ring, moves);
    }
};

void BM_CycleOnShortMoves(benchmark::State& state)
{
    const SettingsData settings = BenchSettings();
    constexpr int kMoves = 4000;
    int64_t cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>(settings, kMoves);
        emittedPoints = 0;
        state.ResumeTiming();
        while (run->interp.SwitchState() <= StateInterpolate) {
        }
        cycles += emittedPoints;
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    // Items are emitted points: the look-ahead and planning steps are
    // included in their time, so 1 / items_per_second is the cost of a cycle.
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_CycleOnShortMoves)->Unit(benchmark::kMillisecond);

void BM_ReplanAfterOverrideChange(benchmark::State& state)
{
    // Braking from the programmed speed needs more than the whole path, so
    // the window fills to readAhead - 1 commands before the first plan.
    SettingsData settings = BenchSettings();
    settings.readAhead = 10000;
    settings.motionMaxAcceleration = settings.motionMaxDeceleration = 0.05;
    for (int i = 0; i < 9; ++i)
        settings.motorMaxAcceleration[i] = settings.motorMaxDeceleration[i] = 0.05;
    constexpr int kMoves = 12000;
    Run run(settings, kMoves);
    while (run.interp.state <= StateInterpolate &&
           !(run.interp.state == StateInterpolate && run.interp.planPhase == PhaseWindowFull))
        run.interp.SwitchState();
    const int n = run.ring.GetSize();
    const int window = (run.interp.analyzePos.index - run.interp.windowStart.index + n) % n;
    bool faster = true;
    for (auto _ : state) {
        run.settings.speedFeedOverride = faster ? 1.2 : 1.0;
        faster = !faster;
        run.interp.CheckCtrl(MotionCmd::Ctrl::NoRequest);
    }
    state.counters["window"] = static_cast<double>(window);
    state.counters["replanned"] = run.interp.planPhase == PhaseWindowFull ? 1 : 0;
}
BENCHMARK(BM_ReplanAfterOverrideChange)->Unit(benchmark::kMillisecond);

} // namespace
