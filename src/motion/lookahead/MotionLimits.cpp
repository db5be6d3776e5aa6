// Limit checks of the look-ahead: a move that would leave the allowed range
// of an axis is cut back to end on the limit, and the interpolator is told to
// stop there; a move that starts beyond a limit may only move back in.
#include "motion/lookahead/Backlash.h"

#include "motion/lookahead/Geometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace Lookahead;

namespace {

// Largest motor target the controller's 32-bit step counts hold, and the
// largest backlash its 16-bit backlash values hold.
constexpr double kMaxMotorSteps = 2147483647.0;
constexpr double kMaxBacklashSteps = 32767.0;

enum class Side { Neg, Pos };

struct LimitSet {
    const double* neg;
    const double* pos;
    const int32_t* negAct;
    const int32_t* posAct;
    bool* outsideNeg;
    bool* outsidePos;

    bool Enabled(Side side, int i) const { return (side == Side::Neg ? negAct[i] : posAct[i]) != 0; }
    double Limit(Side side, int i) const { return side == Side::Neg ? neg[i] : pos[i]; }
    bool& Outside(Side side, int i) const { return side == Side::Neg ? outsideNeg[i] : outsidePos[i]; }
    // Beyond the limit by more than the tolerance.
    bool Beyond(Side side, int i, double value) const
    {
        return side == Side::Neg ? value < neg[i] - kEps : value > pos[i] + kEps;
    }
};

constexpr Side kSides[2] = { Side::Neg, Side::Pos };

// Mode 0: the motion limits; mode 1: the motor limits.
LimitSet LimitsOf(Backlash& b, int mode)
{
    const SettingsData& s = b.Settings();
    if (mode == 0)
        return { s.motionLimitNeg, s.motionLimitPos, s.motionLimitNegAct, s.motionLimitPosAct,
                 b.outsideMotionNeg, b.outsideMotionPos };
    return { s.motorLimitNeg, s.motorLimitPos, s.motorLimitNegAct, s.motorLimitPosAct, b.outsideMotorNeg,
             b.outsideMotorPos };
}

// Whether a direction component points out through that side's limit.
bool PointsOut(Side side, double component)
{
    return side == Side::Neg ? component < -kEps : component > kEps;
}

void ScaleLengths(Data& cmd, double removed, double longest)
{
    if (!(longest > 0.0))
        return;
    for (double& length : cmd.move.length)
        length = std::max(0.0, length - length * removed / longest);
}

} // namespace

int Backlash::EffectiveLimitMode(const Data& cmd) const
{
    const int s = settings->ignoreLimits;
    if (!cmd.IsMove())
        return s;
    const int c = cmd.move.limitMode;
    if (c == 1 || c == 2)
        return s == c ? 3 : (s != 0 ? s : c);
    if (c == 3)
        return 3;
    return s;
}

bool Backlash::CheckMotionLimits(Data* cmd, int mode)
{
    if (cmd == nullptr || (mode != 0 && mode != 1))
        return false;
    const int m = EffectiveLimitMode(*cmd);
    if (mode == 0 && m != 0 && m != 1)
        return false;
    if (mode == 1 && m != 0 && m != 2)
        return false;

    if (cmd->type == MotionCmd::Begin) {
        const LimitSet limits = LimitsOf(*this, mode);
        for (int i = 0; i < kAxes; ++i) {
            const double position =
                cmd->begin.position[i] - (mode == 1 ? cmd->begin.backlashState[i] : 0.0);
            for (Side side : kSides)
                if (limits.Enabled(side, i) && limits.Beyond(side, i, position))
                    limits.Outside(side, i) = true;
        }
        return false;
    }

    // A damaged record is refused by the interpolator, not clipped here.
    return HasFiniteGeometry(*cmd) && ClipMove(*cmd, mode);
}

bool Backlash::ClipMove(Data& cmd, int mode)
{
    const int m = EffectiveLimitMode(cmd);
    if (mode == 0 && m != 0 && m != 1)
        return false;
    if (mode == 1 && m != 0 && m != 2)
        return false;
    bool clipped = false;
    if ((cmd.type == MotionCmd::MoveTraverse || cmd.type == MotionCmd::MoveLine) && cmd.GetLengthMax() > kEps)
        clipped = ClipLine(cmd, mode);
    else if (cmd.type == MotionCmd::MoveArc)
        clipped = ClipArc(cmd, mode);
    if (clipped) {
        limitReached = true;
        limitPos.index = cmd.ringIndex;
    }
    return clipped;
}

