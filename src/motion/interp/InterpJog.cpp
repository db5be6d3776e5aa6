// Continuous jogging: every step reads the engine's direction bits and
// speed, moves each axis on its own toward its share of the speed with the
// axis's acceleration and deceleration, brakes in time so that no axis passes
// an enabled soft or machine limit (closed-form stopping distances, no
// look-ahead), and ends the jog once nothing is asked for and every axis
// stands.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace {

// One axis in the limit check: the position and velocity this step came to
// (corrected in place), its direction factor, where it was before the step.
struct AxisStep {
    double& x;
    double& v;
    double& direction;
    double before;
    double velocityBefore;
    double dt;
    double decel;

    void Stop()
    {
        v = 0.0;
        direction = 0.0;
    }
};

// Braking from the state before the step for a time t, never past standstill.
void BrakeFrom(AxisStep& a, double start, double velocity, double t)
{
    const double stopTime = std::fabs(velocity) / a.decel;
    const double sign = velocity < 0.0 ? 1.0 : -1.0;
    if (t >= stopTime) {
        a.x = start + velocity * stopTime / 2.0;
        a.v = 0.0;
    } else {
        a.x = start + velocity * t + sign * a.decel * t * t / 2.0;
        a.v = velocity + sign * a.decel * t;
    }
    a.direction = 0.0;
}

// The axis moves toward a limit at `limit` on side (-1 negative, +1
// positive) and would not stop before it: braking starts in time, or the
// ramp of this step is cancelled while braking can still wait.
void BrakeBefore(AxisStep& a, double limit, double side)
{
    const double g = a.decel;
    if (!(g > kTiny)) {
        // No deceleration limit: the axis stops at the limit itself.
        const double reachable = side < 0.0 ? std::min(a.before, limit) : std::max(a.before, limit);
        a.x = side < 0.0 ? std::max(a.x, reachable) : std::min(a.x, reachable);
        a.Stop();
        return;
    }
    const double V = a.velocityBefore;
    if (!(V * side > kTiny)) {
        // Starting toward the limit from standstill within one step and its
        // stopping distance of it: the axis stays where it is.
        a.x = a.before;
        a.Stop();
        return;
    }
    const double stopAt = a.before + side * V * V / (2.0 * g);
    if ((limit - stopAt) * side <= 0.0) {
        BrakeFrom(a, a.before, V, a.dt); // braking must begin now
        return;
    }
    const double tau = std::fabs(limit - stopAt) / std::fabs(V); // time left before braking
    if (a.dt < tau) {
        a.x = a.before + V * a.dt;
        a.v = V;
        return;
    }
    BrakeFrom(a, a.before + V * tau, V, a.dt - tau);
}

} // namespace

namespace {

// An axis's own ramp limit, replaced by the path's where the axis's group
// counts in the path length and the axis has none or a higher one.
double AxisRampLimit(double axisLimit, double pathLimit, bool groupCounts)
{
    if (groupCounts && ((pathLimit > kTiny && axisLimit > pathLimit) || axisLimit < kTiny))
        return pathLimit;
    return axisLimit;
}

} // namespace

double Interpolator_v1::CalcJogAcc(int axis) const
{
    return AxisRampLimit(settings->motorMaxAcceleration[axis], settings->motionMaxAcceleration,
                         groupInLength[axis / 3] != 0);
}

double Interpolator_v1::CalcJogDec(int axis) const
{
    return AxisRampLimit(settings->motorMaxDeceleration[axis], settings->motionMaxDeceleration,
                         groupInLength[axis / 3] != 0);
}

double Interpolator_v1::CalcJogStopDist(double accelerationLimit, double speed) const
{
    return accelerationLimit > kTiny ? speed * speed / (2.0 * accelerationLimit) : 0.0;
}

