// A pause or a soft stop at every few cycles of short programs, with either
// interpolator: the ramp to standstill stays on the path and within the
// axes' limits, the resumed run goes on along the same path to the
// programmed end, and a soft stop stands on the path. The
// programs brake on arcs and blends, where a region's deceleration grows as
// its speed falls, and hand over between moves whose coupled axes change
// their share of the path.
#include "motion/interp/run/MotionRun.h"

#include "motion/interp/Interpolator_v1.h"
#include "support/InterruptedRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace motionprograms;

namespace {

struct Fixture {
    const char* name;
    std::string text;
    double end[9];
};

std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> list;
    // A fast half circle that ends the program: the ramp brakes on the arc
    // while the plan brakes there to the stop at its end.
    list.push_back({ "arc into the end", "G21 G90 G17\nG1 X5 F6000\nG3 X-5 Y0 I-5 J0\nM30\n", { -5, 0 } });
    // Two blended corners; W follows Z and U follows X at other ratios on
    // every line.
    list.push_back({ "coupled corners",
                     "G21 G90 G17 G64\nG1 X6 Y0 Z1 U1.8 W1.5 F3000\nG1 X7 Y3 Z0.2 U2.1 W0.3\n"
                     "G1 X4 Y5 Z1.5 U1.2 W2.25\nM30\n",
                     { 4, 5, 1.5, 0, 0, 0, 1.2, 0, 2.25 } });
    return list;
}

// The run paused once (or soft-stopped), at `pauseAt` cycles, and resumed
// 20 steps after it stood still; every point followed along `path`.
InterruptedRun RunPausedAt(MotionRun::Interpolator which, const std::string& text, int64_t pauseAt, bool softStop,
                           pathfollow::PathFollower& path)
{
    bool asked = false;
    int pausedSteps = 0;
    const auto control = [&](int64_t cycles, int state, LocalInterpEngine& engine, InterruptedRun& run) {
        if (state == StatePaused && ++pausedSteps == 20) {
            engine.SetCtrl(MotionCmd::Ctrl::PauseEnd);
            ++run.pauses;
        } else if (!asked && cycles >= pauseAt && state == StateInterpolate) {
            engine.SetCtrl(softStop ? MotionCmd::Ctrl::StopSoftBegin : MotionCmd::Ctrl::PauseBegin);
            asked = true;
        }
    };
    return RunInterrupted(which, text, control, path);
}

// Every few cycles of every fixture, a run paused (or soft-stopped) there:
// the ramps and the resumed runs on the path of the uninterrupted run,
// within the limits, a run that is not stopped ending exactly at the end.
void CheckEveryInterruption(MotionRun::Interpolator which, bool softStop)
{
    for (const Fixture& f : Fixtures()) {
        MotionRun::Result whole;
        const pathfollow::PathFollower reference = ReferencePath(which, f.text, &whole);
        ASSERT_FALSE(whole.Failed()) << f.name << ": " << whole.errorText;
        for (int64_t at = 3; at < whole.cycles; at += 7) {
            pathfollow::PathFollower path = reference;
            const InterruptedRun run = RunPausedAt(which, f.text, at, softStop, path);
            const std::string where = std::string(f.name) + (softStop ? ", soft stop" : ", paused") + " at cycle " +
                                      std::to_string(at);
            // A ramp that cannot stop before the End ends the run there.
            const bool stopped = softStop && run.result.state == StateStopSoft;
            if (!stopped) {
                ASSERT_EQ(run.result.state, StateFinished) << where << ": " << run.result.errorText;
            }
            EXPECT_LE(run.pauses, 1) << where; // none where the ramp ends at the End
            EXPECT_EQ(path.pointsOff, 0) << where << ": " << path.worst << " mm off the path at cycle "
                                         << path.worstCycle;
            const AxisMeasure& a = *run.axes;
            for (int i = 0; i < 9; ++i) {
                EXPECT_LE(a.accelRatio[i], 1.01) << where << ", axis " << i << ", cycle " << a.worstCycle;
                EXPECT_LE(a.speedRatio[i], 1.0 + 1e-6) << where << ", axis " << i;
                if (!stopped) {
                    EXPECT_NEAR(run.last[i], f.end[i], 1e-9) << where << ", axis " << i;
                }
            }
            if (::testing::Test::HasFailure())
                return; // one broken ramp tells it all
        }
    }
}

class MotionRunPause : public ::testing::TestWithParam<MotionRun::Interpolator> {};

} // namespace

TEST_P(MotionRunPause, EveryPauseBrakesOnThePathAndTheResumedRunEndsExactly)
{
    CheckEveryInterruption(GetParam(), false);
}

TEST(MotionRunPause, EveryBuiltInSoftStopBrakesOnThePath)
{
    CheckEveryInterruption(MotionRun::Interpolator::Builtin, true);
}

TEST(MotionRunPause, EveryKinematicSoftStopBrakesOnThePath)
{
    CheckEveryInterruption(MotionRun::Interpolator::Kinematic, true);
}

INSTANTIATE_TEST_SUITE_P(BothInterpolators, MotionRunPause,
                         ::testing::Values(MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic),
                         [](const ::testing::TestParamInfo<MotionRun::Interpolator>& info) {
                             return info.param == MotionRun::Interpolator::Builtin ? "Builtin" : "Kinematic";
                         });
