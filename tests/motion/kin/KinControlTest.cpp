// The kinematic interpolator's start of a run, its plan limits, and how it
// answers the control and abort words.
#include "KinRunSupport.h"

#include "motion/interp/PathPlan.h"

#include "settings/kinematics/KinematicsHolder.h"

using namespace kintest;

namespace {

constexpr double kPi = 3.14159265358979323846;

SettingsData Backlash(int type, double x)
{
    SettingsData s = RunSettings();
    s.motorBacklashType = type;
    s.motorBacklash[0] = x;
    return s;
}

// Steps until the condition holds; false when the run ended first.
bool StepUntil(KinRun& run, const std::function<bool()>& condition, int limit = 200000)
{
    while (limit-- > 0) {
        if (condition())
            return true;
        if (run.interp->SwitchState() > StateInterpolate && !condition())
            return false;
    }
    return condition();
}

TEST(KinControl, BeginTakesOverPositionAndBacklash)
{
    struct Case {
        int type;
        double state;      // backlashState of X in the Begin command
        double play;       // motorBacklash of X
        double motor;      // motorPosition X afterwards
        double prev;       // backlashPrev X
        double offset;     // backlashOffset X
    };
    const Case cases[] = {
        { 2, 0.5, 0.2, 9.5, 0.2, 0.5 },
        { 1, 0.5, 0.2, 10.0, 0.2, 0.5 },
        { 2, 0.3, 0.2, 9.7, 0.2, 0.3 },
        { 2, 1e-11, 0.2, 10.0 - 1e-11, 1e-11, 1e-11 }, // not above 1e-11: taken over unchanged
    };
    for (const Case& c : cases) {
        KinRun run(Backlash(c.type, c.play));
        run.engine.Write(Begin(XYZ(10, 0), XYZ(c.state, 0)));
        EXPECT_EQ(run.interp->SwitchState(), StateAnalyze);
        const Interpolator_v2& v2 = *run.interp;
        EXPECT_EQ(v2.position[0], 10.0) << c.type << " " << c.state;
        EXPECT_NEAR(v2.motorPosition[0], c.motor, 1e-15) << c.type << " " << c.state;
        EXPECT_EQ(v2.backlashPrev[0], c.prev);
        EXPECT_EQ(v2.backlashCur[0], c.prev);
        EXPECT_EQ(v2.backlashLimit[0], c.prev);
        EXPECT_EQ(v2.backlashOffset[0], c.offset);
        EXPECT_EQ(v2.motorInterp.motorBacklashTarget[0], c.offset);
        ASSERT_EQ(run.engine.points.size(), 1u);
        EXPECT_EQ(run.engine.points[0].type, MotionCmd::Begin);
        EXPECT_FALSE(run.engine.points[0].backlashOnly);
        EXPECT_NEAR(run.engine.points[0].position[0], c.motor, 1e-15);
    }
}

TEST(KinControl, BeginPointIsAMotorPosition)
{
    KinRun run;
    run.interp->SetKinematics(std::make_shared<DoubledX>());
    run.engine.Write(Begin(XYZ(10, 3)));
    run.interp->SwitchState();
    ASSERT_EQ(run.engine.points.size(), 1u);
    EXPECT_EQ(run.engine.points[0].position[0], 20.0);
    EXPECT_EQ(run.engine.points[0].position[1], 3.0);
    EXPECT_EQ(run.interp->position[0], 10.0);
}

TEST(KinControl, StartThatCannotBePlacedIsRefused)
{
    struct Case {
        const char* name;
        KinematicsRef kinematics;
        Axes start;
    };
    const Case cases[] = {
        { "Inverse refuses", std::make_shared<RefusingKinematics>(), XYZ(1, 2) },
        { "unknown position", std::make_shared<Kinematics_Trivial>(), XYZ(std::nan(""), 0) },
    };
    for (const Case& c : cases) {
        KinRun run;
        run.interp->SetKinematics(c.kinematics);
        run.engine.Write(Begin(c.start));
        EXPECT_EQ(run.interp->SwitchState(), StateNoBegin) << c.name;
        EXPECT_TRUE(run.engine.points.empty()) << c.name;
    }
    KinRun refused;
    refused.engine.refuseAfter = 0;
    refused.engine.Write(Begin());
    EXPECT_EQ(refused.interp->SwitchState(), StateOutputFailed);
}

TEST(KinControl, VelocityLimitsOfThePlan)
{
    // Feed override 1.5 at speed 10; motionMaxSpeed 12 caps the line only.
    struct Case {
        MotionCmd::Type type;
        double maxSpeed;
        double expected;
    };
    const Case cases[] = {
        { MotionCmd::MoveLine, 0.0, 15.0 },
        { MotionCmd::MoveTraverse, 0.0, 10.0 },
        { MotionCmd::MoveLine, 12.0, 12.0 },
        { MotionCmd::MoveTraverse, 12.0, 10.0 },
    };
    for (const Case& c : cases) {
        KinRun run;
        run.settings.motionMaxSpeed = c.maxSpeed;
        run.interp->feedOverride = 1.5;
        Data move = Line(XYZ(0, 0), XYZ(5, 0), 10.0, c.type);
        run.interp->CalcRegions(&move);
        run.interp->CalcMaxVelocityRegions(&move);
        for (int r = 0; r < 7; ++r)
            EXPECT_DOUBLE_EQ(move.move.velocityMax[r], c.expected) << c.type << " " << c.maxSpeed << " " << r;
    }

    // An arc of radius 4 at 20 with accelerations 25 and 16: the arc runs up
    // to its part of the speed at which the centripetal acceleration takes
    // all of the smaller one, sqrt(4 x 16).
    KinRun run;
    run.settings.motionMaxSpeed = 100.0;
    run.settings.motionMaxAcceleration = 25.0;
    run.settings.motionMaxDeceleration = 16.0;
    Data arc = lookaheadtest::Arc(XYZ(0, 0), 4.0, 0.0, kPi / 2, 20.0);
    double lim[9];
    run.interp->CalcMaxVelocity(&arc, lim);
    EXPECT_DOUBLE_EQ(lim[1], Interpolator_v2::kArcCurveTop * std::sqrt(4.0 * 16.0));
}

TEST(KinControl, BrakingDistanceUsesThePathDeceleration)
{
    KinRun run;
    run.settings.motorMaxDeceleration[0] = 100.0;
    run.settings.motionMaxDeceleration = 25.0;
    Data line = Line(XYZ(0, 0), XYZ(5, 0), 10.0);
    double d[3];
    run.interp->CalcMinDistance(&line, d);
    // Twice the distance to stop from the programmed speed: 10^2 / 25.
    EXPECT_DOUBLE_EQ(d[0], 4.0);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(d[2], 0.0);
}

TEST(KinControl, WindowClosesAtHalfTheRing)
{
    // A window started in slot 10 of 64 closes at the command in slot 42.
    for (int slot : { 41, 42 }) {
        KinRun run(RunSettings(), 64);
        run.interp->windowStart = { 10, 0 };
        run.interp->analyzePos = { slot, 0 };
        Data line = Line(XYZ(0, 0), XYZ(500, 0), 10.0);
        line.ringIndex = slot;
        run.interp->readCmd = &line;
        run.interp->phase = 0;
        run.interp->Analyze();
        EXPECT_EQ(run.interp->phase == 2, slot == 42) << slot;
        EXPECT_EQ(run.interp->state, slot == 42 ? StateInterpolate : StateAnalyze) << slot;
    }
}

// Only the part of a window from which the machine can still stop within it
// is played, so even a window whose path goes on is planned to a standstill.
TEST(KinControl, LastMoveOfAWindowEndsAtAStandstill)
{
    for (int phase : { 2, 3 }) {
        KinRun run;
        run.Program({ Line(XYZ(0, 0), XYZ(5, 0), 10.0), Line(XYZ(5, 0), XYZ(10, 0), 10.0) });
        run.interp->phase = phase;
        run.interp->CalcSpeed({ 0, 0 }, { 2, 0 });
        const Data& second = run.engine.ring.Peek(2)[0];
        EXPECT_EQ(second.move.velocityEnd[6], 0.0) << phase;
        EXPECT_GT(second.move.velocityEnd[0], 0.0) << phase;
        EXPECT_EQ(run.interp->state, StateInterpolate);
        EXPECT_EQ(run.interp->region, 7);
    }
}

// A corner that turns Y on, where Y's acceleration leaves little beside the
// ramps: the hand-over goes faster with a cycle at constant speed on both
// sides of it (the holds), and the next move may start at a step of the
// path speed (the ratio of the holds). Straight on, no holds are kept.
TEST(KinControl, HandoverKeepsHoldsWhereTheyLetItGoFaster)
{
    struct Case {
        double turn; // Y of the second move's end
        bool held;
    };
    for (const Case c : { Case{ 1.0, true }, Case{ 0.0, false } }) {
        KinRun run;
        run.settings.motorMaxAcceleration[1] = run.settings.motorMaxDeceleration[1] = 30.0;
        run.settings.motionJoinAngle[0] = 1.0; // the corner is passed without a stop
        run.Program({ Line(XYZ(0, 0), XYZ(5, 0), 10.0), Line(XYZ(5, 0), XYZ(10, c.turn), 10.0),
                      Line(XYZ(10, c.turn), XYZ(15, c.turn), 10.0) });
        run.interp->phase = 2;
        run.interp->CalcSpeed({ 0, 0 }, { 3, 0 });
        const Data& first = run.engine.ring.Peek(1)[0];
        const Data& second = run.engine.ring.Peek(2)[0];
        const double careful = PathPlan::HandoverLimit(run.interp->PlanFrame(), first, second);
        if (c.held) {
            EXPECT_GT(first.move.holdEnd, 0.0) << c.turn;
            EXPECT_GT(second.move.holdStart, 0.0) << c.turn;
            EXPECT_GT(first.move.velocityEnd[6], careful * Interpolator_v2::kHoldGain) << c.turn;
        } else {
            EXPECT_EQ(first.move.holdEnd, 0.0) << c.turn;
            EXPECT_EQ(second.move.holdStart, 0.0) << c.turn;
            EXPECT_LE(first.move.velocityEnd[6], careful) << c.turn;
        }
    }
}

TEST(KinControl, PauseRequestLosesToAHardStopSetMeanwhile)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(10, 0)) });
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->state == StateInterpolate; }));
    run.engine.control = 1;
    run.engine.beforeChange = [&] { run.engine.control = 8; };
    run.interp->SwitchState();
    EXPECT_EQ(run.interp->state, StateInterpolate);
    EXPECT_NE(run.interp->phase, 4);
    run.engine.beforeChange = nullptr;
    EXPECT_EQ(run.interp->SwitchState(), StateStopHard);
    EXPECT_EQ(run.engine.control, 9);
}

