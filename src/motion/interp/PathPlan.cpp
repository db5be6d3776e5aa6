#include "motion/interp/PathPlan.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace PathPlan {

namespace {

// A transition arc's plane contains the axis unless the arc's normal lies along it.
constexpr double kAlongNormal = 0.99999999999;
// The least part of an axis limit a hand-over's velocity jump may use, where
// the tangential acceleration may already use all of it: a jump this small
// stays within the margin of a cycle's rounding.
constexpr double kJumpFloor = 0.005;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

enum class Limit { Velocity, Acceleration, Deceleration };

const double* AxisLimits(const SettingsData& s, Limit kind)
{
    switch (kind) {
    case Limit::Velocity: return s.motorMaxSpeed;
    case Limit::Acceleration: return s.motorMaxAcceleration;
    default: return s.motorMaxDeceleration;
    }
}

// The main value of a group after the per-axis rule: each axis limits the
// path to its own limit over its share of the direction. For the XYZ group
// of an arc the in-plane axes limit it to their limit itself.
double AxisRule(const Data& c, int g, double m, const double* limits, bool velocity)
{
    const double* dir = c.move.dirStart + 3 * g;
    const auto unset = [velocity](double value) { return velocity ? value == 0.0 : value < kTiny; };
    if (g == 0 && c.type == MotionCmd::MoveArc) {
        const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(c.move.plane);
        const double h = std::fabs(c.move.dirStart[axes.normal]);
        const double ah = limits[axes.normal];
        if (h > kTiny && ah > kTiny && ah / h < m)
            m = ah / h;
        for (int j : { axes.first, axes.second }) {
            const double a = limits[j];
            if (a > kTiny && (a < m || (!velocity && unset(m))))
                m = a;
        }
        return m;
    }
    for (int j = 0; j < 3; ++j) {
        const double share = std::fabs(dir[j]);
        const double a = limits[3 * g + j];
        if (share > kTiny && a > kTiny && (a / share < m || unset(m)))
            m = a / share;
    }
    return m;
}

// A transition's value: the smallest limit of the axes in the arc's plane.
double TransitionRule(const MotionCmd::TransitionBlock& t, int g, double value, const double* limits)
{
    for (int j = 0; j < 3; ++j) {
        const double a = limits[3 * g + j];
        if (std::fabs(t.axis[3 * g + j]) < kAlongNormal && a > kTiny && (a < value || value < kTiny))
            value = a;
    }
    return value;
}

// The group triples before the arcs' centripetal share is taken off.
void RawAcceleration(const Frame& f, const Data& c, Limit kind, double* out)
{
    const SettingsData& s = *f.settings;
    const double* limits = AxisLimits(s, kind);
    const double path = kind == Limit::Acceleration ? s.motionMaxAcceleration : s.motionMaxDeceleration;
    for (int g = 0; g < 3; ++g) {
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = 0.0;
        if (!(GroupTotal(c, g) > 0.0))
            continue;
        const double m = AxisRule(c, g, f.groupInLength[g] != 0 ? path : 0.0, limits, false);
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = m;
        // A deceleration transition starts from the path limit, not from the main value.
        const double from = kind == Limit::Acceleration ? m : path;
        if (StartLength(c, g) > kTiny)
            out[3 * g] = TransitionRule(c.move.transitionStart, g, from, limits);
        if (EndLength(c, g) > kTiny)
            out[3 * g + 2] = TransitionRule(c.move.transitionEnd, g, from, limits);
    }
}

// The smaller of two limits where a limit not above kTiny is none.
double Tighter(double a, double b)
{
    if (a <= kTiny)
        return b;
    if (b <= kTiny)
        return a;
    return std::min(a, b);
}

// The speed an arc of radius r allows with the acceleration limit a: the
// centripetal acceleration takes its share of the limit.
void HoldToCentripetalShare(double& v, double a, double r)
{
    if (!(a > kTiny) || !(r > kTiny))
        return;
    const double most = std::sqrt(kCentripetalShare * a * r);
    if (v > most || v == 0.0)
        v = most;
}

// What an acceleration limit a leaves for the tangential acceleration on an
// arc of radius r run at most at speed v.
double TangentialShare(double a, double v, double r)
{
    if (!(a > kTiny) || !(r > kTiny))
        return a;
    const double centripetal = v * v / r;
    return std::sqrt(std::max(a * a - centripetal * centripetal, 0.0));
}

// Takes the centripetal share off the tangential triples of the arcs of c.
void LeaveRoomForCentripetal(const Frame& f, const Data& c, double* out)
{
    double velocity[9];
    GroupVelocity(f, c, velocity);
    for (int g = 0; g < 3; ++g) {
        if (!(GroupTotal(c, g) > 0.0))
            continue;
        if (g == 0 && c.type == MotionCmd::MoveArc)
            out[1] = TangentialShare(out[1], velocity[1], c.move.radius);
        if (StartLength(c, g) > kTiny)
            out[3 * g] = TangentialShare(out[3 * g], velocity[3 * g], c.move.transitionStart.radius[g]);
        if (EndLength(c, g) > kTiny)
            out[3 * g + 2] = TangentialShare(out[3 * g + 2], velocity[3 * g + 2], c.move.transitionEnd.radius[g]);
    }
}

// The group value of one region: start transition, main part or end
// transition, whichever the region lies in.
double PartValue(const double* out, const GroupSpans& spans, int g, double lo, double hi)
{
    switch (PartOf(spans, g, lo, hi)) {
    case Part::Start: return out[3 * g];
    case Part::End: return out[3 * g + 2];
    default: return out[3 * g + 1];
    }
}

void RegionValues(const Frame& f, const Data& c, const double* out, double pathLimit, double* result)
{
    const GroupSpans spans = SpansOf(c);
    const double lp = f.PathLength(c);
    double v = pathLimit;
    for (int i = 0; i < 9; ++i)
        v = std::max(v, out[i]);
    for (int r = 0; r < 7; ++r) {
        double value = v;
        for (int g = 0; g < 3; ++g)
            if (spans.total[g] > 0.0)
                value = std::min(value,
                                 PartValue(out, spans, g, RegionLow(c, r), RegionHigh(c, r)) * lp / spans.total[g]);
        result[r] = value;
    }
}

// Per axis, the velocity of a move where it begins (atEnd false) or ends,
// per unit of path velocity. A group running on a transition arc there is
// marked instead: two halves of one blend arc meet tangentially, only the
// group's share of the path may change.
struct Edge {
    double u[9];
    bool onArc[3];
    bool unknown[3]; // the direction is not known: judged by the share alone
    double share[3];
};

Edge EdgeOf(const Frame& f, const Data& c, bool atEnd)
{
    Edge e{};
    const double lp = f.PathLength(c);
    const MotionCmd::MovePayload& m = c.move;
    for (int g = 0; g < 3; ++g) {
        const double total = GroupTotal(c, g);
        e.share[g] = lp > kTiny ? total / lp : 0.0;
        if (!(total > kTiny))
            continue;
        const double transition = atEnd ? EndLength(c, g) : StartLength(c, g);
        const MotionCmd::TransitionBlock& t = atEnd ? m.transitionEnd : m.transitionStart;
        const double* dir = nullptr;
        if (transition > kTiny) {
            if (t.radius[g] > kTiny)
                e.onArc[g] = true;
            else if (!atEnd)
                dir = t.dir + 3 * g;
            else
                e.unknown[g] = true;
        } else if (MainLength(c, g) > kTiny) {
            dir = (atEnd ? m.dirEnd : m.dirStart) + 3 * g;
        } else {
            // The group moves only on the transition at the other end.
            const MotionCmd::TransitionBlock& other = atEnd ? m.transitionStart : m.transitionEnd;
            if (other.radius[g] > kTiny || atEnd)
                e.unknown[g] = true;
            else
                dir = other.dir + 3 * g;
        }
        if (dir != nullptr)
            for (int j = 0; j < 3; ++j)
                e.u[3 * g + j] = e.share[g] * dir[j];
    }
    return e;
}

int LastRegion(const Data& c)
{
    for (int r = 6; r > 0; --r)
        if (MoveGeometry::RegionWidth(c, r) > kTiny)
            return r;
    return 0;
}

int FirstRegion(const Data& c)
{
    for (int r = 0; r < 6; ++r)
        if (MoveGeometry::RegionWidth(c, r) > kTiny)
            return r;
    return 6;
}

double Tangential(const Data& c, int r) { return std::max(c.move.accelerationMax[r], c.move.decelerationMax[r]); }

// The handover speed at which one axis's velocity jump `jump` (per unit of
// path velocity) stays within budget: once per cycle, or more often where
// the shorter move takes less than a cycle.
double JumpSpeed(double jump, double budget, double dt, double shorter)
{
    if (!(jump > kTiny))
        return kNoLimit;
    const double once = budget * dt / jump;
    if (!(shorter > kTiny))
        return 0.0;
    if (once * dt <= shorter)
        return once;
    // jump * E * (1 / dt + E / shorter) = budget
    const double a = jump / shorter;
    const double b = jump / dt;
    return (-b + std::sqrt(b * b + 4.0 * a * budget)) / (2.0 * a);
}

} // namespace

