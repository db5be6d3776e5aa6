// Re-planning and playing out the motor-space queue.
#include "KinTestSupport.h"

using namespace kintest;

namespace {

TEST(MotorPlayout, BackwardPassLetsEveryMotorBrakeToTheEnd)
{
    SettingsData s = QuietSettings();
    s.motorMaxSpeed[0] = 1000.0;
    Queue t(s);
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(1, 0), 10, 0.01); // average speed 10
    t.Replan();
    const MotorInterpolator& q = *t.q;
    EXPECT_EQ(q.pointSpeed[10], 0.0);
    // 0.5 before the end: sqrt(2 x 25 x 0.5).
    EXPECT_NEAR(q.pointSpeed[5], 5.0, 1e-9);
    EXPECT_NEAR(q.pointSpeed[9], std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(q.pointSpeed[1], std::sqrt(45.0), 1e-9);
    EXPECT_EQ(q.pointSpeed[0], 0.0); // the start point is left as it is
}

TEST(MotorPlayout, BackwardPassKeepsTheMotorSpeedLimit)
{
    SettingsData s = QuietSettings();
    s.motorMaxSpeed[0] = 4.0;
    s.motorMaxDeceleration[0] = 1e6;
    Queue t(s);
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(1, 0), 10, 0.01);
    t.Replan();
    for (int k = 1; k < 10; ++k)
        EXPECT_LE(t.q->pointSpeed[k], 4.0 + 1e-12) << k;
}

TEST(MotorPlayout, ContinuingPlanEndsAtTheLastAverageSpeed)
{
    Queue t;
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.05, 0), 5); // 10 per second
    t.Add(XYZ(0.05, 0));                   // two repeated points at the end
    t.Add(XYZ(0.05, 0));
    t.Replan(3);
    for (int k = 5; k <= 7; ++k)
        EXPECT_NEAR(t.q->pointSpeed[k], 10.0, 1e-9) << k;

    Queue stop;
    stop.Start();
    stop.AddLine(XYZ(0, 0), XYZ(0.05, 0), 5);
    stop.Replan(2);
    EXPECT_EQ(stop.q->pointSpeed[5], 0.0);
}

// The duration and acceleration of one interval from its length L, the
// speed vs it starts with, the speed allowed at its end and its nominal time.
TEST(MotorPlayout, IntervalTiming)
{
    struct Case {
        const char* name;
        double length, vs, endSpeed, nominal, accel;
        double time, intervalAccel, endAfter;
    };
    const Case cases[] = {
        // sqrt(2) is reachable, so the end speed stays 1.
        { "accelerating", 0.001, 0.0, 1.0, 0.001, 1000.0, 0.002, 500.0, 1.0 },
        // A crawl ten times slower than planned keeps the nominal time.
        { "crawl", 0.001, 0.0, 0.001, 0.001, 1000.0, 0.001, 1.0, 0.001 },
        // The acceleration limit lowers the end speed: sqrt(2 x 25 x 0.01).
        { "acceleration bound", 0.01, 0.0, 10.0, 0.001, 25.0, 0.02 / std::sqrt(0.5), std::sqrt(0.5) / (0.02 / std::sqrt(0.5)),
          std::sqrt(0.5) },
        { "constant", 0.01, 10.0, 10.0, 0.001, 25.0, 0.001, 0.0, 10.0 },
    };
    for (const Case& c : cases) {
        SettingsData s = QuietSettings();
        s.motorMaxAcceleration[0] = c.accel;
        Queue t(s);
        MotorInterpolator& q = *t.q;
        q.pointIndex = 1;
        q.pointLength[1] = c.length;
        q.pointDir[1][0] = 1.0;
        q.pointSpeed[1] = c.endSpeed;
        q.pointTime[1] = c.nominal;
        q.pathSpeed = c.vs;
        q.CalculateIntervalTime();
        EXPECT_NEAR(q.intervalTime, c.time, 1e-12) << c.name;
        EXPECT_NEAR(q.intervalAccel, c.intervalAccel, 1e-6) << c.name;
        EXPECT_NEAR(q.pointSpeed[1], c.endAfter, 1e-12) << c.name;
    }
}

