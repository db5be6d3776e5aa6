// The kinematic interpolator: the cost of one output cycle at a 1 ms cycle
// on a program of short blended moves, with the identity kinematics (goal:
// at most 20 microseconds). Every cycle of the machine costs its share of
// the look-ahead, the axis-space stepping into the motor queue, the motor
// re-planning and the play-out; the items are the motor points sent.
#include "settings/kinematics/Kinematics_Trivial.h"
#include "motion/kin/Interpolator_v2.h"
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

int64_t sentPoints = 0;

bool CountPoint(int, MotionCmd::Data*, double*, bool backlashOnly)
{
    if (!backlashOnly)
        ++sentPoints;
    return true;
}

// A fresh ring for one run of the interpolator, which its owner made once.
struct Run {
    SettingsData settings;
    MotionEngineBuffer ring;
    LocalInterpEngine engine;

    // The ring holds the whole path twice over, so that the look-ahead is
    // never cut at half the ring.
    Run(const SettingsData& s, int moves, Interpolator_v2& interp)
        : settings(s), ring(2 * moves + 16), engine(&ring, &CountPoint)
    {
        interp.SetSettings(&settings);
        interp.SetEngine(&engine);
        interp.SetKinematics(std::make_shared<Kinematics_Trivial>());
        interp.state = StateWaitBegin;
        WritePath(ring, moves);
    }
};

void BM_V2CycleOnShortMoves(benchmark::State& state)
{
    SettingsData settings = BenchSettings();
    settings.cycleTime = 0.001;
    constexpr int kMoves = 4000;
    // One interpolator for all iterations: its 25 MB queue is made once, as
    // its owner makes it; each run starts with a fresh ring.
    auto interp = std::make_unique<Interpolator_v2>();
    int64_t cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>(settings, kMoves, *interp);
        sentPoints = 0;
        state.ResumeTiming();
        while (interp->SwitchState() <= StateInterpolate) {
        }
        cycles += sentPoints;
        state.PauseTiming();
        interp->SetEngine(nullptr);
        run.reset();
        state.ResumeTiming();
    }
    // 1 / items_per_second is the cost of one output cycle.
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_V2CycleOnShortMoves)->Unit(benchmark::kMillisecond);

} // namespace
