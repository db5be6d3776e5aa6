// Motor backlash and motor limits of the motor-space queue.
#include "motion/kin/MotorInterpolator.h"
#include "motion/kin/KinMath.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

namespace {


bool Reverses(const double* a, const double* b)
{
    for (int i = 0; i < kAxes; ++i)
        if (a[i] * b[i] < -kTol)
            return true;
    return false;
}

} // namespace

void MotorInterpolator::CalcBacklashArray()
{
    const int k = pointIndex;
    if (pointLength[k] <= kTol)
        return;
    for (int i = 0; i < kAxes; ++i) {
        const double d = pointDir[k][i];
        if (d > kTol)
            motorBacklashTarget[i] = std::min(motorBacklashTarget[i], 0.0);
        else if (d < -kTol)
            motorBacklashTarget[i] = std::max(motorBacklashTarget[i], settings->motorBacklash[i]);
    }
}

bool MotorInterpolator::CalcDeltaBacklash()
{
    const int k = pointIndex;
    bool changes = false;
    for (int i = 0; i < kAxes; ++i) {
        motorBacklashDelta[i] = motorBacklashPrev[i] - motorBacklashTarget[i];
        if (std::fabs(motorBacklashDelta[i]) > kTol)
            changes = true;
    }
    // The newest interval goes on as the motors moved before the previous
    // reversal, whose backlash move sits just behind: that was a short
    // zig-zag, and its backlash move is taken out again.
    if (changes && k > 3 && backlashMoveSlot == k - 3 && !Reverses(pointDir[k], pointDir[k - 4])) {
        RemoveBacklash();
        changes = false;
    }
    for (int i = 0; i < kAxes; ++i) {
        motorBacklashPrev[i] = motorBacklashTarget[i];
        if (settings->motorBacklashType == 2)
            motorBacklashOffset[i] += motorBacklashDelta[i];
    }
    return changes;
}

void MotorInterpolator::AddBacklash()
{
    const int k = pointIndex;
    const double* d = motorBacklashDelta;
    const double cycle = settings->cycleTime;

    // The new point moves two slots on, shifted by the take-up.
    for (int i = 0; i < kAxes; ++i) {
        pointPos[k + 2][i] = pointPos[k][i] + d[i];
        pointArc[k + 2][i] = pointArc[k][i];
        pointDir[k + 2][i] = pointDir[k][i];
    }
    pointLength[k + 2] = pointLength[k];
    pointTime[k + 2] = pointTime[k];
    pointRef[k + 2] = pointRef[k];
    pointPlanSpeed[k + 2] = pointPlanSpeed[k];
    pointPlanSpeed[k] = pointPlanSpeed[k + 1] = -1.0;
    pointScale[k + 2] = pointScale[k];
    pointScale[k] = pointScale[k + 1] = -1.0;
    // The path stops before the backlash move: no step of its speed after it.
    pointSpeedStep[k] = pointSpeedStep[k + 1] = pointSpeedStep[k + 2] = 1.0;

    // The backlash move in two intervals of one cycle each.
    for (int i = 0; i < kAxes; ++i) {
        pointPos[k][i] = pointPos[k - 1][i] + d[i] / 2.0;
        pointPos[k + 1][i] = pointPos[k - 1][i] + d[i];
        pointArc[k][i] = pointArc[k + 1][i] = pointArc[k - 1][i];
    }
    pointRef[k] = pointRef[k + 1] = pointRef[k - 1];
    pointTime[k] = pointTime[k + 1] = cycle;

    pointSpeed[k - 1] = 0.0; // the path stops before the backlash move
    CalculateDir();
    // The backlash move peaks at the motors' maximum speed.
    pointSpeed[k] = 1e7;
    for (int i = 0; i < kAxes; ++i) {
        const double share = std::fabs(pointDir[k][i]);
        if (share > kTol)
            pointSpeed[k] = std::min(pointSpeed[k], settings->motorMaxSpeed[i] / share);
    }
    pointSpeed[k + 1] = 0.0;
    pointSpeed[k + 2] = AverageSpeed(k + 2);

    pointIndex = k + 1;
    CalculateDir();
    pointIndex = k + 2;
    UpdateDir(k + 2);
    backlashMoveSlot = k;
    CheckZeroVelocity(k - 1);
}

void MotorInterpolator::RemoveBacklash()
{
    const int k = pointIndex;
    const double* d = motorBacklashDelta;
    for (int from = k - 1; from <= k; ++from) {
        const int to = from - 2;
        for (int i = 0; i < kAxes; ++i) {
            pointPos[to][i] = pointPos[from][i] + d[i];
            pointDir[to][i] = pointDir[from][i];
            pointArc[to][i] = pointArc[from][i];
        }
        pointRef[to] = pointRef[from];
        pointLength[to] = pointLength[from];
        pointTime[to] = pointTime[from];
        pointPlanSpeed[to] = pointPlanSpeed[from];
        pointScale[to] = pointScale[from];
        pointSpeedStep[to] = pointSpeedStep[from];
    }
    for (int s = k - 4; s <= k - 2; ++s)
        pointSpeed[s] = NominalSpeed(s);
    // The path now turns at the two points the moved intervals meet: their
    // corners are judged again, as the motors turn there.
    for (int j = k - 3; j <= k - 2; ++j) {
        if (j < 2)
            continue;
        std::copy(pointDir[j - 1], pointDir[j - 1] + kAxes, prevDir);
        std::copy(pointDir[j], pointDir[j] + kAxes, curDir);
        CalcEndVelocityForward(j);
    }
    std::copy(pointDir[k - 3], pointDir[k - 3] + kAxes, prevDir);
    std::copy(pointDir[k - 2], pointDir[k - 2] + kAxes, curDir);
    pointIndex -= 2;
    // Only points that were playable move back with the slots.
    if (lastIndex >= k - 2)
        lastIndex -= 2;
    backlashMoveSlot = -1;
}