bool Backlash::ClipLine(Data& cmd, int mode)
{
    const LimitSet limits = LimitsOf(*this, mode);
    MotionCmd::MovePayload& m = cmd.move;
    bool clipped = false;
    for (int i = 0; i < kAxes; ++i) {
        for (Side side : kSides) {
            if (!limits.Enabled(side, i))
                continue;
            if (!limits.Beyond(side, i, m.end[i])) {
                limits.Outside(side, i) = false;
                continue;
            }
            const double longest = cmd.GetLengthMax();
            bool cancel = false;
            if (!limits.Outside(side, i)) {
                // Only a move that travels out through the limit is cut; one
                // that does not move the axis (or moves it back in) is left.
                if (!PointsOut(side, m.ratio[i]))
                    continue;
                const double limit = limits.Limit(side, i);
                const double back = (limit - m.end[i]) / m.ratio[i];
                if (std::fabs(back) >= longest) {
                    cancel = true; // the whole move lies beyond the limit
                } else {
                    for (int j = 0; j < kAxes; ++j)
                        m.end[j] += back * m.ratio[j];
                    m.end[i] = limit;
                    ScaleLengths(cmd, std::fabs(back), longest);
                    clipped = true;
                }
            } else {
                // The machine already stood beyond the limit: only motion back is allowed.
                if (!PointsOut(side, m.dirStart[i]))
                    continue;
                cancel = true;
            }
            if (cancel) {
                for (int j = 0; j < kAxes; ++j)
                    m.end[j] -= m.ratio[j] * longest;
                std::fill(std::begin(m.length), std::end(m.length), 0.0);
                return true;
            }
        }
    }
    return clipped;
}

namespace {

// Shortens an arc to a new sweep: the in-plane end from the circle, the axes
// outside the plane back by the path length removed.
void ShortenArc(Data& cmd, double sweep, double endAngle, double removed, double longest)
{
    MotionCmd::MovePayload& m = cmd.move;
    const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(m.plane);
    m.angle = sweep;
    m.angleEnd = endAngle;
    m.end[axes.first] = m.center[axes.first] + m.radius * std::cos(endAngle);
    m.end[axes.second] = m.center[axes.second] + m.radius * std::sin(endAngle);
    for (int i = 0; i < kAxes; ++i)
        if (i != axes.first && i != axes.second)
            m.end[i] -= removed * m.ratio[i];
    std::fill(std::begin(m.angleToNext), std::end(m.angleToNext), 0.0);
    ScaleLengths(cmd, removed, longest);
}

// The turn from start to angle, taken in the direction of travel.
double TurnInTravel(double start, double angle, double sweep)
{
    double turn = DeltaAngle(start, angle);
    if (turn * sweep < 0.0)
        turn -= kTwoPi * Sgn(turn);
    return turn;
}

} // namespace

bool Backlash::ClipArc(Data& cmd, int mode)
{
    const LimitSet limits = LimitsOf(*this, mode);
    MotionCmd::MovePayload& m = cmd.move;
    const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(m.plane);
    const double sweep = m.angle;
    double newSweep = sweep;
    double newEnd = m.angleEnd;

    bool outside = false;
    for (int i = 0; i < kAxes; ++i)
        outside = outside || outsideMotionNeg[i] || outsideMotionPos[i] || outsideMotorNeg[i] || outsideMotorPos[i];
    if (outside) {
        // Beyond a limit the machine does not run arcs at all.
        newSweep = 0.0;
        newEnd = m.angleStart;
    } else if (m.radius > kEps) {
        for (int axis : { axes.first, axes.second }) {
            for (Side side : kSides) {
                if (!limits.Enabled(side, axis))
                    continue;
                const double limit = side == Side::Neg ? limits.neg[axis] - kEps : limits.pos[axis] + kEps;
                const double c = (limit - m.center[axis]) / m.radius;
                if (!(std::fabs(c) <= 1.0))
                    continue;
                double angles[2];
                if (axis == axes.first) {
                    angles[0] = std::acos(c);
                    angles[1] = -angles[0];
                } else {
                    angles[0] = std::asin(c);
                    angles[1] = (angles[0] > 0.0 ? kPi : -kPi) - angles[0];
                }
                const double turn0 = TurnInTravel(m.angleStart, angles[0], sweep);
                const double turn1 = TurnInTravel(m.angleStart, angles[1], sweep);
                const bool second = std::fabs(turn1) < std::fabs(turn0);
                const double turn = second ? turn1 : turn0;
                if (std::fabs(turn) < std::fabs(sweep) && std::fabs(turn) < std::fabs(newSweep)) {
                    newSweep = turn;
                    newEnd = second ? angles[1] : angles[0];
                }
            }
        }
    }

    bool clipped = false;
    if (std::fabs(sweep) > std::fabs(newSweep)) {
        const double longest = cmd.GetLengthMax();
        const double removed = m.ratio[axes.first] > kEps
                                   ? (std::fabs(sweep) - std::fabs(newSweep)) * m.radius / m.ratio[axes.first]
                                   : longest * (1.0 - std::fabs(newSweep) / std::fabs(sweep));
        ShortenArc(cmd, newSweep, newEnd, removed, longest);
        clipped = true;
    }

    // The axes outside the plane (a helix, rotary and UVW travel) end on
    // their limits by shortening the arc along its path.
    double overshoot = 0.0;
    for (int i = 0; i < kAxes; ++i) {
        if (i == axes.first || i == axes.second || !(std::fabs(m.ratio[i]) > kEps))
            continue;
        for (Side side : kSides)
            if (limits.Enabled(side, i) && limits.Beyond(side, i, m.end[i]))
                overshoot = std::max(overshoot, std::fabs((limits.Limit(side, i) - m.end[i]) / m.ratio[i]));
    }
    if (overshoot > kEps) {
        const double longest = cmd.GetLengthMax();
        if (longest > kEps) {
            overshoot = std::min(overshoot, longest);
            const double shortened = (longest - overshoot) / longest * m.angle;
            ShortenArc(cmd, shortened, m.angleStart + shortened, overshoot, longest);
            clipped = true;
        }
    }
    return clipped;
}