TEST(KinControl, PauseWithoutRampStopsAtOnce)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(10, 0)) });
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->state == StateInterpolate && run.interp->velocity > 1.0; }));
    run.interp->rampEnabled = 0;
    run.engine.control = 1;
    EXPECT_EQ(run.interp->SwitchState(), StatePaused);
    EXPECT_EQ(run.interp->velocity, 0.0);
    EXPECT_EQ(run.engine.control, 2);
}

TEST(KinControl, FeedOverrideIsRecordedWhileAnalysingAndReplansWhileMoving)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(10, 0)) });
    run.interp->SwitchState();
    ASSERT_EQ(run.interp->state, StateAnalyze);
    run.settings.speedFeedOverride = 0.5;
    run.interp->SwitchState();
    EXPECT_EQ(run.interp->feedOverride, 0.5);

    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->state == StateInterpolate && run.interp->motorPending == 0 &&
                                            run.interp->motorInterp.pointIndex > 20; }));
    run.settings.speedFeedOverride = 0.8;
    const int queued = run.interp->motorInterp.pointIndex;
    run.interp->SwitchState();
    EXPECT_EQ(run.interp->feedOverride, 0.8);
    // Planned again from the output's point 0, and one step made at once.
    EXPECT_LT(run.interp->motorInterp.pointIndex, queued);
    EXPECT_GE(run.interp->motorInterp.pointIndex, 2);
    EXPECT_EQ(run.Steps(), StateFinished);
    EXPECT_NEAR(run.engine.Motion().back().position[0], 10.0, 1e-9);
}

