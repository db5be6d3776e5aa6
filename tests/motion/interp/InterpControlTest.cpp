// Pause, soft and hard stops, aborts and overrides during a run.
#include "InterpTestSupport.h"

using namespace interptest;
using MotionCmd::Ctrl;

namespace {

// One axis of path limits 100 units/s^2 and 60 units/s.
SettingsData RampSettings()
{
    // The path and the motors get the same limits, so a move along X ramps alike whichever limit
    // rules. Stopping distances then follow from v^2 / (2 x 100): 12.5 units from a speed of 50.
    SettingsData s = PlainSettings();
    s.motionMaxAcceleration = s.motionMaxDeceleration = 100;
    s.motionMaxSpeed = 60;
    for (int i = 0; i < 9; ++i) {
        s.motorMaxAcceleration[i] = s.motorMaxDeceleration[i] = 100;
        s.motorMaxSpeed[i] = 60;
    }
    return s;
}

Data PauseCommand(bool optional = false)
{
    Data d = Simple(MotionCmd::Pause);
    // The flag only marks the pause as optional; whether such a pause stops the run depends on
    // pauseOptionalEnabled in the settings.
    d.pause.optional = optional ? 1 : 0;
    return d;
}

} // namespace

// What the word holds when the Pause command is reached decides the outcome: no request or a pause
// request ends in StateStopped, a soft or hard stop request in StateStopHard. The Begin values
// must have advanced to their settled counterparts.
TEST(InterpControl, PauseCommandStopsTheRunAndSetsTheControlWord)
{
    struct Case {
        Ctrl before;
        Ctrl after;
        int state;
    } cases[] = {
        { Ctrl::NoRequest, Ctrl::Pause, StateStopped },
        { Ctrl::PauseBegin, Ctrl::Pause, StateStopped },
        { Ctrl::StopSoftBegin, Ctrl::StopSoft, StateStopHard },
        { Ctrl::StopHardBegin, Ctrl::StopHard, StateStopHard },
        { Ctrl::StopHard, Ctrl::StopHard, StateStopHard },
    };
    for (const Case& c : cases) {
        Harness h(RampSettings());
        h.Begin();
        h.LineTo(XYZ(1, 0), 10);
        h.Write(Simple(MotionCmd::Spindle));
        h.Write(PauseCommand());
        h.LineTo(XYZ(2, 0), 10);
        h.End();
        // The word changes in the very step that reaches the Pause command:
        // while the Spindle command before it goes out.
        h.onEmit = [&](Harness& run, const Emitted& e) {
            if (e.type == MotionCmd::Spindle)
                run.engine.SetCtrl(c.before);
        };
        EXPECT_EQ(h.Run(), c.state) << static_cast<int>(c.before);
        EXPECT_EQ(h.engine.GetCtrl(), c.after) << static_cast<int>(c.before);
        // Pause is the last output and X stands at 1, so the line to 2 behind the command has not
        // started in any of the cases.
        EXPECT_EQ(h.out.back().type, MotionCmd::Pause);
        EXPECT_EQ(h.interp.position[0], 1.0);
    }
}

TEST(InterpControl, OptionalStopStopsOnlyWhileEnabled)
{
    for (int enabled : { 0, 1 }) {
        SettingsData s = RampSettings();
        s.pauseOptionalEnabled = enabled;
        Harness h(s);
        // The setting is needed in both places: the harness holds its own copy for the
        // interpolator, while the ring looks at the global one. It must be set before the first
        // command is written.
        theSettings.pauseOptionalEnabled = enabled; // the ring reads it when it commits
        h.Begin();
        h.LineTo(XYZ(1, 0), 10);
        h.Write(PauseCommand(true));
        h.LineTo(XYZ(2, 0), 10);
        h.End();
        EXPECT_EQ(h.Run(), enabled != 0 ? StateStopped : StateFinished);
    }
    // The global settings outlive this test, so the default goes back for the tests that run after
    // it.
    theSettings.pauseOptionalEnabled = DefaultSettings().pauseOptionalEnabled;
}

TEST(InterpControl, StoppedAtAPauseTheRunConsumesNothingUntilPauseEnd)
{
    Harness h(RampSettings());
    h.Begin();
    h.LineTo(XYZ(1, 0), 10);
    h.Write(PauseCommand());
    h.LineTo(XYZ(2, 0), 10);
    h.End();
    ASSERT_EQ(h.Run(), StateStopped);
    // Both values are the baseline for the stop: the output count must not grow over a thousand
    // further steps, and the read index is compared again after resuming.
    const int readIndex = h.ring.GetReadIdx();
    const size_t emitted = h.out.size();
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(h.interp.SwitchState(), StateStopped);
    EXPECT_EQ(h.out.size(), emitted);
    // PauseEnd resumes; the commands after the stop are read again.
    h.engine.SetCtrl(Ctrl::PauseEnd);
    // A single step takes up PauseEnd: it clears the word and returns to StateAnalyze without
    // moving on to the next command yet.
    h.interp.SwitchState();
    EXPECT_EQ(h.engine.GetCtrl(), Ctrl::NoRequest);
    EXPECT_EQ(h.interp.state, StateAnalyze);
    // The index may have gone back but not forward, because commands read ahead of the stop are
    // read a second time.
    EXPECT_LE(h.ring.GetReadIdx(), readIndex);
    EXPECT_EQ(h.Run(), StateFinished);
    EXPECT_EQ(h.MovePoints().back()[0], 2.0);
}