double Frame::PathLength(const Data& c) const
{
    if (!IsMove(&c))
        return 0.0;
    double longest = 0.0;
    double all = 0.0;
    for (int g = 0; g < 3; ++g) {
        const double total = GroupTotal(c, g);
        all = std::max(all, total);
        if (groupInLength[g] != 0)
            longest = std::max(longest, total);
    }
    return longest < kTiny ? all : longest;
}

double Frame::SpeedFactor(const Data& c) const
{
    return c.type == MotionCmd::MoveTraverse ? traverseOverride : feedOverride;
}

double Frame::ProgrammedSpeed(const Data& c) const { return IsMove(&c) ? c.move.speed * SpeedFactor(c) : 0.0; }

void GroupVelocity(const Frame& f, const Data& c, double* out)
{
    const SettingsData& s = *f.settings;
    double programmed = f.ProgrammedSpeed(c);
    if (s.motionMaxSpeed > kTiny)
        programmed = std::min(programmed, s.motionMaxSpeed);
    double acc[9];
    double dec[9];
    RawAcceleration(f, c, Limit::Acceleration, acc);
    RawAcceleration(f, c, Limit::Deceleration, dec);
    for (int g = 0; g < 3; ++g) {
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = 0.0;
        if (!(GroupTotal(c, g) > 0.0))
            continue;
        double m = f.groupInLength[g] != 0 ? programmed : 0.0;
        if (g == 0 && c.type == MotionCmd::MoveArc)
            HoldToCentripetalShare(m, Tighter(acc[1], dec[1]), c.move.radius);
        m = AxisRule(c, g, m, s.motorMaxSpeed, true);
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = m;
        const auto transition = [&](const MotionCmd::TransitionBlock& t, int slot) {
            const double rt = t.radius[g];
            if (!(rt > kTiny))
                return;
            double v = m;
            const double a = Tighter(acc[slot], dec[slot]);
            if (a > kTiny && v > std::sqrt(kCentripetalShare * a * rt))
                v = std::sqrt(kCentripetalShare * a * rt);
            for (int j = 0; j < 3; ++j)
                if (std::fabs(t.axis[3 * g + j]) < kAlongNormal && s.motorMaxSpeed[3 * g + j] > kTiny)
                    v = std::min(v, s.motorMaxSpeed[3 * g + j]);
            out[slot] = v;
        };
        transition(c.move.transitionStart, 3 * g);
        transition(c.move.transitionEnd, 3 * g + 2);
    }
}

