// Motor backlash moves and motor limits of the motor-space queue.
#include "KinTestSupport.h"

using namespace kintest;

namespace {

SettingsData BacklashSettings(int type)
{
    SettingsData s = QuietSettings();
    s.motorBacklashType = type;
    s.motorBacklash[0] = 0.05;
    return s;
}

// X moves + over five points, then reverses.
void ForwardThenBack(Queue& t)
{
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.05, 0), 5);
    t.Add(XYZ(0.04, 0));
}

TEST(MotorBacklash, ReversalInsertsABacklashMoveBetweenTwoStops)
{
    Queue t(BacklashSettings(2));
    ForwardThenBack(t);
    const MotorInterpolator& q = *t.q;
    ASSERT_EQ(q.pointIndex, 9);
    EXPECT_EQ(q.pointSpeed[5], 0.0); // stop before the backlash move
    EXPECT_NEAR(q.pointPos[6][0], 0.025, 1e-12);
    EXPECT_NEAR(q.pointPos[7][0], 0.0, 1e-12);
    EXPECT_EQ(q.pointTime[6], 0.001);
    EXPECT_EQ(q.pointTime[7], 0.001);
    EXPECT_EQ(q.pointSpeed[6], 40.0); // the middle at X's maximum speed
    EXPECT_EQ(q.pointSpeed[7], 0.0);  // stop after it
    EXPECT_NEAR(q.pointPos[8][0], -0.01, 1e-12);
    EXPECT_NEAR(q.pointSpeed[8], 10.0, 1e-9);
    EXPECT_EQ(q.pointRef[6].pos.index, q.pointRef[5].pos.index);
    EXPECT_NEAR(q.motorBacklashOffset[0], -0.05, 1e-15);
    EXPECT_EQ(q.lastIndex, 8);

    // Every later X position lies 0.05 lower.
    t.Add(XYZ(0.03, 0));
    EXPECT_NEAR(t.q->pointPos[9][0], -0.02, 1e-12);
}

TEST(MotorBacklash, ShortZigZagTakesTheBacklashMoveOutAgain)
{
    Queue t(BacklashSettings(2));
    ForwardThenBack(t);
    t.Add(XYZ(0.05, 0)); // X turns back to + at once
    const MotorInterpolator& q = *t.q;
    ASSERT_EQ(q.pointIndex, 8);
    EXPECT_NEAR(q.pointPos[6][0], 0.04, 1e-12);
    EXPECT_NEAR(q.pointPos[7][0], 0.05, 1e-12);
    EXPECT_NEAR(q.motorBacklashOffset[0], 0.0, 1e-15);
    EXPECT_EQ(q.lastIndex, 7);
    // The two reversals left are corners: X turns from +1 to -1 and back,
    // within one cycle at 25 units/s^2: 0.001 x 25 / 2.
    EXPECT_NEAR(q.pointSpeed[5], 0.0125, 1e-12);
    EXPECT_NEAR(q.pointSpeed[6], 0.0125, 1e-12);
    for (int k : { 1, 2, 3, 4, 7 })
        EXPECT_GT(q.pointSpeed[k], 1.0) << k;
}

TEST(MotorBacklash, FirstReversalAfterAPauseOfTheMotorKeepsEveryPoint)
{
    // X stands still for several intervals and then moves backwards: no
    // backlash move precedes, so nothing may be taken out.
    Queue t(BacklashSettings(2));
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0, 0.05), 5);
    t.Add(XYZ(-0.01, 0.05));
    const MotorInterpolator& q = *t.q;
    ASSERT_EQ(q.pointIndex, 9);
    EXPECT_NEAR(q.pointPos[5][1], 0.05, 1e-12);
    EXPECT_NEAR(q.pointPos[8][0], -0.06, 1e-12);
    EXPECT_NEAR(q.pointPos[8][1], 0.05, 1e-12);
}

TEST(MotorBacklash, ControllerCompensationOnlyStopsAtTheReversal)
{
    Queue t(BacklashSettings(1));
    ForwardThenBack(t);
    const MotorInterpolator& q = *t.q;
    ASSERT_EQ(q.pointIndex, 7);
    EXPECT_EQ(q.pointSpeed[5], 0.0);
    EXPECT_NEAR(q.pointPos[6][0], 0.04, 1e-12);
    EXPECT_NEAR(q.pointSpeed[6], 10.0, 1e-9);
    EXPECT_EQ(q.motorBacklashOffset[0], 0.0);
    EXPECT_EQ(q.motorBacklashTarget[0], 0.05);
}

TEST(MotorBacklash, AxisSpaceBacklashInsertsNothing)
{
    Queue t(BacklashSettings(2));
    t.q->axisSpaceBacklash = true;
    ForwardThenBack(t);
    EXPECT_EQ(t.q->pointIndex, 7);
    EXPECT_EQ(t.q->motorBacklashOffset[0], 0.0);
}

TEST(MotorBacklash, PointsAppendedWhileABacklashStopIsBrakedAreCollected)
{
    Queue t(BacklashSettings(2));
    t.Start();
    t.AddLine(XYZ(0, 0), XYZ(0.05, 0), 5);
    t.q->backlashStopPending = true;
    t.Add(XYZ(0.04, 0), 0.001); // reverses: not kept, its time is collected
    EXPECT_EQ(t.q->pointIndex, 6);
    EXPECT_NEAR(t.q->pointTime[0], 0.001, 1e-15);
    EXPECT_TRUE(t.q->backlashStopPending);
    t.Add(XYZ(0.06, 0), 0.001); // goes on: the collected time joins it
    EXPECT_FALSE(t.q->backlashStopPending);
    EXPECT_NEAR(t.q->pointTime[6], 0.002, 1e-15);
}