void Interpolator_v1::GetJogDirection(unsigned bits)
{
    const SettingsData& s = *settings;
    for (int i = 0; i < 9; ++i)
        jogDirection[i] = ((bits >> (2 * i + 1)) & 1u ? 1.0 : 0.0) - ((bits >> (2 * i)) & 1u ? 1.0 : 0.0);
    // The longest group direction gets length 1.
    double longest = 0.0;
    for (int g = 0; g < 3; ++g) {
        const double length = Norm3(jogDirection + 3 * g);
        if (length > kTiny)
            longest = std::max(longest, length);
    }
    if (longest > kTiny)
        for (double& d : jogDirection)
            d /= longest;
    if (s.motorBacklashType != 0) {
        bool changed = false;
        for (int i = 0; i < 9; ++i) {
            backlashPrev[i] = backlashCur[i];
            if (jogDirection[i] > kTiny)
                backlashCur[i] = 0.0;
            else if (jogDirection[i] < -kTiny)
                backlashCur[i] = s.motorBacklash[i];
            changed = changed || std::fabs(backlashCur[i] - backlashPrev[i]) > kTiny;
        }
        // The controller compensates: it is told the new state first.
        if (s.motorBacklashType == 1 && changed && !Emit(interpPos.index, interpCmd, true))
            return;
    }
    // A direction toward a limit the axis already stands at is cleared at once.
    CheckJogLimits(position, jogVelocity);
}

void Interpolator_v1::CheckJogSpeed()
{
    const SettingsData& s = *settings;
    bool pathGroupMoves = false;
    for (int g = 0; g < 3; ++g)
        for (int j = 0; j < 3; ++j)
            pathGroupMoves = pathGroupMoves || (groupInLength[g] != 0 && std::fabs(jogDirection[3 * g + j]) > kTiny);
    if (pathGroupMoves && s.motionMaxSpeed > kTiny && s.motionMaxSpeed < jogSpeed)
        jogSpeed = s.motionMaxSpeed;
    for (int i = 0; i < 9; ++i)
        if (s.motorMaxSpeed[i] > kTiny && s.motorMaxSpeed[i] < std::fabs(jogDirection[i] * jogSpeed))
            jogSpeed = std::fabs(s.motorMaxSpeed[i] / jogDirection[i]);
}

void Interpolator_v1::InterpolateJog()
{
    const SettingsData& s = *settings;
    if (readCmd == nullptr) {
        phase = PhaseCollect;
        state = StateAnalyze;
        return;
    }
    if (dt < kTiny)
        dt = s.cycleTime;
    double previous[9];
    double previousVelocity[9];
    std::copy(std::begin(position), std::end(position), previous);
    std::copy(std::begin(jogVelocity), std::end(jogVelocity), previousVelocity);
    std::fill(std::begin(axisCentripetal), std::end(axisCentripetal), 0.0);

    // A pause or soft stop taken during the jog lets it ramp down as if
    // released; the jog then ends stopped.
    const MotionCmd::Ctrl ctrl = engine != nullptr ? engine->GetCtrl() : MotionCmd::Ctrl::NoRequest;
    const bool stopping = ctrl == MotionCmd::Ctrl::Pause || ctrl == MotionCmd::Ctrl::StopSoft;
    double speed = 0.0;
    int bits = engine != nullptr ? engine->GetJogDir(speed) : 0;
    if (stopping)
        bits = 0;
    if (bits != jogBits) {
        jogSpeed = speed;
        GetJogDirection(static_cast<unsigned>(bits));
        if (state != StateInterpolate)
            return;
        jogBits = bits;
        CheckJogSpeed();
    } else if (std::fabs(speed - jogSpeed) > kTiny) {
        jogSpeed = speed;
        CheckJogSpeed();
    }

    for (int i = 0; i < 9; ++i) {
        const double t = jogDirection[i];
        // Toward zero (or further from it against the direction) is braking.
        const double rise = t < kTiny ? CalcJogDec(i) : CalcJogAcc(i);
        const double fall = t > -kTiny ? CalcJogDec(i) : CalcJogAcc(i);
        position[i] += RampTowards(jogVelocity[i], t * jogSpeed, rise, fall, dt);
    }
    CheckJogLimits(previous, previousVelocity);
    MotionUpdate(previous);
    UpdateJogLimits();

    bool finished = true;
    for (int i = 0; i < 9; ++i)
        finished = finished && std::fabs(jogDirection[i]) <= kTiny && std::fabs(jogVelocity[i]) <= kTiny;
    if (finished) {
        windowStart = { readCmd->ringIndex, 0 };
        phase = PhaseCollect;
        state = stopping ? StateStopSoft : StateAnalyze;
    }
    if (!Emit(interpPos.index, readCmd))
        return;
    if (finished) {
        // The controller output synchronises with the controller at the end.
        readCmd->type = MotionCmd::Synchronize;
        if (!Emit(interpPos.index, readCmd))
            return;
    }
    dt = s.cycleTime;
}

