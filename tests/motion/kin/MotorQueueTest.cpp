// Appending to the motor-space queue: directions, corner limits, zig-zags,
// stop-to-stop splits, the play-out window and what the queue refuses.
#include "KinTestSupport.h"

#include <algorithm>

using namespace kintest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first slot in which two queues' storage differs, -1 when none.
int FirstDifferentSlot(const MotorSlots& a, const MotorSlots& b)
{
    const auto same9 = [](const double* x, const double* y) { return std::equal(x, x + 9, y); };
    for (int k = 0; k < MotorSlots::kCapacity; ++k) {
        const bool same = a.pointTime[k] == b.pointTime[k] && a.pointSpeed[k] == b.pointSpeed[k] &&
                          a.pointRef[k].pos.index == b.pointRef[k].pos.index &&
                          a.pointRef[k].pos.sub == b.pointRef[k].pos.sub &&
                          a.pointRef[k].region == b.pointRef[k].region && same9(a.pointPos[k], b.pointPos[k]) &&
                          same9(a.pointDir[k], b.pointDir[k]) && a.pointLength[k] == b.pointLength[k] &&
                          same9(a.pointArc[k], b.pointArc[k]) && a.pointPlanSpeed[k] == b.pointPlanSpeed[k] &&
                          a.pointScale[k] == b.pointScale[k] && a.pointSpeedStep[k] == b.pointSpeedStep[k];
        if (!same)
            return k;
    }
    return -1;
}

// Ways of filling a queue, each touching other slots.
struct QueueFill {
    const char* name;
    int backlashType;
    int points; // 0: until the queue is full
};

// X runs back and forth in legs of ten points (a backlash move at every
// reversal when the settings take up the slack).
void FillBackAndForth(Queue& t, int points)
{
    t.Start();
    for (int n = 1; points == 0 ? t.q->HasRoom() : n <= points; ++n) {
        const int leg = (n / 10) % 2;
        const int step = n % 10;
        t.Add(XYZ(0.001 * (leg == 0 ? step : 10 - step), 0));
    }
}

SettingsData FillSettings(int backlashType)
{
    SettingsData s = QuietSettings();
    s.motorBacklashType = backlashType;
    s.motorBacklash[0] = backlashType != 0 ? 0.05 : 0.0;
    return s;
}

const QueueFill kFills[] = {
    { "a few points", 0, 25 },
    { "a few points ending in a backlash move", 2, 11 },
    { "a few points ending at a reversal the controller takes up", 1, 11 },
    { "the whole queue", 0, 0 },
    { "the whole queue with backlash moves", 2, 0 },
    { "the whole queue with the slack taken up by the controller", 1, 0 },
};

TEST(MotorQueue, StraightLineKeepsItsDirectionAndAverageSpeed)
{
    Queue t;
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.6, 0.8), 100); // 0.01 per point and millisecond
    const MotorInterpolator& q = *t.q;
    ASSERT_EQ(q.pointIndex, 101);
    for (int k = 1; k <= 100; ++k) {
        EXPECT_NEAR(q.pointDir[k][0], 0.6, 1e-12) << k;
        EXPECT_NEAR(q.pointDir[k][1], 0.8, 1e-12) << k;
        EXPECT_NEAR(q.pointLength[k], 0.01, 1e-12) << k;
        EXPECT_NEAR(q.pointSpeed[k], 10.0, 1e-9) << k;
    }
    EXPECT_EQ(q.lastIndex, 100);
}

TEST(MotorQueue, CornerSpeedFollowsTheMotorAccelerations)
{
    // X stops (deceleration 25) and Y starts (acceleration 25) within one
    // millisecond: the corner may be passed at 0.001 x 25 / 1.
    Queue t;
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.02, 0), 2);
    t.AddLine(XYZ(0.02, 0), XYZ(0.02, 0.02), 2);
    EXPECT_NEAR(t.q->pointSpeed[2], 0.025, 1e-12);
    EXPECT_NEAR(t.q->pointSpeed[1], 10.0, 1e-9);

    // A lower deceleration of X lowers the corner.
    SettingsData s = QuietSettings();
    s.motorMaxDeceleration[0] = 5.0;
    Queue slow(s);
    slow.Start();
    slow.AddLine(XYZ(0, 0), XYZ(0.02, 0), 2);
    slow.AddLine(XYZ(0.02, 0), XYZ(0.02, 0.02), 2);
    EXPECT_NEAR(slow.q->pointSpeed[2], 0.005, 1e-12);
}

