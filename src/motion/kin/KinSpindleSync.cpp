// The kinematic interpolator's moves synchronised with the spindle. A
// thread (G33) or a feed per revolution takes its speed from the spindle
// when the machine stands before it and follows the spindle's speed while
// it runs (planned again when it changes); a rigid tap (G33.1) runs as the
// built-in interpolator runs it (SpindleSteps), one cycle per engine step,
// its points converted through the kinematics and sent directly, and its
// way back past the start is taken back on a trapezoid of its own. The
// motor queue stands at the tap's start meanwhile, where the tap ends.
#include "motion/kin/Interpolator_v2.h"
#include "motion/kin/KinMath.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/PathPlan.h"
#include "motion/interp/SpindleSteps.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

using MotionCmd::Data;

namespace {

double SpindleRPM(InterpEngine* engine) { return engine != nullptr ? engine->GetSpindleRPM() : 0.0; }

// The distance a trapezoid from rest (accel up to its top speed, cruise,
// decel to rest) has covered at time t.
double DistanceAt(const MoveGeometry::RegionTimes& times, double accel, double decel, double t)
{
    const double top = accel * times.tAccelEnd;
    if (t <= times.tAccelEnd)
        return accel * t * t / 2.0;
    const double ramp = accel * times.tAccelEnd * times.tAccelEnd / 2.0;
    if (t <= times.tCruiseEnd)
        return ramp + top * (t - times.tAccelEnd);
    const double braking = t - times.tCruiseEnd;
    return ramp + top * (times.tCruiseEnd - times.tAccelEnd) + top * braking - decel * braking * braking / 2.0;
}

} // namespace

bool Interpolator_v2::SpeedFromSpindle(Data& cmd)
{
    if (!cmd.IsMove())
        return false;
    MotionCmd::MovePayload& m = cmd.move;
    const double rpm = SpindleRPM(engine);
    switch (m.speedMode) {
    case 2:
    case 3:
        m.speed = std::fabs(rpm) * m.speedValue / 60.0;
        return true;
    case 4:
        SpindleSteps::SpeedFromSpindle(*this, m, rpm, false);
        return true;
    default:
        return false;
    }
}

bool Interpolator_v2::StartsFromStandstill(const Data& cmd) const
{
    if (!cmd.IsMove())
        return false;
    const int mode = cmd.move.speedMode;
    return mode == 3 || mode == 4 || (mode == 2 && !(cmd.move.speed > kTol));
}

bool Interpolator_v2::StopBefore(Data& cmd)
{
    const int n = RingSize();
    if (n <= 0)
        return false;
    const int before = (cmd.ringIndex - 1 + n) % n;
    if (windowStart.index == before)
        return false; // the machine stands before it
    // Everything up to it is planned to a standstill; the move is analysed
    // again once the machine stands there.
    Data* at = RingEntry(before);
    const int count = at != nullptr ? at->DataExCount() : 0;
    readCmd = count > 0 ? at->DataEx(count - 1) : at;
    analyzePos = { before, count };
    analyzeSubCount = count;
    StopPlanAt(analyzePos, 2, StateAnalyze);
    return true;
}

void Interpolator_v2::StartSynchronised(Data& cmd)
{
    SpeedFromSpindle(cmd);
    if (!(cmd.move.speed > kTol)) {
        // The spindle stands: the machine waits before the move, sending
        // its standing point every cycle, and the move is analysed again.
        if (!SpindleSteps::Wait(*this, engine, SpindleSteps::kStartWait, settings->cycleTime)) {
            state = StateSyncFailed;
            return;
        }
        const int n = RingSize();
        const int before = n > 0 ? (cmd.ringIndex - 1 + n) % n : cmd.ringIndex;
        analyzePos = { before, SubCountAt(before) };
        if (outputCB != nullptr && !outputCB(cmd.ringIndex, &cmd, motorPosition, false))
            state = StateOutputFailed;
        return;
    }
    spindleWait = 0;
    if (cmd.move.speedMode == 4) {
        StartTap(cmd);
        return;
    }
    // A plan of its own, from and to a standstill.
    phase = 2;
}

void Interpolator_v2::StartTap(Data& cmd)
{
    MotionCmd::MovePayload& m = cmd.move;
    // The rates of its main part; the way back past the start runs at most
    // at the traverse speed.
    m.speed = settings->speedTraverse / 60.0;
    PathPlan::RegionLimits(PlanFrame(), cmd);
    SpeedFromSpindle(cmd);
    phase = 11;
    interpCmd = &cmd;
    interpPos = planEnd = analyzePos = { cmd.ringIndex, 0 };
    interpSubCount = cmd.DataExCount();
    region = 3;
    std::copy(position, position + kAxes, syncStart);
    spindleTurn = 0.0;
    syncStage = SpindleSteps::FeedIn;
    syncStagePrev = SpindleSteps::FeedIn;
    syncFailing = 0;
    tapReturning = false;
    velocity = 0.0;
    dt = settings->cycleTime;
    motorPending = 0;
    state = StateInterpolate;
}

