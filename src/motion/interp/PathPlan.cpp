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
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
// The least part of an axis limit a hand-over's velocity jump may use, where
// the tangential acceleration may already use all of it: a jump this small
// stays within the margin of a cycle's rounding.
constexpr double kJumpFloor = 0.005;
// How often a hand-over's speed is raised to what the rates at that speed allow.
constexpr int kHandoverSteps = 24;
// How far a hand-over may step the path speed, and how much smaller the
// largest axis jump must become for it.
constexpr double kScaleLow = 0.8;
constexpr double kScaleHigh = 1.25;
constexpr double kScaleGain = 0.9;
// An override no programmed speed reaches: what the axes and curves allow.
constexpr double kUnlimitedOverride = 1e12;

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

// The share of a main arc's travel that runs along its circle (1 for a
// flat arc, less along a helix).
double ArcInPlaneShare(const MotionCmd::MovePayload& m)
{
    const double around = std::fabs(m.radius * m.angle);
    if (!(m.length[0] > kTiny) || !(around > kTiny))
        return 1.0;
    return std::min(1.0, around / m.length[0]);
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
        // Along a helix the circle takes only its in-plane share of the
        // path: the plane's axes move that share of the path speed, and the
        // centripetal acceleration is that share squared of a circle's at
        // the path speed (the shares scaled, the radius over the share).
        const double inPlane = ArcInPlaneShare(m);
        double e1[3] = {};
        double e2[3] = {};
        double rise[3] = {};
        e1[axes.first] = inPlane;
        e2[axes.second] = inPlane;
        rise[axes.normal] = m.dirStart[axes.normal];
        return SharesOnPlane(e1, e2, m.angleStart, m.angle, m.radius / inPlane, rise);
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

// The speed limit of an arc part: each axis moves at the path speed times
// its part of the tangent, at most the most of it the sweep meets (a hair
// more, for the rounding of the steps).
double ArcSpeedRule(const ArcShares& a, int g, double m, const double* limits)
{
    constexpr double kShareMargin = 1.0 + 1e-7;
    for (int k = 0; k < 3; ++k) {
        const double limit = limits[3 * g + k];
        const double share = std::min(1.0, a.tangent[k] * kShareMargin);
        if (limit > kTiny && share > kTiny && (limit / share < m || m == 0.0))
            m = limit / share;
    }
    return m;
}

// What an arc part leaves a group for its tangential acceleration, in the
// group's own units. The centripetal acceleration c = v^2 / R at the
// group's speed v may reach cmax; what each axis's limit leaves beside it
// falls from the value at rest to nothing at cmax, at least as
// a0 (1 - c / cmax), and as a0 sqrt(1 - (c / cmax)^2) where the axis that
// limits the centripetal acceleration lies in the arc's plane along the
// whole sweep (its share of the normal is its whole part of the plane).
struct PartCurve {
    bool arc = false;
    double speed = 0.0; // the group speed at which c reaches cmax
    bool vector = false;
    double accel0 = 0.0;
    double decel0 = 0.0;
};

// The tangential acceleration at rest each axis allows, for the linear form
// (per tangent share) and the whole-circle form (per part of the plane);
// `path` caps both (a limit not above kTiny is none).
void RestValues(const ArcShares& a, const double* limits, int g, double path, double& linear, double& whole)
{
    linear = whole = path > kTiny ? path : kNoLimit;
    for (int k = 0; k < 3; ++k) {
        const double limit = limits[3 * g + k];
        if (!(limit > kTiny))
            continue;
        if (a.tangent[k] > kTiny)
            linear = std::min(linear, limit / a.tangent[k]);
        if (a.plane[k] > kTiny)
            whole = std::min(whole, limit / a.plane[k]);
    }
}

PartCurve CurveOf(const Frame& f, const Data& c, int g, int slot)
{
    PartCurve curve;
    const ArcShares a = SharesOf(c, g, slot);
    if (!a.arc)
        return curve;
    const SettingsData& s = *f.settings;
    const bool counted = f.groupInLength[g] != 0;
    const double pathAcc = counted ? s.motionMaxAcceleration : 0.0;
    const double pathDec = counted ? s.motionMaxDeceleration : 0.0;
    // The centripetal limit: every axis's part of the normal within its
    // tighter limit, and the path's acceleration limit.
    double cmax = counted ? Tighter(pathAcc, pathDec) : 0.0;
    if (!(cmax > kTiny))
        cmax = kNoLimit;
    for (int k = 0; k < 3; ++k) {
        const double limit = Tighter(s.motorMaxAcceleration[3 * g + k], s.motorMaxDeceleration[3 * g + k]);
        if (limit > kTiny && a.normal[k] > kTiny)
            cmax = std::min(cmax, limit / a.normal[k]);
    }
    if (!std::isfinite(cmax))
        return curve;
    double accLinear;
    double accWhole;
    double decLinear;
    double decWhole;
    RestValues(a, s.motorMaxAcceleration, g, pathAcc, accLinear, accWhole);
    RestValues(a, s.motorMaxDeceleration, g, pathDec, decLinear, decWhole);
    curve.arc = true;
    curve.speed = std::sqrt(cmax * a.radius);
    // The whole-circle form holds where cmax reaches no further than the
    // form's value at rest.
    const double slack = 1.0 + 1e-9;
    curve.vector = cmax <= accWhole * slack && cmax <= decWhole * slack;
    curve.accel0 = curve.vector ? accWhole : accLinear;
    curve.decel0 = curve.vector ? decWhole : decLinear;
    if (!std::isfinite(curve.accel0) || !std::isfinite(curve.decel0))
        curve.arc = false;
    return curve;
}


// The tangential acceleration an arc part leaves at the group speed v when
// one rate holds over the whole region: an axis sees at most its part of
// the plane times the vector sum of tangential and centripetal, and at most
// the sum of each times the most of tangent and normal it meets over the
// sweep; either bound within its limit is enough. `path` caps it (a limit
// not above kTiny is none).
double TangentialAt(const ArcShares& a, const double* limits, int g, double v, double path)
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

// The single rate of an arc part at its group speed limit v.
double SingleRate(const Frame& f, const Data& c, int g, int slot, Limit kind, double v)
{
    const SettingsData& s = *f.settings;
    const bool counted = f.groupInLength[g] != 0;
    const bool accel = kind == Limit::Acceleration;
    return TangentialAt(SharesOf(c, g, slot), accel ? s.motorMaxAcceleration : s.motorMaxDeceleration, g, v,
                        counted ? (accel ? s.motionMaxAcceleration : s.motionMaxDeceleration) : 0.0);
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

using MoveGeometry::FirstRegion;
using MoveGeometry::LastRegion;

// The largest tangential acceleration the stepper may use in a region near
// the speed v (within a cycle's change of it).
double TangentialNear(const MoveGeometry::RegionRates& rates, double v, double dt)
{
    double most = 0.0;
    for (int k = 0; k < rates.bands; ++k)
        most = std::max({ most, rates.accel[k], rates.decel[k] });
    const int k = rates.Band(std::max(0.0, v - most * dt));
    return std::max(rates.accel[k], rates.decel[k]);
}

// The largest E with k2 E^2 + k1 E <= budget (no limit without terms).
double LargestRoot(double k2, double k1, double budget)
{
    if (!(budget > 0.0))
        return 0.0;
    if (!(k2 > kTiny))
        return k1 > kTiny ? budget / k1 : kNoLimit;
    return (-k1 + std::sqrt(k1 * k1 + 4.0 * k2 * budget)) / (2.0 * k2);
}

// The largest hand-over speed E at which an axis's worst cycle stays within
// A: its jump is E rate (per cycle time), its centripetal acceleration
// E^2 k2, its tangential accelerations high and low on the two sides
//   E rate + (high + low) / 2 + E^2 k2 <= A      where E rate >= high - low,
//   high + (E rate)^2 / (2 (high - low)) + E^2 k2 <= A   below it.
double JumpWithinLimit(double rate, double k2, double high, double low, double A)
{
    const double spread = high - low;
    if (rate > kTiny) {
        // Where the jump reaches the spread, both forms agree.
        const double atSpread = spread / rate;
        if (spread <= kTiny || high + spread / 2.0 + k2 * atSpread * atSpread <= A)
            return LargestRoot(k2, rate, A - (high + low) / 2.0);
    }
    const double q = k2 + (spread > kTiny ? rate * rate / (2.0 * spread) : 0.0);
    if (!(A - high > 0.0))
        return 0.0;
    return q > kTiny ? std::sqrt((A - high) / q) : kNoLimit;
}

// One axis at a hand-over: its velocity per unit of path speed on both
// sides, and its centripetal acceleration per squared path speed there.
struct AxisAtHandover {
    double out = 0.0;
    double in = 0.0;
    double jump = 0.0;
    double centripetal = 0.0;
    // On a blend arc split between the moves: the axis's parts of the arc's
    // tangent and normal.
    bool arc = false;
    double tangent = 0.0;
    double normal = 0.0;
};

// The worst tangential acceleration, along the path, of the cycles beside
// a hand-over whose jump is `rate` (per cycle time), between ramps at
// `high` and `low` (see JumpWithinLimit).
double WorstAlong(double rate, double high, double low)
{
    const double spread = high - low;
    if (!(spread > kTiny) || rate >= spread)
        return rate + (high + low) / 2.0;
    return high + rate * rate / (2.0 * spread);
}

// On a blend arc the tangential and the centripetal accelerations are at
// right angles: an axis sees at most their vector sum times its part of
// the arc's plane. The largest hand-over speed within A by that bound
// (the sum of the parts is the other bound, JumpWithinLimit).
double ArcJumpWithinLimit(const AxisAtHandover& a, double tb, double ta, double dt, double shorter, double A)
{
    const double outAlong = a.out / a.tangent;
    const double inAlong = a.in / a.tangent;
    const double jump = a.jump / a.tangent;
    const double bend = a.centripetal / a.normal;
    const double plane = std::sqrt(a.tangent * a.tangent + a.normal * a.normal);
    const double high = std::max(tb * std::fabs(outAlong), ta * std::fabs(inAlong));
    const double low = std::min(tb * std::fabs(outAlong), ta * std::fabs(inAlong));
    const auto fits = [&](double e) {
        double along = WorstAlong(e * jump / dt, high, low);
        if (e * dt > shorter && shorter > kTiny)
            along += e * e * jump / shorter;
        const double across = e * e * bend;
        return std::sqrt(along * along + across * across) * plane <= A;
    };
    if (!fits(0.0) || !(bend > kTiny))
        return 0.0;
    double lo = 0.0;
    double hi = std::sqrt(A / (plane * bend));
    if (fits(hi))
        return hi;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2.0;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

// Where a blend arc split between two moves hands over, the tangent and the
// normal of the arc (unit vectors of the group).
bool BlendArcAt(const Data& c, int g, double* tangent, double* normal, double& radius)
{
    const MotionCmd::TransitionBlock& t = c.move.transitionEnd;
    radius = t.radius[g];
    if (!(radius > kTiny))
        return false;
    const double* centre = t.center + 3 * g;
    const double* point = t.point + 3 * g;
    const double* axis = t.axis + 3 * g;
    double out[3];
    for (int k = 0; k < 3; ++k) {
        out[k] = point[k] - centre[k];
        normal[k] = -out[k] / radius;
    }
    const double turn = t.angle[g] < 0.0 ? -1.0 : 1.0;
    tangent[0] = turn * (axis[1] * out[2] - axis[2] * out[1]);
    tangent[1] = turn * (axis[2] * out[0] - axis[0] * out[2]);
    tangent[2] = turn * (axis[0] * out[1] - axis[1] * out[0]);
    const double n = Norm3(tangent);
    if (!(n > kTiny))
        return false;
    for (int k = 0; k < 3; ++k)
        tangent[k] /= n;
    return true;
}

// Per axis, the centripetal acceleration per squared path speed where a
// move runs on its main arc at an end (share: the group's share of the path).
void MainArcCentripetal(const Data& c, bool atEnd, double share, double* out)
{
    const MotionCmd::MovePayload& m = c.move;
    if (c.type != MotionCmd::MoveArc || !(m.radius > kTiny) || !(MainLength(c, 0) > kTiny))
        return;
    if ((atEnd ? EndLength(c, 0) : StartLength(c, 0)) > kTiny)
        return;
    const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(m.plane);
    const double* p = atEnd ? m.end : m.start;
    const double along = share * ArcInPlaneShare(m);
    for (int j : { axes.first, axes.second })
        out[j] = std::max(out[j], along * along * std::fabs(m.center[j] - p[j]) / (m.radius * m.radius));
}

// The hand-over speed at which one axis's velocity jump `jump` (per unit of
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
// stay within each axis's limit: an axis sees the group's acceleration
// along the arc times its part of the tangent there and the centripetal one
// times its part of the normal, at most their sum and at most their vector
// sum times its part of the arc's plane. Where the arc's tangent is not
// known, the group's whole acceleration stays within its smallest limit.
double BlendJumpSpeed(const Frame& f, const Data& c, const Data& next, int g, double fc, double fn, double tc,
                      double tn, double shorter)
{
    const SettingsData& s = *f.settings;
    const double jump = std::fabs(fc - fn);
    if (!(jump > kTiny))
        return kNoLimit;
    double tangent[3];
    double normal[3];
    double arcRadius = 0.0;
    const bool known = BlendArcAt(c, g, tangent, normal, arcRadius);
    double limit[3];
    bool any = false;
    double smallest = kNoLimit;
    for (int k = 0; k < 3; ++k) {
        limit[k] = Tighter(s.motorMaxAcceleration[3 * g + k], s.motorMaxDeceleration[3 * g + k]);
        if (limit[k] > kTiny) {
            any = true;
            smallest = std::min(smallest, limit[k]);
        } else {
            limit[k] = kNoLimit;
        }
    }
    if (!any)
        return kNoLimit;
    const double radius = std::min(c.move.transitionEnd.radius[g], next.move.transitionStart.radius[g]);
    const double share = std::max(fc, fn);
    const double tangential = std::max(tc * fc, tn * fn);
    const double dt = s.cycleTime;
    const auto fits = [&](double e) {
        const double rate = shorter > kTiny ? 1.0 / dt + (e * dt > shorter ? e / shorter : 0.0) : 1.0 / dt;
        const double along = tangential + e * jump * rate;
        const double across = radius > kTiny ? (e * share) * (e * share) / radius : 0.0;
        if (!known)
            return along * along + across * across <= smallest * smallest;
        for (int k = 0; k < 3; ++k) {
            const double t = std::fabs(tangent[k]);
            const double n = std::fabs(normal[k]);
            const double summed = along * t + across * n;
            const double vector = std::sqrt((along * along + across * across) * (t * t + n * n));
            if (std::min(summed, vector) > limit[k])
                return false;
        }
        return true;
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

// The hand-over limit for a plan with a care factor on the tangential
// acceleration beside it: each axis's jump within what the larger
// tangential acceleration of both sides (tc before, tn after) leaves of its
// limit.
double CarefulHandoverAt(const Frame& f, const Data& c, const Data& next, double tc, double tn)
{
    const SettingsData& s = *f.settings;
    const Edge out = EdgeOf(f, c, true);
    const Edge in = EdgeOf(f, next, false);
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
                used = std::min(a, used * f.handoverCare);
            }
            const double budget = std::max(a - used, kJumpFloor * a);
            limit = std::min(limit, JumpSpeed(jump, budget, s.cycleTime, shorter));
        }
    }
    return limit;
}

// A hand-over speed found with the tangential rates of the regions beside
// it (solve(before, after), the rates after per unit of the speed before;
// the next move starts at k times the speed): first with the rates at rest,
// then with those near the speed found, again and again. The rates fall
// with the speed, so every speed up to each new answer holds too.
template <class Solve>
double RaiseThroughBands(const MoveGeometry::RegionRates& before, const MoveGeometry::RegionRates& after, double dt,
                         double k, const Solve& solve)
{
    double e = solve(TangentialNear(before, 0.0, dt), TangentialNear(after, 0.0, dt) / k);
    for (int step = 0; step < kHandoverSteps && std::isfinite(e) && e > kTiny; ++step) {
        const double higher = solve(TangentialNear(before, e, dt), TangentialNear(after, k * e, dt) / k);
        if (!(higher > e * (1.0 + 1e-6)))
            break;
        e = higher;
    }
    return e;
}

// The careful hand-over limit with the tangential rates the regions beside
// it allow near the hand-over's speed.
double CarefulHandoverLimit(const Frame& f, const Data& c, const Data& next)
{
    return RaiseThroughBands(MoveGeometry::RatesOf(c, LastRegion(c)), MoveGeometry::RatesOf(next, FirstRegion(next)),
                             f.settings->cycleTime, 1.0,
                             [&](double tc, double tn) { return CarefulHandoverAt(f, c, next, tc, tn); });
}

// Per axis at the hand-over from c to next: the velocity on both sides per
// unit of path speed, and the centripetal acceleration per squared path
// speed there; known is false where some group's directions are not known.
void AxesAtHandover(const Frame& f, const Data& c, const Data& next, const Edge& out, const Edge& in,
                    AxisAtHandover* axes, bool& known)
{
    known = true;
    double centripetal[9] = {};
    MainArcCentripetal(c, true, out.share[0], centripetal);
    MainArcCentripetal(next, false, in.share[0], centripetal);
    for (int g = 0; g < 3; ++g) {
        const bool joined = out.onArc[g] && in.onArc[g];
        const bool unknown = !joined && (out.unknown[g] || in.unknown[g] || out.onArc[g] != in.onArc[g]);
        double tangent[3];
        double normal[3];
        double radius = 0.0;
        const bool arc = joined && BlendArcAt(c, g, tangent, normal, radius);
        if (unknown || (joined && !arc))
            known = false;
        for (int k = 0; k < 3; ++k) {
            const int j = 3 * g + k;
            AxisAtHandover& a = axes[j];
            a.centripetal = centripetal[j];
            if (arc) {
                // The arc's tangent goes on; the group's share of the path changes.
                a.out = out.share[g] * tangent[k];
                a.in = in.share[g] * tangent[k];
                a.jump = std::fabs(a.in - a.out);
                const double share = std::max(out.share[g], in.share[g]);
                a.centripetal += share * share * std::fabs(normal[k]) / radius;
                a.arc = true;
                a.tangent = std::fabs(tangent[k]);
                a.normal = std::fabs(normal[k]);
            } else if (joined || unknown) {
                // The directions are not known: the jump is at most both shares.
                a.out = out.share[g];
                a.in = in.share[g];
                a.jump = out.share[g] + in.share[g];
            } else {
                a.out = out.u[j];
                a.in = in.u[j];
                a.jump = std::fabs(in.u[j] - out.u[j]);
            }
        }
    }
}

// Whether the hand-over lies within one blend arc split between the moves,
// no main arc beside it and no axis's velocity jumping there (its tangent
// and the groups' shares go on). Then the cycles beside it, where they fall
// into the arc, are cycles of that arc like any other: each runs at its own
// speed's rates, which the arc's bands keep within the limits with its
// centripetal acceleration. The rates of a speed a cycle's change lower,
// paired with the centripetal acceleration at the hand-over's speed, would
// hold the hand-over at the top of the arc's slowest band.
bool WithinOneBlendArc(const Data& c, const Data& next, const Edge& out, const Edge& in, const AxisAtHandover* axes)
{
    double mainArcs[9] = {};
    MainArcCentripetal(c, true, out.share[0], mainArcs);
    MainArcCentripetal(next, false, in.share[0], mainArcs);
    bool onArc = false;
    for (int j = 0; j < 9; ++j) {
        const AxisAtHandover& a = axes[j];
        if (mainArcs[j] > 0.0 || a.jump > kTiny || (!a.arc && (std::fabs(a.out) > kTiny || std::fabs(a.in) > kTiny)))
            return false;
        onArc = onArc || a.arc;
    }
    return onArc;
}

} // namespace

double HandoverScale(const Frame& f, const Data& c, const Data& next)
{
    // A careful hand-over (without holds) keeps the path speed; a move
    // without length is never run to its end.
    if (f.handoverCare > 1.0 || !(f.PathLength(c) > kTiny) || !(f.PathLength(next) > kTiny))
        return 1.0;
    const Edge out = EdgeOf(f, c, true);
    const Edge in = EdgeOf(f, next, false);
    AxisAtHandover axes[9];
    bool known = true;
    AxesAtHandover(f, c, next, out, in, axes, known);
    if (!known)
        return 1.0;
    const SettingsData& s = *f.settings;
    // The largest jump of any axis over its limit with the next move's
    // speed scaled by k: convex in k, least where the scale is found.
    const auto worst = [&](double k) {
        double most = 0.0;
        for (int j = 0; j < 9; ++j) {
            const double A = Tighter(s.motorMaxAcceleration[j], s.motorMaxDeceleration[j]);
            if (A > kTiny)
                most = std::max(most, std::fabs(k * axes[j].in - axes[j].out) / A);
        }
        return most;
    };
    double lo = kScaleLow;
    double hi = kScaleHigh;
    for (int i = 0; i < 60; ++i) {
        const double a = lo + (hi - lo) / 3.0;
        const double b = hi - (hi - lo) / 3.0;
        (worst(a) <= worst(b) ? hi : lo) = worst(a) <= worst(b) ? b : a;
    }
    const double k = (lo + hi) / 2.0;
    // Only a clear gain is worth a step in the path speed.
    return worst(k) < worst(1.0) * kScaleGain ? k : 1.0;
}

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
    if (c.type == MotionCmd::MoveTraverse)
        return traverseOverride;
    // The frames that ask what the axes and curves allow lift a thread's
    // speed as well.
    return feedOverride >= kUnlimitedOverride ? feedOverride : FeedOverrideOf(c, feedOverride);
}

