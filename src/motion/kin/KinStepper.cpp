// The kinematic interpolator's axis-space stepper: one cycle of path time
// per engine step along the planned regions; every point goes into the
// motor queue, nothing is emitted here.
#include "motion/kin/Interpolator_v2.h"

#include "motion/lookahead/Blend.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;

namespace {

constexpr double kTol = 1e-11;
constexpr int kAxes = 9;
constexpr int kRegions = MotionCmd::kRegionCount;
// Points one engine step may queue: one per ramp piece of a cycle, and the
// point at the end of an abort ramp.
constexpr int kStepAppends = 4;
// How far one append may move the queue's next free slot on.
constexpr int kAdvancePerAppend = 5;

double Sign(double x)
{
    return x >= 0.0 ? 1.0 : -1.0;
}

double Width(const Data* cmd, int r)
{
    const double* b = cmd->move.regionEnd;
    return b[r] - (r > 0 ? b[r - 1] : 0.0);
}

double Distance(const double* a, const double* b, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// The group's point on a transition arc of the given radius at angle theta:
// rotation (row by row) applied to the point in the arc's plane, plus centre.
void PointOnTransition(const double* rotation, const double* center, double radius, double theta, double* out)
{
    const double local[3] = { radius * std::cos(theta), radius * std::sin(theta), 0.0 };
    for (int i = 0; i < 3; ++i)
        out[i] = rotation[3 * i] * local[0] + rotation[3 * i + 1] * local[1] + rotation[3 * i + 2] * local[2] + center[i];
}

} // namespace

bool Interpolator_v2::QueueHasRoomFor(int appends) const
{
    return motorInterp.pointIndex + appends * kAdvancePerAppend + MotorInterpolator::kAppendSlots <=
           MotorInterpolator::kCapacity;
}

bool Interpolator_v2::QueuePoint()
{
    return motorInterp.AnalyzeNewPoint(position, arcState, interpPos, region);
}

void Interpolator_v2::CutQueue()
{
    // Every queued point is playable: once the queue is played out the
    // stepper goes on from where it is. Otherwise the queue ends like a plan
    // that is used up, and the look-ahead goes on from the output.
    if (motorInterp.lastIndex == motorInterp.pointIndex - 1) {
        queueCut = true;
        std::copy(position, position + kAxes, cutStepper.position);
        std::copy(arcState, arcState + kAxes, cutStepper.arcState);
        cutStepper.interpPos = interpPos;
        cutStepper.region = region;
        cutStepper.interpCmd = interpCmd;
        cutStepper.interpSubCount = interpSubCount;
    }
    motorPending = 1;
}

void Interpolator_v2::Interpolate()
{
    if (!QueueHasRoomFor(kStepAppends)) {
        CutQueue();
        return;
    }
    const bool ramp = phase == 4 || phase == 5 || phase == 9;
    if (ramp && velocity < kTol) {
        if (phase == 9) {
            motorInterp.pendingPointTime = settings->cycleTime;
            QueuePoint();
        }
        motorPending = 1;
        return;
    }

    if (nextRegion) {
        nextRegion = 0;
        regionTime = 0.0;
        bool ready = false;
        if (region != 7 && interpCmd != nullptr && interpCmd->IsMove()) {
            while (region < 7 && Width(interpCmd, region) <= kTol)
                ++region;
            ready = region < 7;
        }
        if (!ready) {
            region = 0;
            for (;;) {
                if (!QueueHasRoomFor(kStepAppends)) {
                    region = 7; // the command at interpPos is done
                    nextRegion = 1;
                    CutQueue();
                    return;
                }
                // The next entry: a sub-record, or the next ring command.
                const int n = RingSize();
                if (interpPos.sub == interpSubCount) {
                    interpPos = { n > 0 ? (interpPos.index + 1) % n : interpPos.index, 0 };
                    interpCmd = RingEntry(interpPos.index);
                    interpSubCount = interpCmd != nullptr ? interpCmd->DataExCount() : 0;
                } else {
                    interpPos.sub += 1;
                    interpCmd = EntryAt(interpPos);
                }
                if (interpCmd == nullptr) {
                    // The plan ran past the commands the ring holds.
                    motorPending = 1;
                    return;
                }
                if (signalExpected && !interpCmd->signalExpected) {
                    // A run of signal-expecting commands ended without the signal.
                    DropUnreadAfter(interpPos.index);
                    state = KinState::SignalExpected;
                    signalExpected = 0;
                    return;
                }
                signalExpected = interpCmd->signalExpected;

                if (interpCmd->IsMove() && interpCmd->GetLengthMax() > kTol) {
                    PrepareMove();
                    if (region < 7)
                        break;
                }
                motorInterp.pendingPointTime = settings->cycleTime;
                if (interpCmd->type == MotionCmd::End || (interpCmd->type == MotionCmd::Pause && IsSpeedZero(interpCmd))) {
                    QueuePoint();
                    motorPending = 1;
                    return;
                }
                // Any other command (and a move without length) becomes a
                // point at the position reached.
                if (QueuePoint()) {
                    motorPending = 1;
                    phase = 7;
                    return;
                }
                if (interpPos.index == planEnd.index) {
                    motorPending = 1;
                    return;
                }
            }
        }
        SetupRegion();
    }
    if (motorPending == 0)
        InterpolateNextRegion();
}

void Interpolator_v2::PrepareMove()
{
    const MotionCmd::MovePayload& m = interpCmd->move;
    for (int g = 0; g < 3; ++g) {
        arcState[3 * g] = m.transitionStart.angleStart[g];
        arcState[3 * g + 1] = m.angleStart;
        arcState[3 * g + 2] = m.transitionEnd.angleStart[g];
    }
    if (region == 0 && m.regionEnd[0] < kTol)
        region = 1;
    while (region < 7 && Width(interpCmd, region) <= kTol)
        ++region;
}

void Interpolator_v2::SetupRegion()
{
    CalcRatio(interpCmd);
    CalcRadius(interpCmd);
    CalcTimes(interpCmd);
    const MotionCmd::TransitionBlock& t = region <= 3 ? interpCmd->move.transitionStart : interpCmd->move.transitionEnd;
    double rotation[27];
    Blend::CalcRotation(t.axis, rotation);
    Blend::CalcInvRotation(rotation, arcRotation);
}

void Interpolator_v2::CalcTimes(Data* cmd)
{
    const SettingsData& st = *settings;
    const int r = std::clamp(region, 0, kRegions - 1);
    double vE = cmd->move.velocityEnd[r];
    double vM = cmd->move.velocityMax[r];
    const double aM = st.motionMaxAcceleration;
    const double dM = st.motionMaxDeceleration;
    double s = Width(cmd, r) * cmd->GetLengthMax();
    double v = velocity;
    const bool ramp = phase == 4 || phase == 5 || phase == 9;

    accelSign = 1;
    // The end velocity is what can be reached from v.
    if (aM > kTol)
        vE = std::min(vE, std::sqrt(2.0 * aM * s + v * v));
    if (dM > kTol) {
        const double x = v * v - 2.0 * dM * s;
        vE = std::max(vE, Sign(x) * std::sqrt(std::fabs(x)));
    }
    const auto over = [](double distance, double speed) { return speed > kTol ? distance / speed : 0.0; };

    if (aM < kTol && dM < kTol) {
        velocity = vM;
        tAccelEnd = 0.0;
        tCruiseEnd = tRegionEnd = over(s, vM);
    } else if (aM < kTol) {
        const double m = std::fabs(vE * vE - vM * vM) / (2.0 * dM);
        if (m > s) {
            vM = std::sqrt(vE * vE + 2.0 * dM * s);
            s = 0.0;
        } else {
            s -= m;
        }
        tAccelEnd = 0.0;
        velocity = vM;
        tCruiseEnd = over(s, vM);
        tRegionEnd = std::fabs(vE - vM) / dM + tCruiseEnd;
    } else if (dM < kTol) {
        if (v > vM)
            velocity = v = vM;
        const double l = std::fabs(v * v - vM * vM) / (2.0 * aM);
        if (l > s) {
            vM = std::sqrt(2.0 * aM * s + v * v);
            s = 0.0;
        } else {
            s -= l;
        }
        tAccelEnd = std::fabs(v - vM) / aM;
        tCruiseEnd = tRegionEnd = over(s, vM) + tAccelEnd;
    } else if (ramp) {
        tAccelEnd = tCruiseEnd = 0.0;
        tRegionEnd = std::fabs(cmd->move.velocityEnd[r] - v) / dM;
    } else {
        const double m = std::fabs(vE * vE - vM * vM) / (2.0 * dM);
        if (v > vM) {
            // The region starts above its maximum: it begins by braking.
            accelSign = -1;
            const double l = std::fabs(v * v - vM * vM) / (2.0 * dM);
            if (l + m >= s) {
                const double vC = std::sqrt(std::max(0.0, v * v - (s / (l + m)) * l * 2.0 * dM));
                tAccelEnd = tCruiseEnd = std::fabs(vC - v) / dM;
                tRegionEnd = std::fabs(vE - vC) / dM + tCruiseEnd;
            } else {
                tAccelEnd = std::fabs(vM - v) / dM;
                tCruiseEnd = over(s - l - m, vM) + tAccelEnd;
                tRegionEnd = std::fabs(vE - vM) / dM + tCruiseEnd;
            }
        } else {
            const double l = std::fabs(vM * vM - v * v) / (2.0 * aM);
            if (l + m >= s) {
                // vM cannot be attained: accelerate to a peak, then brake.
                const double f = dM / (dM + aM);
                const double d = std::fabs(vE * vE - v * v);
                const double s1 = v >= vE ? f * (s - d / (2.0 * dM)) : f * (s - d / (2.0 * aM)) + d / (2.0 * aM);
                const double vP = std::sqrt(std::max(0.0, 2.0 * aM * s1 + v * v));
                tAccelEnd = tCruiseEnd = std::fabs(vP - v) / aM;
                tRegionEnd = std::fabs(vE - vP) / dM + tAccelEnd;
            } else {
                tAccelEnd = std::fabs(vM - v) / aM;
                tCruiseEnd = over(s - l - m, vM) + tAccelEnd;
                tRegionEnd = std::fabs(vE - vM) / dM + tCruiseEnd;
            }
        }
    }
}

void Interpolator_v2::InterpolateNextRegion()
{
    const SettingsData& st = *settings;
    const int r = region;
    double t = regionTime;
    const bool ramp = phase == 4 || phase == 5 || phase == 9;
    if (t > kTol || dt < kTol)
        dt = st.cycleTime; // else the rest of the cycle carried over from before
    bool limit = false;
    const auto queue = [&](double d) {
        motorInterp.pendingPointTime = d;
        if (d > kTol && QueuePoint())
            limit = true;
    };
    // One piece of the cycle up to a boundary of the time plan: the rest of
    // the cycle is left in dt.
    const auto piece = [&](double boundary, bool atEnd) {
        if (t + dt >= boundary) {
            const double d = boundary - t;
            const double rest = dt - d;
            dt = d;
            PositionUpdate(atEnd);
            t = boundary;
            dt = rest;
            return d;
        }
        const double d = dt;
        PositionUpdate(false);
        t += dt;
        dt = 0.0;
        return d;
    };

    if (t < tAccelEnd) {
        acceleration = accelSign > 0 ? st.motionMaxAcceleration : -st.motionMaxDeceleration;
        queue(piece(tAccelEnd, tAccelEnd >= tRegionEnd));
    }
    if (tAccelEnd <= t && t < tCruiseEnd && !limit && dt > 0.0) {
        acceleration = 0.0;
        queue(piece(tCruiseEnd, tCruiseEnd >= tRegionEnd));
    }
    if (tCruiseEnd <= t && t <= tRegionEnd && !limit && dt > 0.0) {
        acceleration = -st.motionMaxDeceleration;
        if (t + dt >= tRegionEnd) {
            const double d = tRegionEnd - t;
            const double rest = dt - d;
            dt = d;
            const bool atEnd = !ramp || velocity - st.motionMaxDeceleration * d > kTol;
            PositionUpdate(atEnd);
            t = tRegionEnd;
            dt = rest;
            if (st.motionMaxDeceleration < kTol)
                velocity = interpCmd->move.velocityEnd[r];
            if (ramp && velocity < kTol) {
                // The ramp has reached standstill; the next step ends it.
            } else if (RegionEndsCommand()) {
                motorPending = 1; // the plan is used up
            } else {
                region = r + 1;
                nextRegion = 1;
            }
            queue(d);
        } else {
            const double d = dt;
            PositionUpdate(false);
            t += dt;
            dt = 0.0;
            queue(d);
        }
    }
    if (limit) {
        motorPending = 1;
        phase = 7; // a limit stop once the queue is played out
    }
    regionTime = t;
}

bool Interpolator_v2::RegionEndsCommand() const
{
    const double b = interpCmd->move.regionEnd[std::clamp(region, 0, kRegions - 1)];
    return interpPos.index == planEnd.index && interpPos.sub == planEnd.sub && b >= 0.99999999999 &&
           b <= 1.00000000001;
}

void Interpolator_v2::PositionUpdate(bool atRegionEnd)
{
    Data* cmd = interpCmd;
    const double v = velocity;
    const double a = acceleration;
    const double s = v * dt + a * dt * dt / 2.0;
    std::fill(std::begin(axisCentripetal), std::end(axisCentripetal), 0.0);
    if (cmd != nullptr && cmd->IsMove()) {
        const MotionCmd::MovePayload& m = cmd->move;
        const int r = std::clamp(region, 0, kRegions - 1);
        const double b = m.regionEnd[r];
        const double lt = cmd->GetLengthMax();
        double totals[3];
        CalcTotalDistance(cmd, totals);
        for (int g = 0; g < 3; ++g) {
            const double lg = totals[g];
            if (lg <= 0.0)
                continue;
            double* axes = position + 3 * g;
            const double* ratio = m.ratio + 3 * g;
            const double lb = m.transitionStart.length[g] > 0.0 ? m.transitionStart.length[g] : 0.0;
            const double la = m.transitionEnd.length[g] > 0.0 ? m.transitionEnd.length[g] : 0.0;
            const bool inStart = r <= 2 && lb / lg >= b - kTol;
            const bool inEnd = !inStart && r >= 4 && b - kTol >= (lg - la) / lg;
            const double vg = lt > 0.0 ? v * lg / lt : 0.0;

            if (inStart || inEnd) {
                const MotionCmd::TransitionBlock& tr = inStart ? m.transitionStart : m.transitionEnd;
                double& theta = arcState[3 * g + (inStart ? 0 : 2)];
                const double partEnd = inStart ? lb / lg : 1.0;
                const double radius = tr.radius[g];
                if (atRegionEnd && std::fabs(partEnd - b) < kTol) {
                    theta = tr.angleEnd[g];
                    std::copy(tr.point + 3 * g, tr.point + 3 * g + 3, axes);
                } else if (radius > kTol) {
                    // The radius moves linearly over the swept angle so that
                    // the arc ends on its end point from any start.
                    const double sweep = tr.angle[g];
                    const double used =
                        radius + (std::fabs(sweep) > kTol ? radiusCorrection[g] * (theta - tr.angleStart[g]) / sweep : 0.0);
                    theta += Sign(sweep) * ratio[0] * s / radius;
                    PointOnTransition(arcRotation + 9 * g, tr.center + 3 * g, used, theta, axes);
                } else if (g == 0 || inEnd) {
                    for (int j = 0; j < 3; ++j)
                        axes[j] += s * ratio[j];
                }
                if (radius > kTol)
                    for (int j = 0; j < 3; ++j)
                        axisCentripetal[3 * g + j] = (tr.center[3 * g + j] - axes[j]) / radius * vg * vg / radius;
                continue;
            }

            // Main part.
            if (atRegionEnd && std::fabs((lg - la) / lg - b) < kTol) {
                if (g == 0)
                    arcState[1] = m.angleEnd;
                std::copy(m.end + 3 * g, m.end + 3 * g + 3, axes);
            } else if (g == 0 && cmd->type == MotionCmd::MoveArc && m.radius > kTol) {
                const MotionCmd::PlaneAxes ax = MotionCmd::AxesOfPlane(m.plane);
                const double used =
                    m.radius + (std::fabs(m.angle) > kTol ? radiusCorrection[0] * (arcState[1] - m.angleStart) / m.angle : 0.0);
                arcState[1] += Sign(m.angle) * m.ratio[ax.first] * s / m.radius;
                position[ax.first] = used * std::cos(arcState[1]) + m.center[ax.first];
                position[ax.second] = used * std::sin(arcState[1]) + m.center[ax.second];
                position[ax.normal] += s * m.ratio[ax.normal];
            } else {
                for (int j = 0; j < 3; ++j)
                    axes[j] += s * ratio[j];
            }
            if (g == 0 && cmd->type == MotionCmd::MoveArc && m.radius > kTol)
                for (int j = 0; j < 3; ++j)
                    axisCentripetal[j] = (m.center[j] - position[j]) / m.radius * vg * vg / m.radius;
        }
    }
    velocity += acceleration * dt;
}

void Interpolator_v2::CalcRadius(Data* cmd)
{
    std::fill(std::begin(radiusCorrection), std::end(radiusCorrection), 0.0);
    if (cmd == nullptr || !cmd->IsMove())
        return;
    MotionCmd::MovePayload& m = cmd->move;
    const int r = std::clamp(region, 0, kRegions - 1);
    const double b = m.regionEnd[r];
    double totals[3];
    CalcTotalDistance(cmd, totals);
    for (int g = 0; g < 3; ++g) {
        const double lg = totals[g];
        if (lg <= 0.0)
            continue;
        const double* p = position + 3 * g;
        const double lb = m.transitionStart.length[g];
        const double la = m.transitionEnd.length[g];
        MotionCmd::TransitionBlock* tr = nullptr;
        if (r > 3 && b - kTol >= (lg - la) / lg)
            tr = &m.transitionEnd;
        else if (r <= 3 && b - kTol <= lb / lg)
            tr = &m.transitionStart;
        if (tr != nullptr) {
            if (tr->radius[g] <= kTol)
                continue; // a straight part
            const double* c = tr->center + 3 * g;
            const double here = Distance(c, p, 3);
            tr->radius[g] = here;
            radiusCorrection[g] = Distance(c, tr->point + 3 * g, 3) - here;
        } else if (g == 0 && cmd->type == MotionCmd::MoveArc) {
            // In the arc's plane: the travel along its axis is no part of the radius.
            const MotionCmd::PlaneAxes ax = MotionCmd::AxesOfPlane(m.plane);
            const double here = std::hypot(m.center[ax.first] - position[ax.first], m.center[ax.second] - position[ax.second]);
            const double there = std::hypot(m.center[ax.first] - m.end[ax.first], m.center[ax.second] - m.end[ax.second]);
            m.radius = here;
            radiusCorrection[0] = there - here;
        }
    }
}

void Interpolator_v2::CalcRatio(Data* cmd)
{
    if (cmd == nullptr || !cmd->IsMove())
        return;
    MotionCmd::MovePayload& m = cmd->move;
    if (m.regionEnd[2] == 0.0 && m.regionEnd[3] == 1.0)
        return; // a move without transitions keeps its own ratios
    const int r = std::clamp(region, 0, kRegions - 1);
    const double b = m.regionEnd[r];
    const double w = Width(cmd, r);
    const double d = cmd->GetLengthMax() * w;
    if (d <= kTol)
        return;
    double totals[3];
    CalcTotalDistance(cmd, totals);
    for (int g = 0; g < 3; ++g) {
        double* ratio = m.ratio + 3 * g;
        const double lg = totals[g];
        if (lg <= 0.0) {
            ratio[0] = ratio[1] = ratio[2] = 0.0;
            continue;
        }
        const double dg = lg * w;
        const double lb = m.transitionStart.length[g];
        const double la = m.transitionEnd.length[g];
        if (r <= 3 && lb / lg >= b - kTol) {
            if (m.transitionStart.radius[g] > kTol) {
                ratio[0] = ratio[1] = dg / d;
                ratio[2] = 0.0;
            } else if (g == 0) {
                for (int j = 0; j < 3; ++j)
                    ratio[j] = dg / d * m.transitionStart.dir[j];
            }
        } else if (r >= 4 && b - kTol >= (lg - la) / lg) {
            ratio[0] = ratio[1] = dg / d;
            ratio[2] = 0.0;
        } else if (g == 0 && cmd->type == MotionCmd::MoveArc) {
            const MotionCmd::PlaneAxes ax = MotionCmd::AxesOfPlane(m.plane);
            if (r <= 3) {
                m.ratio[ax.first] = m.ratio[ax.second] = std::fabs(m.radius * m.angle) / d;
                m.ratio[ax.normal] = dg / d * m.dirStart[ax.normal];
            } else {
                m.ratio[ax.first] = m.ratio[ax.second] = dg / d;
                m.ratio[ax.normal] = 0.0;
            }
        } else {
            for (int j = 0; j < 3; ++j)
                ratio[j] = dg / d * m.dirStart[3 * g + j];
        }
    }
}