TEST(KinControl, FeedOverrideWaitsForAMotorBacklashTakeUp)
{
    KinRun run(Backlash(2, 0.1));
    run.Program({ Line(XYZ(0, 0), XYZ(10, 0)) });
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->state == StateInterpolate; }));
    run.interp->backlashCur[0] = run.interp->backlashOffset[0] + 0.05; // a take-up in progress
    run.settings.speedFeedOverride = 0.5;
    run.interp->SwitchState();
    EXPECT_EQ(run.interp->feedOverride, 1.0);
}

TEST(KinControl, AbortWords)
{
    // A negative word while the abort ramp runs is ignored.
    KinRun ramp;
    ramp.interp->state = StateInterpolate;
    ramp.interp->phase = 9;
    EXPECT_TRUE(ramp.interp->CheckCtrlAbort(static_cast<unsigned int>(-1)));
    EXPECT_EQ(ramp.interp->state, StateInterpolate);

    // Any word while stopped or paused ends in state 4.
    for (StateEnum s : { StateStopped, StatePaused, StateStopSoft, StateStopHard }) {
        KinRun run;
        run.interp->state = s;
        EXPECT_TRUE(run.interp->CheckCtrlAbort(0));
        EXPECT_FALSE(run.interp->CheckCtrlAbort(5));
        EXPECT_EQ(run.interp->state, StateSignalExpected);
    }
}

