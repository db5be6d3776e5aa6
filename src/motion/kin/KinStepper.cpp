// The kinematic interpolator's axis-space stepper: one cycle of path time
// per engine step along the planned regions; every point goes into the
// motor queue, nothing is emitted here.
#include "motion/kin/Interpolator_v2.h"
#include "motion/kin/KinMath.h"

#include "motion/interp/ControlSteps.h"
#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"
#include "motion/lookahead/Blend.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

using MotionCmd::Data;

namespace {

constexpr int kRegions = MotionCmd::kRegionCount;
// Points one engine step may queue: one per phase of the region's time plan
// a cycle passes, and the point at the end of an abort ramp.
constexpr int kStepAppends = MoveGeometry::RegionProfile::kMaxPhases + 2;
// How far one append may move the queue's next free slot on.
constexpr int kAdvancePerAppend = 5;

double Width(const Data* cmd, int r)
{
    return MoveGeometry::RegionWidth(*cmd, r);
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
    if (phase == 11) {
        InterpolateTap();
        return;
    }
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
                const Data* ended = interpCmd != nullptr && interpCmd->IsMove() ? interpCmd : nullptr;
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
                    state = StateSignalExpected;
                    signalExpected = 0;
                    return;
                }
                signalExpected = interpCmd->signalExpected;

                if (interpCmd->IsMove() && interpCmd->GetLengthMax() > kTol) {
                    StepSpeedAtHandover(ended);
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

void Interpolator_v2::StepSpeedAtHandover(const Data* ended)
{
    // With holds on both sides the plan may start the move at a step of
    // the path speed: the ratio of the holds.
    if (ended == nullptr || !(ended->move.holdEnd > kTol) || !(interpCmd->move.holdStart > kTol))
        return;
    // A ramp begun within the hold at the start of a move has had its step.
    if (interpCmd == startHoldMove)
        return;
    const double k = interpCmd->move.holdStart / ended->move.holdEnd;
    if (std::fabs(k - 1.0) < 1e-12)
        return;
    velocity *= k;
    motorInterp.pendingSpeedStep = k;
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
    MoveGeometry::ArcRotation(*interpCmd, region, arcRotation);
}

void Interpolator_v2::CalcTimes(Data* cmd)
{
    // The region's own limits, as the plan made them; the holds beside
    // hand-overs are kept (one cycle at constant speed), in a ramp too.
    const bool ramp = phase == 4 || phase == 5 || phase == 9;
    ControlSteps::PlanRegionTimes(*this, *cmd, cmd->GetLengthMax(), ramp, settings->cycleTime);
}

void Interpolator_v2::InterpolateNextRegion()
{
    const SettingsData& st = *settings;
    const int r = std::clamp(region, 0, kRegions - 1);
    double t = regionTime;
    const bool ramp = phase == 4 || phase == 5 || phase == 9;
    if (t > kTol || dt < kTol)
        dt = st.cycleTime; // else the rest of the cycle carried over from before
    bool limit = false;
    const auto queue = [&](double d) {
        motorInterp.pendingPointTime = d;
        motorInterp.pendingPointSpeed = velocity;
        motorInterp.pendingStepLength = lastStepLength;
        if (d > kTol && QueuePoint())
            limit = true;
    };
    const MoveGeometry::RegionProfile& p = profile;
    for (int k = p.PhaseAt(t); k < p.count && !limit && dt > 0.0; ++k) {
        acceleration = p.accel[k];
        const double end = p.end[k];
        const bool last = k == p.count - 1;
        if (!last && t >= end)
            continue;
        if (!last || (t <= end && t + dt < end)) {
            // One piece of the cycle up to the phase's end: the rest of the
            // cycle is left in dt.
            if (t + dt >= end) {
                const double d = end - t;
                const double rest = dt - d;
                dt = d;
                PositionUpdate(end >= tRegionEnd);
                t = end;
                dt = rest;
                queue(d);
                continue;
            }
            const double d = dt;
            PositionUpdate(false);
            t += dt;
            dt = 0.0;
            queue(d);
            break;
        }
        // The region's end.
        const double d = std::max(0.0, end - t);
        const double rest = dt - d;
        dt = d;
        const bool atEnd = !ramp || velocity + acceleration * d > kTol;
        PositionUpdate(atEnd);
        t = std::max(t, end);
        dt = rest;
        if (p.jumpAtEnd)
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
        break;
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
    if (interpCmd != nullptr && interpCmd->IsMove()) {
        const double s = velocity * dt + acceleration * dt * dt / 2.0;
        lastStepLength = s;
        MoveGeometry::StepAlongMove(*interpCmd, region, s, velocity, atRegionEnd, { arcRotation, &arcFollow },
                                    position, arcState, axisCentripetal);
    }
    velocity += acceleration * dt;
    if (velocity < 0.0)
        velocity = 0.0;
}

void Interpolator_v2::CalcRadius(Data* cmd)
{
    if (cmd != nullptr)
    {
        MoveGeometry::FollowArcsFrom(*cmd, region, position, arcState, velocity, settings->cycleTime, arcFollow);
        for (int g = 0; g < 3; ++g)
            radiusCorrection[g] = arcFollow.active[g] ? arcFollow.endRadius[g] - arcFollow.startRadius[g] : 0.0;
    }
}

void Interpolator_v2::CalcRatio(Data* cmd)
{
    // Every group counts in the path length.
    if (cmd != nullptr && cmd->IsMove())
        MoveGeometry::CalcRatio(*cmd, region, cmd->GetLengthMax());
}
