// The kinematic interpolator's look-ahead and velocity plan, in axis space
// with the global path limits; arcs and blends are also limited by their
// centripetal acceleration.
#include "motion/kin/Interpolator_v2.h"
#include "motion/kin/KinMath.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

using MotionCmd::Data;

namespace {

constexpr int kRegions = MotionCmd::kRegionCount;

bool HasFiniteGeometry(const Data& cmd)
{
    if (!std::isfinite(cmd.GetLengthMax()) || !std::isfinite(cmd.move.speed))
        return false;
    for (int i = 0; i < kAxes; ++i)
        if (!std::isfinite(cmd.move.end[i]) || !std::isfinite(cmd.move.dirStart[i]))
            return false;
    return true;
}

// The speed a centripetal acceleration limit allows on a radius.
void LimitByRadius(double& v, double radius, double accel, double decel)
{
    if (accel > kTol && v > std::sqrt(radius * accel) + kTol)
        v = std::sqrt(radius * accel);
    if (decel > kTol && v > std::sqrt(radius * decel) + kTol)
        v = std::sqrt(radius * decel);
}

} // namespace

void Interpolator_v2::CalcTotalDistance(const Data* cmd, double* out)
{
    for (int g = 0; g < 3; ++g)
        out[g] = InterpGeometry::IsMove(cmd) ? InterpGeometry::GroupTotal(*cmd, g) : 0.0;
}

void Interpolator_v2::CalcRegions(Data* cmd)
{
    MoveGeometry::CalcRegions(*cmd);
}

bool Interpolator_v2::CornerNeedsStop(const Data* cmd) const
{
    for (int g = 0; g < 3; ++g)
        if (cmd->move.angleToNext[g] > settings->motionJoinAngle[g] + 0.001)
            return true;
    return false;
}

bool Interpolator_v2::AnalyzeNextPoint()
{
    if (analyzePos.index == analyzeLimit)
        return true;
    const int n = RingSize();
    if (n <= 0)
        return true;
    analyzePos = { (analyzePos.index + 1) % n, 0 };
    readCmd = RingEntry(analyzePos.index);
    interpSubCount = analyzeSubCount = readCmd != nullptr ? readCmd->DataExCount() : 0;
    Analyze();
    return false;
}

void Interpolator_v2::ReadNewPoint()
{
    Data* cmd = TakeCommand();
    if (cmd == nullptr)
        return;
    readCmd = cmd;
    backlash.limitReached = false;
    backlash.limitPos = { cmd->ringIndex, 0 };
    backlash.CheckMotionLimits(cmd, 0);
    analyzeLimit = backlash.Analyze(cmd);

    if (cmd->IsMove() && !HasFiniteGeometry(*cmd)) {
        // A damaged move is never interpolated: the motion stops before it
        // and the run ends as at a limit.
        StopPlanAt(analyzePos, 7, StateLimit);
        return;
    }
    if (cmd->IsMove() && cmd->GetLengthMax() > kTol && cmd->move.speed < kTol) {
        StopPlanAt(analyzePos, 8, StateZeroSpeed);
        return;
    }
    if (backlash.limitReached) {
        Data* entry = RingEntry(backlash.limitPos.index);
        if (entry != nullptr) {
            backlash.limitPos.sub = entry->DataExCount();
            readCmd = entry->DataExCount() > 0 ? entry->DataEx(entry->DataExCount() - 1) : entry;
            if (readCmd->IsMove())
                readCmd->move.stopAtEnd = 1;
        }
        StopPlanAt(backlash.limitPos, 7, StateLimit);
        return;
    }
    CheckEndPoint();
}

void Interpolator_v2::StopPlanAt(RingPos end, int stopPhase, StateEnum nothingPlanned)
{
    // Everything planned up to the stop is played.
    planEnd = end;
    motorInterp.windowEnd = { end, 0 };
    phase = stopPhase;
    if (SamePos(planEnd, windowStart))
        state = nothingPlanned;
    else
        CalcSpeed(windowStart, planEnd);
}

