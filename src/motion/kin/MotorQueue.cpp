// Appending points to the motor-space queue: conversion, directions, corner
// limits, zig-zag smoothing and the split of stop-to-stop intervals.
#include "motion/kin/MotorInterpolator.h"
#include "motion/kin/KinMath.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

namespace {
// The shortest driver step whose motor length per path length is taken.
constexpr double kScaleStep = 1e-7;
// Intervals of unknown scale ScaleStep looks back over.
constexpr int kUnknownScales = 4;
} // namespace

MotorSlots::MotorSlots()
{
    ResetRange(0, kCapacity);
}

MotorSlots& MotorSlots::operator=(const MotorSlots& other)
{
    // The slots neither side has used hold the reset values on both.
    if (this != &other) {
        CopySlots(other, std::max(usedSlots, other.usedSlots));
        usedSlots = other.usedSlots;
    }
    return *this;
}

void MotorSlots::NoteSlotsUsed(int end)
{
    usedSlots = std::clamp(end, usedSlots, kCapacity);
}

void MotorSlots::ResetSlots()
{
    ResetRange(0, usedSlots);
    usedSlots = 0;
}

void MotorSlots::ResetRange(int from, int to)
{
    const auto n = static_cast<size_t>(to - from);
    std::fill_n(pointTime + from, n, 0.0);
    std::fill_n(pointSpeed + from, n, 0.0);
    std::fill_n(pointRef + from, n, MotorRef{});
    std::fill_n(pointPos[from], n * kAxes, 0.0);
    std::fill_n(pointDir[from], n * kAxes, 0.0);
    std::fill_n(pointLength + from, n, 0.0);
    std::fill_n(pointArc[from], n * kAxes, 0.0);
    std::fill_n(pointPlanSpeed + from, n, -1.0);
    std::fill_n(pointScale + from, n, -1.0);
    std::fill_n(pointSpeedStep + from, n, 1.0);
}

void MotorSlots::CopySlots(const MotorSlots& other, int count)
{
    const auto n = static_cast<size_t>(count);
    std::copy_n(other.pointTime, n, pointTime);
    std::copy_n(other.pointSpeed, n, pointSpeed);
    std::copy_n(other.pointRef, n, pointRef);
    std::copy_n(other.pointPos[0], n * kAxes, pointPos[0]);
    std::copy_n(other.pointDir[0], n * kAxes, pointDir[0]);
    std::copy_n(other.pointLength, n, pointLength);
    std::copy_n(other.pointArc[0], n * kAxes, pointArc[0]);
    std::copy_n(other.pointPlanSpeed, n, pointPlanSpeed);
    std::copy_n(other.pointScale, n, pointScale);
    std::copy_n(other.pointSpeedStep, n, pointSpeedStep);
}

MotorInterpolator::MotorInterpolator()
    : settings(&theSettings)
{
}

void MotorInterpolator::Init()
{
    // Slots a caller filled by hand below the queue's end count too.
    NoteSlotsUsed(std::max(pointIndex, lastIndex) + kAppendSlots);
    ResetSlots();
    pendingSpeedStep = 1.0;
    playScale = -1.0;
    pendingPointSpeed = -1.0;
    for (double* v : { outPos, basePos, spare1, spare2, prevDir, curDir, spare3 })
        std::fill(v, v + kAxes, 0.0);
    intervalElapsed = intervalTime = stepTime = totalTime = pendingPointTime = 0.0;
    pathSpeed = stepAccel = 0.0;
    pointIndex = lastIndex = 0;
    backlashStopPending = false;
    replanPending = true;
    status = 2;
    kinematicsFailed = false;
    backlashMoveSlot = -1;
}