TEST(MotorQueue, OneIntervalZigZagIsJudgedAsTheMotorsTurn)
{
    // Directions (1, 0), (0, 1), (1, 0): both corners of the middle interval
    // turn X and Y by 1 within a cycle, at 25 units/s^2: 0.001 x 25.
    SettingsData s = QuietSettings();
    s.motorMaxSpeed[0] = 5.0;
    Queue t(s);
    t.Start();
    t.Add(XYZ(0.01, 0));
    t.Add(XYZ(0.01, 0.01));
    t.Add(XYZ(0.02, 0.01));
    t.Add(XYZ(0.03, 0.01));
    EXPECT_NEAR(t.q->pointSpeed[1], 0.025, 1e-12);
    EXPECT_NEAR(t.q->pointSpeed[2], 0.025, 1e-12);

    // Without the zig-zag (the path turns and stays) the corner is an
    // acceleration limit.
    Queue turn(s);
    turn.Start();
    turn.Add(XYZ(0.01, 0));
    turn.Add(XYZ(0.01, 0.01));
    turn.Add(XYZ(0.01, 0.02));
    EXPECT_NEAR(turn.q->pointSpeed[1], 0.025, 1e-12);
}

TEST(MotorQueue, StopToStopIntervalIsSplitInTheMiddle)
{
    // With the controller taking up the backlash, the reversal stops the
    // path at point 1; interval 1 then starts and ends at rest and is split.
    SettingsData s = QuietSettings();
    s.motorBacklashType = 1;
    s.motorBacklash[0] = 0.05;
    Queue t(s);
    t.Start();
    t.Add(XYZ(2, 0), 0.2);
    t.Add(XYZ(1.99, 0));
    const MotorInterpolator& q = *t.q;
    ASSERT_EQ(q.pointIndex, 4);
    EXPECT_NEAR(q.pointPos[1][0], 1.0, 1e-12);
    EXPECT_NEAR(q.pointPos[2][0], 2.0, 1e-12);
    EXPECT_NEAR(q.pointPos[3][0], 1.99, 1e-12);
    EXPECT_NEAR(q.pointLength[1], 1.0, 1e-12);
    EXPECT_NEAR(q.pointLength[2], 1.0, 1e-12);
    EXPECT_NEAR(q.pointTime[1], 0.1, 1e-12);
    EXPECT_NEAR(q.pointTime[2], 0.1, 1e-12);
    EXPECT_NEAR(q.pointSpeed[1], 10.0, 1e-9);
    EXPECT_EQ(q.pointSpeed[2], 0.0);
    EXPECT_EQ(q.lastIndex, 3); // the newest point is still the last playable one
}

TEST(MotorQueue, PointsBeyondTheWindowEndAreNotPlayable)
{
    struct Case {
        RingPos ref;
        bool playable;
    };
    const Case cases[] = {
        { { 4, 0 }, true }, { { 5, 0 }, true }, { { 5, 1 }, false }, { { 6, 0 }, false },
    };
    for (const Case& c : cases) {
        Queue t;
        t.Start();
        t.q->windowEnd = { { 5, 0 }, 0 };
        t.Add(XYZ(0.01, 0), 0.001, c.ref);
        EXPECT_EQ(t.q->lastIndex, c.playable ? 1 : 0) << c.ref.index << "," << c.ref.sub;
        EXPECT_EQ(t.q->pointIndex, 2);
    }
}

TEST(MotorQueue, WindowEndIsComparedInRingOrderAcrossTheWrap)
{
    // The queue starts in slot 62 of 64; the window ends in slot 1.
    Queue t;
    t.q->Init();
    const double start[9] = {};
    t.q->addInitialPoint(start, start, RingPos{ 62, 0 }, 0);
    t.q->windowEnd = { { 1, 0 }, 0 };
    t.Add(XYZ(0.01, 0), 0.001, { 63, 0 });
    EXPECT_EQ(t.q->lastIndex, 1);
    t.Add(XYZ(0.02, 0), 0.001, { 1, 0 });
    EXPECT_EQ(t.q->lastIndex, 2);
    t.Add(XYZ(0.03, 0), 0.001, { 2, 0 });
    EXPECT_EQ(t.q->lastIndex, 2);
}

TEST(MotorQueue, PauseRampKeepsThePreviousSpeed)
{
    Queue t;
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.02, 0), 2);
    t.q->status = 4;
    t.Add(XYZ(0.025, 0));
    EXPECT_NEAR(t.q->pointSpeed[3], t.q->pointSpeed[2], 1e-12);
    EXPECT_NEAR(t.q->pointSpeed[3], 10.0, 1e-9);
}