void Interpolator_v2::InterpolateTap()
{
    if (interpCmd == nullptr || !interpCmd->IsMove()) {
        EndTap();
        return;
    }
    if (tapReturning) {
        StepTapReturn();
        return;
    }
    const double cycle = settings->cycleTime;
    MotionCmd::MovePayload& m = interpCmd->move;
    if (m.speedMode == 4)
        SpindleSteps::SpeedFromSpindle(*this, m, SpindleRPM(engine), true);
    double previous[kAxes];
    std::copy(position, position + kAxes, previous);
    const double travel = SpindleSteps::Follow(*this, m, cycle);
    for (int i = 0; i < kAxes; ++i)
        position[i] += travel * m.dirStart[i];
    if (!SendTapPoint(previous))
        return;
    const double fedLength = interpCmd->GetLengthMax() - m.transitionStart.length[0];
    SpindleSteps::Advance(*this, m, fedLength, engine, cycle, [this]() { TurnTap(); }, [this]() { FinishTap(); });
}

bool Interpolator_v2::SendTapPoint(const double* previous)
{
    double motor[kAxes];
    if (kinematics == nullptr || !kinematics->Inverse(position, motor) || !AllFinite(motor)) {
        // The kinematics cannot place the point: the tap stops there, as at a limit.
        std::copy(previous, previous + kAxes, position);
        if (engine != nullptr)
            engine->SpindleStop();
        state = StateLimit;
        return false;
    }
    const double cycle = settings->cycleTime;
    double delta[kAxes];
    for (int i = 0; i < kAxes; ++i)
        delta[i] = position[i] - previous[i];
    const double moved = InterpGeometry::LongestGroup(delta);
    emittedVelocity = moved / cycle;
    for (int j = 0; j < kAxes; ++j) {
        const double v = (motor[j] - motorPosition[j]) / cycle;
        axisAcceleration[j] = (v - axisVelocity[j]) / cycle;
        axisVelocity[j] = v;
    }
    std::copy(motor, motor + kAxes, motorPosition);
    return Send(false);
}

void Interpolator_v2::TurnTap() { SpindleSteps::TurnAround(*this, interpCmd->move); }

void Interpolator_v2::FinishTap()
{
    // What the second reversal ran past the start comes back on a
    // trapezoid at the rates of the tap's main part.
    const MotionCmd::MovePayload& m = interpCmd->move;
    double delta[kAxes];
    for (int i = 0; i < kAxes; ++i)
        delta[i] = syncStart[i] - position[i];
    returnLength = InterpGeometry::LongestGroup(delta);
    if (!(returnLength > kTol) || !(m.accelerationMax[3] > kTol) || !(m.decelerationMax[3] > kTol)) {
        std::copy(syncStart, syncStart + kAxes, position);
        EndTap();
        return;
    }
    for (int i = 0; i < kAxes; ++i)
        returnDir[i] = delta[i] / returnLength;
    std::copy(position, position + kAxes, returnFrom);
    returnAccel = m.accelerationMax[3];
    returnDecel = m.decelerationMax[3];
    returnTimes = MoveGeometry::PlanRegionTimes(0.0, m.velocityMax[3], returnAccel, returnDecel, returnLength, 0.0, false);
    returnElapsed = 0.0;
    tapReturning = true;
}

void Interpolator_v2::StepTapReturn()
{
    double previous[kAxes];
    std::copy(position, position + kAxes, previous);
    returnElapsed += settings->cycleTime;
    const bool done = returnElapsed >= returnTimes.tRegionEnd;
    if (done) {
        std::copy(syncStart, syncStart + kAxes, position);
    } else {
        const double s = DistanceAt(returnTimes, returnAccel, returnDecel, returnElapsed);
        for (int i = 0; i < kAxes; ++i)
            position[i] = returnFrom[i] + s * returnDir[i];
    }
    if (SendTapPoint(previous) && done)
        EndTap();
}

void Interpolator_v2::EndTap()
{
    // The machine stands where the tap started, which is where the motor
    // queue stands: the look-ahead goes on behind the tap.
    tapReturning = false;
    velocity = emittedVelocity = 0.0;
    std::fill(axisVelocity, axisVelocity + kAxes, 0.0);
    std::fill(axisAcceleration, axisAcceleration + kAxes, 0.0);
    syncStage = SpindleSteps::FeedIn;
    phase = 0;
    windowStart = planEnd = interpPos;
    if (state == StateInterpolate)
        state = StateAnalyze;
}

bool Interpolator_v2::FollowSpindleSpeed()
{
    // The command the output stands at.
    const int k = motorPending != 0 ? std::clamp(motorInterp.pointIndex, 0, MotorInterpolator::kCapacity - 1) : 0;
    Data* at = EntryAt(motorInterp.pointRef[k].pos);
    if (at == nullptr || !at->IsMove() || (at->move.speedMode != 2 && at->move.speedMode != 3))
        return false;
    const double speed = std::fabs(SpindleRPM(engine)) * at->move.speedValue / 60.0;
    if (!(std::fabs(at->move.speed - speed) > kTol))
        return false;
    if (!CheckMotorInterpolator() || state != StateInterpolate)
        return true;
    if (!(speed > kTol)) {
        // The spindle stopped under way: the motion brakes along the path
        // to a standstill and the run ends there.
        if (engine != nullptr)
            engine->SpindleStop();
        syncFailing = 1;
        phase = 5;
        AnalyzePause();
        CalcSpeedPause();
        return true;
    }
    at->move.speed = speed;
    if (phase == 2 || phase == 3 || phase == 6) {
        AnalyzeSpeedOverride();
        if (state == StateInterpolate)
            Interpolate();
    }
    return true;
}
