// Whole programs through the interpreter, the ring and the interpolator:
// invariants of the motion and the behaviour on bad input.
#include "motion/interp/run/MotionRun.h"

#include "motion/interp/Interpolator_v1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

// What one run leaves behind: the summary result and the points handed to the callback, in the
// order they came.
struct ProgramRun {
    MotionRun::Result result;
    std::vector<MotionRun::Point> points;
};

// Runs the text with the default options and collects its points. beforeStep is handed through
// unchanged, which lets a test set control words by cycle and state while the program runs.
ProgramRun RunProgram(const juce::String& text, const std::function<void(SettingsData&)>& adjust = {},
               const std::function<void(int64_t, int, LocalInterpEngine&)>& beforeStep = {})
{
    ProgramRun run;
    MotionRun::Options options;
    options.adjustSettings = [&adjust](SettingsData& s) {
        // Backlash is switched off before adjust is called, so a test's own settings have the last
        // word.
        s.motorBacklashType = 0;
        if (adjust)
            adjust(s);
    };
    options.beforeStep = beforeStep;
    run.result = MotionRun::RunText(text, options, [&run](const MotionRun::Point& p) { run.points.push_back(p); });
    return run;
}

// The ASSERT leaves this helper at the first bad value, not the calling test, which carries on
// with its own checks.
void ExpectFinite(const ProgramRun& run)
{
    for (const MotionRun::Point& p : run.points)
        for (double v : p.position)
            ASSERT_TRUE(std::isfinite(v));
}

// A polygon of n sides of the given length, at a feed per minute.
juce::String Polygon(const char* mode, int sides, double length, double feed)
{
    // Side i points at 360 * i / sides degrees, so the sides add up to zero and the path closes at
    // the origin. The coordinates are absolute (G90) and each is rounded to 6 decimals by itself,
    // so the rounding does not add up from side to side.
    juce::String text = "G21 G90 G17\n" + juce::String(mode) + "\n";
    double x = 0, y = 0;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / sides;
        x += length * std::cos(a);
        y += length * std::sin(a);
        text << "G1 X" << juce::String(x, 6) << " Y" << juce::String(y, 6) << " F" << feed << "\n";
    }
    return text + "M30\n";
}

} // namespace

TEST(MotionRun, ProgramsEndExactlyAndWithinTheLimits)
{
    // The bound is a factor on an axis acceleration limit of 25: with exact stops (G61) an axis
    // may reach 25, with blending (G64) 25 * 1.414, about 35.4.
    struct Case {
        const char* mode;
        double accelerationBound; // times the axis limit
    } cases[] = { { "G61", 1.0 + 1e-9 }, { "G64 P0.05", std::sqrt(2.0) } };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(Polygon(c.mode, 7, 12, 1500));
        ASSERT_EQ(run.result.state, StateFinished) << c.mode << " " << run.result.errorText;
        ExpectFinite(run);
        EXPECT_NEAR(run.result.end[0], 0.0, 1e-5) << c.mode; // the program's own rounding
        EXPECT_NEAR(run.result.end[1], 0.0, 1e-5);
        ASSERT_FALSE(run.points.empty());
        // Compared without a tolerance: the last emitted point has to be the reported end itself,
        // not merely close to it.
        EXPECT_EQ(run.points.back().position[0], run.result.end[0]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(run.result.maxSpeed[i], 25.0 + 1e-9) << c.mode; // F1500 = 25/s, below the 40 of the axes
            EXPECT_LE(run.result.maxAcceleration[i], 25.0 * c.accelerationBound) << c.mode;
        }
    }
}

// Cuts a line of 100 units into 100 pieces whose Y alternates between 0 and 0.000001, far inside
// the blend tolerance of 0.01. Braking at the joints would add far more than the 5 cycles allowed
// here. Piece 100 is even, so the path ends on Y0 like the single line.
TEST(MotionRun, CollinearPiecesTakeTheTimeOfOneLine)
{
    const ProgramRun one = RunProgram("G21 G90 G64 P0.01\nG1 X100 F1200\nM30\n");
    juce::String pieces = "G21 G90 G64 P0.01\n";
    for (int i = 1; i <= 100; ++i)
        pieces << "G1 X" << i << " Y" << (i % 2 == 0 ? "0" : "0.000001") << " F1200\n";
    pieces << "M30\n";
    const ProgramRun many = RunProgram(pieces);
    ASSERT_EQ(one.result.state, StateFinished);
    ASSERT_EQ(many.result.state, StateFinished) << many.result.errorText;
    EXPECT_NEAR(static_cast<double>(many.result.cycles), static_cast<double>(one.result.cycles), 5.0);
    EXPECT_EQ(many.result.end[0], 100.0);
}