void MotorInterpolator::addInitialPoint(const double motor[9], const double arc[9], RingPos ref, int region)
{
    const int k = pointIndex;
    if (k < 0 || !HasRoom())
        return;
    NoteSlotsUsed(k + kAppendSlots);
    const SettingsData& st = *settings;
    pointCmd = CommandOf(ref);
    for (int i = 0; i < kAxes; ++i)
        if (st.motorBacklash[i] > kTol)
            backlashActive = true;
    for (int i = 0; i < kAxes; ++i)
        motorBacklashOffset[i] = st.motorBacklashType == 2 ? -motorBacklashTarget[i] : 0.0;

    pointRef[k] = { ref, region };
    for (int i = 0; i < kAxes; ++i) {
        outPos[i] = basePos[i] = pointPos[k][i] = motor[i];
        spare1[i] = spare2[i] = prevDir[i] = 0.0;
        pointDir[k][i] = 0.0;
        pointArc[k][i] = arc[i];
    }
    CheckMotorLimits(k);

    pointSpeed[k] = 0.0;
    pointLength[k] = 0.0;
    intervalElapsed = intervalTime = stepTime = totalTime = pendingPointTime = st.cycleTime;
    pointIndex = k + 1;
    pathSpeed = stepAccel = 0.0;
}

// A new point's corner is judged as the motors really turn there: the
// zig-zag smoothing of CheckDir would judge a one-interval zig-zag as if the
// path went straight on and so let the motors through it faster than their
// accelerations allow; appending does not use it.
bool MotorInterpolator::AnalyzeNewPoint(const double point[9], const double arc[9], RingPos ref, int region)
{
    const int k = pointIndex;
    if (k < 1 || !HasRoom())
        return RefusePoint(k);
    NoteSlotsUsed(k + kAppendSlots);
    const SettingsData& st = *settings;

    if (!SamePos(ref, pointRef[k - 1].pos))
        pointCmd = CommandOf(ref);

    double motor[kAxes] = {};
    const bool placed = kinematics != nullptr && kinematics->Inverse(point, motor) && AllFinite(motor);
    if (!placed) {
        kinematicsFailed = true;
        return RefusePoint(k);
    }
    for (int i = 0; i < kAxes; ++i) {
        pointPos[k][i] = motor[i] + motorBacklashOffset[i];
        pointArc[k][i] = arc[i];
    }
    pointRef[k] = { ref, region };
    pointTime[k] = pendingPointTime;
    pendingPointTime = st.cycleTime;

    CalculateDir();
    const double measured = pendingStepLength > kTol ? pointLength[k] / pendingStepLength : -1.0;
    // A step too short to measure its scale by keeps the scale before it,
    // and is played at that scale (StepSpeedToScale).
    const bool sliver = pendingStepLength <= kScaleStep;
    const double kept = sliver ? ScaleBefore(k - 1) : -1.0;
    const double scale = kept > kTol ? kept : measured;
    pointPlanSpeed[k] = pendingPointSpeed >= 0.0 && scale >= 0.0 ? pendingPointSpeed * scale : -1.0;
    pointScale[k] = sliver ? -1.0 : measured;
    pointSpeedStep[k] = pendingSpeedStep;
    pendingSpeedStep = 1.0;
    pendingPointSpeed = -1.0;
    UnfinishedBacklash();

    bool limit = false;
    if (backlashStopPending) {
        // The point is not kept: the next one overwrites slot k.
    } else {
        if (st.motorBacklashType != 0 && backlashActive && !axisSpaceBacklash) {
            CalcBacklashArray();
            if (CalcDeltaBacklash()) {
                if (st.motorBacklashType == 2) {
                    AddBacklash();
                } else {
                    // The controller takes up the slack: stop at the reversal.
                    pointSpeed[k - 1] = 0.0;
                    pointSpeed[k] = AverageSpeed(k);
                    UpdateDir(k);
                }
                limit = CheckMotorLimitsBacklash();
            } else {
                CalcEndVelocityForward(pointIndex);
                UpdateDir(pointIndex);
                limit = CheckMotorLimits(pointIndex);
                if (limit)
                    windowEnd = pointRef[pointIndex];
            }
        } else {
            limit = CheckMotorLimits(k);
            const int kept = pointIndex;
            if (limit) {
                CalcEndVelocityForward(kept);
                UpdateDir(kept);
                pointSpeed[kept] = 0.0;
                windowEnd = pointRef[kept];
            } else {
                CalcEndVelocityForward(kept);
                UpdateDir(kept);
            }
        }
        const int j = pointIndex;
        // The point now in slot j decides: a dropped point leaves the kept one there.
        if (WithinWindow(pointRef[j].pos))
            lastIndex = j;
        pointIndex = j + 1;
    }

    if (pointIndex > 2)
        CheckZeroVelocity(pointIndex - 2);
    return limit;
}