TEST(MotorQueue, AStepOfThePathSpeedBehindASliverIsJudgedFromTheScaleBeforeIt)
{
    // Along X at 10 per second with a motor length of 1 per path length;
    // a sliver too short to measure its scale by (it keeps the one before);
    // then the motor length per path length doubles where the driver halves
    // its path speed: the motors go on at the same speed, there is no
    // corner. Judged by the driver's step alone, the corner at the sliver
    // would be a halving of X's velocity within a cycle (0.05 at most, as
    // the queue braked below a pause ramp's plan into a hand-over).
    Queue t;
    t.Start();
    for (int n = 1; n <= 10; ++n) {
        t.q->pendingStepLength = 0.01;
        t.Add(XYZ(0.01 * n, 0));
    }
    t.q->pendingStepLength = 1e-9;
    t.Add(XYZ(0.1 + 1e-9, 0), 1e-10);
    ASSERT_LT(t.q->pointScale[11], 0.0);
    for (int n = 1; n <= 10; ++n) {
        t.q->pendingStepLength = 0.005;
        t.q->pendingSpeedStep = n == 1 ? 0.5 : 1.0;
        t.Add(XYZ(0.1 + 1e-9 + 0.01 * n, 0));
    }
    EXPECT_NEAR(t.q->pointScale[12], 2.0, 1e-6);
    EXPECT_NEAR(t.q->pointSpeed[10], 10.0, 1e-6);
    EXPECT_NEAR(t.q->pointSpeed[11], 10.0, 1e-6);
}

// Appends `count` points 0.01 apart along X from `from`, one a cycle, each
// a driver's step of path length `step` at the plan's path speed `speed`.
void AddDriverSteps(Queue& t, double from, int count, double step, double speed)
{
    for (int n = 1; n <= count; ++n) {
        t.q->pendingStepLength = step;
        t.q->pendingPointSpeed = speed;
        t.Add(XYZ(from + 0.01 * n, 0));
    }
}

// Appends a sliver to `to` after `time` seconds: a driver's step of 6e-8,
// too short to measure its scale by, at the plan's path speed `speed`, the
// driver stepping its path speed by `speedStep` where it starts.
void AddSliver(Queue& t, const Axes& to, double time, double speed, double speedStep = 1.0)
{
    t.q->pendingStepLength = 6e-8;
    t.q->pendingPointSpeed = speed;
    t.q->pendingSpeedStep = speedStep;
    t.Add(to, time);
}

TEST(MotorQueue, AHandoverOnASliverIsJudgedWithTheScaleAfterIt)
{
    // Along X at 10 per second with a motor length of 1 per path length;
    // a move starts with a sliver too short to measure its scale by (it is
    // played at the scale before it), where the driver steps its path speed;
    // the move's scale shows only at the interval after the sliver. The
    // corner at the sliver is judged with both steps: where the driver
    // halves the path speed and the motor length per path length doubles,
    // the motors go on at the same speed and nothing is lowered (judged with
    // the driver's step alone it would halve X's velocity within a cycle,
    // 0.05 at most, as the queue braked below a resumed plan into a
    // hand-over and caught up beyond X's limit); where the driver speeds up
    // by 1.1 at the same scale, X's velocity steps by 0.1 x the speed
    // within a cycle at 25 units/s^2: 0.25 before the sliver, 0.275 after
    // the step.
    struct Case {
        double speedStep;
        double scale;
        double before;
        double sliver;
    };
    for (const Case c : { Case{ 0.5, 2.0, 10.0, 5.0 }, Case{ 1.1, 1.0, 0.25, 0.275 } }) {
        Queue t;
        t.Start();
        AddDriverSteps(t, 0.0, 10, 0.01, 10.0);
        AddSliver(t, XYZ(0.1 + 6e-8 * c.scale, 0), 1.2e-8, 10.0 * c.speedStep, c.speedStep);
        ASSERT_LT(t.q->pointScale[11], 0.0);
        AddDriverSteps(t, 0.1 + 6e-8 * c.scale, 10, 0.01 / c.scale, 10.0 * c.speedStep);
        EXPECT_NEAR(t.q->pointScale[12], c.scale, 1e-6) << c.speedStep;
        EXPECT_NEAR(t.q->pointSpeed[10], c.before, 1e-6) << c.speedStep;
        EXPECT_NEAR(t.q->pointSpeed[11], c.sliver, 1e-6) << c.speedStep;
    }
}

