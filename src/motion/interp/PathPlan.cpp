#include "motion/interp/PathPlan.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"
#include "motion/lookahead/Blend.h"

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
// The tangential acceleration beside a hand-over is taken a little larger
// than planned: the cycle that holds the hand-over may also hold the
// change from braking to accelerating.
constexpr double kJumpCare = 1.05;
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

// The largest |p cos(t + phase)| for t between a and b.
double LargestCos(double p, double phase, double a, double b)
{
    if (b < a)
        std::swap(a, b);
    const double lo = a + phase;
    const double hi = b + phase;
    // A multiple of pi within the range reaches the amplitude.
    if (std::ceil(lo / kPi) <= std::floor(hi / kPi))
        return p;
    return p * std::max(std::fabs(std::cos(lo)), std::fabs(std::cos(hi)));
}

// How much of the tangential (tangent) and of the centripetal acceleration
// (normal) each axis of group g can see over the sweep of an arc: the arc
// runs in the plane of e1 and e2 from angle `from` by `sweep`, its tangent
// is -sin t e1 + cos t e2 and its normal -(cos t e1 + sin t e2). `rise` is
// the share of the travel along the normal of a helix (main arcs only).
struct ArcShares {
    bool arc = false;
    double radius = 0.0;
    double tangent[3] = {};
    double normal[3] = {};
    double plane[3] = {}; // the axis's part of the arc's plane
};

ArcShares SharesOnPlane(const double* e1, const double* e2, double from, double sweep, double radius,
                        const double* rise)
{
    ArcShares a;
    a.arc = true;
    a.radius = radius;
    for (int j = 0; j < 3; ++j) {
        const double p = std::hypot(e1[j], e2[j]);
        a.plane[j] = p;
        // -sin t e1 + cos t e2 = p cos(t + atan2(e1, e2)); cos t e1 + sin t e2 = p cos(t - atan2(e2, e1)).
        a.tangent[j] = p > kTiny ? LargestCos(p, std::atan2(e1[j], e2[j]), from, from + sweep) : 0.0;
        a.normal[j] = p > kTiny ? LargestCos(p, -std::atan2(e2[j], e1[j]), from, from + sweep) : 0.0;
        if (rise != nullptr && std::fabs(rise[j]) > a.tangent[j]) {
            a.tangent[j] = std::fabs(rise[j]);
            a.plane[j] = std::max(a.plane[j], a.tangent[j]);
        }
    }
    return a;
}

// The shares of the arc that part `slot` (0 start transition, 1 main part,
// 2 end transition) of group g runs on; arc false for a straight part.
ArcShares SharesOf(const Data& c, int g, int slot)
{
    const MotionCmd::MovePayload& m = c.move;
    if (slot == 1) {
        if (g != 0 || c.type != MotionCmd::MoveArc || !(m.radius > kTiny))
            return {};
        const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(m.plane);
        double e1[3] = {};
        double e2[3] = {};
        double rise[3] = {};
        e1[axes.first] = 1.0;
        e2[axes.second] = 1.0;
        rise[axes.normal] = m.dirStart[axes.normal];
        return SharesOnPlane(e1, e2, m.angleStart, m.angle, m.radius, rise);
    }
    const MotionCmd::TransitionBlock& t = slot == 0 ? m.transitionStart : m.transitionEnd;
    if (!(t.radius[g] > kTiny) || !((slot == 0 ? StartLength(c, g) : EndLength(c, g)) > kTiny))
        return {};
    double axes[9] = {};
    for (int k = 0; k < 3; ++k)
        axes[3 * g + k] = t.axis[3 * g + k];
    if (Norm3(axes + 3 * g) < 0.5)
        axes[3 * g + 2] = 1.0;
    double forward[27];
    double rotation[27];
    Blend::CalcRotation(axes, forward);
    Blend::CalcInvRotation(forward, rotation);
    const double* r = rotation + 9 * g;
    const double e1[3] = { r[0], r[3], r[6] };
    const double e2[3] = { r[1], r[4], r[7] };
    return SharesOnPlane(e1, e2, t.angleStart[g], t.angle[g], t.radius[g], nullptr);
}

// The centripetal acceleration an arc may have: its share of the smallest
// axis limit over the axis's part of the normal, and of the path limit
// (`path`, none when not above kTiny).
double CentripetalLimit(const ArcShares& a, const double* acc, const double* dec, int g, double path)
{
    double most = path > kTiny ? path : kNoLimit;
    for (int k = 0; k < 3; ++k) {
        const double limit = Tighter(acc[3 * g + k], dec[3 * g + k]);
        if (limit > kTiny && a.normal[k] > kTiny)
            most = std::min(most, limit / a.normal[k]);
    }
    return std::isfinite(most) ? kCentripetalShare * most : 0.0;
}