void Interpolator_v2::CheckEndPoint()
{
    if (readCmd == nullptr)
        return;
    if (readCmd->type == MotionCmd::End || IsSpeedZero(readCmd)) {
        analyzePos = { readCmd->ringIndex, 0 };
        analyzeLimit = readCmd->ringIndex;
        Analyze();
    }
}

void Interpolator_v2::Analyze()
{
    Data* cmd = readCmd;
    state = StateAnalyze;
    if (cmd == nullptr)
        return;
    const int n = RingSize();
    const double lmax = MaxLength(cmd);

    switch (cmd->type) {
    case MotionCmd::End:
        phase = 6;
        break;
    case MotionCmd::MoveTraverse:
        phase = 2; // every traverse move ends the window with a stop
        break;
    case MotionCmd::MoveLine:
    case MotionCmd::MoveArc:
        if (IsSpeedZero(cmd))
            break;
        // Blending sets the angle of a blended corner to 0, so it passes.
        if (lmax > kTol && CornerNeedsStop(cmd))
            phase = 2;
        {
            double totals[3];
            CalcTotalDistance(cmd, totals);
            for (int g = 0; g < 3; ++g)
                windowDistance[g] += totals[g];
        }
        break;
    default:
        if (IsSpeedZero(cmd))
            phase = 2;
        break;
    }
    // A window never covers more than half of the ring.
    if (n > 0 && cmd->ringIndex == (windowStart.index + n - n / 2) % n)
        phase = 2;

    const auto braked = [&] {
        double d[3];
        CalcMinDistance(cmd, d);
        for (int g = 0; g < 3; ++g)
            if (d[g] > windowDistance[g])
                return false;
        return true;
    };
    switch (phase) {
    case 0:
        if (lmax > 0.0 && braked()) {
            phase = 1;
            motorInterp.windowEnd = { analyzePos, 0 };
            std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
        }
        break;
    case 1:
        if (lmax > 0.0 && braked()) {
            phase = 3;
            planEnd = analyzePos;
            CalcSpeed(windowStart, planEnd);
        }
        break;
    case 2:
    case 6:
        std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
        planEnd = analyzePos;
        motorInterp.windowEnd = { analyzePos, 0 };
        CalcSpeed(windowStart, planEnd);
        break;
    default:
        break;
    }
}

void Interpolator_v2::CalcMinDistance(Data* cmd, double* dist)
{
    const SettingsData& st = *settings;
    std::fill(dist, dist + 3, 0.0);
    if (!cmd->IsMove())
        return; // nothing to brake along
    double totals[3];
    CalcTotalDistance(cmd, totals);
    const double lmax = cmd->GetLengthMax();
    const double v = (cmd->move.speed * feedOverride + velocity) / 2.0;
    const double* dir = cmd->GetDirStart();
    for (int g = 0; g < 3; ++g) {
        if (totals[g] <= 0.0 || lmax <= 0.0)
            continue;
        double sum = 0.0;
        for (int j = 0; j < 3; ++j) {
            const double a = st.motorMaxDeceleration[3 * g + j] * dir[3 * g + j];
            sum += a * a;
        }
        double a = std::sqrt(std::fabs(sum));
        if (st.motionMaxDeceleration > kTol && a > st.motionMaxDeceleration)
            a = st.motionMaxDeceleration;
        if (a <= kTol)
            continue; // no braking limit
        const double vg = totals[g] / lmax * v;
        dist[g] = vg * vg / (2.0 * a);
    }
}