TEST(MotorQueue, ASliverThatEndsTheQueueIsJudgedByItself)
{
    // Along X at 10 per second, then a sliver along Y that nothing follows:
    // X stops and Y starts within a cycle, at 25 units/s^2 (0.001 x 25),
    // judged once the queue is played (the plan going on beyond it).
    Queue t;
    t.Start();
    AddDriverSteps(t, 0.0, 10, 0.01, 10.0);
    AddSliver(t, XYZ(0.1, 6e-8), 6e-9, 10.0);
    ASSERT_LT(t.q->pointScale[11], 0.0);
    t.Replan(3);
    EXPECT_NEAR(t.q->pointSpeed[10], 0.025, 1e-9);
}

TEST(MotorQueue, ConvertsThroughTheKinematics)
{
    Queue t;
    t.q->SetKinematics(std::make_shared<DoubledX>());
    t.Start();
    t.Add(XYZ(1, 1));
    EXPECT_DOUBLE_EQ(t.q->pointPos[1][0], 2.0);
    EXPECT_DOUBLE_EQ(t.q->pointPos[1][1], 1.0);
    double in[9] = { 3 }, out[9] = {};
    t.q->testKinematics_inverse(in, out);
    EXPECT_DOUBLE_EQ(out[0], 6.0);
    t.q->testKinematics_forward(out, in);
    EXPECT_DOUBLE_EQ(in[0], 3.0);
}

// Points the kinematics cannot place, and a full queue, end the playable
// part at the last good point.
TEST(MotorQueue, UnplaceablePointsEndTheQueueAtTheLastGoodPoint)
{
    struct Case {
        const char* name;
        bool refusing;
        bool noKinematics;
        Axes point;
    };
    const Case cases[] = {
        { "Inverse refuses", true, false, XYZ(0.02, 0) },
        { "no kinematics", false, true, XYZ(0.02, 0) },
        { "NaN position", false, false, XYZ(kNaN, 0) },
        { "infinite position", false, false, XYZ(std::numeric_limits<double>::infinity(), 0) },
    };
    for (const Case& c : cases) {
        Queue t;
        t.Start();
        t.Add(XYZ(0.01, 0));
        if (c.refusing)
            t.q->SetKinematics(std::make_shared<RefusingKinematics>());
        if (c.noKinematics)
            t.q->SetKinematics(nullptr);
        EXPECT_TRUE(t.Add(c.point)) << c.name;
        EXPECT_TRUE(t.q->kinematicsFailed) << c.name;
        EXPECT_EQ(t.q->pointIndex, 2) << c.name;
        EXPECT_EQ(t.q->lastIndex, 1) << c.name;
        EXPECT_EQ(t.q->pointSpeed[1], 0.0) << c.name;
        EXPECT_TRUE(std::isfinite(t.q->pointPos[1][0])) << c.name;
    }
}

TEST(MotorQueue, FullQueueRefusesPointsAndNeverWritesPastItsEnd)
{
    Queue t;
    t.Start();
    int appended = 0;
    for (int n = 1; n <= MotorInterpolator::kCapacity + 10; ++n) {
        if (!t.q->HasRoom()) {
            EXPECT_TRUE(t.Add(XYZ(0.001 * n, 0))) << n;
            break;
        }
        ASSERT_FALSE(t.Add(XYZ(0.001 * n, 0))) << n;
        ++appended;
    }
    EXPECT_EQ(appended, MotorInterpolator::kCapacity - MotorInterpolator::kAppendSlots);
    EXPECT_LE(t.q->pointIndex + MotorInterpolator::kAppendSlots, MotorInterpolator::kCapacity + 1);
    EXPECT_EQ(t.q->lastIndex, t.q->pointIndex - 1);
    EXPECT_FALSE(t.q->kinematicsFailed);
}

TEST(MotorQueue, InitEmptiesTheQueueButKeepsTheWindowAndBacklash)
{
    Queue t;
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.1, 0), 10);
    t.q->motorBacklashOffset[0] = 0.2;
    t.q->windowEnd = { { 7, 2 }, 1 };
    t.q->Init();
    EXPECT_EQ(t.q->pointIndex, 0);
    EXPECT_EQ(t.q->lastIndex, 0);
    EXPECT_EQ(t.q->pointPos[5][0], 0.0);
    EXPECT_EQ(t.q->pointRef[5].pos.index, 0);
    EXPECT_TRUE(t.q->replanPending);
    EXPECT_EQ(t.q->status, 2);
    EXPECT_EQ(t.q->motorBacklashOffset[0], 0.2);
    EXPECT_EQ(t.q->windowEnd.pos.index, 7);
    EXPECT_EQ(t.q->windowEnd.pos.sub, 2);
}