double FeedOverrideOf(const Data& c, double feedOverride)
{
    // A move that follows the spindle cuts its pitch only at the spindle's
    // own speed: the feed override leaves it as it is.
    return c.IsMove() && (c.move.speedMode == 3 || c.move.speedMode == 4) ? 1.0 : feedOverride;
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
        // An arc is run up to its part of the speed at which the centripetal
        // acceleration takes all its axes allow.
        const PartCurve main = CurveOf(f, c, g, 1);
        if (main.arc) {
            const double most = f.curveTop * main.speed;
            if (m > most || m == 0.0)
                m = most;
        }
        const ArcShares mainArc = SharesOf(c, g, 1);
        m = mainArc.arc ? ArcSpeedRule(mainArc, g, m, s.motorMaxSpeed) : AxisRule(c, g, m, s.motorMaxSpeed, true);
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = m;
        for (int slot : { 0, 2 }) {
            const PartCurve arc = CurveOf(f, c, g, slot);
            if (!arc.arc)
                continue;
            out[3 * g + slot] = ArcSpeedRule(SharesOf(c, g, slot), g, std::min(m, f.curveTop * arc.speed), s.motorMaxSpeed);
        }
    }
}

namespace {

// The arc parts' triples: what they allow at every speed up to their
// speed limit.
void ArcTriples(const Frame& f, const Data& c, Limit kind, double* out)
{
    double velocity[9];
    GroupVelocity(f, c, velocity);
    for (int g = 0; g < 3; ++g) {
        if (!(GroupTotal(c, g) > 0.0))
            continue;
        for (int slot = 0; slot < 3; ++slot) {
            const PartCurve arc = CurveOf(f, c, g, slot);
            if (!arc.arc)
                continue;
            if (f.curveBands)
                out[3 * g + slot] = (kind == Limit::Acceleration ? arc.accel0 : arc.decel0) *
                                    MoveGeometry::CurveShare(f.curveTop, arc.vector);
            else
                out[3 * g + slot] = SingleRate(f, c, g, slot, kind, velocity[3 * g + slot]);
        }
    }
}

// Every region's limits: velocity, acceleration and deceleration, and the
// curve speed of a region on arcs.
struct RegionModel {
    double velocity[7];
    double accel[7];
    double decel[7];
    double curve[7];
};

// The regions of a cut move run at the rates kept (at most as fast as the
// whole move could): the rates stored move with the velocity limit, so
// that the region has the kept rates at every speed.
void KeepRatesOf(const KeptRates& kept, const Data& c, RegionModel& model)
{
    const double top = MoveGeometry::kCurveBandTop[MoveGeometry::kCurveBands - 1];
    for (int r = 0; r < 7; ++r) {
        if (!kept.mapped[r] || !(MoveGeometry::RegionWidth(c, r) > 0.0))
            continue;
        const double v = std::min(model.velocity[r], kept.fastest[r]);
        const double vc = std::fabs(kept.curve[r]);
        double scale = 1.0;
        if (vc > kTiny) {
            const bool vector = kept.curve[r] < 0.0;
            const double atFastest = MoveGeometry::CurveShare(std::min(kept.fastest[r] / vc, top), vector);
            if (!(atFastest > kTiny))
                continue;
            scale = MoveGeometry::CurveShare(std::min(v / vc, top), vector) / atFastest;
        }
        model.velocity[r] = v;
        model.accel[r] = kept.accel[r] * scale;
        model.decel[r] = kept.decel[r] * scale;
        model.curve[r] = kept.curve[r];
    }
}

void ModelOf(const Frame& f, const Data& c, RegionModel& model)
{
    const SettingsData& s = *f.settings;
    double velocity[9];
    double accel[9];
    double decel[9];
    GroupVelocity(f, c, velocity);
    // The fastest the axes and the curves let each group go, whatever the
    // programmed speed and its override.
    Frame unlimited = f;
    unlimited.feedOverride = unlimited.traverseOverride = kUnlimitedOverride;
    double fastest[9];
    GroupVelocity(unlimited, c, fastest);
    RawAcceleration(f, c, Limit::Acceleration, accel);
    RawAcceleration(f, c, Limit::Deceleration, decel);
    PartCurve curves[9];
    const GroupSpans spans = SpansOf(c);
    for (int g = 0; g < 3; ++g)
        if (spans.total[g] > 0.0)
            for (int slot = 0; slot < 3; ++slot)
                curves[3 * g + slot] = CurveOf(f, c, g, slot);
    const double programmed = f.ProgrammedSpeed(c);
    const double lp = f.PathLength(c);
    // The start of the straight values: no limit of any group.
    double anyAccel = s.motionMaxAcceleration;
    double anyDecel = s.motionMaxDeceleration;
    for (int i = 0; i < 9; ++i) {
        anyAccel = std::max(anyAccel, accel[i]);
        anyDecel = std::max(anyDecel, decel[i]);
    }
    for (int r = 0; r < 7; ++r) {
        const double lo = RegionLow(c, r);
        const double hi = RegionHigh(c, r);
        double v = programmed;
        double vFastest = kNoLimit;
        double capAccel = anyAccel;
        double capDecel = anyDecel;
        double vc = kNoLimit;
        double restAccel = kNoLimit;
        double restDecel = kNoLimit;
        bool vector = true;
        bool arcs = false;
        for (int g = 0; g < 3; ++g) {
            if (!(spans.total[g] > 0.0))
                continue;
            const Part part = PartOf(spans, g, lo, hi);
            const int slot = part == Part::Start ? 0 : (part == Part::End ? 2 : 1);
            const double toPath = lp / spans.total[g];
            // A group value of 0 sets no limit: neither the path nor an axis limits that group.
            const double x = velocity[3 * g + slot];
            if (x > kTiny)
                v = std::min(v, x * toPath);
            if (fastest[3 * g + slot] > kTiny)
                vFastest = std::min(vFastest, fastest[3 * g + slot] * toPath);
            const PartCurve& arc = curves[3 * g + slot];
            if (arc.arc && !f.curveBands) {
                capAccel = std::min(capAccel, SingleRate(f, c, g, slot, Limit::Acceleration, x) * toPath);
                capDecel = std::min(capDecel, SingleRate(f, c, g, slot, Limit::Deceleration, x) * toPath);
            } else if (arc.arc) {
                arcs = true;
                vc = std::min(vc, arc.speed * toPath);
                restAccel = std::min(restAccel, arc.accel0 * toPath);
                restDecel = std::min(restDecel, arc.decel0 * toPath);
                vector = vector && arc.vector;
            } else {
                capAccel = std::min(capAccel, accel[3 * g + slot] * toPath);
                capDecel = std::min(capDecel, decel[3 * g + slot] * toPath);
            }
        }
        model.velocity[r] = v;
        model.accel[r] = capAccel;
        model.decel[r] = capDecel;
        model.curve[r] = 0.0;
        if (!arcs || !(vc > kTiny) || !std::isfinite(vc))
            continue;
        // The rates fall with the speed; what is stored holds up to the
        // velocity limit.
        const double share = MoveGeometry::CurveShare(v / vc, vector);
        // Whether the straight groups' limits hold at every speed is judged
        // at the fastest the region can ever be run, not at its limit: a
        // plan made again with another override (while the motion follows
        // the one made before) must brake at every speed at least as hard
        // as that one did.
        const double fastestShare = MoveGeometry::CurveShare(vFastest / vc, vector);
        if (capAccel <= restAccel * fastestShare && capDecel <= restDecel * fastestShare)
            continue; // the straight groups' limits hold at every speed
        const double a0 = std::min(capAccel, restAccel);
        const double d0 = std::min(capDecel, restDecel);
        if (!(a0 > kTiny) || !(d0 > kTiny))
            continue;
        model.accel[r] = a0 * share;
        model.decel[r] = d0 * share;
        model.curve[r] = f.curveBands ? (vector ? -vc : vc) : 0.0;
    }
    if (f.kept != nullptr && f.kept->Holds(c))
        KeepRatesOf(*f.kept, c, model);
}

} // namespace