bool MotorInterpolator::RefusePoint(int k)
{
    if (k >= 1 && k <= kCapacity) {
        pointSpeed[k - 1] = 0.0;
        windowEnd = pointRef[k - 1];
        lastIndex = k - 1;
    }
    return true;
}

void MotorInterpolator::CalculateDir()
{
    const int k = pointIndex;
    double d[kAxes];
    double sum = 0.0;
    for (int i = 0; i < kAxes; ++i) {
        d[i] = pointPos[k][i] - pointPos[k - 1][i];
        sum += d[i] * d[i];
    }
    pointLength[k] = std::sqrt(sum);
    const bool moves = pointLength[k] > kTol;
    for (int i = 0; i < kAxes; ++i) {
        pointDir[k][i] = moves ? d[i] / pointLength[k] : 0.0;
        curDir[i] = pointDir[k][i];
    }
}

void MotorInterpolator::UpdateDir(int k)
{
    if (pointLength[k] > kTol)
        std::copy(pointDir[k], pointDir[k] + kAxes, prevDir);
}

void MotorInterpolator::CheckDir()
{
    const int k = pointIndex;
    if (k <= 2 || pointLength[k - 1] <= kTol)
        return;
    const double* a = pointDir[k - 2];
    const double* b = pointDir[k - 1];
    const double* c = pointDir[k];
    for (int i = 0; i < kAxes; ++i) {
        if (std::fabs(b[i]) <= kTol)
            continue;
        const double straight = std::fabs(c[i] - a[i]) + kTol;
        if (straight > std::fabs(b[i] - a[i]) || straight > std::fabs(b[i] - c[i]))
            return;
    }
    // The middle interval is a zig-zag: judge both its corners as if the
    // path went on in the mean of its neighbours' directions.
    double mean[kAxes];
    for (int i = 0; i < kAxes; ++i) {
        mean[i] = (a[i] + c[i]) / 2.0;
        prevDir[i] = a[i];
        curDir[i] = mean[i];
    }
    if (pointTime[k - 2] > kTol)
        pointSpeed[k - 2] = pointLength[k - 2] / pointTime[k - 2];
    CalcEndVelocityForward(k - 1);
    for (int i = 0; i < kAxes; ++i) {
        prevDir[i] = mean[i];
        curDir[i] = c[i];
    }
}

void MotorInterpolator::CalcEndVelocityForward(int j)
{
    if (j < 1)
        return;
    const SettingsData& st = *settings;
    // A ramp to standstill (a pause or a soft stop) is timed as it is
    // played, from the speed the queue has (CalculateIntervalTimePause);
    // here its points get only the corners' limits, above the speed carried
    // on from the start as the path speed steps where a move hands over to
    // one whose motors share the path otherwise (held at the speed before
    // the step, the motors would brake within the cycle the plan holds).
    const bool ramp = status == 4 || status == 5;
    pointSpeed[j] = ramp ? pointSpeed[j - 1] * ScaleStep(j - 1, j)
                         : (pointPlanSpeed[j] >= 0.0 || pointTime[j] > kTol ? NominalSpeed(j) : pointSpeed[j - 1]);
    if (j <= 1 || pointLength[j] <= kTol)
        return;

    // A sliver's corner is judged together with the interval after it.
    if (CornerWaits(j))
        return;
    const int sliver = LastMoving(j - 1);
    if (CornerWaits(sliver)) {
        // The path speed steps at the sliver's start by the driver's step
        // and at its end by the ratio of the scales: the motors make both
        // steps within the same output step, from the direction before it.
        // The sliver is played at the speed after the driver's step.
        const double q = pointSpeedStep[sliver] * ScaleStep(j - 1, j);
        const double h = std::max((pointTime[sliver - 1] + pointTime[j]) / 2.0, st.cycleTime);
        const double corner = CornerSpeed(pointDir[LastMoving(sliver - 1)], curDir, q, h);
        for (int p = j - 1; p >= sliver; --p)
            pointSpeed[p] = std::min(pointSpeed[p], corner * pointSpeedStep[sliver]);
        LowerCorner(sliver - 1, corner);
        return;
    }
    // The velocity step at the corner shows within one output step, however
    // short the two intervals are (a ramp boundary splits a cycle in two).
    const double h = std::max((pointTime[j - 1] + pointTime[j]) / 2.0, st.cycleTime);
    LowerCorner(j - 1, CornerSpeed(prevDir, curDir, ScaleStep(j - 1, j), h));
}