TEST(MotorQueue, InitialPointSetsTheOutputAndTheStepTimes)
{
    Queue t;
    t.Start(XYZ(3, 4, 5));
    const MotorInterpolator& q = *t.q;
    EXPECT_EQ(q.pointIndex, 1);
    EXPECT_EQ(q.pointCmd, &t.ring[0]);
    EXPECT_EQ(q.outPos[1], 4.0);
    EXPECT_EQ(q.basePos[2], 5.0);
    EXPECT_EQ(q.pointPos[0][0], 3.0);
    EXPECT_EQ(q.stepTime, 0.001);
    EXPECT_EQ(q.intervalTime, 0.001);
    EXPECT_EQ(q.pendingPointTime, 0.001);
    EXPECT_EQ(q.pathSpeed, 0.0);
}

TEST(MotorQueue, CommandOfAReferenceFollowsTheSubRecords)
{
    Queue t;
    Data move = lookaheadtest::Line(XYZ(0, 0), XYZ(1, 0));
    move.DataExAdd()->line = 11;
    move.DataExAdd()->line = 12;
    t.ring.Add(lookaheadtest::Begin({}));
    t.ring.Add(move);
    EXPECT_EQ(t.q->CommandOf({ 1, 0 }), &t.ring[1]);
    EXPECT_EQ(t.q->CommandOf({ 1, 2 })->line, 12);
    EXPECT_EQ(t.q->CommandOf({ 1, 3 }), nullptr);
    EXPECT_EQ(t.q->CommandOf({ 5, 0 }), nullptr);
    EXPECT_EQ(t.q->CommandOf({ 64, 0 }), nullptr);
    EXPECT_EQ(t.q->CommandOf({ -1, 0 }), nullptr);
    t.q->SetRing(nullptr);
    EXPECT_EQ(t.q->CommandOf({ 1, 0 }), nullptr);
}

TEST(MotorQueue, InitAfterAnyRunLeavesEverySlotAsANewQueueHasIt)
{
    Queue fresh;
    fresh.q->Init();
    for (const QueueFill& fill : kFills) {
        Queue t(FillSettings(fill.backlashType));
        FillBackAndForth(t, fill.points);
        ASSERT_GE(t.q->pointIndex, fill.points) << fill.name;
        t.q->Init();
        EXPECT_EQ(FirstDifferentSlot(*t.q, *fresh.q), -1) << fill.name;

        // The next run queues what a new queue would (where no backlash
        // state, which outlives Init, tells them apart).
        if (fill.backlashType != 0)
            continue;
        Queue other(FillSettings(fill.backlashType));
        FillBackAndForth(t, 25);
        FillBackAndForth(other, 25);
        EXPECT_EQ(FirstDifferentSlot(*t.q, *other.q), -1) << fill.name;
    }
}

TEST(MotorQueue, AssignedQueueHoldsTheSameSlotsWhateverEitherSideUsed)
{
    for (const QueueFill& fill : kFills) {
        Queue used(FillSettings(fill.backlashType));
        FillBackAndForth(used, fill.points);

        // A new queue over a used one, as a run takes a kept interpolator.
        const std::unique_ptr<MotorInterpolator> blank(new MotorInterpolator);
        const std::unique_ptr<MotorInterpolator> reused(new MotorInterpolator);
        *reused = *used.q;
        *reused = *blank;
        EXPECT_EQ(FirstDifferentSlot(*reused, *blank), -1) << fill.name;

        // A used queue over a new one and over one that used other slots.
        Queue few;
        FillBackAndForth(few, 5);
        *few.q = *used.q;
        EXPECT_EQ(FirstDifferentSlot(*few.q, *used.q), -1) << fill.name;
        *reused = *used.q;
        EXPECT_EQ(FirstDifferentSlot(*reused, *used.q), -1) << fill.name;
        EXPECT_EQ(reused->pointIndex, used.q->pointIndex) << fill.name;

        // Both sides reset alike afterwards.
        reused->Init();
        EXPECT_EQ(FirstDifferentSlot(*reused, *blank), -1) << fill.name;
    }
}

} // namespace
