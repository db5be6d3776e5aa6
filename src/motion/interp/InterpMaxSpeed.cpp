// Max-speed mode, which outside code can switch on through maxSpeedMode:
// instead of following the planned path exactly, the axes head from the
// current position for the end of one command after another, each on its own
// acceleration and deceleration up to a common path speed, and leave a
// command for the next as soon as they must begin to turn toward it. Corners
// are rounded by the axes' own dynamics.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/PathPlan.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace {

// The angle of a cosine that rounding may have put just outside [-1, 1].
double AngleOf(double cosine) { return std::acos(std::clamp(cosine, -1.0, 1.0)); }

bool HasLength(const Data* c) { return c != nullptr && c->GetLengthMax() > kTiny; }

} // namespace

void Interpolator_v1::CalMaxSpeedAcceleration(double speedFrom, double speedTo, const double* dirFrom,
                                             const double* dirTo)
{
    for (int i = 0; i < 9; ++i) {
        const double e = speedFrom * dirFrom[i];
        const double d = speedTo * dirTo[i];
        const double c = dirTo[i];
        if (std::fabs(d - e) < kTiny)
            maxSpeedAxisAccel[i] = 0.0;
        else if (d > e)
            maxSpeedAxisAccel[i] = c < kTiny ? CalcJogDec(i) : CalcJogAcc(i);
        else
            maxSpeedAxisAccel[i] = c > -kTiny ? -CalcJogDec(i) : -CalcJogAcc(i);
    }
}

double Interpolator_v1::GetMaxSpeedDir()
{
    if (!HasLength(interpCmd))
        return 0.0;
    const double* end = interpCmd->GetPosition();
    for (int i = 0; i < 9; ++i)
        maxSpeedDir[i] = end[i] - position[i];
    const double distance = LongestGroup(maxSpeedDir);
    for (double& d : maxSpeedDir)
        d = distance > kTiny ? d / distance : 0.0;
    return distance;
}

bool Interpolator_v1::CalcTurningPoint()
{
    const SettingsData& s = *settings;
    std::fill(std::begin(maxSpeedAxisTravel), std::end(maxSpeedAxisTravel), 0.0);
    if (!HasLength(interpCmd)) {
        std::fill(std::begin(maxSpeedStopDistance), std::end(maxSpeedStopDistance), 0.0);
        return false;
    }
    // The path speed aimed at on the way to the target; set before anything
    // else, so that a last move before a stop has one too.
    maxSpeedRequest = s.motionMaxSpeed;
    const double feed = PathPlan::FeedOverrideOf(*interpCmd, feedOverride) * interpCmd->move.speed;
    if (interpCmd->move.speed > 0.0 && feed < maxSpeedRequest)
        maxSpeedRequest = feed;
    const double* targetEnd = interpCmd->GetPosition();
    if (!HasLength(readCmd)) {
        // Nothing to turn toward: the axes stop at the target.
        for (int i = 0; i < 9; ++i)
            maxSpeedStopDistance[i] = targetEnd[i] - position[i];
        return false;
    }
    const double* nextEnd = readCmd->GetPosition();
    double toTarget[9];
    double toNext[9];
    for (int i = 0; i < 9; ++i) {
        toTarget[i] = targetEnd[i] - position[i];
        toNext[i] = nextEnd[i] - position[i];
    }
    const double h = LongestGroup(toTarget);
    const double l = LongestGroup(toNext);
    double p[9];
    double r[9];
    for (int i = 0; i < 9; ++i) {
        p[i] = h > kTiny ? toTarget[i] / h : 0.0;
        r[i] = l > kTiny ? toNext[i] / l : 0.0;
    }
    const double* q = readCmd->move.ratio;
    const double* start = interpCmd->move.dirStart;
    // Nearer in the plane to the way to the next command than to the target's own.
    const double alpha = AngleOf(q[0] * r[0] + q[1] * r[1]);
    const double beta = AngleOf(p[0] * start[0] + p[1] * start[1]);
    const bool skip = std::fabs(alpha) < std::fabs(beta);

    // The speed that can be reached on the way to the target's end.
    double w = std::sqrt(2.0 * s.motionMaxAcceleration * h + maxSpeedVelocity * maxSpeedVelocity);
    if (w > maxSpeedRequest || s.motionMaxAcceleration < kTiny)
        w = maxSpeedRequest;
    CalMaxSpeedAcceleration(w, w, p, q);
    for (int i = 0; i < 9; ++i) {
        const double a = maxSpeedAxisAccel[i];
        const double d = toTarget[i];
        double turn = 0.0;
        if (std::fabs(a) > kTiny) {
            if (p[i] * q[i] > -kTiny)
                turn = (q[i] * q[i] * w * w - p[i] * p[i] * w * w) / (2.0 * a); // keeps its direction
            else
                turn = -p[i] * p[i] * w * w / (2.0 * a); // must stop first
        }
        if (std::fabs(turn) > std::fabs(d) / 2.0)
            turn = std::fabs(d) > kTiny ? d / 2.0 : 0.0;
        maxSpeedStopDistance[i] = d - turn;
    }
    return skip;
}