TEST(KinControl, AbortRampEndsAtRestAndDropsTheUnreadCommands)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(10, 0)), Line(XYZ(10, 0), XYZ(10, 10)) });
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->state == StateInterpolate && run.interp->velocity > 5.0; }));
    run.engine.abort = -1;
    EXPECT_EQ(run.Steps(), StateSignal);
    const std::vector<SentPoint> points = run.engine.Motion();
    ASSERT_GE(points.size(), 3u);
    // At rest at the end: the last steps barely move.
    EXPECT_LT(std::fabs(points.back().position[0] - points[points.size() - 2].position[0]), 0.01);
    EXPECT_LT(points.back().position[0], 10.0);
    EXPECT_EQ(run.engine.ring.GetUnread(), 0);
}

TEST(KinControl, ProgramPauseWaitsAndResumes)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(2, 0)), Of(MotionCmd::Pause), Line(XYZ(2, 0), XYZ(4, 0)) });
    EXPECT_EQ(run.Steps(), StateStopped);
    EXPECT_EQ(run.engine.control, 2);
    ASSERT_FALSE(run.engine.points.empty());
    EXPECT_EQ(run.engine.points.back().type, MotionCmd::Pause);
    EXPECT_NEAR(run.engine.points.back().position[0], 2.0, 1e-9);
    // Waits while nothing is asked.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(run.interp->SwitchState(), StateStopped);
    run.engine.control = 3; // PauseEnd
    EXPECT_EQ(run.Steps(), StateFinished);
    EXPECT_NEAR(run.engine.Motion().back().position[0], 4.0, 1e-9);
}

TEST(KinControl, PauseRampThenResumeAtTheEnd)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(3, 0)) });
    // While the output moves (the queue is played out).
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->motorPending != 0 && run.interp->emittedVelocity > 5.0; }));
    run.engine.control = 1;
    EXPECT_EQ(run.Steps(), StatePaused);
    const double pausedAt = run.engine.Motion().back().position[0];
    EXPECT_GT(pausedAt, 0.0);
    EXPECT_LT(pausedAt, 3.0);
    EXPECT_EQ(run.engine.control, 2);
    run.engine.control = 3;
    EXPECT_EQ(run.Steps(), StateFinished);
    EXPECT_NEAR(run.engine.Motion().back().position[0], 3.0, 1e-9);
}