// Runs the same random path with the default limits and with limits scaled by one factor between
// 0.2 and 0.9. The fixed seed makes a failing trial repeatable, and the trial number in the
// message tells which one it was.
TEST(MotionRun, LowerLimitsNeverGiveAShorterTime)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (int trial = 0; trial < 12; ++trial) {
        juce::String text = "G21 G90 G64 P0.1\n";
        for (int i = 0; i < 8; ++i)
            text << "G1 X" << juce::String(150 * uni(rng), 3) << " Y" << juce::String(150 * uni(rng), 3) << " F"
                 << juce::String(300 + 3000 * uni(rng), 0) << "\n";
        text << "M30\n";
        const double factor = 0.2 + 0.7 * uni(rng);
        const ProgramRun fast = RunProgram(text);
        const ProgramRun slow = RunProgram(text, [factor](SettingsData& s) {
            // Path acceleration and deceleration shrink together with the limits of the nine axes,
            // so no limit changed here is looser than in the fast run.
            s.motionMaxAcceleration *= factor;
            s.motionMaxDeceleration *= factor;
            for (int i = 0; i < 9; ++i) {
                s.motorMaxSpeed[i] *= factor;
                s.motorMaxAcceleration[i] *= factor;
                s.motorMaxDeceleration[i] *= factor;
            }
        });
        ASSERT_EQ(fast.result.state, StateFinished) << trial;
        ASSERT_EQ(slow.result.state, StateFinished) << trial;
        // The slow run may come out up to 2 cycles shorter, which leaves room for rounding to
        // whole cycles. The end points below must agree exactly, because limits may change the
        // timing but not the target.
        EXPECT_GE(slow.result.cycles + 2, fast.result.cycles) << trial;
        EXPECT_EQ(slow.result.end[0], fast.result.end[0]);
        EXPECT_EQ(slow.result.end[1], fast.result.end[1]);
    }
}

// Pauses the same program early, midway and late, holds it for 50 steps and resumes it. The end
// must match the plain run bit for bit on the nine axes, so a pause may not leave even a rounding
// difference behind.
TEST(MotionRun, PauseAndResumeEndWhereAnUninterruptedRunEnds)
{
    const juce::String program = Polygon("G64 P0.1", 5, 40, 2400);
    const ProgramRun plain = RunProgram(program);
    ASSERT_EQ(plain.result.state, StateFinished);
    for (int64_t at : { 300, 1500, 3000 }) {
        int pausedSteps = 0;
        bool paused = false;
        const ProgramRun interrupted = RunProgram(program, {}, [&](int64_t cycles, int state, LocalInterpEngine& engine) {
            // The paused flag makes this a single request. Without it the condition would stay
            // true after the resume and ask for a pause at each further step.
            if (!paused && cycles >= at) {
                engine.SetCtrl(MotionCmd::Ctrl::PauseBegin);
                // The steps are counted in StatePaused, after the ramp down, since the && skips
                // the increment in other states. The equality with 50 sends PauseEnd once, even if
                // the state lasts a few steps longer.
                paused = true;
            } else if (state == StatePaused && ++pausedSteps == 50) {
                engine.SetCtrl(MotionCmd::Ctrl::PauseEnd);
            }
        });
        ASSERT_EQ(interrupted.result.state, StateFinished) << at;
        // Fails if no pause took place, for instance because the program had ended before cycle
        // `at`; the end comparison alone would pass then.
        EXPECT_GE(pausedSteps, 50) << at;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(interrupted.result.end[i], plain.result.end[i]) << at;
        EXPECT_LE(interrupted.result.maxAcceleration[0], 25 * std::sqrt(2.0)) << at;
        EXPECT_GT(interrupted.result.cycles, plain.result.cycles) << "the pause costs a ramp down and up";
    }
}