void Interpolator_v2::CalcMaxVelocity(Data* cmd, double* lim)
{
    const SettingsData& st = *settings;
    double v = 0.0;
    if (cmd->type == MotionCmd::MoveLine || cmd->type == MotionCmd::MoveArc)
        v = cmd->move.speed * feedOverride;
    else if (cmd->type == MotionCmd::MoveTraverse)
        v = cmd->move.speed;
    if (st.motionMaxSpeed > kTol)
        v = std::min(v, st.motionMaxSpeed);

    double totals[3];
    CalcTotalDistance(cmd, totals);
    for (int g = 0; g < 3; ++g) {
        double* l = lim + 3 * g;
        if (totals[g] <= 0.0) {
            l[0] = l[1] = l[2] = 0.0;
            continue;
        }
        l[1] = v;
        if (cmd->type == MotionCmd::MoveArc && g == 0)
            LimitByRadius(l[1], cmd->move.radius, st.motionMaxAcceleration, st.motionMaxDeceleration);
        l[0] = l[2] = l[1];
        const double rb = cmd->move.transitionStart.radius[g];
        const double ra = cmd->move.transitionEnd.radius[g];
        if (rb > kTol)
            LimitByRadius(l[0], rb, st.motionMaxAcceleration, st.motionMaxDeceleration);
        if (ra > kTol)
            LimitByRadius(l[2], ra, st.motionMaxAcceleration, st.motionMaxDeceleration);
    }
}

void Interpolator_v2::CalcMaxVelocityRegions(Data* cmd)
{
    double lim[9];
    CalcMaxVelocity(cmd, lim);
    double base = 0.0;
    if (cmd->type == MotionCmd::MoveLine || cmd->type == MotionCmd::MoveArc)
        base = cmd->move.speed * feedOverride;
    else if (cmd->type == MotionCmd::MoveTraverse)
        base = cmd->move.speed;

    double totals[3];
    CalcTotalDistance(cmd, totals);
    const double lmax = cmd->GetLengthMax();
    double* vmax = cmd->move.velocityMax;
    const double* b = cmd->move.regionEnd;
    for (int k = 0; k < 3; ++k) {
        vmax[k] = vmax[k + 4] = vmax[3] = base;
        for (int g = 0; g < 3; ++g) {
            if (totals[g] <= 0.0)
                continue;
            const double lb = cmd->move.transitionStart.length[g];
            const double la = cmd->move.transitionEnd.length[g];
            const double w = lb / totals[g] >= b[k] - kTol ? lim[3 * g] : lim[3 * g + 1];
            vmax[k] = std::min(vmax[k], lmax / totals[g] * w);
            const double y = b[k + 3] + kTol >= (totals[g] - la) / totals[g] ? lim[3 * g + 2] : lim[3 * g + 1];
            vmax[k + 4] = std::min(vmax[k + 4], lmax / totals[g] * y);
        }
    }
    for (int g = 0; g < 3; ++g)
        if (totals[g] > 0.0)
            vmax[3] = std::min(vmax[3], lmax / totals[g] * lim[3 * g + 1]);
}

void Interpolator_v2::StepWindowBack(RingPos& pos, Data*& c) const
{
    if (pos.sub > 0) {
        pos.sub -= 1;
        c = EntryAt(pos);
        return;
    }
    const int n = RingSize();
    pos.index = n > 0 ? (pos.index - 1 + n) % n : pos.index;
    Data* entry = RingEntry(pos.index);
    const int subs = entry != nullptr ? entry->DataExCount() : 0;
    pos.sub = subs;
    c = subs > 0 ? entry->DataEx(subs - 1) : entry;
}