TEST(InterpControl, PauseBrakesAlongThePathAndResumesToTheSameEnd)
{
    Harness h(RampSettings());
    h.Begin();
    h.LineTo(XYZ(200, 0), 50);
    h.End();
    // Negative values mean "not reached yet"; the move runs from 0 to 200, so no real position can
    // be mistaken for them.
    double pausedAt = -1;
    double stoodAt = -1;
    int pausedCycles = 0;
    h.Run(10000000, [&](Harness& run) {
        // By 60 the axis has long finished its ramp to 50, which takes 12.5 units, and the final
        // braking starts only at 187.5. The pause therefore brakes from a steady 50.
        if (pausedAt < 0 && run.interp.position[0] > 60) {
            pausedAt = run.interp.position[0];
            EXPECT_NEAR(run.interp.velocity, 50, 1e-9);
            run.engine.SetCtrl(Ctrl::PauseBegin);
        } else if (run.interp.state == StatePaused && stoodAt < 0) {
            // The first callback in StatePaused records where the axis stood; later ones only
            // count, so PauseEnd comes after the pause has been held for a hundred callbacks more.
            stoodAt = run.interp.position[0];
            EXPECT_EQ(run.engine.GetCtrl(), Ctrl::Pause);
        } else if (run.interp.state == StatePaused && ++pausedCycles > 100) {
            run.engine.SetCtrl(Ctrl::PauseEnd);
        }
    });
    EXPECT_EQ(h.interp.state, StateFinished);
    // 50^2 / (2 x 100) = 12.5, to within the travel of one cycle.
    EXPECT_NEAR(stoodAt - pausedAt, 12.5, 0.05);
    EXPECT_EQ(h.MovePoints().back()[0], 200.0);
    // Measured over the whole run, so braking into the pause and speeding up out of it must both
    // keep to the path limits; the factor leaves 0.1 percent for rounding.
    const Measured m = Measure(h.MovePoints(), XYZ(0, 0), h.settings.cycleTime);
    EXPECT_LE(m.maxAccel[0], 100 * 1.001);
    EXPECT_LE(m.maxSpeed[0], 50 * 1.001);
}

TEST(InterpControl, PauseIsNotAcceptedDuringASoftStop)
{
    Harness h(RampSettings());
    h.Begin();
    h.LineTo(XYZ(200, 0), 50);
    h.End();
    bool stopAsked = false;
    h.Run(10000000, [&](Harness& run) {
        if (!stopAsked && run.interp.position[0] > 60) {
            run.engine.SetCtrl(Ctrl::StopSoftBegin);
            stopAsked = true;
        } else if (stopAsked && run.engine.GetCtrl() == Ctrl::StopSoft) {
            run.engine.SetCtrl(Ctrl::PauseBegin); // a pause asked for meanwhile
            run.engine.SetCtrl(Ctrl::StopSoft);   // ... is refused: the word stays StopSoft
        }
    });
    EXPECT_EQ(h.interp.state, StateStopSoft);
    EXPECT_EQ(h.engine.GetCtrl(), Ctrl::StopSoft);
    // Braking from 50 needs only 12.5 units, so a stop asked for just past 60 ends far short of
    // the end point.
    EXPECT_LT(h.interp.position[0], 200.0);
    EXPECT_NEAR(h.interp.velocity, 0.0, 1e-9);
}

TEST(InterpControl, SoftStopWhilePausedAndHardStop)
{
    {
        Harness h(RampSettings());
        h.Begin();
        h.LineTo(XYZ(1, 0), 10);
        h.Write(PauseCommand());
        h.End();
        ASSERT_EQ(h.Run(), StateStopped);
        // Nothing is moving at a Pause command, so there is no ramp to run and one step is enough
        // to reach the soft stop.
        h.engine.SetCtrl(Ctrl::StopSoftBegin);
        EXPECT_EQ(h.interp.SwitchState(), StateStopSoft);
        EXPECT_EQ(h.engine.GetCtrl(), Ctrl::StopSoft);
    }
    {
        Harness h(RampSettings());
        h.Begin();
        h.LineTo(XYZ(200, 0), 50);
        h.End();
        h.Run(10000000, [](Harness& run) {
            if (run.interp.position[0] > 10)
                run.engine.SetCtrl(Ctrl::StopHardBegin);
        });
        EXPECT_EQ(h.interp.state, StateStopHard);
        EXPECT_EQ(h.engine.GetCtrl(), Ctrl::StopHard);
        // At 10 units the speed is sqrt(2 x 100 x 10), about 44.7, and a ramp down would need
        // another 10 units. Ending below 10.1 shows that the hard stop does not ramp.
        EXPECT_LT(h.interp.position[0], 10.1);
    }
}