bool Backlash::TakeUpCrossesLimit(Data* cmd, bool withSpeedMode, const double* base)
{
    Data* t = cmd->DataExAdd();
    FillTakeUpMove(*t, *cmd, base);
    if (withSpeedMode)
        t->move.speedMode = cmd->move.speedMode;
    const bool clipped = ClipMove(*t, 1);
    cmd->DataExClear();
    if (clipped)
        limitPos.index = PrevIndex(cmd->ringIndex); // stop before the take-up
    return clipped;
}

bool Backlash::CheckLimits(Data* cmd)
{
    if (AnyTakeUp() && TakeUpCrossesLimit(cmd, false, lastPos))
        return true;
    ClipMove(*cmd, 1);
    return false;
}

bool Backlash::CheckLimitsExternal(Data* cmd)
{
    // The controller subtracts the offsets: check the positions it will drive to.
    const bool arc = IsArc(*cmd);
    for (int i = 0; i < kAxes; ++i)
        cmd->move.end[i] -= offset[i];
    if (arc)
        for (int i = 0; i < 3; ++i)
            cmd->move.center[i] -= offset[i];
    bool crossed = false;
    if (AnyTakeUp()) {
        // The take-up starts where the motors stand: the programmed position
        // less the offsets in force before this command.
        double motorPos[9];
        for (int i = 0; i < kAxes; ++i)
            motorPos[i] = lastPos[i] - (offset[i] + takeUp[i]);
        crossed = TakeUpCrossesLimit(cmd, true, motorPos);
    }
    if (!crossed)
        ClipMove(*cmd, 1);
    for (int i = 0; i < kAxes; ++i)
        cmd->move.end[i] += offset[i];
    if (arc)
        for (int i = 0; i < 3; ++i)
            cmd->move.center[i] += offset[i];
    return crossed;
}

// ---------------------------------------------------------------------------
// The range of the controller's integer step counts

bool Backlash::CheckMachineRange(Data* cmd)
{
    const SettingsData& s = *settings;
    const MotionCmd::MovePayload& m = cmd->move;
    const bool arc = IsArc(*cmd);
    const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(m.plane);
    const bool compensated = s.motorBacklashType != 0;
    bool fits = true;
    for (int i = 0; i < kAxes && fits; ++i) {
        const double steps = std::fabs(s.motorStepsPerUnit[i]);
        const double backlash = compensated ? std::fabs(s.motorBacklash[i]) : 0.0;
        // Largest distance from 0 the axis reaches: the end, or the circle of an arc.
        double reach = std::fabs(m.end[i]);
        if (arc && (i == axes.first || i == axes.second))
            reach = std::max(reach, std::fabs(m.center[i]) + std::fabs(m.radius));
        fits = (reach + backlash) * steps <= kMaxMotorSteps;
        // Both compensating types send the backlash with each move, in 16 bits.
        fits = fits && backlash * steps <= kMaxBacklashSteps;
    }
    return !fits;
}

void Backlash::RefuseMove(Data& cmd)
{
    // The move stays in the stream as a move of no length where the machine
    // stands, its geometry cleared, and the machine stops there.
    MotionCmd::MovePayload& m = cmd.move;
    cmd.DataExClear();
    std::copy(std::begin(lastPos), std::end(lastPos), m.end);
    for (double* field : { m.delta, m.dirStart, m.dirEnd, m.ratio })
        std::fill(field, field + kAxes, 0.0);
    std::fill(std::begin(m.length), std::end(m.length), 0.0);
    std::fill(std::begin(m.angleToNext), std::end(m.angleToNext), 0.0);
    m.transitionStart = MotionCmd::TransitionBlock{};
    m.transitionEnd = MotionCmd::TransitionBlock{};
    for (int k = 0; k < 3; ++k) {
        m.center[k] = lastPos[k];
        m.helix[k] = 0.0;
    }
    m.radius = 0.0;
    m.arcLength = 0.0;
    m.angle = 0.0;
    m.angleStart = m.angleEnd = 0.0;
    if (!std::isfinite(m.speed))
        m.speed = 0.0;
    m.stopAtEnd = 1;
    limitReached = true;
    limitPos.index = cmd.ringIndex;
}