double MotorInterpolator::CornerSpeed(const double* before, const double* after, double q, double h) const
{
    const SettingsData& st = *settings;
    // The path speed steps by q at the corner where the scales differ: each
    // motor's velocity after it is q times the speed before along its share.
    double limits[kAxes];
    int examined = 0;
    double last = 0.0;
    for (int i = 0; i < kAxes; ++i) {
        const double p = before[i];
        const double c = q * after[i];
        if (std::fabs(p) <= kTol && std::fabs(c) <= kTol)
            continue;
        const double d = std::fabs(c - p);
        double limit;
        if (d < kTol) {
            limit = std::fabs(c) > kTol ? st.motorMaxSpeed[i] / std::fabs(c) : 0.0;
        } else {
            const bool speedsUp = (p >= 0.0 && c > p) || (p < 0.0 && c < p);
            const double rate = speedsUp ? st.motorMaxAcceleration[i] : st.motorMaxDeceleration[i];
            // The velocity step d x speed must be made within h at that rate.
            limit = h * rate / d;
            if (std::fabs(c) > kTol)
                limit = std::min(limit, st.motorMaxSpeed[i] / std::fabs(c));
        }
        limits[examined++] = limit;
        last = limit;
    }
    double corner = last;
    for (int n = 0; n < examined; ++n)
        if (limits[n] > kTol)
            corner = std::min(corner, limits[n]);
    return corner;
}

void MotorInterpolator::LowerCorner(int p, double corner)
{
    // The corner point and any repeated points just before it.
    while (p > 0 && pointLength[p] <= kTol) {
        pointSpeed[p] = std::min(pointSpeed[p], corner);
        --p;
    }
    pointSpeed[p] = std::min(pointSpeed[p], corner);
}

void MotorInterpolator::JudgeWaitingCorner(int k)
{
    const int sliver = LastMoving(k);
    if (!CornerWaits(sliver))
        return;
    // No interval follows the sliver: its corner is judged by itself.
    const double h = std::max((pointTime[sliver - 1] + pointTime[sliver]) / 2.0, settings->cycleTime);
    LowerCorner(sliver - 1, CornerSpeed(pointDir[LastMoving(sliver - 1)], pointDir[sliver],
                                        ScaleStep(sliver - 1, sliver), h));
}

int MotorInterpolator::LastMoving(int k) const
{
    while (k > 0 && pointLength[k] <= kTol)
        --k;
    return k;
}

bool MotorInterpolator::IsSliver(int k) const
{
    return k >= 1 && pointLength[k] > kTol && pointScale[k] <= kTol && pointPlanSpeed[k] >= 0.0;
}

bool MotorInterpolator::CornerWaits(int k) const
{
    return k >= 2 && IsSliver(k) && !IsSliver(LastMoving(k - 1));
}

void MotorInterpolator::CheckZeroVelocity(int j)
{
    if (j < 1 || j > pointIndex || pointLength[j] <= kTol || pointSpeed[j] >= kTol || pointSpeed[j - 1] >= kTol)
        return;
    // A full queue keeps the interval whole: it then crawls instead of
    // accelerating to its middle.
    if (pointIndex + 1 >= kCapacity)
        return;
    for (int s = pointIndex; s >= j; --s)
        MoveSlot(s, s + 1);
    for (int i = 0; i < kAxes; ++i) {
        pointPos[j][i] = (pointPos[j + 1][i] + pointPos[j - 1][i]) / 2.0;
        pointArc[j][i] = pointArc[j - 1][i];
    }
    const double halfLength = pointLength[j + 1] / 2.0;
    const double halfTime = pointTime[j + 1] / 2.0;
    pointLength[j] = pointLength[j + 1] = halfLength;
    pointTime[j] = pointTime[j + 1] = halfTime;
    pointSpeed[j] = halfTime > kTol ? halfLength / halfTime : 0.0;
    pointPlanSpeed[j] = -1.0;
    pointScale[j] = pointScale[j + 1];
    // The first half starts where the interval started.
    pointSpeedStep[j] = pointSpeedStep[j + 1];
    pointSpeedStep[j + 1] = 1.0;
    pointIndex += 1;
    if (lastIndex >= j)
        lastIndex += 1; // the last playable point moved up with the others
}