void GroupAcceleration(const Frame& f, const Data& c, double* out)
{
    RawAcceleration(f, c, Limit::Acceleration, out);
    LeaveRoomForCentripetal(f, c, out);
}

void GroupDeceleration(const Frame& f, const Data& c, double* out)
{
    RawAcceleration(f, c, Limit::Deceleration, out);
    LeaveRoomForCentripetal(f, c, out);
}

void RegionVelocities(const Frame& f, Data& c)
{
    double out[9];
    GroupVelocity(f, c, out);
    const double programmed = f.ProgrammedSpeed(c);
    const GroupSpans spans = SpansOf(c);
    const double lp = f.PathLength(c);
    for (int r = 0; r < 7; ++r) {
        double value = programmed;
        for (int g = 0; g < 3; ++g) {
            if (!(spans.total[g] > 0.0))
                continue;
            // A group value of 0 sets no limit: neither the path nor an axis limits that group.
            const double x = PartValue(out, spans, g, RegionLow(c, r), RegionHigh(c, r));
            if (x > kTiny)
                value = std::min(value, x * lp / spans.total[g]);
        }
        c.move.velocityMax[r] = value;
    }
}

void RegionAccelerations(const Frame& f, Data& c)
{
    double out[9];
    GroupAcceleration(f, c, out);
    RegionValues(f, c, out, f.settings->motionMaxAcceleration, c.move.accelerationMax);
}