void Interpolator_v1::SetUpMaxSpeedTarget()
{
    const int n = RingN();
    for (int guard = 0; guard <= 2 * n + 2; ++guard) {
        interpCmd = readCmd;
        turnPos = interpPos;
        if (interpCmd == nullptr) {
            state = StateOutputFailed; // the chain of commands is broken
            return;
        }
        if (!(phase == PhaseMaxSpeedStop && SamePos(interpPos, planEnd)))
            ReadNextPoint(readCmd, &interpPos.index, interpSubCount);
        if (!CalcTurningPoint()) {
            nextRegion = 0;
            return;
        }
        if (SamePos(turnPos, planEnd)) {
            // The window is used up.
            if (interpCmd->type == MotionCmd::End) {
                state = StateFinished;
            } else {
                phase = PhaseCollect;
                interpPos = windowStart = planEnd;
                state = StateAnalyze;
            }
            nextRegion = 0;
            return;
        }
    }
    state = StateOutputFailed;
}

void Interpolator_v1::InterpolateMaxSpeed()
{
    const SettingsData& s = *settings;
    if (dt < kTiny)
        dt = s.cycleTime;
    double previous[9];
    double previousDir[9];
    double previousAxisVelocity[9];
    std::copy(std::begin(position), std::end(position), previous);
    std::copy(std::begin(maxSpeedDir), std::end(maxSpeedDir), previousDir);
    std::copy(std::begin(maxSpeedAxisVelocity), std::end(maxSpeedAxisVelocity), previousAxisVelocity);
    const double previousVelocity = maxSpeedVelocity;
    std::fill(std::begin(axisCentripetal), std::end(axisCentripetal), 0.0);

    const double distance = GetMaxSpeedDir();
    // The path speed, within the path limits from the current speed (a
    // limit not above kTiny is none).
    const double factor = interpCmd != nullptr ? PathPlan::FeedOverrideOf(*interpCmd, feedOverride) : feedOverride;
    double c = maxSpeedRequest * factor;
    const double v = maxSpeedVelocity;
    if (s.motionMaxAcceleration > kTiny && (c - v) / dt > s.motionMaxAcceleration)
        c = v + dt * s.motionMaxAcceleration;
    if (s.motionMaxDeceleration > kTiny && (c - v) / dt < -s.motionMaxDeceleration)
        c = v - dt * s.motionMaxDeceleration;
    if (phase == PhaseMaxSpeedStop) {
        const double vEnd = IsMove(interpCmd) ? interpCmd->move.velocityEnd[6] : 0.0;
        const double braking =
            s.motionMaxDeceleration > kTiny ? (v * v - vEnd * vEnd) / (2.0 * s.motionMaxDeceleration) : 0.0;
        if (c > vEnd && braking > distance)
            c = vEnd;
    }

    double travel[9];
    for (int i = 0; i < 9; ++i) {
        const double share = maxSpeedDir[i];
        double target = share * c;
        // An axis limit not above kTiny is none, as in jogging.
        if (s.motorMaxSpeed[i] > kTiny && s.motorMaxSpeed[i] < std::fabs(target))
            target = share * s.motorMaxSpeed[i] / std::fabs(share);
        const double rise = share < kTiny ? CalcJogDec(i) : CalcJogAcc(i);
        const double fall = share > -kTiny ? CalcJogDec(i) : CalcJogAcc(i);
        travel[i] = RampTowards(maxSpeedAxisVelocity[i], target, rise, fall, dt);
        position[i] += travel[i];
        maxSpeedAxisTravel[i] += travel[i];
    }

    // The axis that moves most in the target command decides where to turn.
    int k = 0;
    if (IsMove(interpCmd))
        for (int i = 1; i < 9; ++i)
            if (std::fabs(interpCmd->move.ratio[i]) > std::fabs(interpCmd->move.ratio[k]))
                k = i;
    const double turnAt = maxSpeedStopDistance[k];
    const double afterNext = maxSpeedAxisTravel[k] + travel[k];
    if ((turnAt < -kTiny && turnAt < afterNext) || (turnAt > kTiny && turnAt > afterNext)) {
        MotionUpdate(previous);
        const double length = LongestGroup(travel);
        for (int i = 0; i < 9; ++i)
            maxSpeedDir[i] = length > kTiny ? travel[i] / length : 0.0;
        maxSpeedVelocity = LongestGroup(maxSpeedAxisVelocity);
        // The points carry the target's own slot: the ring frees only what
        // lies behind what the controller executes.
        Emit(turnPos.index, interpCmd);
        dt = s.cycleTime;
        return;
    }
    // The turning point is reached within the next step: this step is taken
    // back and the next one heads for the next target. Where nothing with a
    // length follows, the target's end is where the axes stop: they are put
    // on it exactly rather than left short of it.
    std::copy(previousDir, previousDir + 9, maxSpeedDir);
    std::copy(previousAxisVelocity, previousAxisVelocity + 9, maxSpeedAxisVelocity);
    maxSpeedVelocity = previousVelocity;
    nextRegion = 1;
    if (HasLength(interpCmd) && !HasLength(readCmd)) {
        const double* end = interpCmd->GetPosition();
        std::copy(end, end + 9, position);
        MotionUpdate(previous);
        if (!Emit(turnPos.index, interpCmd))
            return;
    } else {
        std::copy(previous, previous + 9, position);
    }
    if (SamePos(planEnd, turnPos)) {
        if (interpCmd != nullptr && interpCmd->type == MotionCmd::End) {
            state = StateFinished;
        } else {
            state = StateAnalyze;
            phase = PhaseCollect;
            interpPos = windowStart = planEnd;
        }
    }
    if (interpCmd != nullptr && !HasLength(interpCmd))
        Emit(turnPos.index, interpCmd);
    dt = s.cycleTime;
}
