// The kinematic interpolator's look-ahead and velocity plan, in axis space,
// with the velocity plan both interpolators share (PathPlan): every axis's
// limits per region, arcs' centripetal share, the hand-over limit.
#include "motion/kin/Interpolator_v2.h"
#include "motion/kin/KinMath.h"

#include "motion/interp/ControlSteps.h"
#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"
#include "motion/interp/PathPlan.h"
#include "motion/interp/RampPlan.h"
#include "motion/interp/RingWalk.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

using MotionCmd::Data;

namespace {

constexpr int kRegions = MotionCmd::kRegionCount;

// The stepper steps the path speed at a hand-over by the ratio of the holds
// on both sides, where both have them.
double HoldStep(const PathPlan::Frame&, const Data& ended, const Data& next)
{
    return ended.move.holdEnd > kTol && next.move.holdStart > kTol ? next.move.holdStart / ended.move.holdEnd : 1.0;
}

bool HasFiniteGeometry(const Data& cmd)
{
    if (!std::isfinite(cmd.GetLengthMax()) || !std::isfinite(cmd.move.speed))
        return false;
    for (int i = 0; i < kAxes; ++i)
        if (!std::isfinite(cmd.move.end[i]) || !std::isfinite(cmd.move.dirStart[i]))
            return false;
    return true;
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
    if (cmd->IsMove())
        SpeedFromSpindle(*cmd);
    if (StartsFromStandstill(*cmd) && !backlash.limitReached) {
        analyzePos = { cmd->ringIndex, 0 };
        analyzeLimit = cmd->ringIndex;
        Analyze();
        return;
    }
    if (cmd->IsMove() && cmd->GetLengthMax() > kTol && cmd->move.speed < kTol) {
        if (!StartsFromStandstill(*cmd)) {
            StopPlanAt(analyzePos, 8, StateZeroSpeed);
            return;
        }
        // Its speed comes from the spindle once the machine stands before
        // it, but a limit cuts it: the machine stops before it.
        const int n = RingSize();
        backlash.limitPos = { n > 0 ? (cmd->ringIndex - 1 + n) % n : cmd->ringIndex, 0 };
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
        if (StartsFromStandstill(*cmd)) {
            // A thread or a rigid tap: from a standstill before it.
            if (StopBefore(*cmd))
                return;
            StartSynchronised(*cmd);
            if (phase != 2)
                return; // waiting for the spindle, or the tap runs
            break;
        }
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
    // Twice the distance the group needs to stop at the programmed speed: a
    // window covered that far can always end at a standstill.
    PathPlan::BrakingDistance(PlanFrame(), *cmd, dist, velocity);
}

PathPlan::Frame Interpolator_v2::PlanFrame() const
{
    // Every group counts in the path length; a traverse keeps its speed.
    // Arcs run up to nearly their curve speed, their tangential acceleration
    // falling with the speed in bands. A hand-over without holds counts the
    // ramps beside it a little larger than planned: the cycle that holds it
    // may run a little of the next move's ramp ahead of time.
    PathPlan::Frame frame{ settings, { 1, 1, 1 }, feedOverride, 1.0 };
    frame.curveTop = kArcCurveTop;
    frame.curveBands = true;
    frame.handoverCare = kHandoverCare;
    frame.kept = &keptRates;
    return frame;
}

void Interpolator_v2::CalcMaxVelocity(Data* cmd, double* lim) { PathPlan::GroupVelocity(PlanFrame(), *cmd, lim); }

void Interpolator_v2::CalcMaxVelocityRegions(Data* cmd) { PathPlan::RegionVelocities(PlanFrame(), *cmd); }

void Interpolator_v2::StepWindowBack(RingPos& pos, Data*& c) const { c = RingWalk(engine).Back(pos); }

double Interpolator_v2::HandoverSpeed(const PathPlan::Frame& frame, Data& c, Data& next, bool adjacent)
{
    const double dt = settings->cycleTime;
    const double lpn = next.GetLengthMax();
    // The speed from which the next move (starting at k times the speed)
    // can still run its plan, and at which no axis's velocity jumps beyond
    // what its limits leave beside the ramps on both sides.
    const auto endFrom = [&](double reach, double handover, double k) {
        return std::min({ reach / k, handover, next.move.velocityMax[0] / k, c.move.velocityMax[6] });
    };
    const double plain = endFrom(PathPlan::EntryReach(next, lpn, 0.0), PathPlan::HandoverLimit(frame, c, next), 1.0);
    // Faster where both moves run the cycle beside the hand-over at constant
    // speed (the stepper holds it): the jump then meets no ramp. Where only
    // moves lie between them, the next move may start at a step of the
    // path speed that evens out the axes' jumps.
    PathPlan::Frame plainFrame = frame;
    plainFrame.handoverCare = 1.0;
    const double k = adjacent ? PathPlan::HandoverScale(plainFrame, c, next) : 1.0;
    const PathPlan::Handover h = PathPlan::HandoverLimits(plainFrame, c, next, k);
    double held = 0.0;
    if (h.held > 0.0)
        held = endFrom(PathPlan::EntryReach(next, lpn, k * h.held * dt), h.held, k);
    const bool hold = held > plain * kHoldGain;
    SetHolds(c, next, hold ? h.held : 0.0, hold ? k : 1.0);
    return hold ? held : plain;
}

void Interpolator_v2::SetHolds(Data& c, Data& next, double speed, double scale)
{
    // The stepper takes the step of the path speed from the two holds.
    c.move.holdEnd = speed;
    if (next.move.holdStart != speed * scale) {
        next.move.holdStart = speed * scale;
        // The next move's backward pass sees its new hold.
        PathPlan::BackwardRegions(next, next.GetLengthMax(), settings->cycleTime);
    }
}

double Interpolator_v2::KeepCutHandover(Data& c, Data& next, double end)
{
    // What the cut leaves of the move (and of its parts' shares of the
    // path) is no ground for a slower hand-over than the one the motion is
    // braking to; the stepper steps the path speed by the holds' ratio.
    const Interpolator_v1::CutHandover& h = cutHandover;
    const double k = h.holdEnd > kTol && h.nextHoldStart > kTol ? h.nextHoldStart / h.holdEnd : 1.0;
    const double dt = settings->cycleTime;
    return h.Keep(c, next, end, k, next.GetLengthMax(), h.nextHoldStart * dt, dt);
}

void Interpolator_v2::CalcSpeed(RingPos start, RingPos end)
{
    const PathPlan::Frame frame = PlanFrame();
    // Planned again under way with lower limits (an override): wherever the
    // motion, braking as hard as the regions allow, cannot get down to the
    // limits ahead, they are raised to the speed it brakes to (as the
    // built-in interpolator's plans made under way do); the moves walked
    // keep those limits for the plan, then go back to their own
    // (RampPlan::LowerRaisedLimits).
    bool keepLimits = false;
    RingPos limitsKept = start;
    if (brakeFromMotion && velocity > kTol) {
        const Data* before = EntryAt(start);
        if (before != nullptr && (!before->IsMove() || MaxLength(before) >= kTol))
            before = nullptr;
        const bool startFreed = start.index == FreeIndex();
        const RampPlan::Walked raised = RampPlan::RaiseToBraking(frame, RingWalk(engine), start, startFreed, before,
                                                                 velocity, settings->cycleTime, &HoldStep);
        keepLimits = !SamePos(raised.end, start);
        limitsKept = raised.end;
    }
    brakeFromMotion = false;
    bool keep = false;
    interpPos = end;
    Data* c = EntryAt(interpPos);
    bool first = true;
    queueCut = false;
    // Walks back at most once around the ring.
    const int n = RingSize();
    int slotsLeft = n;
    bool onlyMoves = true; // nothing but moves between c and the move planned before it
    while (!SamePos(interpPos, start) && slotsLeft >= 0) {
        if (c != nullptr && !c->IsMove())
            onlyMoves = false;
        keep = keep || (keepLimits && SamePos(interpPos, limitsKept));
        if (c != nullptr && c->IsMove()) {
            if (!keep)
                PathPlan::RegionLimits(frame, *c);
            double* vend = c->move.velocityEnd;
            const double lmax = c->GetLengthMax();
            Data* next = interpCmd;
            const bool adjacent = next != nullptr && next->IsMove();
            if (first) {
                // The window ends at a standstill even where the path goes
                // on: only the part from which the machine can still stop
                // within what is analysed is played, the next plan takes
                // over from there.
                vend[6] = 0.0;
                first = false;
                c->move.holdEnd = 0.0;
            } else if (IsSpeedZero(c) || CornerNeedsStop(c) || !adjacent) {
                vend[6] = 0.0;
                c->move.holdEnd = 0.0;
                if (adjacent)
                    SetHolds(*c, *next, 0.0);
            } else {
                vend[6] = HandoverSpeed(frame, *c, *next, onlyMoves);
                if (c == cutHandover.move)
                    vend[6] = KeepCutHandover(*c, *next, vend[6]);
            }
            onlyMoves = true;
            PathPlan::BackwardRegions(*c, lmax, settings->cycleTime);
            interpCmd = c;
        }
        if (interpPos.sub == 0)
            --slotsLeft;
        StepWindowBack(interpPos, c);
    }
    if (keepLimits)
        RampPlan::LowerRaisedLimits(frame, RingWalk(engine), start, start.index == FreeIndex(), limitsKept);
    interpPos = start;
    state = StateInterpolate;
    planReady = nextRegion = 1;
    region = 7;
    interpCmd = RingEntry(interpPos.index);
    interpSubCount = SubCountAt(interpPos.index);
}

void Interpolator_v2::CalcSpeedPause()
{
    const bool startFreed = windowStart.index == FreeIndex();
    queueCut = false;
    // The move the output stood at the end of hands over to the first one
    // ahead.
    const Data* before = EntryAt(windowStart);
    if (before != nullptr && (!before->IsMove() || MaxLength(before) >= kTol))
        before = nullptr;
    const double holdLeft = startHoldMove != nullptr ? startHoldLeft : -1.0;
    const RampPlan::Walked walked = RampPlan::Walk(PlanFrame(), RingWalk(engine), windowStart, startFreed, before,
                                                   velocity, settings->cycleTime, &HoldStep, pauseWithin, holdLeft);
    pauseWithin = PathPlan::Within::Regions;
    if (!walked.ok) {
        state = StateOutputFailed;
        return;
    }
    RampPlan::Start(*this, walked, startFreed, RingWalk(engine));
    // The whole ramp is played: it ends at rest.
    motorInterp.windowEnd = { planEnd, 0 };
    motorPending = 0;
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

double Interpolator_v2::PlayedSpeed() const
{
    // The queue's path speed is in motor length: the motor length per path
    // length of the interval the output stands at the end of turns it into
    // the plan's (the ratio over the last output step mixes two intervals'
    // where it spans a hand-over).
    const double scale = motorInterp.pointScale[0];
    if (scale > kTol)
        return motorInterp.pathSpeed / scale;
    return motorInterp.pathSpeed * axisPerMotor;
}

void Interpolator_v2::AnalyzePause()
{
    TakeOriginFromQueue();
    // The ramp starts at the speed the output has: the queue plays it along
    // the ramp's speeds from there (the speed measured over the last output
    // step lags behind by half a step of acceleration, and a ramp from a
    // speed the output does not have ends where the output still moves).
    velocity = PlayedSpeed();
    dt = motorInterp.stepTime;
    // The ramp brakes along what the cut leaves of the move at the rates the
    // motion was planned along (as a re-plan after an override change does):
    // the rest of an arc judged anew may get rates of another form, lower at
    // the speed it has, and the ramp would then run on past a stop the plan
    // was braking to.
    const bool inMove = interpCmd != nullptr && interpCmd->IsMove();
    if (inMove)
        keptRates = PathPlan::KeepRates(PlanFrame(), *interpCmd);
    const int cutRegion = region;
    const double length = MaxLength(interpCmd);
    const double holdStart = inMove ? interpCmd->move.holdStart : 0.0;
    // Cut once more where it was cut, the move would be judged by the
    // region layout of its whole length against the lengths of its rest,
    // and its parts would be measured anew from the wrong part's end.
    if (!CutForPauseAlready())
        CutAtPosition(false);
    pauseCutMove = inMove ? interpCmd : nullptr;
    std::copy(position, position + kAxes, pauseCutAt);
    // A pause begun within a cycle the plan holds at constant speed beside
    // a hand-over keeps it, as the plan does: braking at once would add the
    // ramp to the jump of the axes whose shares of the path change there.
    pauseWithin = HoldAtCut(cutRegion, length, MaxLength(interpCmd), holdStart);
    startHoldMove = pauseWithin == PathPlan::Within::StartHold ? interpCmd : nullptr;
    if (startHoldMove != nullptr)
        interpCmd->move.holdStart = holdStart;
    if (interpCmd != nullptr && interpCmd->IsMove()) {
        double totals[3];
        CalcTotalDistance(interpCmd, totals);
        if (totals[0] > kTol || totals[1] > kTol || totals[2] > kTol)
            skipBacklashUpdate = 1;
    }
    // A move with nothing left (the output stood at its end) is done: the
    // ramp starts behind it. Walked again, it would be queued as a point
    // without motion, which holds the output for the rest of its step.
    const bool done = interpCmd != nullptr && interpCmd->IsMove() && MaxLength(interpCmd) < kTol;
    windowStart = done ? interpPos : EntryBefore(interpPos, true);
}

bool Interpolator_v2::CutForPauseAlready() const
{
    if (interpCmd == nullptr || interpCmd != pauseCutMove)
        return false;
    for (int i = 0; i < kAxes; ++i)
        if (std::fabs(position[i] - pauseCutAt[i]) > kTol)
            return false;
    return true;
}

PathPlan::Within Interpolator_v2::HoldAtCut(int cutRegion, double length, double lengthLeft, double holdStart)
{
    if (interpCmd == nullptr || !interpCmd->IsMove() || !(velocity > kTol) || !(lengthLeft > kTol))
        return PathPlan::Within::Regions;
    const MotionCmd::MovePayload& m = interpCmd->move;
    const double cycle = settings->cycleTime;
    // The output plays the hold at its speed; a little faster is the same
    // speed rounded (the queue's speed turned back into path speed).
    const auto heldAt = [this](double speed) { return speed > kTol && velocity <= speed * (1.0 + 1e-6); };
    // The last cycle of the move, at the hand-over's speed: what is left of
    // the move is at most a cycle of it.
    if (m.holdEnd > kTol && cutRegion == MoveGeometry::LastRegion(*interpCmd) && heldAt(m.holdEnd) &&
        lengthLeft <= velocity * cycle * (1.0 + 1e-9))
        return PathPlan::Within::EndHold;
    // The first cycle of the move, at the speed it was handed over with.
    const double run = length - lengthLeft;
    if (holdStart > kTol && cutRegion == MoveGeometry::FirstRegion(*interpCmd) && heldAt(holdStart) &&
        run < velocity * cycle) {
        startHoldLeft = std::max(0.0, cycle - run / velocity);
        return PathPlan::Within::StartHold;
    }
    return PathPlan::Within::Regions;
}

void Interpolator_v2::AnalyzeSpeedOverride()
{
    // A window planned as covered (phase 3) is played up to where it was
    // first covered, and ends moving there: the plan made again keeps that
    // end. Played on to its own end, the queue (which takes the window to
    // go on beyond it) would end it at the speed of its last interval
    // instead of at rest, and the next window would start from there.
    const MotorRef playable = motorInterp.windowEnd;
    TakeOriginFromQueue();
    if (phase == 3)
        motorInterp.windowEnd = playable;
    // The queue plays its path speed in motor length: the plan goes on at
    // the axis-space speed that is (they differ where the motors' length
    // per path length is not 1, as with U/V/W moving beside X/Y/Z).
    velocity = motorInterp.pathSpeed * axisPerMotor;
    dt = motorInterp.stepTime;
    motorPending = 0;
    cutHandover = {};
    if (interpCmd != nullptr && interpCmd->IsMove()) {
        keptRates = PathPlan::KeepRates(PlanFrame(), *interpCmd);
        RingPos after = interpPos;
        int subCount = SubCountAt(interpPos.index);
        const Data* next = RingWalk(engine).Next(after, subCount);
        cutHandover = { interpCmd, interpCmd->move.velocityEnd[6], interpCmd->move.holdEnd,
                        next != nullptr && next->IsMove() ? next->move.holdStart : 0.0 };
    }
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
    brakeFromMotion = true;
    if (phase == 3)
        CalcSpeed(windowStart, analyzePos);
    else if (phase == 2 || phase == 6)
        CalcSpeed(windowStart, planEnd);
    brakeFromMotion = false;
    cutHandover = {};
}
