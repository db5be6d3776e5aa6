// Look-ahead geometry: the analysis of a window of 10,000 short moves with
// corner blending and backlash compensation on, as the interpolator hands
// them over one by one (limit check, then the analysis). Goal: at least
// 2 million commands per second on one core.
#include "motion/lookahead/Backlash.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kMoves = 10000;

class VectorRing : public RingView {
public:
    explicit VectorRing(int size) : slots(static_cast<size_t>(size)) {}
    int RingSize() const override { return static_cast<int>(slots.size()); }
    MotionCmd::Data* RingEntry(int index) const override
    {
        return index >= 0 && index < RingSize() ? slots[static_cast<size_t>(index)].get() : nullptr;
    }
    std::vector<std::unique_ptr<MotionCmd::Data>> slots;
};

// A closed wavy curve inside the default soft limits, run in 0.4 mm lines
// with a little jitter: every corner is blendable and X and Y reverse
// several times per loop, so blending and take-up insertion both run.
std::vector<MotionCmd::Data> WavyPath()
{
    std::vector<MotionCmd::Data> moves;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    const auto point = [](double t, double* p) {
        p[0] = 90.0 + 80.0 * std::cos(t);
        p[1] = 150.0 + 100.0 * std::sin(2.0 * t);
    };
    double from[2];
    point(0.0, from);
    for (int i = 1; i <= kMoves; ++i) {
        double to[2];
        point(i * 0.0015, to);
        to[0] += jitter(rng);
        to[1] += jitter(rng);
        MotionCmd::Data d;
        d.type = MotionCmd::MoveLine;
        d.line = i;
        d.move.speed = 20.0;
        d.move.start[0] = from[0];
        d.move.start[1] = from[1];
        d.move.end[0] = to[0];
        d.move.end[1] = to[1];
        d.CalcLength();
        moves.push_back(d);
        from[0] = to[0];
        from[1] = to[1];
    }
    for (size_t i = 0; i + 1 < moves.size(); ++i) {
        const double* e = moves[i].move.dirEnd;
        const double* s = moves[i + 1].move.dirStart;
        double c = e[0] * s[0] + e[1] * s[1] + e[2] * s[2];
        c = c > 1 ? 1 : (c < -1 ? -1 : c);
        moves[i].move.angleToNext[0] = std::acos(c);
    }
    return moves;
}

void BM_AnalyzeWindowWithBlendingAndBacklash(benchmark::State& state)
{
    LoadSettings();
    SettingsData settings = theSettings;
    settings.motorBacklashType = static_cast<int>(state.range(0));
    settings.motorBacklash[0] = 0.01;
    settings.motorBacklash[1] = 0.01;
    settings.motionBlendBacklash = 1;
    settings.ignoreLimits = 0;
    const std::vector<MotionCmd::Data> path = WavyPath();
    VectorRing ring(kMoves + 1);
    for (auto& slot : ring.slots)
        slot = std::make_unique<MotionCmd::Data>();
    Backlash backlash;
    backlash.SetSettings(&settings);
    backlash.SetRing(&ring);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kMoves; ++i) {
            *ring.slots[static_cast<size_t>(i)] = path[static_cast<size_t>(i)];
            ring.slots[static_cast<size_t>(i)]->ringIndex = i;
        }
        backlash.Init();
        for (double& t : backlash.blend.tolerance)
            t = 0.01;
        std::fill(std::begin(backlash.offset), std::end(backlash.offset), 0.0);
        std::fill(std::begin(backlash.prevOffset), std::end(backlash.prevOffset), 0.0);
        std::fill(std::begin(backlash.lastPos), std::end(backlash.lastPos), 0.0);
        backlash.lastPos[0] = path[0].move.start[0];
        backlash.lastPos[1] = path[0].move.start[1];
        state.ResumeTiming();
        for (int i = 0; i < kMoves; ++i) {
            MotionCmd::Data* cmd = ring.slots[static_cast<size_t>(i)].get();
            backlash.limitReached = false;
            backlash.limitPos.index = i;
            backlash.CheckMotionLimits(cmd, 0);
            benchmark::DoNotOptimize(backlash.Analyze(cmd));
        }
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
    // What the last pass did, so that the work measured is visible.
    int blended = 0;
    int takeUps = 0;
    for (const auto& slot : ring.slots) {
        blended += slot->move.transitionEnd.length[0] > 0.0 ? 1 : 0;
        takeUps += slot->DataExCount() + (slot->move.transitionStart.dir[1] != 0.0 ? 1 : 0);
    }
    state.counters["blended"] = blended;
    state.counters["takeUps"] = takeUps;
}
// 0: no backlash (blending only), 1: by the controller, 2: by the planner.
BENCHMARK(BM_AnalyzeWindowWithBlendingAndBacklash)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