bool RegionDecelerations(const Frame& f, Data& c)
{
    double out[9];
    GroupDeceleration(f, c, out);
    RegionValues(f, c, out, f.settings->motionMaxDeceleration, c.move.decelerationMax);
    for (double d : c.move.decelerationMax)
        if (d < kTiny)
            return false;
    return true;
}

bool RegionLimits(const Frame& f, Data& c)
{
    MoveGeometry::CalcRegions(c);
    RegionAccelerations(f, c);
    const bool ramps = RegionDecelerations(f, c);
    RegionVelocities(f, c);
    return ramps;
}

double HandoverLimit(const Frame& f, const Data& c, const Data& next)
{
    const SettingsData& s = *f.settings;
    const Edge out = EdgeOf(f, c, true);
    const Edge in = EdgeOf(f, next, false);
    const double tc = Tangential(c, LastRegion(c));
    const double tn = Tangential(next, FirstRegion(next));
    const double shorter = std::min(f.PathLength(c), f.PathLength(next));
    double limit = kNoLimit;
    for (int g = 0; g < 3; ++g) {
        const bool joined = out.onArc[g] && in.onArc[g];
        const bool unknown = out.unknown[g] || in.unknown[g] || out.onArc[g] != in.onArc[g];
        for (int k = 0; k < 3; ++k) {
            const int j = 3 * g + k;
            const double a = Tighter(s.motorMaxAcceleration[j], s.motorMaxDeceleration[j]);
            if (!(a > kTiny))
                continue;
            double jump;
            double used;
            if (joined || unknown) {
                // Only the share is known: the jump is at most its change (or
                // both shares when the directions are not known), and the
                // arc's centripetal and tangential parts may use the whole limit.
                jump = unknown ? out.share[g] + in.share[g] : std::fabs(out.share[g] - in.share[g]);
                used = a;
            } else {
                jump = std::fabs(in.u[j] - out.u[j]);
                used = std::max(tc * std::fabs(out.u[j]), tn * std::fabs(in.u[j]));
            }
            const double budget = std::max(a - used, kJumpFloor * a);
            limit = std::min(limit, JumpSpeed(jump, budget, s.cycleTime, shorter));
        }
    }
    return limit;
}

void BackwardRegions(Data& c, double lp)
{
    MotionCmd::MovePayload& m = c.move;
    for (int r = 5; r >= 0; --r) {
        const double w = m.regionEnd[r + 1] - m.regionEnd[r];
        if (w > 0.0 && m.decelerationMax[r + 1] > kTiny) {
            // The end of region r is where region r + 1 can still brake from.
            m.velocityEnd[r] = std::min({ std::sqrt(2.0 * m.decelerationMax[r + 1] * w * lp +
                                                    m.velocityEnd[r + 1] * m.velocityEnd[r + 1]),
                                          m.velocityMax[r + 1], m.velocityMax[r] });
        } else if (w > 0.0) {
            m.velocityEnd[r] = std::min(m.velocityMax[r + 1], m.velocityMax[r]);
        } else {
            m.velocityEnd[r] = std::min(m.velocityEnd[r + 1], m.velocityMax[r]);
        }
    }
    // A straight take-up at the start is passed at standstill.
    if (m.transitionStart.radius[0] < kTiny && m.transitionStart.length[0] > kTiny)
        m.velocityEnd[0] = m.velocityEnd[1] = m.velocityEnd[2] = 0.0;
}

void BrakingDistance(const Frame& f, const Data& c, double* out)
{
    const SettingsData& s = *f.settings;
    const double lc = c.GetLengthMax();
    for (int g = 0; g < 3; ++g) {
        out[g] = 0.0;
        const double total = IsMove(&c) ? GroupTotal(c, g) : 0.0;
        if (!(total > 0.0) || !(lc > 0.0))
            continue;
        double b = 0.0;
        for (int j = 0; j < 3; ++j) {
            const double share = s.motorMaxDeceleration[3 * g + j] * c.move.dirStart[3 * g + j];
            b += share * share;
        }
        b = std::sqrt(b);
        for (int j = 0; j < 3; ++j)
            b = std::min(b, 2.0 * s.motorMaxDeceleration[3 * g + j]);
        b = std::min(b, s.motionMaxDeceleration);
        const double v = total / lc * f.ProgrammedSpeed(c);
        // A deceleration limit of 0 means none: the group stops at once.
        out[g] = b > kTiny ? v * v / b : 0.0;
    }
}

} // namespace PathPlan