void GroupAcceleration(const Frame& f, const Data& c, double* out)
{
    RawAcceleration(f, c, Limit::Acceleration, out);
    ArcTriples(f, c, Limit::Acceleration, out);
}

void GroupDeceleration(const Frame& f, const Data& c, double* out)
{
    RawAcceleration(f, c, Limit::Deceleration, out);
    ArcTriples(f, c, Limit::Deceleration, out);
}

void RegionVelocities(const Frame& f, Data& c)
{
    RegionModel model;
    ModelOf(f, c, model);
    std::copy(model.velocity, model.velocity + 7, c.move.velocityMax);
    std::copy(model.curve, model.curve + 7, c.move.curveSpeed);
}

void RegionAccelerations(const Frame& f, Data& c)
{
    RegionModel model;
    ModelOf(f, c, model);
    std::copy(model.accel, model.accel + 7, c.move.accelerationMax);
}

bool RegionDecelerations(const Frame& f, Data& c)
{
    RegionModel model;
    ModelOf(f, c, model);
    std::copy(model.decel, model.decel + 7, c.move.decelerationMax);
    for (double d : c.move.decelerationMax)
        if (d < kTiny)
            return false;
    return true;
}

void HardVelocities(const Frame& f, const Data& c, double* out)
{
    // The programmed speed, whatever its override, does not limit them.
    Frame hard = f;
    hard.feedOverride = hard.traverseOverride = kUnlimitedOverride;
    RegionModel model;
    ModelOf(hard, c, model);
    std::copy(model.velocity, model.velocity + 7, out);
}