TEST(MotorPlayout, OutputStepsCarryAcrossIntervalEnds)
{
    // cycleTime 0.001 and a first interval of 0.0015 at 10 per second.
    Queue t;
    MotorInterpolator& q = *t.q;
    q.pointLength[1] = 0.015;
    q.pointLength[2] = 0.01;
    q.pointPos[1][0] = 0.015;
    q.pointPos[2][0] = 0.025;
    q.pointDir[1][0] = q.pointDir[2][0] = 1.0;
    q.pointSpeed[1] = q.pointSpeed[2] = 10.0;
    q.pointTime[1] = 0.0015;
    q.pointTime[2] = 0.001;
    q.pathSpeed = 10.0;
    q.lastIndex = 2;
    q.stepTime = 0.001;

    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    EXPECT_NEAR(q.intervalTime, 0.0015, 1e-15);
    ASSERT_TRUE(q.Interpolate()); // the first instant lies 0.001 into the interval
    EXPECT_NEAR(q.outPos[0], 0.01, 1e-12);
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    EXPECT_FALSE(q.Interpolate()); // the interval ends 0.0005 later
    EXPECT_EQ(q.outPos[0], 0.015);
    EXPECT_NEAR(q.stepTime, 0.0005, 1e-15);
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    EXPECT_EQ(q.pointIndex, 2);
    ASSERT_TRUE(q.Interpolate()); // the rest of the step is played in interval 2
    EXPECT_NEAR(q.outPos[0], 0.02, 1e-12);
    EXPECT_NEAR(q.totalTime, 0.002, 1e-15);
    EXPECT_NEAR(q.stepTime, 0.001, 1e-15);
}

TEST(MotorPlayout, PointWithoutMotionTakesTheRestOfTheStep)
{
    Queue t;
    MotorInterpolator& q = *t.q;
    q.pointPos[0][0] = q.pointPos[1][0] = 5.0;
    q.basePos[0] = q.outPos[0] = 5.0;
    q.pointTime[1] = 0.001;
    q.lastIndex = 1;
    q.stepTime = 0.0004;
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    EXPECT_NEAR(q.intervalTime, 0.0004, 1e-15);
    EXPECT_TRUE(q.Interpolate());
    EXPECT_EQ(q.outPos[0], 5.0);
    EXPECT_NEAR(q.totalTime, 0.0004, 1e-15);
    EXPECT_EQ(q.stepTime, 0.001);
    EXPECT_FALSE(q.IncreaseInterpolationInterval());
}

// Two moves along X at 10 per second with a command's point (no motion, a
// step's nominal time) between them, output steps of 1 ms.
void FillMoveCommandMove(MotorInterpolator& q, double firstLength, double secondLength)
{
    const double speed = 10.0;
    q.pointLength[1] = firstLength;
    q.pointPos[1][0] = q.pointPos[2][0] = firstLength;
    q.pointTime[1] = firstLength / speed;
    q.pointTime[2] = 0.001; // the command's point: no motion
    q.pointLength[3] = secondLength;
    q.pointPos[3][0] = firstLength + secondLength;
    q.pointTime[3] = secondLength / speed;
    q.pointDir[1][0] = q.pointDir[3][0] = 1.0;
    q.pointSpeed[1] = q.pointSpeed[2] = q.pointSpeed[3] = speed;
    q.pathSpeed = speed;
    q.lastIndex = 3;
    q.stepTime = 0.001;
}

// A move that ends exactly on an output instant, a command between it and
// the next move: the instant is the command's, so that the command is sent,
// and the next move plays a whole step from there.
TEST(MotorPlayout, CommandAfterAMoveEndingOnAnOutputInstantIsDue)
{
    Queue t;
    MotorInterpolator& q = *t.q;
    // Two steps at 10 per second, the command, two more steps at 10.
    FillMoveCommandMove(q, 0.02, 0.02);

    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    ASSERT_TRUE(q.Interpolate());
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    EXPECT_FALSE(q.Interpolate()); // the move ends on the second instant
    EXPECT_EQ(q.outPos[0], 0.02);
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    ASSERT_EQ(q.pointIndex, 2);
    EXPECT_TRUE(q.Interpolate()) << "the instant at the move's end is the command's";
    EXPECT_EQ(q.outPos[0], 0.02);
    EXPECT_NEAR(q.totalTime, 0.002, 1e-15);
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    ASSERT_EQ(q.pointIndex, 3);
    ASSERT_TRUE(q.Interpolate());
    EXPECT_NEAR(q.outPos[0], 0.03, 1e-12);
}