// The positive limit of X at 200: where the queue clips, drops or passes.
TEST(MotorBacklash, MotorLimits)
{
    struct Case {
        const char* name;
        int ignoreLimits;
        int limitMode; // of the move the points belong to; -1 none
        double start;
        double point;
        bool answer;
        int pointIndex;
        double kept; // X of the point in slot 1
    };
    const Case cases[] = {
        { "crossing is clipped", 0, -1, 199.5, 200.5, true, 2, 200.0 },
        { "inside passes", 0, -1, 199.5, 199.9, false, 2, 199.9 },
        { "soft limits only", 1, -1, 199.5, 200.5, false, 2, 200.5 },
        { "machine limits only", 2, -1, 199.5, 200.5, true, 2, 200.0 },
        { "none", 3, -1, 199.5, 200.5, false, 2, 200.5 },
        { "probe move", 0, 3, 199.5, 200.5, false, 2, 200.5 },
        { "move skips motor limits", 0, 1, 199.5, 200.5, false, 2, 200.5 },
        { "move skips soft limits", 0, 2, 199.5, 200.5, true, 2, 200.0 },
        { "started beyond, moving back", 0, -1, 201.0, 200.5, false, 2, 200.5 },
        { "started beyond, moving out", 0, -1, 201.0, 201.5, true, 1, 201.0 },
    };
    for (const Case& c : cases) {
        SettingsData s = QuietSettings();
        s.ignoreLimits = c.ignoreLimits;
        s.motorLimitPos[0] = 200.0;
        s.motorLimitPosAct[0] = 1;
        Queue t(s);
        t.Start(XYZ(c.start, 0));
        if (c.limitMode >= 0) {
            Data move = lookaheadtest::Line(XYZ(c.start, 0), XYZ(c.point, 0));
            move.move.limitMode = c.limitMode;
            t.ring.Add(move);
        }
        EXPECT_EQ(t.Add(XYZ(c.point, 0)), c.answer) << c.name;
        EXPECT_EQ(t.q->pointIndex, c.pointIndex) << c.name;
        const int slot = c.start > 200.0 && c.answer ? 0 : 1;
        EXPECT_NEAR(t.q->pointPos[slot][0], c.kept, 1e-12) << c.name;
        if (c.answer) {
            EXPECT_EQ(t.q->lastIndex, slot) << c.name;
        }
    }
}

TEST(MotorBacklash, ClippedPointShortensItsInterval)
{
    SettingsData s = QuietSettings();
    s.motorLimitPos[0] = 200.0;
    s.motorLimitPosAct[0] = 1;
    s.motorLimitNeg[1] = -5.0;
    s.motorLimitNegAct[1] = 1;
    Queue t(s);
    t.Start(XYZ(199.5, 0));
    EXPECT_TRUE(t.Add(XYZ(200.5, 0)));
    EXPECT_NEAR(t.q->pointLength[1], 0.5, 1e-12);
    EXPECT_EQ(t.q->pointSpeed[1], 0.0);
    EXPECT_EQ(t.q->windowEnd.pos.index, 1);
    EXPECT_FALSE(t.q->abovePosLimit[0]);

    // Two motors moving out at once drop the point only once.
    Queue both(s);
    both.Start(XYZ(201, -6));
    both.Add(XYZ(200.5, -5.5));
    ASSERT_EQ(both.q->pointIndex, 2);
    EXPECT_TRUE(both.Add(XYZ(200.7, -5.7)));
    EXPECT_EQ(both.q->pointIndex, 2);
    EXPECT_NEAR(both.q->pointPos[1][0], 200.5, 1e-12);
}

TEST(MotorBacklash, BacklashMoveAcrossALimitEndsTheQueueThere)
{
    // X runs + from 0.1 to 0.15 and turns back to 0.14: the backlash move
    // goes from 0.15 over 0.125 to 0.1, and the new point lies at 0.09.
    struct Case {
        double limit;
        int last;      // slot the queue now ends at
        double endsAt; // X there, clipped onto the limit
    };
    const Case cases[] = {
        { 0.13, 6, 0.13 },   // the middle of the backlash move crosses
        { 0.095, 8, 0.095 }, // the shifted new point crosses
    };
    for (const Case& c : cases) {
        SettingsData s = BacklashSettings(2);
        s.motorLimitNeg[0] = c.limit;
        s.motorLimitNegAct[0] = 1;
        Queue t(s);
        t.Start(XYZ(0.1, 0));
        t.AddLine(XYZ(0.1, 0), XYZ(0.15, 0), 5);
        EXPECT_TRUE(t.Add(XYZ(0.14, 0))) << c.limit;
        const MotorInterpolator& q = *t.q;
        EXPECT_EQ(q.lastIndex, c.last) << c.limit;
        EXPECT_EQ(q.pointIndex, c.last + 1) << c.limit;
        EXPECT_EQ(q.pointSpeed[c.last], 0.0) << c.limit;
        EXPECT_NEAR(q.pointPos[c.last][0], c.endsAt, 1e-12) << c.limit;
    }
}

} // namespace