TEST(InterpControl, PositiveAbortDropsWhatIsUnreadAfterTheCommand)
{
    for (bool expectsSignal : { false, true }) {
        Harness h(RampSettings());
        h.Begin();
        // The record is built directly instead of through LineTo so that signalExpected can be set
        // before it enters the ring.
        Data probe = LineRecord(XYZ(0, 0), XYZ(50, 0), 10);
        probe.signalExpected = expectsSignal ? 1 : 0;
        h.Write(probe);
        // Writing a record by hand leaves the end point to be carried on here, so that the next
        // line starts at (50, 0).
        h.last = XYZ(50, 0);
        h.LineTo(XYZ(50, 50), 10);
        h.LineTo(XYZ(0, 50), 10);
        h.End();
        int k = -1;
        h.Run(10000000, [&](Harness& run) {
            if (k < 0 && run.interp.position[0] > 5) {
                // The index must be taken before the abort, while interpCmd still points to the
                // move being run. Afterwards reading stands one past it with nothing unread: the
                // two later lines and the End are gone.
                k = run.interp.interpCmd->ringIndex;
                run.engine.SetCtrlAbort(1);
            }
        });
        EXPECT_EQ(h.interp.state, expectsSignal ? StateSignalExpected : StateSignal);
        EXPECT_EQ(h.ring.GetReadIdx(), k + 1);
        EXPECT_EQ(h.ring.GetUnread(), 0);
    }
}

TEST(InterpControl, NegativeAbortRampsToAStop)
{
    Harness h(RampSettings());
    h.Begin();
    h.LineTo(XYZ(200, 0), 50);
    h.End();
    double abortedAt = -1;
    h.Run(10000000, [&](Harness& run) {
        if (abortedAt >= 0) {
            // Once the abort is requested, every further callback must see either the abort ramp
            // or a run that has left StateInterpolate; ordinary interpolation may not go on.
            EXPECT_TRUE(run.interp.phase == PhaseAbort || run.interp.state != StateInterpolate);
        } else if (run.interp.position[0] > 60) {
            abortedAt = run.interp.position[0];
            run.engine.SetCtrlAbort(-1);
        }
    });
    EXPECT_EQ(h.interp.state, StateSignal);
    // The same ramp as for a pause: 50^2 / (2 x 100) = 12.5 units from the place of the abort.
    EXPECT_NEAR(h.interp.position[0] - abortedAt, 12.5, 0.05);
}

TEST(InterpControl, OverrideChangesRePlanOnlyBeyondTheTolerance)
{
    // The first factor differs from 1 by less than the tolerance, the other two halve the feed and
    // raise it by half.
    for (double factor : { 1.0 + 5e-12, 0.5, 1.5 }) {
        SettingsData s = RampSettings();
        Harness h(s);
        h.Begin();
        h.LineTo(XYZ(100, 0), 40);
        h.End();
        bool changed = false;
        h.Run(10000000, [&](Harness& run) {
            // Reaching 40 takes 8 units, so at 30 the speed is steady and the change meets a move
            // already under way.
            if (!changed && run.interp.position[0] > 30) {
                run.settings.speedFeedOverride = factor;
                changed = true;
            }
        });
        ASSERT_EQ(h.interp.state, StateFinished);
        EXPECT_EQ(h.MovePoints().back()[0], 100.0);
        const Measured m = Measure(h.MovePoints(), XYZ(0, 0), h.settings.cycleTime);
        // The peak covers the whole run. A factor of 0.5 leaves the 40 reached before the change,
        // while 1.5 gives 60, exactly the path limit. The remaining 70 units hold the 10 needed to
        // speed up and the 18 needed to brake.
        EXPECT_NEAR(m.maxSpeed[0], std::min(60.0, 40 * std::max(1.0, factor)), 0.06) << factor;
        EXPECT_LE(m.maxAccel[0], 100 * 1.001) << factor;
        if (factor > 1.0 + 1e-6 || factor < 1.0 - 1e-6) {
            EXPECT_NEAR(h.interp.feedOverride, factor, 1e-15);
        } else {
            EXPECT_EQ(h.interp.feedOverride, 1.0) << "a change within the tolerance is ignored";
        }
    }
}

TEST(InterpControl, OutputRefusalEndsTheRun)
{
    Harness h(RampSettings());
    h.Begin();
    h.LineTo(XYZ(100, 0), 40);
    h.End();
    h.Run(10000000, [](Harness& run) {
        if (run.interp.position[0] > 10)
            run.accept = false;
    });
    EXPECT_EQ(h.interp.state, StateOutputFailed);
    const double stood = h.interp.position[0];
    // The failed state must hold: further steps may not move the position, although the line has
    // most of its length left.
    for (int i = 0; i < 10; ++i)
        h.interp.SwitchState();
    EXPECT_EQ(h.interp.position[0], stood);
}