// A command between two moves the motion runs through, the first move
// ending within an output step: the command takes no time (it goes out with
// the last instant's position), and the step runs on into the next move, a
// whole step's travel at the next instant (sent at the command's own place,
// the rest of that step would stand still).
TEST(MotorPlayout, CommandPassedInMotionWithinAStepTakesNoTime)
{
    Queue t;
    MotorInterpolator& q = *t.q;
    // A step and a half at 10 per second, the command, two more steps.
    FillMoveCommandMove(q, 0.015, 0.02);

    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    ASSERT_TRUE(q.Interpolate());
    EXPECT_NEAR(q.outPos[0], 0.01, 1e-12);
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    EXPECT_FALSE(q.Interpolate()); // the move ends half a step on
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    ASSERT_EQ(q.pointIndex, 2);
    EXPECT_FALSE(q.Interpolate()) << "the command's point is no output instant";
    EXPECT_TRUE(q.passedInMotion);
    ASSERT_TRUE(q.IncreaseInterpolationInterval());
    ASSERT_EQ(q.pointIndex, 3);
    ASSERT_TRUE(q.Interpolate());
    EXPECT_NEAR(q.outPos[0], 0.02, 1e-12);
    EXPECT_NEAR(q.totalTime, 0.002, 1e-15);
}

TEST(MotorPlayout, PlayedOutputFollowsTheMotorLimits)
{
    // A fast line: the queue ramps up and down within the acceleration
    // limits and ends exactly on the last point.
    SettingsData s = QuietSettings();
    s.motorMaxSpeed[0] = 20.0;
    s.motorMaxAcceleration[0] = 200.0;
    s.motorMaxDeceleration[0] = 100.0;
    Queue t(s);
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(1, 0), 40, 0.001); // nominally 25 per second
    t.Replan();
    const std::vector<Axes> out = t.PlayOut();
    ASSERT_GT(out.size(), 50u);
    double prevX = 0.0, prevV = 0.0;
    for (size_t n = 0; n < out.size(); ++n) {
        const double v = (out[n][0] - prevX) / 0.001;
        EXPECT_LE(v, 20.0 + 1e-6) << n;
        EXPECT_GE(v, -1e-9) << n;
        if (n + 1 < out.size()) { // the last step may be shorter than a cycle
            EXPECT_LE(v - prevV, 200.0 * 0.001 + 1e-6) << n;
            EXPECT_GE(v - prevV, -100.0 * 0.001 * 1.05 - 1e-6) << n;
        }
        prevX = out[n][0];
        prevV = v;
    }
    EXPECT_EQ(out.back()[0], 1.0);
}

TEST(MotorPlayout, SoftStopRampEndsWhereTheSpeedReachesZero)
{
    // The nominal plan brakes harder than the motor may, so the motor's 25
    // sets the ramp: from 1 per second standstill falls within interval 2.
    Queue t;
    t.Start();
    t.Add(XYZ(0.01, 0), 0.005);
    t.Add(XYZ(0.022, 0), 0.012);
    t.Add(XYZ(0.032, 0), 0.02);
    t.Add(XYZ(0.042, 0), 0.04);
    t.Replan(5);
    t.q->pathSpeed = 1.0;
    const std::vector<Axes> out = t.PlayOut();
    EXPECT_EQ(t.q->lastIndex, 2);
    EXPECT_EQ(t.q->pointIndex, 2);
    EXPECT_EQ(t.q->pointSpeed[2], 0.0);
    EXPECT_NEAR(t.q->pointSpeed[1], std::sqrt(0.5), 1e-12);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back()[0], 0.022);
    EXPECT_FALSE(t.q->IncreaseInterpolationInterval());
}

