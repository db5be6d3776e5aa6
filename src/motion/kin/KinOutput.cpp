// The kinematic interpolator's motor-space output: the queue is played out
// one output point per engine step, each point booked into the motor and
// axis positions, and the batch ends by the phase it was planned for.
#include "motion/kin/Interpolator_v2.h"
#include "motion/kin/KinMath.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

using MotionCmd::Data;

namespace {


double GroupLength(const double* a, const double* b, int g)
{
    double sum = 0.0;
    for (int j = 3 * g; j < 3 * g + 3; ++j)
        sum += (a[j] - b[j]) * (a[j] - b[j]);
    return std::sqrt(sum);
}

} // namespace

void Interpolator_v2::UpdateInterpolationStatus()
{
    if (queueCut) {
        // The plan goes on beyond the queue (a ramp keeps its own end speed).
        motorInterp.status = phase == 4 || phase == 5 ? phase : 3;
        return;
    }
    if (phase >= 2 && phase <= 9)
        motorInterp.status = phase;
}

bool Interpolator_v2::Send(bool backlashOnly)
{
    if (outputCB != nullptr && !outputCB(interpPos.index, interpCmd, motorPosition, backlashOnly)) {
        state = StateOutputFailed;
        return false;
    }
    if (!backlashOnly)
        std::copy(motorPosition, motorPosition + kAxes, sentPosition);
    return true;
}

bool Interpolator_v2::SendStandstill()
{
    // The position reached since the last point sent, as the point of the
    // move the queue played last (nothing when it has not moved): where a
    // move ends at a standstill its last point lies between output instants
    // and is booked, not sent, and the next output instant may belong to
    // the command after the move.
    bool moved = false;
    for (int i = 0; i < kAxes; ++i)
        moved = moved || motorPosition[i] != sentPosition[i];
    if (!moved)
        return true;
    // The command of the last move point the queue played.
    MotionCmd::Data* move = nullptr;
    RingPos at{ -1, -1 };
    for (int k = std::min(motorInterp.pointIndex, MotorInterpolator::kCapacity - 1); k >= 0 && move == nullptr; --k) {
        MotionCmd::Data* c = EntryAt(motorInterp.pointRef[k].pos);
        if (c != nullptr && c->IsMove()) {
            move = c;
            at = motorInterp.pointRef[k].pos;
        }
    }
    if (move == nullptr)
        return true;
    if (outputCB != nullptr && !outputCB(at.index, move, motorPosition, false)) {
        state = StateOutputFailed;
        return false;
    }
    std::copy(motorPosition, motorPosition + kAxes, sentPosition);
    return true;
}

void Interpolator_v2::MotorInterpolate()
{
    MotorInterpolator& q = motorInterp;
    if (q.replanPending) {
        q.pointIndex -= 1; // now the last queued point
        q.replanPending = false;
        UpdateInterpolationStatus();
        q.CalcEndVelocity();
        q.pointIndex = 0;
        q.totalTime = 0.0;
    }
    bool more;
    for (;;) {
        more = q.IncreaseInterpolationInterval();
        if (!more || q.Interpolate())
            break;
        if (q.passedInMotion && !SendPassedCommand())
            return;
        if (q.pointSpeed[q.pointIndex] < kTol)
            MotionUpdate(); // a point passed at standstill is booked, not sent
    }
    MotorInterpolatorUpdatePoint();
    if (state != StateInterpolate)
        return; // a backlash-state point was refused
    SendPosition(more);
}

bool Interpolator_v2::SendPassedCommand()
{
    motorInterp.passedInMotion = false;
    const RingPos at = motorInterp.pointRef[motorInterp.pointIndex].pos;
    MotionCmd::Data* command = EntryAt(at);
    if (command == nullptr || command->IsMove() || outputCB == nullptr)
        return true;
    double sent[kAxes];
    std::copy(sentPosition, sentPosition + kAxes, sent);
    if (!outputCB(at.index, command, sent, false)) {
        state = StateOutputFailed;
        return false;
    }
    return true;
}

void Interpolator_v2::MotorInterpolatorUpdatePoint()
{
    const MotorRef& ref = motorInterp.pointRef[motorInterp.pointIndex];
    region = ref.region;
    if (!SamePos(ref.pos, interpPos)) {
        interpPos = ref.pos;
        interpCmd = EntryAt(interpPos);
        interpSubCount = SubCountAt(interpPos.index);
    }
    if (!motorInterp.axisSpaceBacklash)
        GetDataBacklashMotors();
    else if (!SamePos(interpPos, lastSentPos))
        GetDataBacklash();
}

void Interpolator_v2::RestartQueue(bool alwaysTarget)
{
    const bool byPlanner = settings->motorBacklashType == 2;
    windowStart = interpPos;
    // The stepper goes on at the speed the played motion has now (the
    // speed measured over the last output step lags behind it by half a
    // step of acceleration, which the next batch would make up at once).
    velocity = motorInterp.pathSpeed * axisPerMotor;
    if (motorInterp.pathSpeed < kTol)
        velocity = 0.0;
    dt = motorInterp.stepTime;
    motorInterp.ReSet();
    if (alwaysTarget || byPlanner)
        ResetMotorBacklash(byPlanner);
    motorPending = 0;
}

