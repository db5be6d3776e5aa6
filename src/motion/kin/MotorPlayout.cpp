// Re-planning and play-out of the motor-space queue: the backward pass, the
// interval timing and the output steps of cycleTime.
#include "motion/kin/MotorInterpolator.h"
#include "motion/kin/KinMath.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

namespace {

// The part of what a cycle of braking takes off the speed below which a
// ramp's plan stands still.
constexpr double kRampRest = 1e-3;

double SignedRoot(double q)
{
    const double root = std::sqrt(std::fabs(q));
    return q < 0.0 ? -root : root;
}

} // namespace

void MotorInterpolator::CalcEndVelocity()
{
    const SettingsData& st = *settings;
    const int n = pointIndex;
    if (n < 0 || n >= kCapacity)
        return;
    JudgeWaitingCorner(n);
    if (status == 3) {
        // The plan goes on beyond the queue: it ends moving, at the average
        // speed of its last interval that has a length.
        int i = n;
        while (i > 0 && pointLength[i] < kTol)
            --i;
        if (pointTime[i] > kTol) {
            const double speed = pointLength[i] / pointTime[i];
            for (int j = i; j <= n; ++j)
                pointSpeed[j] = speed;
        }
    } else if (status != 4 && status != 5) {
        pointSpeed[n] = 0.0;
    }

    for (int k = n - 1; k >= 1; --k) {
        if (pointTime[k + 1] <= kTol) {
            pointSpeed[k] = pointSpeed[k + 1];
            continue;
        }
        const double step = ScaleStep(k, k + 1);
        for (int i = 0; i < kAxes; ++i) {
            const double delta = pointPos[k + 1][i] - pointPos[k][i];
            const double dir = pointDir[k + 1][i];
            if (std::fabs(delta) <= kTol || std::fabs(dir) <= kTol)
                continue;
            // The fastest speed at point k from which the motor still gets
            // down to its speed at point k + 1 (the path speed steps by
            // `step` where interval k + 1 starts).
            const double u = dir * pointSpeed[k + 1];
            double v = SignedRoot(std::fabs(u) * u + 2.0 * st.motorMaxDeceleration[i] * delta);
            if (std::fabs(v) > st.motorMaxSpeed[i])
                v = v < 0.0 ? -st.motorMaxSpeed[i] : st.motorMaxSpeed[i];
            pointSpeed[k] = std::min(pointSpeed[k], v / dir / step);
        }
    }
}

bool MotorInterpolator::AtRest() const
{
    const SettingsData& st = *settings;
    double decel = 0.0;
    for (const double d : st.motorMaxDeceleration)
        if (d > kTol && (decel == 0.0 || d < decel))
            decel = d;
    return pathSpeed < std::max(kTol, decel * st.cycleTime * kRampRest);
}

bool MotorInterpolator::IncreaseInterpolationInterval()
{
    if (intervalTime - intervalElapsed >= kTol)
        return true;
    if (pointIndex >= lastIndex || pointIndex + 1 >= kCapacity)
        return false;
    pointIndex += 1;
    StepSpeedToScale();
    if (status == 4 || status == 5)
        CalculateIntervalTimePause();
    else
        CalculateIntervalTime();
    intervalElapsed = 0.0;
    return true;
}

void MotorInterpolator::StepSpeedToScale()
{
    const int k = pointIndex;
    if (pointLength[k] < kTol)
        return;
    double step = pointSpeedStep[k];
    if (pointScale[k] > kTol) {
        if (playScale > kTol)
            step *= pointScale[k] / playScale;
        playScale = pointScale[k];
    }
    pathSpeed *= step;
}

bool MotorInterpolator::StartIntervalTiming()
{
    const int k = pointIndex;
    // A point without motion lasts what is left of the output step, a
    // sliver of a step (a region's end a hair before the move's) no more
    // than its own time.
    intervalTime = (pointLength[k] < kTol && pointTime[k] > kTol) ? std::min(stepTime, pointTime[k]) : pointTime[k];
    if (pointLength[k] > kTol)
        return true;
    intervalAccel = 0.0;
    return false;
}

void MotorInterpolator::FinishIntervalTiming()
{
    const int k = pointIndex;
    const double vs = pathSpeed;
    const double ve = pointSpeed[k];
    const double mean = (vs + ve) / 2.0;
    if (mean >= kTol) {
        const double t = pointLength[k] / mean;
        // A crawl much slower than the nominal time keeps the nominal time.
        if (!(t > 10.0 * intervalTime && mean < 0.01))
            intervalTime = t;
    }
    intervalAccel = intervalTime > kTol ? (ve - vs) / intervalTime : 0.0;
}