// The tangential acceleration the axes leave beside the centripetal one at
// speed v; `path` caps it (a limit not above kTiny is none). An axis sees
// at most its part of the plane times the vector sum of the two, and at
// most the sum of each times the most of tangent and normal it meets over
// the sweep: either bound within its limit is enough.
double TangentialLimit(const ArcShares& a, const double* limits, int g, double v, double path)
{
    const double centripetal = v * v / a.radius;
    double most = path > kTiny ? path : kNoLimit;
    for (int k = 0; k < 3; ++k) {
        const double limit = limits[3 * g + k];
        if (!(limit > kTiny) || !(a.tangent[k] > kTiny))
            continue;
        const double summed = std::max(limit - centripetal * a.normal[k], 0.0) / a.tangent[k];
        const double whole = limit / a.plane[k];
        const double vector = std::sqrt(std::max(whole * whole - centripetal * centripetal, 0.0));
        most = std::min(most, std::max(summed, vector));
    }
    return std::isfinite(most) ? most : 0.0;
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


// The tangential triples of the arcs of c: what each axis's limit leaves
// beside the centripetal acceleration at the part's speed limit.
void LeaveRoomForCentripetal(const Frame& f, const Data& c, const double* limits, double path, double* out)
{
    double velocity[9];
    GroupVelocity(f, c, velocity);
    for (int g = 0; g < 3; ++g) {
        if (!(GroupTotal(c, g) > 0.0))
            continue;
        for (int slot = 0; slot < 3; ++slot) {
            const ArcShares arc = SharesOf(c, g, slot);
            if (arc.arc)
                out[3 * g + slot] =
                    TangentialLimit(arc, limits, g, velocity[3 * g + slot], f.groupInLength[g] != 0 ? path : 0.0);
        }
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

// The hand-over speed within one blend arc whose halves lie in two moves:
// the group's tangent goes on, only its share of the path changes, so its
// speed along the arc jumps by E |fc - fn| within a cycle. That jump, the
// tangential acceleration and the centripetal acceleration at E together
// stay within the smallest limit of the group's axes.
double BlendJumpSpeed(const Frame& f, const Data& c, const Data& next, int g, double fc, double fn, double tc,
                      double tn, double shorter)
{
    const SettingsData& s = *f.settings;
    const double jump = std::fabs(fc - fn);
    if (!(jump > kTiny))
        return kNoLimit;
    double a = kNoLimit;
    for (int j = 3 * g; j < 3 * g + 3; ++j) {
        const double limit = Tighter(s.motorMaxAcceleration[j], s.motorMaxDeceleration[j]);
        if (limit > kTiny)
            a = std::min(a, limit);
    }
    if (!std::isfinite(a))
        return kNoLimit;
    const double radius = std::min(c.move.transitionEnd.radius[g], next.move.transitionStart.radius[g]);
    const double share = std::max(fc, fn);
    const double tangential = std::max(tc * fc, tn * fn);
    const double dt = s.cycleTime;
    const auto fits = [&](double e) {
        const double rate = shorter > kTiny ? 1.0 / dt + (e * dt > shorter ? e / shorter : 0.0) : 1.0 / dt;
        const double along = tangential + e * jump * rate;
        const double across = radius > kTiny ? (e * share) * (e * share) / radius : 0.0;
        return along * along + across * across <= a * a;
    };
    double lo = 0.0;
    double hi = std::max(1.0, s.motionMaxSpeed);
    for (int i = 0; i < 60 && fits(hi); ++i)
        hi *= 2.0;
    if (fits(hi))
        return kNoLimit;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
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
    for (int g = 0; g < 3; ++g) {
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = 0.0;
        if (!(GroupTotal(c, g) > 0.0))
            continue;
        double m = f.groupInLength[g] != 0 ? programmed : 0.0;
        const double pathLimit =
            f.groupInLength[g] != 0 ? Tighter(s.motionMaxAcceleration, s.motionMaxDeceleration) : 0.0;
        const ArcShares main = SharesOf(c, g, 1);
        if (main.arc)
            HoldToCentripetalShare(m, CentripetalLimit(main, s.motorMaxAcceleration, s.motorMaxDeceleration, g, pathLimit) /
                                          kCentripetalShare,
                                   main.radius);
        m = AxisRule(c, g, m, s.motorMaxSpeed, true);
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = m;
        for (int slot : { 0, 2 }) {
            const ArcShares arc = SharesOf(c, g, slot);
            if (!arc.arc)
                continue;
            double v = m;
            const double centripetal =
                CentripetalLimit(arc, s.motorMaxAcceleration, s.motorMaxDeceleration, g, pathLimit);
            if (centripetal > kTiny && v > std::sqrt(centripetal * arc.radius))
                v = std::sqrt(centripetal * arc.radius);
            const MotionCmd::TransitionBlock& t = slot == 0 ? c.move.transitionStart : c.move.transitionEnd;
            for (int j = 0; j < 3; ++j)
                if (std::fabs(t.axis[3 * g + j]) < kAlongNormal && s.motorMaxSpeed[3 * g + j] > kTiny)
                    v = std::min(v, s.motorMaxSpeed[3 * g + j]);
            out[3 * g + slot] = v;
        }
    }
}

void GroupAcceleration(const Frame& f, const Data& c, double* out)
{
    RawAcceleration(f, c, Limit::Acceleration, out);
    LeaveRoomForCentripetal(f, c, f.settings->motorMaxAcceleration, f.settings->motionMaxAcceleration, out);
}

void GroupDeceleration(const Frame& f, const Data& c, double* out)
{
    RawAcceleration(f, c, Limit::Deceleration, out);
    LeaveRoomForCentripetal(f, c, f.settings->motorMaxDeceleration, f.settings->motionMaxDeceleration, out);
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
        if (joined) {
            limit = std::min(limit, BlendJumpSpeed(f, c, next, g, out.share[g], in.share[g], tc, tn, shorter));
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int j = 3 * g + k;
            const double a = Tighter(s.motorMaxAcceleration[j], s.motorMaxDeceleration[j]);
            if (!(a > kTiny))
                continue;
            double jump;
            double used;
            if (unknown) {
                // The directions are not known: the jump is at most both shares.
                jump = out.share[g] + in.share[g];
                used = a;
            } else {
                jump = std::fabs(in.u[j] - out.u[j]);
                used = std::max(tc * std::fabs(out.u[j]), tn * std::fabs(in.u[j]));
                used = std::min(a, used * kJumpCare);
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