void Interpolator_v2::SendPosition(bool more)
{
    MotionUpdate();
    // Motion up to a point of a command that is no move (the End, an
    // output) is the end of the move before it: it goes out as that move's
    // point first.
    if ((interpCmd == nullptr || !interpCmd->IsMove()) && !SendStandstill())
        return;
    if (more) {
        Send(false);
        return;
    }
    if (queueCut) {
        // Every queued point was played: the stepper goes on from where it
        // stopped filling, with the played point as the queue's new start.
        queueCut = false;
        std::copy(cutStepper.position, cutStepper.position + kAxes, position);
        std::copy(cutStepper.arcState, cutStepper.arcState + kAxes, arcState);
        interpPos = cutStepper.interpPos;
        region = cutStepper.region;
        interpCmd = cutStepper.interpCmd;
        interpSubCount = cutStepper.interpSubCount;
        motorInterp.ReSet();
        motorPending = 0;
        return;
    }
    // A ramp played out up to the End or a stopping Pause, or to the end of
    // a move that hands over at rest, has nothing left to brake along: what
    // the motor pacing leaves of the speed there is a standstill (planned
    // again, the ramp would not move and never end).
    const bool standstill = motorInterp.AtRest() || (interpCmd != nullptr && !interpCmd->IsMove());
    switch (phase) {
    case 4:
        if (standstill) {
            if (!Send(false))
                return;
            AnalyzePause();
            state = StatePaused;
            const int n = RingSize();
            const int j = n > 0 ? (interpPos.index + 1) % n : 0;
            // Only the command in that slot counts: the command read last may
            // lie further on.
            if (interpPos.sub == interpSubCount && MaxLength(interpCmd) < kTol && RingSlotRead(j) &&
                readCmd != nullptr && RingEntry(j) == readCmd) {
                // The ramp ended just before an End or a stopping Pause.
                interpSubCount = SubCountAt(j);
                const bool end = readCmd->type == MotionCmd::End;
                const bool pause = readCmd->type == MotionCmd::Pause && IsSpeedZero(readCmd);
                if (end || pause) {
                    state = end ? StateFinished : StateStopped;
                    interpCmd = readCmd;
                    interpPos = { j, 0 };
                }
            }
        } else {
            AnalyzePause(); // planned again from the point reached
            CalcSpeedPause();
        }
        return;
    case 5:
        if (standstill) {
            if (!Send(false))
                return;
            AnalyzePause();
            // A thread whose spindle stopped under way ends here.
            state = syncFailing != 0 ? StateSyncFailed : StateStopSoft;
        } else {
            AnalyzePause();
            CalcSpeedPause();
        }
        return;
    case 6:
        state = StateFinished;
        if (SendStandstill() && Send(false))
            RestartQueue(true);
        return;
    case 7:
        if (SendStandstill() && Send(false))
            state = StateLimit;
        return;
    case 8:
        if (SendStandstill() && Send(false))
            state = StateZeroSpeed;
        return;
    case 9:
        if (!Send(false))
            return;
        DropUnreadAfter(interpPos.index);
        state = SignalState(interpCmd);
        return;
    default:
        break;
    }
    if (interpCmd != nullptr && interpCmd->type == MotionCmd::Pause && IsSpeedZero(interpCmd)) {
        // A program pause: the control word says whether it pauses or stops.
        const MotionCmd::Ctrl word = engine != nullptr ? engine->ReachPauseCommand() : MotionCmd::Ctrl::NoRequest;
        if (word == MotionCmd::Ctrl::StopSoftBegin || word == MotionCmd::Ctrl::StopHardBegin ||
            word == MotionCmd::Ctrl::StopHard)
            state = StateStopHard;
        else
            state = StateStopped;
        if (!Send(false))
            return;
        phase = 0;
        RestartQueue(false);
        return;
    }
    // The plan is used up: the look-ahead collects the next window from the
    // point reached (a window's plan ends at a standstill, so what was
    // queued behind the playable part is planned again).
    state = StateAnalyze;
    phase = 0;
    RestartQueue(false);
}