void LimitVelocities(const Frame& f, const Data& c, double* out)
{
    RegionModel model;
    ModelOf(f, c, model);
    std::copy(model.velocity, model.velocity + 7, out);
}

bool KeptRates::Holds(const Data& c) const
{
    return move == &c && c.IsMove() && c.line == line && std::equal(start, start + 9, c.move.start) &&
           std::equal(end, end + 9, c.move.end);
}

KeptRates KeepRates(const Frame& f, const Data& c)
{
    KeptRates kept;
    if (!IsMove(&c))
        return kept;
    // The fastest the move may go, with the rates that hold there.
    Frame unlimited = f;
    unlimited.feedOverride = unlimited.traverseOverride = kUnlimitedOverride;
    RegionModel model;
    ModelOf(unlimited, c, model);
    kept.move = &c;
    kept.line = c.line;
    std::copy(c.move.start, c.move.start + 9, kept.start);
    std::copy(c.move.end, c.move.end + 9, kept.end);
    for (int r = 0; r < 7; ++r)
        kept.mapped[r] = MoveGeometry::RegionWidth(c, r) > 0.0 && (f.kept == nullptr || !f.kept->Holds(c) ||
                                                                   f.kept->mapped[r]);
    std::copy(model.velocity, model.velocity + 7, kept.fastest);
    std::copy(model.accel, model.accel + 7, kept.accel);
    std::copy(model.decel, model.decel + 7, kept.decel);
    std::copy(model.curve, model.curve + 7, kept.curve);
    return kept;
}