void MotorInterpolator::MoveSlot(int from, int to)
{
    pointTime[to] = pointTime[from];
    pointSpeed[to] = pointSpeed[from];
    pointPlanSpeed[to] = pointPlanSpeed[from];
    pointScale[to] = pointScale[from];
    pointSpeedStep[to] = pointSpeedStep[from];
    pointRef[to] = pointRef[from];
    std::copy(pointPos[from], pointPos[from] + kAxes, pointPos[to]);
    std::copy(pointDir[from], pointDir[from] + kAxes, pointDir[to]);
    pointLength[to] = pointLength[from];
    std::copy(pointArc[from], pointArc[from] + kAxes, pointArc[to]);
}

double MotorInterpolator::ScaleStep(int before, int k) const
{
    if (k < 0)
        return 1.0;
    const double step = pointSpeedStep[k];
    const double from = ScaleBefore(before);
    if (from <= kTol || pointScale[k] <= kTol)
        return step;
    return step * pointScale[k] / from;
}

double MotorInterpolator::ScaleBefore(int k) const
{
    // An interval too short to measure its scale by keeps the scale before
    // it (AnalyzeNewPoint): the last known one counts (a few slivers back at
    // most; a crawl of such intervals has none).
    int p = k;
    int unknown = 0;
    while (p > 0 && (pointLength[p] <= kTol || (pointScale[p] <= kTol && unknown++ < kUnknownScales)))
        --p;
    return p >= 0 && pointScale[p] > kTol ? pointScale[p] : -1.0;
}

double MotorInterpolator::AverageSpeed(int k) const
{
    return pointTime[k] > kTol ? pointLength[k] / pointTime[k] : 0.0;
}

double MotorInterpolator::NominalSpeed(int k) const
{
    return pointPlanSpeed[k] >= 0.0 ? pointPlanSpeed[k] : AverageSpeed(k);
}

double MotorInterpolator::PathLimit(const double* limit, int k) const
{
    double value = 1e10;
    for (int i = 0; i < kAxes; ++i) {
        const double share = std::fabs(pointDir[k][i]);
        if (share > kTol)
            value = std::min(value, limit[i] / share);
    }
    return value;
}

void MotorInterpolator::testKinematics_forward(const double* in, double* out)
{
    if (kinematics != nullptr)
        kinematics->Forward(in, out);
}

void MotorInterpolator::testKinematics_inverse(const double* in, double* out)
{
    if (kinematics != nullptr)
        kinematics->Inverse(in, out);
}

MotionCmd::Data* MotorInterpolator::CommandOf(RingPos ref) const
{
    if (ring == nullptr)
        return nullptr;
    MotionCmd::Data* entry = ring->RingEntry(ref.index);
    if (entry == nullptr || ref.sub <= 0)
        return entry;
    return entry->DataEx(ref.sub - 1);
}

bool MotorInterpolator::WithinWindow(RingPos ref) const
{
    const RingPos end = windowEnd.pos;
    if (end.index < 0)
        return false; // no window yet
    // Ring indices wrap: compare positions in stream order, counted from
    // the ring slot of point 0, which every queued point follows.
    const int n = ring != nullptr ? ring->RingSize() : 0;
    int refIndex = ref.index;
    int endIndex = end.index;
    if (n > 0) {
        const int base = pointRef[0].pos.index;
        refIndex = ((refIndex - base) % n + n) % n;
        endIndex = ((endIndex - base) % n + n) % n;
    }
    return refIndex < endIndex || (refIndex == endIndex && ref.sub <= end.sub);
}