void Interpolator_v2::CalcSpeed(RingPos start, RingPos end)
{
    const double dec = settings->motionMaxDeceleration;
    interpPos = end;
    Data* c = EntryAt(interpPos);
    bool first = true;
    queueCut = false;
    // Walks back at most once around the ring.
    const int n = RingSize();
    int slotsLeft = n;
    while (!SamePos(interpPos, start) && slotsLeft >= 0) {
        if (c != nullptr && c->IsMove()) {
            CalcRegions(c);
            CalcMaxVelocityRegions(c);
            double* vend = c->move.velocityEnd;
            const double* vmax = c->move.velocityMax;
            const double* b = c->move.regionEnd;
            const double lmax = c->GetLengthMax();
            const Data* next = interpCmd;
            if (first) {
                vend[6] = phase == 3 ? vmax[6] : 0.0;
                first = false;
            } else if (IsSpeedZero(c) || CornerNeedsStop(c)) {
                vend[6] = 0.0;
            } else if (next == nullptr || !next->IsMove()) {
                vend[6] = 0.0;
            } else if (dec > kTol) {
                // The speed from which the next move can still brake over
                // its first region.
                const double room = next->move.regionEnd[0] * next->GetLengthMax();
                const double v0 = next->move.velocityEnd[0];
                vend[6] = std::min({ std::sqrt(2.0 * dec * room + v0 * v0), next->move.velocityMax[0], vmax[6] });
            } else {
                vend[6] = next->move.velocityMax[0];
            }
            for (int r = kRegions - 2; r >= 0; --r) {
                const double w = b[r + 1] - b[r];
                if (w > 0.0 && dec > kTol)
                    vend[r] = std::min({ std::sqrt(2.0 * dec * lmax * w + vend[r + 1] * vend[r + 1]), vmax[r + 1], vmax[r] });
                else if (w > 0.0)
                    vend[r] = vmax[r + 1];
                else
                    vend[r] = std::min(vend[r + 1], vmax[r]);
            }
            // A take-up move (straight XYZ start part) starts and ends at rest.
            if (c->move.transitionStart.length[0] > kTol && c->move.transitionStart.radius[0] < kTol)
                vend[0] = vend[1] = vend[2] = 0.0;
            interpCmd = c;
        }
        if (interpPos.sub == 0)
            --slotsLeft;
        StepWindowBack(interpPos, c);
    }
    interpPos = start;
    state = StateInterpolate;
    planReady = nextRegion = 1;
    region = 7;
    interpCmd = RingEntry(interpPos.index);
    interpSubCount = SubCountAt(interpPos.index);
}

void Interpolator_v2::CalcSpeedPause()
{
    const double dec = settings->motionMaxDeceleration;
    double v = velocity;
    const int n = RingSize();
    const int freeIdx = FreeIndex();
    queueCut = false;
    interpPos = windowStart;
    if (windowStart.index == freeIdx) {
        interpPos.sub = 0;
        interpSubCount = 0;
    } else {
        interpSubCount = SubCountAt(windowStart.index);
    }
    int slotsLeft = n;
    while (v > 0.0) {
        Data* c;
        if (interpPos.sub < interpSubCount) {
            interpPos.sub += 1;
            c = EntryAt(interpPos);
        } else {
            if (n <= 0 || --slotsLeft < 0) {
                state = StateOutputFailed;
                return;
            }
            interpPos = { (interpPos.index + 1) % n, 0 };
            c = RingEntry(interpPos.index);
            interpSubCount = c != nullptr ? c->DataExCount() : 0;
        }
        if (c == nullptr) {
            // More room is needed than the commands in the ring give.
            state = StateOutputFailed;
            return;
        }
        if (c->type == MotionCmd::End)
            break;
        if (!c->IsMove())
            continue;
        CalcRegions(c);
        CalcMaxVelocityRegions(c);
        double* vend = c->move.velocityEnd;
        if (dec < kTol) {
            std::fill(vend, vend + kRegions, 0.0);
            break;
        }
        const double lmax = c->GetLengthMax();
        const double* b = c->move.regionEnd;
        for (int r = 0; r < kRegions; ++r) {
            c->move.velocityMax[r] = v;
            const double w = b[r] - (r > 0 ? b[r - 1] : 0.0);
            const double q = v * v - 2.0 * dec * lmax * w;
            v = q > 0.0 ? std::sqrt(q) : 0.0;
            vend[r] = v;
        }
    }
    planEnd = interpPos;
    // The whole ramp is played: it ends at rest.
    motorInterp.windowEnd = { planEnd, 0 };
    interpPos = windowStart;
    state = StateInterpolate;
    motorPending = 0;
    planReady = nextRegion = 1;
    region = 7;
    if (windowStart.index == freeIdx) {
        windowStart.sub = 0;
        interpSubCount = 0;
    } else {
        interpCmd = EntryAt(windowStart);
        interpSubCount = SubCountAt(windowStart.index);
    }
}