void MotorInterpolator::CalculateIntervalTime()
{
    if (!StartIntervalTiming())
        return;
    const int k = pointIndex;
    const double vs = pathSpeed;
    const double aMax = PathLimit(settings->motorMaxAcceleration, k);
    if (aMax > kTol)
        pointSpeed[k] = std::min(pointSpeed[k], std::sqrt(2.0 * aMax * pointLength[k] + vs * vs));
    FinishIntervalTiming();
}

void MotorInterpolator::CalculateIntervalTimePause()
{
    if (!StartIntervalTiming())
        return;
    const int k = pointIndex;
    const double length = pointLength[k];
    const double vs = pathSpeed;
    double d = PathLimit(settings->motorMaxDeceleration, k);
    // Where the stepper gave the plan's speed at the point, the queue plays
    // the plan; the deceleration judged from the nominal times below lags
    // half an interval behind the plan's, and so ran into the cycles the
    // plan holds at constant speed beside a hand-over.
    if (pointPlanSpeed[k] >= 0.0) {
        FollowRampPlan(d);
        return;
    }
    if (k < lastIndex && pointSpeed[k] > kTol) {
        // The deceleration the nominal plan has between this and the next
        // interval. Where the path speed steps between them (the motor
        // length per path length changes, or the driver steps it at a
        // hand-over), the step is no deceleration: the speed is compared
        // as it stands after the step.
        double d2 = 0.0;
        const double mid = (pointTime[k] + pointTime[k + 1]) / 2.0;
        if (pointTime[k] > kTol && pointTime[k + 1] > kTol && mid > kTol)
            d2 = (length / pointTime[k] * ScaleStep(k, k + 1) - pointLength[k + 1] / pointTime[k + 1]) / mid;
        d = d2 > kTol ? std::min(d, d2) : 0.0;
    } else if (lastIndex == 1) {
        d = vs * vs / (2.0 * length); // brake to standstill within this interval
    }
    if (d > kTol) {
        const double v = SignedRoot(vs * vs - 2.0 * d * length);
        pointSpeed[k] = v <= kTol ? 0.0 : std::min(pointSpeed[k], v);
    } else {
        pointSpeed[k] = vs; // the speed is held
    }
    FinishIntervalTiming();
    if (pointSpeed[k] < kTol)
        lastIndex = k; // standstill reached
}

void MotorInterpolator::FollowRampPlan(double decel)
{
    // The ramp's plan brakes where its regions allow and holds the cycles
    // beside a hand-over at constant speed; its speed at the interval's end
    // is taken, never above the speed the queue has (a ramp does not speed
    // up) and never below what the motors' deceleration reaches. The plan's
    // standstill is the queue's: a ramp's last speed is a rounding's rest
    // above 0, and a queue kept moving at it would never come to rest.
    const int k = pointIndex;
    const double vs = pathSpeed;
    const double braked = decel > kTol ? SignedRoot(vs * vs - 2.0 * decel * pointLength[k]) : vs;
    const double planned = pointPlanSpeed[k];
    const double rest = decel * settings->cycleTime * kRampRest;
    const double v = planned <= rest ? 0.0 : std::min(vs, std::max(planned, braked));
    pointSpeed[k] = v <= kTol ? 0.0 : std::min(pointSpeed[k], v);
    FinishIntervalTiming();
    if (pointSpeed[k] < kTol)
        lastIndex = k; // standstill reached
}

void MotorInterpolator::CalculateIntervalTimeBacklash()
{
    const int k = pointIndex;
    backlashStopPending = true;
    if (intervalAccel > kTol && k + 1 < kCapacity) {
        double rest = 0.0;
        for (int i = 0; i < kAxes; ++i) {
            const double d = pointPos[k][i] - outPos[i];
            rest += d * d;
        }
        const double distance = std::sqrt(rest) + pointLength[k + 1];
        const double vs = pathSpeed;
        double d = PathLimit(settings->motorMaxDeceleration, k);
        if (distance > kTol && vs * vs - 2.0 * d * distance >= 0.0)
            d = vs * vs / (2.0 * distance); // standstill within the distance left
        if (d > kTol) {
            intervalElapsed = 0.0;
            intervalTime = std::fabs(vs) / d;
            intervalAccel = -d;
            pointSpeed[k] = 0.0;
            pointLength[k] = vs * intervalTime / 2.0;
            for (int i = 0; i < kAxes; ++i)
                pointPos[k][i] = outPos[i] + pointDir[k][i] * pointLength[k];
        }
    }
    lastIndex = k;
}