// A pause ramp whose plan brakes, holds two cycles at constant speed (the
// cycles beside a hand-over) and brakes on to a rest: the queue plays the
// plan's speeds, the hold at constant speed, and stands still at the plan's
// last point, whose speed is a rounding's rest above 0 (the deceleration
// judged from the nominal times lagged half an interval behind the plan
// and braked into the hold).
TEST(MotorPlayout, PauseRampPlaysItsPlansHoldsAndComesToRest)
{
    SettingsData s = QuietSettings();
    s.motorMaxAcceleration[0] = s.motorMaxDeceleration[0] = 1000.0;
    Queue t(s);
    t.Start();
    MotorInterpolator& q = *t.q;
    std::vector<double> plan; // the plan's speed at the end of each cycle
    for (int n = 1; n <= 5; ++n)
        plan.push_back(10.0 - 0.5 * n);
    plan.push_back(7.5);
    plan.push_back(7.5);
    for (int n = 1; n <= 15; ++n)
        plan.push_back(7.5 - 0.5 * n);
    plan.back() = 1e-7;
    double x = 0.0;
    double before = 10.0;
    for (const double v : plan) {
        const double step = (before + v) / 2.0 * 0.001;
        q.pendingPointSpeed = v;
        q.pendingStepLength = step;
        x += step;
        t.Add(XYZ(x, 0));
        before = v;
    }
    const int last = static_cast<int>(plan.size());
    t.Replan(4);
    q.pathSpeed = 10.0;
    q.stepTime = 0.001;
    const std::vector<Axes> out = t.PlayOut();
    ASSERT_GE(out.size(), plan.size());
    double position = 0.0;
    double speed = 10.0;
    for (size_t n = 0; n + 1 < plan.size(); ++n) {
        const double v = (out[n][0] - position) / 0.001;
        EXPECT_NEAR(v, (speed + plan[n]) / 2.0, 1e-6) << n;
        position = out[n][0];
        speed = plan[n];
    }
    EXPECT_EQ(q.lastIndex, last);
    EXPECT_EQ(q.pointSpeed[last], 0.0);
    EXPECT_EQ(out.back()[0], x);
    EXPECT_FALSE(q.IncreaseInterpolationInterval());
}

// A pause ramp begun at a hand-over whose next move starts at 1.2 times the
// speed (the axes whose share of the path changes there jump less), held
// for a cycle and braked on: the queue plays the stepped speed through the
// hold (carried on at the speed before the step, it braked within it).
TEST(MotorPlayout, PauseRampPlaysTheSpeedStepOfAHandover)
{
    SettingsData s = QuietSettings();
    s.motorMaxAcceleration[0] = s.motorMaxDeceleration[0] = 1e5;
    Queue t(s);
    t.Start();
    MotorInterpolator& q = *t.q;
    q.status = 4;
    q.pointSpeed[0] = 10.0;
    std::vector<double> plan = { 12.0 }; // the plan's speed at the end of each cycle
    for (int n = 1; n <= 24; ++n)
        plan.push_back(12.0 - 0.5 * n);
    double x = 0.0;
    double before = 12.0;
    for (size_t n = 0; n < plan.size(); ++n) {
        if (n == 0)
            q.pendingSpeedStep = 1.2;
        const double step = (before + plan[n]) / 2.0 * 0.001;
        q.pendingPointSpeed = plan[n];
        q.pendingStepLength = step;
        x += step;
        t.Add(XYZ(x, 0));
        before = plan[n];
    }
    t.Replan(4);
    q.pathSpeed = 10.0;
    q.stepTime = 0.001;
    const std::vector<Axes> out = t.PlayOut();
    ASSERT_GE(out.size(), plan.size());
    EXPECT_NEAR(out[0][0] / 0.001, 12.0, 1e-6); // the hold
    EXPECT_NEAR((out[1][0] - out[0][0]) / 0.001, 11.75, 1e-6);
    EXPECT_EQ(q.pointSpeed[static_cast<int>(plan.size())], 0.0);
    EXPECT_EQ(out.back()[0], x);
}