void Interpolator_v2::ResetMotorBacklash(bool setOffset)
{
    for (int i = 0; i < kAxes; ++i) {
        motorInterp.motorBacklashTarget[i] = motorInterp.motorBacklashPrev[i] = backlashOffset[i];
        if (setOffset)
            motorInterp.motorBacklashOffset[i] = -backlashOffset[i];
    }
}

void Interpolator_v2::AxisPositionOf(const double* motor, const double* offset, double* axis)
{
    if (kinematics == nullptr)
        return;
    double m[kAxes];
    for (int i = 0; i < kAxes; ++i)
        m[i] = motor[i] + (offset != nullptr ? offset[i] : 0.0);
    double out[kAxes];
    if (kinematics->Forward(m, out))
        std::copy(out, out + kAxes, axis);
}

void Interpolator_v2::TakeOriginFromQueue()
{
    const bool byPlanner = settings->motorBacklashType == 2;
    queueCut = false;
    if (motorPending != 0 && !motorInterp.replanPending) {
        // The queue is being played: the point being played becomes point 0.
        motorInterp.ReSet();
        motorInterp.windowEnd = { planEnd, 0 };
        ResetMotorBacklash(byPlanner);
        return;
    }
    // The stepper is filling the queue, so the output stands at point 0:
    // what was queued after it is dropped and planning starts there.
    motorInterp.pointIndex = 1;
    motorInterp.lastIndex = 0;
    motorInterp.replanPending = true;
    ResetMotorBacklash(byPlanner);
    const MotorRef origin = motorInterp.pointRef[0];
    interpPos = origin.pos;
    region = origin.region;
    interpCmd = EntryAt(interpPos);
    const bool offsetInMotor = byPlanner && !motorInterp.axisSpaceBacklash;
    AxisPositionOf(motorPosition, offsetInMotor ? backlashOffset : nullptr, position);
    std::copy(motorInterp.pointArc[0], motorInterp.pointArc[0] + kAxes, arcState);
}

void Interpolator_v2::CutAtPosition(bool clearRadius)
{
    if (interpCmd != nullptr && interpCmd->IsMove())
        MoveGeometry::CutAtPosition(*interpCmd, region, position, arcState, clearRadius);
}

RingPos Interpolator_v2::EntryBefore(RingPos pos, bool freeSlotRule) const
{
    if (pos.sub > 0)
        return { pos.index, pos.sub - 1 };
    const int n = RingSize();
    const int index = n > 0 ? (pos.index - 1 + n) % n : pos.index;
    if (freeSlotRule && pos.index == FreeIndex())
        return { index, 0 };
    return { index, SubCountAt(index) };
}

void Interpolator_v2::AnalyzePause()
{
    TakeOriginFromQueue();
    velocity = emittedVelocity;
    dt = motorInterp.stepTime;
    CutAtPosition(false);
    if (interpCmd != nullptr && interpCmd->IsMove()) {
        double totals[3];
        CalcTotalDistance(interpCmd, totals);
        if (totals[0] > kTol || totals[1] > kTol || totals[2] > kTol)
            skipBacklashUpdate = 1;
    }
    windowStart = EntryBefore(interpPos, true);
}

void Interpolator_v2::AnalyzeSpeedOverride()
{
    TakeOriginFromQueue();
    velocity = motorInterp.pathSpeed;
    dt = motorInterp.stepTime;
    motorPending = 0;
    CutAtPosition(true);
    bool lengthLeft = false;
    if (interpCmd != nullptr && interpCmd->IsMove()) {
        double totals[3];
        CalcTotalDistance(interpCmd, totals);
        lengthLeft = totals[0] > kTol || totals[1] > kTol || totals[2] > kTol;
        if (lengthLeft)
            skipBacklashUpdate = 1;
    }
    windowStart = lengthLeft ? EntryBefore(interpPos, false) : interpPos;
    if (phase == 3)
        CalcSpeed(windowStart, analyzePos);
    else if (phase == 2 || phase == 6)
        CalcSpeed(windowStart, planEnd);
}
