// The kinematic interpolator: the cost of one output cycle at a 1 ms cycle
// on a program of short blended moves, with the identity kinematics (goal:
// at most 20 microseconds). Every cycle of the machine costs its share of
// the look-ahead, the axis-space stepping into the motor queue, the motor
// re-planning and the play-out; the items are the motor points sent.
#include "controllers/kinematics/Kinematics_Trivial.h"
#include "motion/kin/Interpolator_v2.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

int64_t sentPoints = 0;

bool CountPoint(int, MotionCmd::Data*, double*, bool backlashOnly)
{
    if (!backlashOnly)
        ++sentPoints;
    return true;
}

SettingsData BenchSettings()
{
    LoadSettings();
    SettingsData s = theSettings;
    s.motorBacklashType = 0;
    s.ignoreLimits = 3;
    s.cycleTime = 0.001;
    return s;
}

// A wavy path of 0.5 mm lines with blended corners: Begin, moves, End.
void WritePath(MotionEngineBuffer& ring, int moves)
{
    MotionCmd::Data begin;
    begin.type = MotionCmd::Begin;
    ring.Write(begin);
    MotionCmd::Data mode;
    mode.type = MotionCmd::MotionMode;
    mode.motionMode.blend = 1;
    mode.motionMode.tolerance = 0.01;
    ring.Write(mode);
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < moves; ++i) {
        MotionCmd::Data d;
        d.type = MotionCmd::MoveLine;
        d.line = i;
        d.move.speed = 20.0;
        d.move.start[0] = x;
        d.move.start[1] = y;
        x += 0.5;
        y = 2.0 * std::sin(i * 0.05);
        d.move.end[0] = x;
        d.move.end[1] = y;
        d.CalcLength();
        ring.Write(d);
    }
    MotionCmd::Data end;
    end.type = MotionCmd::End;
    ring.Write(end);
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
    const SettingsData settings = BenchSettings();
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