bool RegionLimits(const Frame& f, Data& c)
{
    MoveGeometry::CalcRegions(c);
    RegionModel model;
    ModelOf(f, c, model);
    MotionCmd::MovePayload& m = c.move;
    std::copy(model.velocity, model.velocity + 7, m.velocityMax);
    std::copy(model.accel, model.accel + 7, m.accelerationMax);
    std::copy(model.decel, model.decel + 7, m.decelerationMax);
    std::copy(model.curve, model.curve + 7, m.curveSpeed);
    for (double d : m.decelerationMax)
        if (d < kTiny)
            return false;
    return true;
}

Handover HandoverLimits(const Frame& f, const Data& c, const Data& next, double k)
{
    if (f.handoverCare > 1.0) {
        Handover careful;
        careful.limit = CarefulHandoverLimit(f, c, next);
        return careful;
    }
    const SettingsData& s = *f.settings;
    const double dt = s.cycleTime;
    const Edge out = EdgeOf(f, c, true);
    const Edge in = EdgeOf(f, next, false);
    const MoveGeometry::RegionRates before = MoveGeometry::RatesOf(c, LastRegion(c));
    const MoveGeometry::RegionRates after = MoveGeometry::RatesOf(next, FirstRegion(next));
    const double shorter = std::min(f.PathLength(c), f.PathLength(next));
    AxisAtHandover axes[9];
    bool known = true;
    AxesAtHandover(f, c, next, out, in, axes, known);
    // The path speed steps by k: the next move starts at k times the speed
    // the move ends with.
    if (k != 1.0)
        for (AxisAtHandover& a : axes) {
            a.in *= k;
            a.jump = std::fabs(a.in - a.out);
            a.centripetal *= std::max(1.0, k * k);
        }
    // An axis's velocity, as the cycles sample it, is a ramp at the
    // tangential acceleration b before the hand-over, a jump J there and a
    // ramp at a after it, plus the centripetal acceleration all along. The
    // change between two cycles weighs that with a triangle over both
    // cycles, 1 at their boundary: with the jump where the triangle stands
    // at y, it is J y / dt + M - (M - m) y^2 / 2 + C at worst (M, m the
    // larger and the smaller of a and b, all of one sign), largest at
    // y = min(1, J / (dt (M - m))). Where the shorter move takes less than a
    // cycle, the jumps of two hand-overs fall into one cycle.
    const auto solve = [&](double tb, double ta) {
        double limit = kNoLimit;
        for (int j = 0; j < 9; ++j) {
            const AxisAtHandover& a = axes[j];
            const double A = Tighter(s.motorMaxAcceleration[j], s.motorMaxDeceleration[j]);
            if (!(A > kTiny) || (!(a.jump > kTiny) && !(a.centripetal > kTiny)))
                continue;
            const double before = tb * std::fabs(a.out);
            const double after = ta * std::fabs(a.in);
            double e = JumpWithinLimit(a.jump / dt, a.centripetal, std::max(before, after), std::min(before, after), A);
            if (e * dt > shorter && shorter > kTiny)
                e = JumpWithinLimit(a.jump / dt, a.centripetal + a.jump / shorter, std::max(before, after),
                                    std::min(before, after), A);
            if (a.arc && a.tangent > kTiny && a.normal > kTiny)
                e = std::max(e, ArcJumpWithinLimit(a, tb, ta, dt, shorter, A));
            if (a.jump > kTiny && !(a.centripetal > kTiny)) {
                const double floor = kJumpFloor * A * dt / a.jump;
                if (floor * dt <= shorter)
                    e = std::max(e, floor);
            }
            limit = std::min(limit, e);
        }
        return limit;
    };
    // The rates after the hand-over per unit of the speed before it (the
    // axes' velocities there are scaled by k already).
    const double restBefore = TangentialNear(before, 0.0, dt);
    const double restAfter = TangentialNear(after, 0.0, dt) / k;
    const double lastRoom = MoveGeometry::RegionWidth(c, LastRegion(c)) * f.PathLength(c);
    const double firstRoom = MoveGeometry::RegionWidth(next, FirstRegion(next)) * f.PathLength(next);
    double e = RaiseThroughBands(before, after, dt, k, solve);
    if (WithinOneBlendArc(c, next, out, in, axes)) {
        // Where a main arc lies beyond the blend, up to where the cycles on
        // both sides of the hand-over still fall into the blend's halves:
        // a cycle that reaches into the main arcs too meets their curves
        // besides the blend's.
        const bool mainArcBeyond = (c.type == MotionCmd::MoveArc && MainLength(c, 0) > kTiny) ||
                                   (next.type == MotionCmd::MoveArc && MainLength(next, 0) > kTiny);
        const double room =
            mainArcBeyond ? std::min(lastRoom, firstRoom / std::max(1.0, k)) / (2.0 * dt) : kNoLimit;
        e = std::max(e, std::min(RaiseThroughBands(before, after, 0.0, k, solve), room));
    }
    Handover h;
    h.limit = e;
    // With a cycle at constant speed on both sides, the triangle meets no
    // ramp within a cycle of the jump: the worst cycle is the jump with the
    // centripetal acceleration (y = 1), or half of the larger ramp with it
    // (y = 0).
    double held = kNoLimit;
    for (int j = 0; j < 9; ++j) {
        const AxisAtHandover& a = axes[j];
        const double A = Tighter(s.motorMaxAcceleration[j], s.motorMaxDeceleration[j]);
        if (!(A > kTiny) || (!(a.jump > kTiny) && !(a.centripetal > kTiny)))
            continue;
        const double ramp = std::max(restBefore * std::fabs(a.out), restAfter * std::fabs(a.in)) / 2.0;
        held = std::min({ held, JumpWithinLimit(a.jump / dt, a.centripetal, 0.0, 0.0, A),
                          JumpWithinLimit(0.0, a.centripetal, ramp, ramp, A) });
    }
    // The holds fit into half of the regions beside the hand-over, and the
    // moves take more than a cycle.
    if (std::isfinite(held) && held > e) {
        const double hold = held * dt;
        if (hold <= shorter && 2.0 * hold <= lastRoom && 2.0 * hold * std::max(1.0, k) <= firstRoom)
            h.held = held;
    }
    return h;
}