// Drives extreme settings and odd programs through a whole run. Each has to reach the named final
// state without stalling and with finite numbers, whether that state is a normal finish or a limit
// stop.
TEST(MotionRun, BadInputEndsInADefinedState)
{
    struct Case {
        const char* what;
        juce::String program;
        std::function<void(SettingsData&)> adjust;
        int state;
    } cases[] = {
        { "moves beyond every speed limit", "G21 G90\nG1 X50 Y20 F100000\nG0 X0 Y0\nM30\n", {}, StateFinished },
        { "the longest cycle", "G21 G90\nG1 X50 Y20 F1000\nG1 X0 F1000\nM30\n",
          [](SettingsData& s) { s.cycleTime = 0.5; }, StateFinished },
        { "a 2-slot window", Polygon("G64 P0.2", 9, 5, 1800), [](SettingsData& s) { s.readAhead = 2; },
          StateFinished },
        { "a ring of 32 slots", Polygon("G64 P0.2", 200, 1, 1800),
          [](SettingsData& s) {
              // 200 sides are far more moves than 32 slots, so slots have to be used again during
              // the run. Limits are ignored to let the polygon finish; the same program with its
              // limits left on is the StateLimit case further down.
              s.motionEngineBuffer = 32;
              s.ignoreLimits = 3;
          },
          StateFinished },
        { "beyond the soft limit", "G21 G90\nG1 X500 F3000\nG1 X0\nM30\n", [](SettingsData& s) { s.ignoreLimits = 0; },
          StateLimit },
        { "a ring of 32 slots stopped at a limit", Polygon("G64 P0.2", 200, 1, 1800),
          [](SettingsData& s) { s.motionEngineBuffer = 32; }, StateLimit },
        { "moves of no length", "G21 G90\nG1 X0 Y0 F100\nG1 X5 F100\nG1 X5\nG0 X5\nG64 P0.1\nG1 X5\nM30\n", {},
          StateFinished },
        { "a program without moves", "G21 G90\nM30\n", {}, StateFinished },
        { "an empty program", "", {}, StateFinished },
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(c.program, c.adjust);
        EXPECT_EQ(run.result.state, c.state) << c.what << ": " << run.result.errorText;
        // Checked apart from the state, so that a run that got stuck is reported as such.
        EXPECT_FALSE(run.result.stalled) << c.what;
        ExpectFinite(run);
        for (double v : run.result.end)
            EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
}

// The arc goes from X10 to X20, a chord of 10, but a radius of 1 spans at most 2, so no such
// circle exists. The error has to show in the result code, the text and the JSON summary alike.
TEST(MotionRun, InterpreterErrorsAreReported)
{
    const ProgramRun run = RunProgram("G21 G90\nG1 X10 F100\nG2 X20 Y0 R1\nM30\n");
    EXPECT_TRUE(run.result.Failed());
    EXPECT_GT(run.result.interpreterResult, 0);
    EXPECT_FALSE(run.result.errorText.isEmpty());
    EXPECT_NE(run.result.SummaryJson().find("\"error\""), std::string::npos);
}

// A whole program is timed: stops are resumed, probes touch where they start,
// input waits are met, and the summary counts each.
TEST(MotionRun, StopsProbesAndInputWaitsArePassedAndCounted)
{
    // The three counts are what the run should report, and endX and endZ show that the moves after
    // the last stop were still carried out. M1 counts as a stop while optional stops are on: the
    // first program gives 2 stops with them and 1 without.
    struct Case {
        const char* what;
        const char* program;
        bool optionalStops;
        int stops, probes, inputWaits;
        double endX, endZ;
    } cases[] = {
        { "M0 and M1", "G21 G90\nG1 X10 F600\nM0\nG1 X20\nM1\nG1 X30\nM30\n", true, 2, 0, 0, 30, 0 },
        { "M1 while optional stops are off", "G21 G90\nG1 X10 F600\nM0\nG1 X20\nM1\nG1 X30\nM30\n", false, 1, 0, 0,
          30, 0 },
        { "probing moves", "G21 G90\nG1 X10 F600\nG38.2 Z-5 F100\nG1 X20\nG31 Z-3 F100\nG38.3 Z-2\nG1 Z1\nM30\n",
          true, 0, 3, 0, 20, 1 },
        { "an input wait", "G21 G90\nG1 X10 F600\nM59 P2\nG1 X20\nM30\n", true, 0, 0, 1, 20, 0 },
        // The commands right after a resumed stop are carried out.
        { "an input wait after a stop", "G1 X10 F600\nM0\nM59 P3\nG1 X40\nM30\n", true, 1, 0, 1, 40, 0 },
        { "two input waits after a stop", "G21 G90\nG1 X10 F600\nM0\nM59 P3\nM59 P4\nG1 X40\nM30\n", true, 1, 0,
          2, 40, 0 },
        { "all of them", "G21 G90\nG1 X10 F600\nM0\nG38.2 Z-5 F100\nM59 P3\nM1\nG1 X40 Z2\nM30\n", true, 2, 1, 1, 40,
          2 },
    };
    // Both interpolators have to give the same counts and end points for each program.
    for (const Case& c : cases)
    for (const MotionRun::Interpolator which : { MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic }) {
        ProgramRun run;
        MotionRun::Options options;
        options.interpolator = which;
        options.adjustSettings = [&c](SettingsData& s) {
            s.motorBacklashType = 0;
            s.pauseOptionalEnabled = c.optionalStops ? 1 : 0;
        };
        run.result = MotionRun::RunText(c.program, options, [&run](const MotionRun::Point& p) { run.points.push_back(p); });
        SCOPED_TRACE(which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic");
        ASSERT_EQ(run.result.state, StateFinished) << c.what << ": " << run.result.errorText;
        EXPECT_FALSE(run.result.Failed()) << c.what;
        EXPECT_EQ(run.result.stops, c.stops) << c.what;
        EXPECT_EQ(run.result.probes, c.probes) << c.what;
        EXPECT_EQ(run.result.inputWaits, c.inputWaits) << c.what;
        EXPECT_NEAR(run.result.end[0], c.endX, 1e-9) << c.what;
        EXPECT_NEAR(run.result.end[2], c.endZ, 1e-9) << c.what;
        const std::string summary = run.result.SummaryJson();
        // The summary is searched for key and value as text, so its key names and the single space
        // after the colon are part of what is tested.
        EXPECT_NE(summary.find("\"stops\": " + std::to_string(c.stops)), std::string::npos) << summary;
        EXPECT_NE(summary.find("\"probes\": " + std::to_string(c.probes)), std::string::npos) << summary;
        EXPECT_NE(summary.find("\"inputWaits\": " + std::to_string(c.inputWaits)), std::string::npos) << summary;
        // The probe's touch leaves the machine where the interpreter has it:
        // no point jumps.
        for (size_t i = 1; i < run.points.size(); ++i)
            for (int a = 0; a < 3; ++a)
                ASSERT_LE(std::fabs(run.points[i].position[a] - run.points[i - 1].position[a]), 0.05)
                    << c.what << " point " << i;
    }
}

// A resumed stop costs the standstill an exact stop there costs, nothing more:
// the program is timed to its end.
TEST(MotionRun, AResumedStopCostsWhatAnExactStopCosts)
{
    // The two programs describe the same path; where one has M0 or M1 the other has G9. Their
    // cycle counts can therefore be compared directly, and the 2 cycles of tolerance are all that
    // resuming two stops may cost.
    const ProgramRun stopped = RunProgram("G21 G90 G64 P0.1\nG1 X10 F1200\nM0\nG1 X10 Y10\nM1\nG1 X0\nM30\n");
    const ProgramRun exact = RunProgram("G21 G90 G64 P0.1\nG1 X10 F1200\nG9\nG1 X10 Y10\nG9\nG1 X0\nM30\n");
    ASSERT_EQ(stopped.result.state, StateFinished) << stopped.result.errorText;
    ASSERT_EQ(exact.result.state, StateFinished) << exact.result.errorText;
    // Shows that the M1 was taken as a stop too; if it were skipped, the times would not be
    // comparable.
    EXPECT_EQ(stopped.result.stops, 2);
    EXPECT_NEAR(static_cast<double>(stopped.result.cycles), static_cast<double>(exact.result.cycles), 2.0);
    EXPECT_EQ(stopped.result.end[0], 0.0);
    EXPECT_EQ(stopped.result.end[1], 10.0);
}

// With keepStops a run is not resumed at a stop, a probing move or an input wait. It counts as
// failed, names what held it, and stays at X10, the end of the last move before the hold, although
// the program goes on to X20.
TEST(MotionRun, KeepingStopsEndsTheRunWhereAMachineHolds)
{
    struct Case {
        const char* what;
        const char* program;
        // A piece of the expected error text. "input 4" carries the number given as P4 in the
        // program.
        const char* reason;
        double endX;
    } cases[] = {
        { "M1", "G21 G90\nG1 X10 F600\nM1\nG1 X20\nM30\n", "program stop", 10 },
        { "a probing move", "G21 G90\nG1 X10 F600\nG38.2 Z-5 F100\nG1 X20\nM30\n", "probing move", 10 },
        { "an input wait", "G21 G90\nG1 X10 F600\nM59 P4\nG1 X20\nM30\n", "input 4", 10 },
    };
    for (const Case& c : cases) {
        MotionRun::Options options;
        options.keepStops = true;
        options.adjustSettings = [](SettingsData& s) { s.motorBacklashType = 0; };
        const MotionRun::Result result = MotionRun::RunText(c.program, options, {});
        EXPECT_TRUE(result.Failed()) << c.what;
        EXPECT_NE(result.state, StateFinished) << c.what;
        EXPECT_TRUE(result.errorText.contains(c.reason)) << c.what << ": " << result.errorText;
        EXPECT_NEAR(result.end[0], c.endX, 1e-9) << c.what;
    }
}

// The JSON lines count program lines from 1, as the error messages do.
TEST(MotionRun, PointLinesAreCountedFromOne)
{
    const ProgramRun run = RunProgram("G21 G90\n(a comment)\nG1 X5 F600\nM30\n");
    ASSERT_FALSE(run.points.empty());
    // Points carry a line index from 0: the move is on the third line, so its index is 2 while the
    // JSON prints 3. The comment on the second line is counted as well.
    EXPECT_EQ(run.points.front().line, 2);
    EXPECT_NE(MotionRun::PointJson(run.points.front()).find("\"line\": 3,"), std::string::npos);
    // An index of -1, one before the first line, is shown as 0 and not as a line of the program.
    EXPECT_EQ(MotionRun::ShownLine(-1), 0);
    const ProgramRun bad = RunProgram("G21 G90\nG1 X5 F600\nG1 X\nM30\n");
    EXPECT_TRUE(bad.result.errorText.contains("Line (3)")) << bad.result.errorText;
}

// Arcs split into chords (here by the arc interpolation setting) are split as
// a run on the machine splits them, by the curve tolerance, not by the
// preview's display resolution: with exact stops every point lies on a chord
// within the tolerance of the circle.
TEST(MotionRun, ChordArcsAreSplitByTheMachinesCurveTolerance)
{
    // Two half circles of radius 10 about the origin: I-10 from X10 puts the centre at 0,0, and
    // the second arc returns along the other half. The distance from the origin is therefore the
    // radius at each arc point.
    const juce::String program = "G21 G90 G17 G61\nG0 X10 Y0\nG3 X-10 Y0 I-10 J0 F1200\nG2 X10 Y0 R10\nM30\n";
    for (const MotionRun::Interpolator which : { MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic }) {
        SCOPED_TRACE(which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic");
        MotionRun::Options options;
        options.interpolator = which;
        options.adjustSettings = [](SettingsData& s) {
            s.motorBacklashType = 0;
            s.arcInterpolation = 1;
            // The display resolution is 200 times coarser than the curve tolerance, so a split
            // made by the wrong setting would push the deviation far over the bound below.
            s.displayResolution = 2.0;
            s.curveTolerance = 0.01;
        };
        std::vector<MotionRun::Point> points;
        const MotionRun::Result result =
            MotionRun::RunText(program, options, [&points](const MotionRun::Point& p) { points.push_back(p); });
        ASSERT_EQ(result.state, StateFinished) << result.errorText;
        double worst = 0.0;
        int onArcs = 0;
        for (const MotionRun::Point& p : points) {
            // Point lines count from 0: 0 is the setup line, 1 the G0 traverse, and 2 and 3 are
            // the arcs.
            if (p.line < 2)
                continue; // the traverse to the start
            ++onArcs;
            const double radius = std::hypot(p.position[0], p.position[1]);
            worst = std::max(worst, std::fabs(radius - 10.0));
        }
        EXPECT_GT(onArcs, 100);
        // A chord lies furthest from the circle at its middle. For radius 10 and a depth of 0.01
        // it is about 2 * sqrt(2 * 10 * 0.01) = 0.89 long.
        EXPECT_LE(worst, 0.01 + 1e-6);
        EXPECT_GT(worst, 0.001); // chords, not the arc itself
        EXPECT_NEAR(result.end[0], 10.0, 1e-9);
        EXPECT_NEAR(result.end[1], 0.0, 1e-9);
    }
}

// A thread's runs share one kinematic interpolator: a run after others,
// one ended by a soft stop and one by a hard stop, moves exactly as the
// first run on a fresh thread did.
TEST(MotionRun, AKinematicRunAfterOthersOnItsThreadMovesAsTheFirstDid)
{
    const juce::String program = Polygon("G64 P0.05", 4, 6, 2400);
    // One run with the kinematic interpolator. With `at` 0 no stop is asked for; otherwise `stop`
    // is requested once, when the cycle count equals `at`.
    const auto run = [&](MotionCmd::Ctrl stop, int64_t at) {
        ProgramRun r;
        MotionRun::Options options;
        options.interpolator = MotionRun::Interpolator::Kinematic;
        options.adjustSettings = [](SettingsData& s) { s.motorBacklashType = 0; };
        // The stop is asked for once: steps that put out no point leave the
        // cycle count where it is.
        if (at > 0)
            options.beforeStep = [stop, at, asked = false](int64_t cycles, int, LocalInterpEngine& engine) mutable {
                if (cycles == at && !asked) {
                    asked = true;
                    engine.SetCtrl(stop);
                }
            };
        r.result = MotionRun::RunText(program, options, [&r](const MotionRun::Point& p) { r.points.push_back(p); });
        return r;
    };
    ProgramRun first, stoppedSoft, stoppedHard, later;
    // A new thread gives the first run an interpolator that earlier tests have not touched. The
    // four runs must stay on this thread and in this order: the last one shows whether the two
    // broken-off runs left state behind.
    std::thread thread([&] {
        first = run(MotionCmd::Ctrl::NoRequest, 0);
        stoppedSoft = run(MotionCmd::Ctrl::StopSoftBegin, 200);
        stoppedHard = run(MotionCmd::Ctrl::StopHardBegin, 300);
        later = run(MotionCmd::Ctrl::NoRequest, 0);
    });
    // The results are written by the thread through references, so they may be read only after the
    // join.
    thread.join();
    ASSERT_EQ(first.result.state, StateFinished) << first.result.errorText;
    EXPECT_EQ(stoppedSoft.result.state, StateStopSoft) << stoppedSoft.result.errorText;
    EXPECT_EQ(stoppedHard.result.state, StateStopHard) << stoppedHard.result.errorText;
    // Fewer cycles than the full run confirm that the stops really cut the motion short, leaving
    // the interpolator in the middle of a path.
    EXPECT_LT(stoppedSoft.result.cycles, first.result.cycles);
    EXPECT_LT(stoppedHard.result.cycles, first.result.cycles);
    ASSERT_EQ(later.result.state, StateFinished) << later.result.errorText;
    // Equal sizes are required before the loop indexes both lists. The positions are then compared
    // without a tolerance, since the same input from the same starting state must give the same
    // numbers.
    ASSERT_EQ(later.points.size(), first.points.size());
    for (size_t i = 0; i < first.points.size(); ++i)
        for (int axis = 0; axis < 9; ++axis)
            ASSERT_EQ(later.points[i].position[axis], first.points[i].position[axis]) << "point " << i;
    EXPECT_EQ(later.result.cycles, first.result.cycles);
}