void Interpolator_v1::CheckJogLimitSet(int i, bool soft, const double* previousPosition, const double* previousVelocity)
{
    const SettingsData& s = *settings;
    const double* negLimit = soft ? s.motionLimitNeg : s.motorLimitNeg;
    const double* posLimit = soft ? s.motionLimitPos : s.motorLimitPos;
    const bool negActive = (soft ? s.motionLimitNegAct[i] : s.motorLimitNegAct[i]) == 1;
    const bool posActive = (soft ? s.motionLimitPosAct[i] : s.motorLimitPosAct[i]) == 1;
    const bool outsideNeg = soft ? backlash.outsideMotionNeg[i] : backlash.outsideMotorNeg[i];
    const bool outsidePos = soft ? backlash.outsideMotionPos[i] : backlash.outsideMotorPos[i];
    // In the planner's frame the programmed position is position plus the
    // offset, which is the axis's play while it moves negative.
    const double neg = negLimit[i] - (soft && s.motorBacklashType == 2 ? s.motorBacklash[i] : 0.0);
    const double pos = posLimit[i];
    AxisStep a{ position[i], jogVelocity[i], jogDirection[i], previousPosition[i], previousVelocity[i], dt,
                CalcJogDec(i) };
    const double stopping = CalcJogStopDist(a.decel, a.v);
    if (a.v < -kTiny) {
        if (!negActive)
            return;
        if (outsideNeg) {
            a.x = a.before;
            a.Stop();
        } else if (neg > a.x - stopping) {
            BrakeBefore(a, neg, -1.0);
        }
    } else if (a.v > kTiny) {
        if (!posActive)
            return;
        if (outsidePos) {
            a.x = a.before;
            a.Stop();
        } else if (pos + kTiny < a.x + stopping) {
            BrakeBefore(a, pos, 1.0);
        }
    } else if (a.direction < -kTiny) {
        if (negActive && a.x <= neg + kTiny)
            a.Stop();
    } else if (a.direction > kTiny) {
        if (posActive && a.x >= pos - kTiny)
            a.Stop();
    }
}

void Interpolator_v1::CheckJogLimits(const double* previousPosition, const double* previousVelocity)
{
    const int ignore = settings->ignoreLimits;
    for (int i = 0; i < 9; ++i) {
        if (ignore == 0 || ignore == 1)
            CheckJogLimitSet(i, true, previousPosition, previousVelocity);
        if (ignore == 0 || ignore == 2)
            CheckJogLimitSet(i, false, previousPosition, previousVelocity);
    }
}

void Interpolator_v1::UpdateJogLimits()
{
    const SettingsData& s = *settings;
    for (int i = 0; i < 9; ++i) {
        if (s.motionLimitNeg[i] <= position[i] + backlashOffset[i])
            backlash.outsideMotionNeg[i] = false;
        if (s.motionLimitPos[i] >= position[i] + backlashOffset[i])
            backlash.outsideMotionPos[i] = false;
        if (position[i] >= s.motorLimitNeg[i])
            backlash.outsideMotorNeg[i] = false;
        if (s.motorLimitPos[i] >= position[i])
            backlash.outsideMotorPos[i] = false;
    }
}