bool MotorInterpolator::Interpolate()
{
    const int k = pointIndex;
    if (pointLength[k] > kTol) {
        stepAccel = intervalAccel;
        if (intervalElapsed + stepTime >= intervalTime) {
            // The interval ends at or before the next output instant; the
            // rest of the output step is carried into the next interval.
            // Where the motion comes to rest there, the step ends with it:
            // the point of the standstill goes out, and what follows starts
            // with a whole step (a motor that turns back from it would
            // otherwise step its velocity by both ramps at once).
            const double step = stepTime;
            const double s = intervalTime - intervalElapsed;
            intervalElapsed = intervalTime;
            stepTime = s;
            AddPosition();
            totalTime += s;
            if (pathSpeed < kTol && s > kTol) {
                stepTime = settings->cycleTime;
                return true;
            }
            stepTime = step - s;
            return false;
        }
        intervalElapsed += stepTime;
        AddPosition();
        totalTime += stepTime;
        stepTime = settings->cycleTime;
        return true;
    }
    if (!AtRest() && k < lastIndex && stepTime > kTol) {
        // A point the motion runs through (a spindle command, an output
        // between two moves) within an output step takes no time of its
        // own: sent at an output instant of its own, the rest of that step
        // would stand still, a dip of the velocity. The step runs on into
        // the next interval and the command goes out with the last instant's
        // position, as in the built-in interpolator.
        intervalElapsed = intervalTime;
        passedInMotion = true;
        return false;
    }
    if (intervalTime < stepTime - kTol) {
        // A sliver without motion within the output step: the rest of the
        // step goes on into the next interval, as after an interval that
        // ends before the output instant (sent at the instant, its rest of
        // the step would stand still, a dip of the velocity in that cycle).
        intervalElapsed = intervalTime;
        totalTime += intervalTime;
        stepTime -= intervalTime;
        return false;
    }
    if (intervalTime > kTol || pointTime[k] > kTol) {
        // A point without motion takes the rest of the output step, also
        // where nothing is left of it because the move before ended on the
        // output instant: that instant goes out as this point, so that the
        // command it stands for is sent.
        intervalElapsed = intervalTime;
        totalTime += stepTime;
        stepTime = settings->cycleTime;
        return true;
    }
    return false;
}

void MotorInterpolator::AddPosition()
{
    const int k = pointIndex;
    const double dt = stepTime;
    if (std::fabs(intervalTime - intervalElapsed) < kTol) {
        // The end point is taken exactly, so rounding does not accumulate.
        for (int i = 0; i < kAxes; ++i) {
            outPos[i] = pointPos[k][i];
            if (dt > kTol)
                basePos[i] = pointPos[k][i];
        }
    } else {
        const double travel = pathSpeed * dt + stepAccel * dt * dt / 2.0;
        for (int i = 0; i < kAxes; ++i) {
            outPos[i] = basePos[i] + pointDir[k][i] * travel;
            basePos[i] = outPos[i];
        }
    }
    pathSpeed += stepAccel * dt;
}

void MotorInterpolator::ReSet()
{
    const int k = pointIndex;
    if (k < 0 || k >= kCapacity)
        return;
    if (k != 0) {
        std::copy(pointPos[k], pointPos[k] + kAxes, pointPos[0]);
        std::copy(pointArc[k], pointArc[k] + kAxes, pointArc[0]);
        std::copy(pointDir[k], pointDir[k] + kAxes, pointDir[0]);
        pointRef[0] = pointRef[k];
        pointLength[0] = pointLength[k];
        pointScale[0] = pointScale[k];
        pointSpeedStep[0] = 1.0;
    }
    pointSpeed[0] = pathSpeed;
    pointTime[0] = 0.0;
    UpdateDir(k);
    pointCmd = CommandOf(pointRef[0].pos);
    pointIndex = 1;
    lastIndex = 0;
    replanPending = true;
    backlashMoveSlot = -1;
}

void MotorInterpolator::ReSetPause()
{
    const int k = pointIndex;
    if (k < 0 || k >= kCapacity)
        return;
    std::copy(outPos, outPos + kAxes, pointPos[0]);
    if (k != 0) {
        std::copy(pointArc[k], pointArc[k] + kAxes, pointArc[0]);
        pointRef[0] = pointRef[k];
        pointLength[0] = pointLength[k];
    }
    pointSpeed[0] = pathSpeed;
    pointTime[0] = 0.0;
    UpdateDir(k);
    pointIndex = 1;
    lastIndex = 0;
    replanPending = true;
    backlashMoveSlot = -1;
}

void MotorInterpolator::InitPause()
{
    playScale = -1.0;
    pointIndex = 1;
    lastIndex = 0;
    intervalElapsed = intervalTime = stepTime = totalTime = pendingPointTime = 0.0;
    pathSpeed = stepAccel = 0.0;
    replanPending = true;
    status = 2;
    backlashMoveSlot = -1;
}