TEST(MotorPlayout, ResetMakesThePlayedPointTheNewStart)
{
    Queue t;
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.05, 0), 5, 0.001, { 3, 1 });
    t.Replan();
    t.PlayOut();
    ASSERT_EQ(t.q->pointIndex, 5);
    t.q->pathSpeed = 0.5;
    t.q->ReSet();
    const MotorInterpolator& q = *t.q;
    EXPECT_EQ(q.pointIndex, 1);
    EXPECT_EQ(q.lastIndex, 0);
    EXPECT_TRUE(q.replanPending);
    EXPECT_NEAR(q.pointPos[0][0], 0.05, 1e-12);
    EXPECT_EQ(q.pointRef[0].pos.index, 3);
    EXPECT_EQ(q.pointRef[0].pos.sub, 1);
    EXPECT_EQ(q.pointSpeed[0], 0.5);
    EXPECT_EQ(q.pointTime[0], 0.0);
    EXPECT_EQ(q.prevDir[0], 1.0);
}

TEST(MotorPlayout, ResetPauseStartsFromTheOutputPosition)
{
    Queue t;
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.05, 0), 5);
    t.q->pointIndex = 3;
    t.q->outPos[0] = 0.025;
    t.q->ReSetPause();
    EXPECT_EQ(t.q->pointPos[0][0], 0.025);
    EXPECT_EQ(t.q->pointIndex, 1);

    t.q->stepTime = t.q->pathSpeed = 3.0;
    t.q->InitPause();
    EXPECT_EQ(t.q->stepTime, 0.0);
    EXPECT_EQ(t.q->pathSpeed, 0.0);
    EXPECT_EQ(t.q->status, 2);
    EXPECT_TRUE(t.q->replanPending);
}

TEST(MotorPlayout, OpenBacklashMoveIsBrakedToAStop)
{
    // 0.01 left to point 1 and 0.01 over interval 2.
    struct Case {
        double speed, time, accel, length;
    };
    const Case cases[] = {
        { 0.5, 0.02, -25.0, 0.005 }, // the motor's own deceleration stops it in time
        { 2.0, 0.02, -100.0, 0.02 }, // it would not: braked to stop within the 0.02
    };
    for (const Case& c : cases) {
        Queue t;
        MotorInterpolator& q = *t.q;
        q.pointIndex = 1;
        q.pointPos[1][0] = 0.02;
        q.pointLength[1] = 0.02;
        q.pointLength[2] = 0.01;
        q.pointDir[1][0] = 1.0;
        q.pointSpeed[1] = 3.0;
        q.outPos[0] = 0.01;
        q.pathSpeed = c.speed;
        q.intervalAccel = 100.0;
        q.intervalElapsed = 0.003;
        q.lastIndex = 5;
        q.CalculateIntervalTimeBacklash();
        EXPECT_TRUE(q.backlashStopPending) << c.speed;
        EXPECT_EQ(q.lastIndex, 1) << c.speed;
        EXPECT_EQ(q.intervalElapsed, 0.0) << c.speed;
        EXPECT_NEAR(q.intervalTime, c.time, 1e-12) << c.speed;
        EXPECT_NEAR(q.intervalAccel, c.accel, 1e-9) << c.speed;
        EXPECT_EQ(q.pointSpeed[1], 0.0) << c.speed;
        EXPECT_NEAR(q.pointLength[1], c.length, 1e-12) << c.speed;
        EXPECT_NEAR(q.pointPos[1][0], 0.01 + c.length, 1e-12) << c.speed;
    }

    // While the interval does not accelerate only the stop is marked.
    Queue t;
    t.q->pointIndex = 1;
    t.q->intervalAccel = 0.0;
    t.q->pointLength[1] = 0.02;
    t.q->CalculateIntervalTimeBacklash();
    EXPECT_TRUE(t.q->backlashStopPending);
    EXPECT_EQ(t.q->lastIndex, 1);
    EXPECT_EQ(t.q->pointLength[1], 0.02);
}

} // namespace