double HandoverLimit(const Frame& f, const Data& c, const Data& next) { return HandoverLimits(f, c, next, 1.0).limit; }

double EntryReach(const Data& next, double lp, double hold)
{
    const MotionCmd::MovePayload& m = next.move;
    const int first = FirstRegion(next);
    const double w = MoveGeometry::RegionWidth(next, first) * lp;
    double reach = m.decelerationMax[first] > kTiny
                       ? MoveGeometry::RatesOf(next, first).EntrySpeed(m.velocityEnd[first], std::max(0.0, w - hold))
                       : m.velocityMax[first];
    for (int r = 0; r <= first; ++r)
        reach = std::min(reach, m.velocityMax[r]);
    if (m.transitionStart.radius[0] < kTiny && m.transitionStart.length[0] > kTiny)
        reach = 0.0; // a straight take-up at the start is passed at standstill
    return reach;
}


void BackwardRegions(Data& c, double lp, double dt)
{
    MotionCmd::MovePayload& m = c.move;
    for (int r = 5; r >= 0; --r) {
        const double w = m.regionEnd[r + 1] - m.regionEnd[r];
        if (w > 0.0 && m.decelerationMax[r + 1] > kTiny) {
            // The end of region r is where region r + 1 can still brake
            // from, besides its holds.
            const double entry = MoveGeometry::RatesOf(c, r + 1).EntrySpeed(
                m.velocityEnd[r + 1], std::max(0.0, w * lp - MoveGeometry::HoldIn(c, r + 1, dt)));
            m.velocityEnd[r] = std::min({ entry, m.velocityMax[r + 1], m.velocityMax[r] });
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

void BrakingDistance(const Frame& f, const Data& c, double* out, double moving)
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
        const double v = total / lc * std::max(f.ProgrammedSpeed(c), moving);
        // A deceleration limit of 0 means none: the group stops at once.
        out[g] = b > kTiny ? v * v / b : 0.0;
    }
}

} // namespace PathPlan