void MotorInterpolator::UnfinishedBacklash()
{
    const int k = pointIndex;
    if (!backlashStopPending)
        return;
    if (Reverses(pointDir[k - 1], pointDir[k])) {
        pointTime[0] += pointTime[k]; // the point is not kept; its time is collected
    } else {
        backlashStopPending = false;
        pointTime[k] += pointTime[0];
    }
}

bool MotorInterpolator::LimitCheckWanted() const
{
    int mode = settings->ignoreLimits;
    if (pointCmd != nullptr && pointCmd->IsMove()) {
        const int cmdMode = pointCmd->move.limitMode;
        if (cmdMode == 3)
            return false;
        if (cmdMode == 1 || cmdMode == 2) {
            if (mode == cmdMode)
                return false;
            if (mode == 0)
                mode = cmdMode;
        }
    }
    return mode == 0 || mode == 2;
}

bool MotorInterpolator::CheckMotorLimits(int j)
{
    if (j < 0 || j >= kCapacity || !LimitCheckWanted())
        return false;
    const SettingsData& st = *settings;

    if (pointCmd != nullptr && pointCmd->type == MotionCmd::Begin) {
        for (int i = 0; i < kAxes; ++i) {
            if (st.motorLimitNegAct[i] == 1 && pointPos[j][i] < st.motorLimitNeg[i] - kTol)
                belowNegLimit[i] = true;
            if (st.motorLimitPosAct[i] == 1 && pointPos[j][i] > st.motorLimitPos[i] + kTol)
                abovePosLimit[i] = true;
        }
        return false;
    }
    if (pointLength[j] <= kTol)
        return false;

    // With the take-up done by the controller it is no part of the position.
    const bool byController = st.motorBacklashType == 1;
    const bool clip = !byController || j == pointIndex;
    if (byController)
        for (int i = 0; i < kAxes; ++i)
            pointPos[j][i] -= motorBacklashTarget[i];

    bool reached = false;
    dropped = false;
    for (int i = 0; i < kAxes; ++i) {
        if (st.motorLimitNegAct[i] == 1 && CheckLimitSide(j, i, clip, true))
            reached = true;
        if (st.motorLimitPosAct[i] == 1 && CheckLimitSide(j, i, clip, false))
            reached = true;
    }

    if (byController)
        for (int i = 0; i < kAxes; ++i)
            pointPos[j][i] += motorBacklashTarget[i];
    return reached;
}

bool MotorInterpolator::CheckLimitSide(int j, int i, bool clip, bool negative)
{
    const double limit = negative ? settings->motorLimitNeg[i] : settings->motorLimitPos[i];
    bool& beyond = negative ? belowNegLimit[i] : abovePosLimit[i];
    const double p = pointPos[j][i];
    const double d = pointDir[j][i];
    const bool outside = negative ? p < limit - kTol : p > limit + kTol;
    if (!outside) {
        beyond = false;
        return false;
    }
    if (beyond) {
        // Already beyond at the start: back inwards is allowed, further out is not.
        const bool outwards = negative ? d < -kTol : d > kTol;
        if (!outwards)
            return false;
        if (!dropped) {
            pointIndex -= 1; // the point is dropped (once, whichever motors ask)
            dropped = true;
        }
        return true;
    }
    // The limit is crossed now: pull the point back onto it along its interval.
    if (clip && std::fabs(d) > kTol) {
        const double t = (limit - p) / d;
        for (int m = 0; m < kAxes; ++m)
            pointPos[j][m] += t * pointDir[j][m];
        pointLength[j] += t;
    }
    return true;
}

bool MotorInterpolator::CheckMotorLimitsBacklash()
{
    const auto stopAt = [this](int s, bool cutQueue) {
        pointSpeed[s] = 0.0;
        windowEnd = pointRef[s];
        if (cutQueue)
            pointIndex = lastIndex = s;
        return true;
    };
    if (settings->motorBacklashType == 2) {
        // k is the shifted new point, k - 1 ends and k - 2 is the middle of the backlash move.
        int k = pointIndex;
        if (CheckMotorLimits(k - 2))
            return stopAt(k - 2, true);
        k = pointIndex;
        if (CheckMotorLimits(k - 1))
            return stopAt(k - 1, true);
        k = pointIndex;
        if (CheckMotorLimits(k))
            return stopAt(k, false);
        return false;
    }
    int k = pointIndex;
    if (CheckMotorLimits(k - 1))
        return stopAt(k - 1, true);
    k = pointIndex;
    if (CheckMotorLimits(k)) {
        windowEnd = pointRef[pointIndex];
        return true;
    }
    return false;
}