namespace {

// X alone for `before` steps, then X with U for `after` steps, 0.01 of path
// per step at a planned path speed of 10: the motor length per path length
// is 1 before and sqrt(2) after the hand-over.
void AddHandoverToU(Queue& t, int before, int after)
{
    MotorInterpolator& q = *t.q;
    const auto add = [&](const Axes& p) {
        q.pendingPointSpeed = 10.0;
        q.pendingStepLength = 0.01;
        t.Add(p);
    };
    for (int n = 1; n <= before; ++n)
        add(XYZ(0.01 * n, 0));
    for (int n = 1; n <= after; ++n) {
        Axes p = XYZ(0.01 * (before + n), 0);
        p[6] = 0.01 * n;
        add(p);
    }
}

} // namespace

// Where the groups share the path differently after a hand-over, the motor
// path speed steps with the motor length per path length: the play-out keeps
// the plan's timing, so X goes on at its speed and U starts at once.
TEST(MotorPlayout, PathSpeedStepsWithTheMotorLengthPerPathLength)
{
    SettingsData s = QuietSettings();
    for (int i : { 0, 6 })
        s.motorMaxAcceleration[i] = s.motorMaxDeceleration[i] = 1e5;
    Queue t(s);
    t.Start();
    MotorInterpolator& q = *t.q;
    q.pathSpeed = 10.0;
    AddHandoverToU(t, 5, 5);
    q.lastIndex = 10;
    q.pointIndex = 0;
    q.stepTime = 0.001;
    const std::vector<Axes> out = t.PlayOut();
    ASSERT_GE(out.size(), 10u);
    for (int n = 0; n < 10; ++n) {
        EXPECT_NEAR(out[n][0], 0.01 * (n + 1), 1e-12) << n;
        EXPECT_NEAR(out[n][6], n < 5 ? 0.0 : 0.01 * (n - 4), 1e-12) << n;
    }
}

// The corner at such a hand-over is judged with the step: U's velocity jumps
// from 0 to the whole speed before it (10 x sqrt(2) x its share 1/sqrt(2)),
// which its acceleration of 5000 allows within a cycle up to a speed of 5.
TEST(MotorPlayout, CornerCountsTheStepOfThePathSpeed)
{
    SettingsData s = QuietSettings();
    s.motorMaxAcceleration[0] = s.motorMaxDeceleration[0] = 1e5;
    s.motorMaxAcceleration[6] = s.motorMaxDeceleration[6] = 5000.0;
    Queue t(s);
    t.Start();
    AddHandoverToU(t, 5, 5);
    EXPECT_NEAR(t.q->pointSpeed[5], 5.0, 1e-9);
    EXPECT_NEAR(t.q->pointSpeed[4], 10.0, 1e-9);
}

// A step of the driver's path speed at a hand-over (the next move starts at
// 1.2 times the speed) is played where its interval starts.
TEST(MotorPlayout, DriversSpeedStepIsPlayedWhereItsIntervalStarts)
{
    SettingsData s = QuietSettings();
    s.motorMaxAcceleration[0] = s.motorMaxDeceleration[0] = 1e5;
    Queue t(s);
    t.Start();
    MotorInterpolator& q = *t.q;
    q.pathSpeed = 10.0;
    double x = 0.0;
    for (int n = 1; n <= 10; ++n) {
        const double speed = n <= 5 ? 10.0 : 12.0;
        if (n == 6)
            q.pendingSpeedStep = 1.2;
        q.pendingPointSpeed = speed;
        q.pendingStepLength = speed * 0.001;
        x += speed * 0.001;
        t.Add(XYZ(x, 0));
    }
    q.lastIndex = 10;
    q.pointIndex = 0;
    q.stepTime = 0.001;
    const std::vector<Axes> out = t.PlayOut();
    ASSERT_GE(out.size(), 10u);
    for (int n = 0; n < 10; ++n)
        EXPECT_NEAR(out[n][0], n < 5 ? 0.01 * (n + 1) : 0.05 + 0.012 * (n - 4), 1e-12) << n;
}