TEST(KinControl, EndIsSentOnlyWhenTheQueueIsPlayedOut)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(1, 0)) });
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->state == StateInterpolate; }));
    const size_t sent = run.engine.points.size();
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->motorPending != 0; }));
    EXPECT_EQ(run.interp->phase, 6);
    EXPECT_EQ(run.engine.points.size(), sent); // filling sends nothing
    EXPECT_EQ(run.Steps(), StateFinished);
    EXPECT_EQ(run.engine.points.back().type, MotionCmd::End);
}

TEST(KinControl, PauseWhileFillingPlansFromTheOutputPoint)
{
    // Identity kinematics, backlash in motor space with an offset of 0.1 on X.
    KinRun run(Backlash(2, 0.1));
    run.Program({ Line(XYZ(0, 0), XYZ(0, 10)) }, Begin(XYZ(0, 0), XYZ(0.1, 0)));
    ASSERT_TRUE(StepUntil(run, [&] { return run.interp->state == StateInterpolate && run.interp->motorPending == 0 &&
                                            run.interp->motorInterp.pointIndex > 10; }));
    ASSERT_GT(run.interp->position[1], 0.0); // the stepper is ahead of the output
    run.engine.control = 1;
    run.interp->SwitchState();
    const Interpolator_v2& v2 = *run.interp;
    EXPECT_EQ(v2.phase, 4);
    EXPECT_NEAR(v2.position[0], v2.motorPosition[0] + 0.1, 1e-12);
    // The Begin point is point 0: the ramp is planned from just before it.
    EXPECT_EQ(v2.windowStart.index, 255);
    EXPECT_EQ(run.Steps(), StatePaused);
    EXPECT_EQ(run.engine.Motion().back().position[1], 0.0); // the output had not moved yet
}

TEST(KinControl, ControllerBacklashReportsTheNewState)
{
    SettingsData s = RunSettings();
    s.motorBacklashType = 1;
    s.motorBacklash[1] = 0.05;
    KinRun run(s);
    run.Program({ Line(XYZ(0, 0), XYZ(0, 1)), Line(XYZ(0, 1), XYZ(0, 0)) });
    EXPECT_EQ(run.Steps(), StateFinished);
    int reports = 0;
    for (size_t n = 0; n < run.engine.points.size(); ++n) {
        const SentPoint& p = run.engine.points[n];
        if (!p.backlashOnly)
            continue;
        ++reports;
        EXPECT_NEAR(p.position[1], 1.0, 1e-9); // where Y turns, no new position
    }
    EXPECT_EQ(reports, 1); // the reversal of Y
}

TEST(KinControl, RunKeepsItsKinematicsWhenItIsReplaced)
{
    // The run holds its own reference: a kinematics replaced meanwhile lives
    // on until the next run takes the new one.
    struct Watched : DoubledX {
        explicit Watched(bool* alive) : alive(alive) { *alive = true; }
        ~Watched() override { *alive = false; }
        bool* alive;
    };
    bool alive = false;
    InstallKinematics(std::make_unique<Watched>(&alive));
    {
        KinRun run;
        run.interp->SetKinematics(nullptr); // the current one, as the engine runs it
        run.Program({ Line(XYZ(0, 0), XYZ(1, 0)) });
        run.interp->SwitchState();
        InstallKinematics(std::make_unique<Kinematics_Trivial>());
        CollectRetiredKinematics();
        EXPECT_TRUE(alive);
        EXPECT_EQ(run.Steps(), StateFinished);
        EXPECT_NEAR(run.engine.Motion().back().position[0], 2.0, 1e-9); // still doubled
    }
    CollectRetiredKinematics();
    EXPECT_FALSE(alive);
    InstallKinematics(nullptr);
}

} // namespace