void Interpolator_v2::MotionUpdate()
{
    const SettingsData& st = *settings;
    MotorInterpolator& q = motorInterp;
    handedOver = !SamePos(interpPos, lastSentPos);
    if (handedOver && keptRates.move != nullptr && keptRates.move != interpCmd)
        keptRates = {}; // the output has left the move cut under way
    if (handedOver && pauseCutMove != interpCmd)
        pauseCutMove = nullptr;
    lastSentPos = interpPos;
    double prev[kAxes];
    double prevOffset[kAxes];
    std::copy(motorPosition, motorPosition + kAxes, prev);
    std::copy(backlashOffset, backlashOffset + kAxes, prevOffset);
    std::copy(q.basePos, q.basePos + kAxes, motorPosition);
    std::copy(q.pointArc[q.pointIndex], q.pointArc[q.pointIndex] + kAxes, arcState);

    const double t = q.totalTime;
    double f = 0.0;
    for (int g = 0; g < 3; ++g)
        f = std::max(f, GroupLength(motorPosition, prev, g));
    if (f > kTol) {
        for (int j = 0; j < kAxes; ++j) {
            const double d = motorPosition[j] - prev[j];
            if (t > kTol) {
                const double v = d / t;
                const double span = (dtPrev + t) / 2.0;
                axisAcceleration[j] = span > kTol ? (v - axisVelocity[j]) / span : 0.0;
                axisVelocity[j] = v;
            }
            // The take-up follows the motor travel.
            if (d > kTol) {
                if (backlashLimit[j] > kTol)
                    backlashLimit[j] = 0.0;
                backlashOffset[j] -= std::min(d, backlashOffset[j]);
            } else if (d < -kTol) {
                if (backlashLimit[j] < kTol)
                    backlashLimit[j] = st.motorBacklash[j];
                backlashOffset[j] += std::min(-d, backlashLimit[j] - backlashOffset[j]);
            }
        }
    }

    double prevAxis[kAxes];
    std::copy(position, position + kAxes, prevAxis);
    if (kinematics != nullptr) {
        const bool offsetInMotor = st.motorBacklashType == 2 && !q.axisSpaceBacklash;
        AxisPositionOf(prev, offsetInMotor ? prevOffset : nullptr, prevAxis);
        AxisPositionOf(motorPosition, offsetInMotor ? backlashOffset : nullptr, position);
    }
    double moved = 0.0;
    for (int g = 0; g < 3; ++g)
        moved = std::max(moved, GroupLength(position, prevAxis, g));
    if (moved > kTol && t > kTol)
        emittedVelocity = moved / t;
    double motorMoved = 0.0;
    for (int j = 0; j < kAxes; ++j)
        motorMoved += (motorPosition[j] - prev[j]) * (motorPosition[j] - prev[j]);
    motorMoved = std::sqrt(motorMoved);
    if (moved > kTol && motorMoved > kTol)
        axisPerMotor = moved / motorMoved;
    if (q.pathSpeed < kTol)
        emittedVelocity = 0.0;
    dtPrev = t;
    q.totalTime = 0.0;
}

void Interpolator_v2::GetDataBacklashMotors()
{
    const SettingsData& st = *settings;
    const int i = motorInterp.pointIndex;
    if (motorInterp.pointLength[i] <= kTol || st.motorBacklashType == 0)
        return;
    bool changed = false;
    for (int j = 0; j < kAxes; ++j) {
        backlashPrev[j] = backlashCur[j];
        double b = backlashCur[j];
        const double u = motorInterp.pointDir[i][j];
        if (u > kTol && b > 0.0)
            b = 0.0;
        else if (u < -kTol && b < kTol)
            b = st.motorBacklash[j];
        if (std::fabs(b - backlashCur[j]) > kTol)
            changed = true;
        backlashCur[j] = b;
    }
    if (st.motorBacklashType == 1 && changed)
        Send(true);
}

void Interpolator_v2::GetDataBacklash()
{
    const SettingsData& st = *settings;
    if (interpCmd == nullptr || !interpCmd->IsMove() || st.motorBacklashType == 0)
        return;
    if (skipBacklashUpdate) {
        skipBacklashUpdate = 0;
        return;
    }
    bool changed = false;
    for (int j = 0; j < kAxes; ++j) {
        backlashPrev[j] = backlashCur[j];
        backlashCur[j] = interpCmd->move.transitionEnd.backlashDir[j];
        if (std::fabs(backlashCur[j] - backlashPrev[j]) > kTol)
            changed = true;
    }
    if (st.motorBacklashType == 1 && changed)
        Send(true);
}

bool Interpolator_v2::CheckMotorInterpolator()
{
    MotorInterpolator& q = motorInterp;
    if (!q.axisSpaceBacklash && settings->motorBacklashType == 2) {
        for (int j = 0; j < kAxes; ++j) {
            if (std::fabs(backlashOffset[j] - backlashCur[j]) > kTol) {
                // A take-up is in progress: an open backlash move is braked.
                if (phase == 4 || phase == 5)
                    q.CalculateIntervalTimeBacklash();
                return false;
            }
        }
    }
    // The interval being played is finished first.
    while (q.intervalTime - q.intervalElapsed > kTol && state == StateInterpolate) {
        const bool due = q.Interpolate();
        MotorInterpolatorUpdatePoint();
        if (state != StateInterpolate)
            break;
        if (due)
            SendPosition(true);
        else
            MotionUpdate();
    }
    return true;
}
