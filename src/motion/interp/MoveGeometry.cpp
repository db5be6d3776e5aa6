#include "motion/interp/MoveGeometry.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/lookahead/Blend.h"
#include "motion/lookahead/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace MoveGeometry {

namespace {

double SignOf(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// A point of a transition arc: the rotation of (r cos a, r sin a, 0) plus the centre.
void ArcPoint(const double* rotation, double r, double a, const double* centre, double* out)
{
    const double local[2] = { r * std::cos(a), r * std::sin(a) };
    for (int i = 0; i < 3; ++i)
        out[i] = rotation[3 * i] * local[0] + rotation[3 * i + 1] * local[1] + centre[i];
}

// How far along an arc's change of radius the angle u (0 at its start, 1
// at its end) is: eased in and out by `eased` (0 at a constant rate).
double RadiusShare(double u, double eased)
{
    const double t = std::clamp(u, 0.0, 1.0);
    return (1.0 - eased) * t + eased * t * t * (3.0 - 2.0 * t);
}

// The radius an arc is followed with at angle reached: from the radius the
// group started at to the radius of the arc's end over the arc's sweep. A
// change at a constant rate leaves the arc at an angle to its own tangent, a
// kink against the blend into it or out of it that steps the axes' velocity
// within one cycle; eased in and out, the path's direction goes on and the
// change bends the path instead, the more the shorter the arc. A follow
// begun part-way (a region starting within the arc) goes on along the same
// curve, scaled to end on the end radius.
double RadiusAt(double radius, const StepFrame& frame, int g, double reached, double start, double sweep)
{
    if (frame.follow == nullptr || !frame.follow->active[g])
        return radius;
    const ArcFollow& f = *frame.follow;
    const double span = start + sweep - f.fromAngle[g];
    if (std::fabs(span) <= kTiny || std::fabs(sweep) <= kTiny)
        return f.endRadius[g];
    const double from = RadiusShare((f.fromAngle[g] - start) / sweep, f.eased[g]);
    const double left = 1.0 - from;
    if (left <= kTiny)
        return f.endRadius[g];
    const double part = (RadiusShare((reached - start) / sweep, f.eased[g]) - from) / left;
    return f.startRadius[g] + (f.endRadius[g] - f.startRadius[g]) * std::clamp(part, 0.0, 1.0);
}

// How much of an arc's change of radius is eased, for a follow over `length`
// at up to v (units per second) in cycles of dt: the kink of a constant rate
// steps the velocity by v d / L within a cycle, the ease bends the path by
// up to 6 d v^2 / L^2 all along; over less than six cycles' travel the kink
// costs less, from twelve on the ease.
double EasedShare(double length, double v, double dt)
{
    const double travel = v * dt;
    if (!(travel > kTiny))
        return 1.0;
    return std::clamp(length / (6.0 * travel) - 1.0, 0.0, 1.0);
}

// What is left of a transition arc once the machine stands at angle reached on it.
void CutTransitionArc(MotionCmd::TransitionBlock& t, int g, double reached)
{
    const double rest = t.angle[g] - (reached - t.angleStart[g]);
    if (std::fabs(rest) > kTiny && rest * t.angle[g] > 0.0) {
        t.angle[g] = rest;
        t.angleStart[g] = reached;
        t.length[g] = std::fabs(rest) * t.radius[g];
    } else {
        t.length[g] = 0.0;
    }
}

} // namespace

void CalcRegions(Data& c)
{
    const GroupSpans spans = SpansOf(c);
    double* b = c.move.regionEnd;
    for (int g = 0; g < 3; ++g) {
        b[g] = spans.start[g];
        b[g + 3] = spans.end[g];
    }
    b[6] = 1.0;
    // One ascending order of all six boundaries. Where the start transition
    // of one group reaches past the end transition of another begins, sorting
    // starts and ends apart would give regions of negative width.
    std::sort(b, b + 6);
}

double RegionWidth(const Data& c, int r)
{
    const double* b = c.move.regionEnd;
    return r <= 0 ? b[0] : b[r] - b[r - 1];
}

RegionTimes PlanRegionTimes(double vE, double vM, double aM, double dM, double s, double v, bool ramp)
{
    RegionTimes t{ 0.0, 0.0, 0.0, 1, v };
    const auto over = [](double distance, double speed) { return speed > kTiny ? distance / speed : 0.0; };
    const double storedEnd = vE;
    // The end velocity is what can be reached from v.
    if (aM > kTiny)
        vE = std::min(vE, std::sqrt(2.0 * aM * s + v * v));
    if (dM > kTiny) {
        const double x = v * v - 2.0 * dM * s;
        vE = std::max(vE, SignOf(x) * std::sqrt(std::fabs(x)));
    }
    const bool accel = aM >= kTiny;
    const bool decel = dM >= kTiny;
    if (!accel && !decel) {
        t.velocity = vM;
        t.tCruiseEnd = t.tRegionEnd = over(s, vM);
    } else if (!accel) {
        const double brake = std::fabs(vE * vE - vM * vM) / (2.0 * dM);
        if (brake > s) {
            vM = std::sqrt(vE * vE + 2.0 * dM * s);
            s = 0.0;
        } else {
            s -= brake;
        }
        t.velocity = vM;
        t.tCruiseEnd = over(s, vM);
        t.tRegionEnd = std::fabs(vE - vM) / dM + t.tCruiseEnd;
    } else if (!decel) {
        if (v > vM)
            t.velocity = v = vM;
        const double rise = std::fabs(v * v - vM * vM) / (2.0 * aM);
        if (rise > s) {
            vM = std::sqrt(2.0 * aM * s + v * v);
            s = 0.0;
        } else {
            s -= rise;
        }
        t.tAccelEnd = std::fabs(v - vM) / aM;
        t.tCruiseEnd = t.tRegionEnd = over(s, vM) + t.tAccelEnd;
    } else if (ramp) {
        t.tRegionEnd = std::fabs(storedEnd - v) / dM;
    } else {
        const double brake = std::fabs(vE * vE - vM * vM) / (2.0 * dM);
        // Ramp from v to vM at rate over ramp, cruise, brake to vE.
        const auto cruise = [&](double rate, double ramp) {
            t.tAccelEnd = std::fabs(vM - v) / rate;
            t.tCruiseEnd = over(s - ramp - brake, vM) + t.tAccelEnd;
            t.tRegionEnd = std::fabs(vE - vM) / dM + t.tCruiseEnd;
        };
        if (v > vM) {
            // The region starts above its limit: brake to it first.
            t.accelSign = -1;
            const double first = std::fabs(v * v - vM * vM) / (2.0 * dM);
            if (first + brake >= s) {
                const double vc = std::sqrt(std::max(0.0, v * v - (s / (first + brake)) * first * 2.0 * dM));
                t.tAccelEnd = t.tCruiseEnd = std::fabs(vc - v) / dM;
                t.tRegionEnd = std::fabs(vE - vc) / dM + t.tCruiseEnd;
            } else {
                cruise(dM, first);
            }
        } else {
            const double rise = std::fabs(vM * vM - v * v) / (2.0 * aM);
            if (rise + brake >= s) {
                // vM cannot be reached: a triangle with its peak where the
                // rise from v and the fall to vE meet.
                const double f = dM / (dM + aM);
                const double d = std::fabs(vE * vE - v * v);
                const double s1 = v >= vE ? f * (s - d / (2.0 * dM)) : f * (s - d / (2.0 * aM)) + d / (2.0 * aM);
                const double peak = std::sqrt(std::max(0.0, 2.0 * aM * s1 + v * v));
                t.tAccelEnd = t.tCruiseEnd = std::fabs(peak - v) / aM;
                t.tRegionEnd = std::fabs(vE - peak) / dM + t.tAccelEnd;
            } else {
                cruise(aM, rise);
            }
        }
    }
    return t;
}

double CurveShare(double x, bool vector)
{
    const double q = std::clamp(x, 0.0, 1.0) * std::clamp(x, 0.0, 1.0);
    return vector ? std::sqrt(std::max(0.0, 1.0 - q * q)) : std::max(0.0, 1.0 - q);
}

double ArcCurveSpeed(const Data& c, double most, double cycleTime, double pathRadius)
{
    const MotionCmd::MovePayload& m = c.move;
    const double r = m.radius;
    const double circle = std::sqrt(most * pathRadius);
    const MotionCmd::PlaneAxes ax = MotionCmd::AxesOfPlane(m.plane);
    const double endRadius = std::hypot(m.center[ax.first] - m.end[ax.first], m.center[ax.second] - m.end[ax.second]);
    const double d = std::fabs(endRadius - r);
    const double length = std::fabs(m.angle) * r;
    if (!(d > kTiny) || !(length > kTiny) || !(cycleTime > 0.0) || !(pathRadius >= r) || !std::isfinite(circle))
        return circle;
    // Along a helix the circle takes the share r / pathRadius of the path
    // speed v. In the units of `most` (per part of the normal at that
    // share) the acceleration at v is v^2 / pathRadius, plus the kink's step
    // of v d / L within a cycle for the part of the change at a constant
    // rate and the ease's bend of 6 d share v^2 / L^2 for the rest (L the
    // arc's length in its plane), at the share the follow eases at v.
    const double share = r / pathRadius;
    const auto needed = [&](double v) {
        const double eased = EasedShare(length, v, cycleTime);
        return v * v / pathRadius + (1.0 - eased) * v * d / (length * cycleTime) +
               eased * 6.0 * d * share * v * v / (length * length);
    };
    // The eased share falls as v grows, so what v needs need not grow with
    // it: the first speed that needs more than `most`, found on a grid and
    // narrowed down between its neighbours.
    constexpr int kSteps = 64;
    double low = 0.0;
    double high = circle;
    for (int k = 1; k <= kSteps; ++k) {
        const double v = circle * k / kSteps;
        if (needed(v) > most) {
            high = v;
            break;
        }
        low = v;
    }
    if (low == high)
        return circle;
    for (int k = 0; k < 40; ++k) {
        const double mid = 0.5 * (low + high);
        (needed(mid) > most ? high : low) = mid;
    }
    return low;
}

RegionRates RatesOf(const Data& c, int r)
{
    const MotionCmd::MovePayload& m = c.move;
    const int k = std::clamp(r, 0, 6);
    RegionRates rates;
    const double a = m.accelerationMax[k];
    const double d = m.decelerationMax[k];
    rates.accel[0] = a;
    rates.decel[0] = d;
    const double vc = std::fabs(m.curveSpeed[k]);
    if (!(vc > kTiny) || !(a > kTiny) || !(d > kTiny))
        return rates;
    const bool vector = m.curveSpeed[k] < 0.0;
    const double xMax = std::min(m.velocityMax[k] / vc, kCurveBandTop[kCurveBands - 1]);
    const double atMax = CurveShare(xMax, vector);
    if (!(atMax > kTiny))
        return rates;
    // The rates at rest, as the stored limits give them at the velocity limit.
    const double a0 = a / atMax;
    const double d0 = d / atMax;
    // Each band has the rates at its top, whatever the velocity limit: a
    // plan made again with another limit (an override changed under way)
    // brakes at every speed as the plan it follows did. The bands above the
    // limit serve a region entered faster than a limit lowered since.
    rates.bands = std::min(kCurveBands, RegionRates::kMaxBands);
    for (int b = 0; b < rates.bands; ++b) {
        const double share = CurveShare(kCurveBandTop[b], vector);
        rates.top[b] = kCurveBandTop[b] * vc;
        rates.accel[b] = a0 * share;
        rates.decel[b] = d0 * share;
    }
    return rates;
}

int RegionRates::Band(double v) const
{
    int k = 0;
    while (k < bands - 1 && v > top[k])
        ++k;
    return k;
}

double RegionRates::SpeedUp(const double* rate, double v, double s) const
{
    double v2 = v * v;
    for (int k = Band(v);; ++k) {
        const double a = rate[k];
        if (!(a > kTiny))
            return std::numeric_limits<double>::infinity();
        if (k == bands - 1 || 2.0 * a * s <= top[k] * top[k] - v2)
            return std::sqrt(v2 + 2.0 * a * s);
        s -= (top[k] * top[k] - v2) / (2.0 * a);
        v2 = top[k] * top[k];
    }
}

double RegionRates::RiseSpeed(double v, double s) const { return SpeedUp(accel, v, s); }

double RegionRates::EntrySpeed(double vEnd, double s) const { return SpeedUp(decel, vEnd, s); }

double RegionRates::FallSpeed(double v, double s) const
{
    double v2 = v * v;
    for (int k = Band(v);; --k) {
        const double d = decel[k];
        if (!(d > kTiny))
            return 0.0;
        const double low = k > 0 ? top[k - 1] * top[k - 1] : 0.0;
        if (k == 0 || 2.0 * d * s <= v2 - low) {
            const double q = v2 - 2.0 * d * s;
            return q > 0.0 ? std::sqrt(q) : 0.0;
        }
        s -= (v2 - low) / (2.0 * d);
        v2 = low;
    }
}

double RegionRates::Distance(const double* rate, double from, double to) const
{
    double distance = 0.0;
    double lo = from;
    for (int k = Band(from); lo < to; ++k) {
        const double hi = k < bands - 1 ? std::min(to, top[k]) : to;
        if (rate[k] > kTiny)
            distance += (hi * hi - lo * lo) / (2.0 * rate[k]);
        lo = hi;
    }
    return distance;
}

double RegionRates::RiseDistance(double v1, double v2) const { return Distance(accel, v1, v2); }

double RegionRates::FallDistance(double v1, double v2) const { return Distance(decel, v2, v1); }

int RegionProfile::PhaseAt(double t) const
{
    int k = 0;
    while (k < count - 1 && t >= end[k])
        ++k;
    return k;
}

namespace {

// Builds the phases of a region profile.
class ProfileWriter {
public:
    ProfileWriter(const RegionRates& rates, RegionProfile& profile)
        : rates(rates)
        , p(profile)
    {
    }

    void Hold(double duration)
    {
        if (duration > 0.0)
            Push(duration, 0.0);
    }
    // Accelerating from v1 up to v2, band by band.
    void Rise(double v1, double v2)
    {
        double lo = v1;
        for (int k = rates.Band(v1); lo < v2; ++k) {
            const double hi = k < rates.bands - 1 ? std::min(v2, rates.top[k]) : v2;
            Push((hi - lo) / rates.accel[k], rates.accel[k]);
            lo = hi;
        }
    }
    // Braking from v1 down to v2, band by band.
    void Fall(double v1, double v2)
    {
        double hi = v1;
        for (int k = rates.Band(v1); hi > v2; --k) {
            const double lo = k > 0 ? std::max(v2, rates.top[k - 1]) : v2;
            Push((hi - lo) / rates.decel[k], -rates.decel[k]);
            hi = lo;
        }
    }
    double Time() const { return time; }

private:
    void Push(double duration, double accel)
    {
        if (!(duration > 0.0) || p.count >= RegionProfile::kMaxPhases)
            return;
        time += duration;
        p.end[p.count] = time;
        p.accel[p.count] = accel;
        ++p.count;
    }

    const RegionRates& rates;
    RegionProfile& p;
    double time = 0.0;
};

// The peak of a ramp up from v and down to vEnd over s.
double Peak(const RegionRates& rates, double v, double vEnd, double s)
{
    double lo = std::max(v, vEnd);
    double used = rates.RiseDistance(v, lo) + rates.FallDistance(lo, vEnd);
    for (int k = rates.Band(lo);; ++k) {
        const double f = 1.0 / (2.0 * rates.accel[k]) + 1.0 / (2.0 * rates.decel[k]);
        const bool last = k == rates.bands - 1;
        const double room = last ? 0.0 : (rates.top[k] * rates.top[k] - lo * lo) * f;
        if (last || used + room >= s)
            return std::sqrt(lo * lo + std::max(0.0, s - used) / f);
        used += room;
        lo = rates.top[k];
    }
}

} // namespace

namespace {

RegionProfile PlanInner(const Data& c, int r, double s, double v, bool ramp);

// The speed a profile entered at v ends with.
double EndSpeed(const RegionProfile& p, double v)
{
    double t = 0.0;
    for (int k = 0; k < p.count; ++k) {
        v += p.accel[k] * (p.end[k] - t);
        t = p.end[k];
    }
    return std::max(v, 0.0);
}

// The profile p shifted by a constant-speed phase of `before` seconds at its
// start and followed by one of `after` seconds.
RegionProfile WithHolds(const RegionProfile& inner, double before, double after)
{
    RegionProfile p;
    p.velocity = inner.velocity;
    p.accelSign = inner.accelSign;
    p.jumpAtEnd = inner.jumpAtEnd;
    p.tAccelEnd = inner.tAccelEnd + before;
    p.tCruiseEnd = inner.tCruiseEnd + before;
    const auto push = [&p](double end, double accel) {
        if (p.count < RegionProfile::kMaxPhases && (p.count == 0 || end > p.end[p.count - 1])) {
            p.end[p.count] = end;
            p.accel[p.count] = accel;
            ++p.count;
        }
    };
    if (before > 0.0)
        push(before, 0.0);
    for (int k = 0; k < inner.count; ++k)
        push(inner.end[k] + before, inner.accel[k]);
    if (after > 0.0)
        push(inner.Duration() + before + after, 0.0);
    return p;
}

} // namespace

int FirstRegion(const Data& c)
{
    for (int r = 0; r < 6; ++r)
        if (RegionWidth(c, r) > kTiny)
            return r;
    return 6;
}

int LastRegion(const Data& c)
{
    for (int r = 6; r > 0; --r)
        if (RegionWidth(c, r) > kTiny)
            return r;
    return 0;
}

double HoldIn(const Data& c, int r, double dt)
{
    // A hold's speed beyond every speed limit of the move counts as that.
    const MotionCmd::MovePayload& m = c.move;
    const double most = *std::max_element(m.velocityMax, m.velocityMax + MotionCmd::kRegionCount);
    double hold = 0.0;
    if (m.holdStart > 0.0 && r == FirstRegion(c))
        hold += std::min(m.holdStart, most) * dt;
    if (m.holdEnd > 0.0 && r == LastRegion(c))
        hold += std::min(m.holdEnd, most) * dt;
    return hold;
}

RegionProfile PlanRegion(const Data& c, int r, double s, double v, bool ramp, double dt, double holdIn)
{
    const MotionCmd::MovePayload& m = c.move;
    const double heldIn = StartHoldTime(holdIn, dt);
    const bool in = dt > 0.0 && heldIn > 0.0 && m.holdStart > 0.0 && v > kTiny && r == FirstRegion(c);
    const bool out = dt > 0.0 && m.holdEnd > 0.0 && r == LastRegion(c);
    if (!in && !out)
        return PlanInner(c, r, s, v, ramp);
    const double before = in ? v * heldIn : 0.0;
    if (!out) {
        if (s - before <= kTiny)
            return PlanInner(c, r, s, v, ramp);
        return WithHolds(PlanInner(c, r, s - before, v, ramp), heldIn, 0.0);
    }
    // The last cycle at the speed the region ends with: a hold h with
    // h >= dt x the end speed of the plan over s - h. The planner kept
    // room for one cycle at the hand-over's speed limit; where the region
    // ends below its planned end speed (it cannot speed up to it), the
    // hold is shortened to what that end speed needs (the end speed falls
    // as h grows there).
    const double room = s - before;
    const double most = *std::max_element(m.velocityMax, m.velocityMax + MotionCmd::kRegionCount);
    const double planned = std::max(m.velocityEnd[r], 0.0);
    const auto endWith = [&](double h) { return EndSpeed(PlanInner(c, r, s - before - h, v, ramp), v); };
    const auto lasts = [&](double h) { return HoldLasts(h, endWith(h), dt); };
    double hi = std::min(std::max(std::min(m.holdEnd, most), planned) * dt, room);
    if (hi > kTiny && !lasts(hi) && lasts(room)) {
        // Entered a little faster than planned (a plan made under way from
        // the speed the motion has, braking all the way): the hold takes a
        // cycle at the speed the region can get down to, not none, which
        // would put the jump at the hand-over beside the ramp.
        double lo = hi;
        hi = room;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2.0;
            (lasts(mid) ? hi : lo) = mid;
        }
    }
    if (!(hi > kTiny) || !lasts(hi)) {
        // No room for the hold: the region runs as planned without it.
        if (in && s - before > kTiny)
            return WithHolds(PlanInner(c, r, s - before, v, ramp), heldIn, 0.0);
        return PlanInner(c, r, s, v, ramp);
    }
    if (endWith(hi) < planned * 0.999) {
        double lo = 0.0;
        const double top = hi;
        for (int i = 0; i < 30; ++i) {
            const double mid = (lo + hi) / 2.0;
            (lasts(mid) ? hi : lo) = mid;
        }
        if (!lasts(hi))
            hi = top;
    }
    const RegionProfile inner = PlanInner(c, r, s - before - hi, v, ramp);
    if (inner.jumpAtEnd)
        return PlanInner(c, r, s, v, ramp);
    const double vEnd = EndSpeed(inner, v);
    const double after = vEnd > kTiny ? hi / vEnd : 0.0;
    return WithHolds(inner, in ? heldIn : 0.0, after);
}

namespace {

RegionProfile PlanInner(const Data& c, int r, double s, double v, bool ramp)
{
    const MotionCmd::MovePayload& m = c.move;
    const int k = std::clamp(r, 0, 6);
    const RegionRates rates = RatesOf(c, k);
    RegionProfile p;
    double vE = m.velocityEnd[k];
    const double vM = m.velocityMax[k];
    if (rates.bands == 1) {
        if (ramp && vE >= v && s > kTiny && v > kTiny) {
            // Nothing to brake (the rest of a cycle held at constant speed
            // before a hand-over): the region passes at its speed, as on an
            // arc. A ramp that only brakes would take no time over it and
            // leave its rest behind.
            p.velocity = v;
            p.count = 1;
            p.end[0] = p.tCruiseEnd = s / v;
            p.accel[0] = 0.0;
            p.jumpAtEnd = rates.decel[0] < kTiny;
            return p;
        }
        const RegionTimes t = PlanRegionTimes(vE, vM, rates.accel[0], rates.decel[0], s, v, ramp);
        p.velocity = t.velocity;
        p.tAccelEnd = t.tAccelEnd;
        p.tCruiseEnd = t.tCruiseEnd;
        p.accelSign = t.accelSign;
        p.count = 3;
        p.end[0] = t.tAccelEnd;
        p.accel[0] = t.accelSign > 0 ? rates.accel[0] : -rates.decel[0];
        p.end[1] = t.tCruiseEnd;
        p.accel[1] = 0.0;
        p.end[2] = t.tRegionEnd;
        p.accel[2] = -rates.decel[0];
        p.jumpAtEnd = rates.decel[0] < kTiny;
        return p;
    }
    // An arc: the rates change with the speed.
    p.velocity = v;
    ProfileWriter w(rates, p);
    const auto over = [](double distance, double speed) { return speed > kTiny ? distance / speed : 0.0; };
    if (ramp) {
        w.Fall(v, std::min(v, vE));
    } else {
        vE = std::min(vE, rates.RiseSpeed(v, s));
        vE = std::max(vE, rates.FallSpeed(v, s));
        if (v > vM) {
            // The region starts above its limit: brake to it first.
            p.accelSign = -1;
            const double to = std::max(vM, vE);
            w.Fall(v, to);
            p.tAccelEnd = w.Time();
            const double rest = s - rates.FallDistance(v, to) - rates.FallDistance(to, vE);
            w.Hold(over(std::max(rest, 0.0), to));
            p.tCruiseEnd = w.Time();
            w.Fall(to, vE);
        } else {
            vE = std::min(vE, vM);
            const double up = rates.RiseDistance(v, vM);
            const double down = rates.FallDistance(vM, vE);
            if (up + down <= s) {
                w.Rise(v, vM);
                p.tAccelEnd = w.Time();
                w.Hold(over(s - up - down, vM));
                p.tCruiseEnd = w.Time();
                w.Fall(vM, vE);
            } else {
                const double peak = Peak(rates, v, vE, s);
                w.Rise(v, peak);
                p.tAccelEnd = p.tCruiseEnd = w.Time();
                w.Fall(peak, vE);
            }
        }
    }
    if (p.count == 0) {
        // Nothing to ramp: the region passes at its speed.
        p.count = 1;
        p.end[0] = over(s, v);
        p.accel[0] = 0.0;
    }
    return p;
}

} // namespace

void CalcRatio(Data& c, int region, double longest)
{
    MotionCmd::MovePayload& m = c.move;
    const int r = std::clamp<int>(region, 0, 6);
    const double lo = RegionLow(c, r);
    const double hi = RegionHigh(c, r);
    const GroupSpans spans = SpansOf(c);
    for (int g = 0; g < 3; ++g) {
        double* ratio = m.ratio + 3 * g;
        if (!(spans.total[g] > 0.0) || !(longest > kTiny)) {
            std::fill(ratio, ratio + 3, 0.0);
            continue;
        }
        // The group covers its own total in proportion to the path.
        const double share = spans.total[g] / longest;
        switch (PartOf(spans, g, lo, hi)) {
        case Part::Start:
            if (m.transitionStart.radius[g] > kTiny) {
                ratio[0] = ratio[1] = share;
                ratio[2] = 0.0;
            } else {
                for (int j = 0; j < 3; ++j)
                    ratio[j] = share * m.transitionStart.dir[3 * g + j];
            }
            break;
        case Part::End:
            ratio[0] = ratio[1] = share;
            ratio[2] = 0.0;
            break;
        case Part::Main:
            if (g == 0 && c.type == MotionCmd::MoveArc) {
                // The circle takes the in-plane share of the arc's length, the
                // arc's axis the rest.
                const MotionCmd::PlaneAxes plane = MotionCmd::AxesOfPlane(m.plane);
                const double inPlane = m.length[0] > kTiny ? std::fabs(m.radius * m.angle) / m.length[0] : 0.0;
                m.ratio[plane.first] = m.ratio[plane.second] = share * inPlane;
                m.ratio[plane.normal] = share * m.dirStart[plane.normal];
            } else {
                for (int j = 0; j < 3; ++j)
                    ratio[j] = share * m.dirStart[3 * g + j];
            }
            break;
        }
    }
}

void StepAlongMove(const Data& c, int region, double s, double v, bool atRegionEnd, const StepFrame& frame,
                   double* position, double* arcState, double* centripetal)
{
    const MotionCmd::MovePayload& m = c.move;
    const int r = std::clamp<int>(region, 0, 6);
    const double hi = RegionHigh(c, r);
    const double lo = RegionLow(c, r);
    const GroupSpans spans = SpansOf(c);
    const double longestAll = c.GetLengthMax();
    std::fill(centripetal, centripetal + 9, 0.0);

    for (int g = 0; g < 3; ++g) {
        if (!(spans.total[g] > 0.0))
            continue;
        double* axes = position + 3 * g;
        const double* ratio = m.ratio + 3 * g;
        const double vg = longestAll > 0.0 ? v * spans.total[g] / longestAll : 0.0;
        const auto towards = [&](const double* centre, double radius) {
            if (radius > kTiny)
                for (int j = 0; j < 3; ++j)
                    centripetal[3 * g + j] = (centre[j] - axes[j]) / radius * vg * vg / radius;
        };
        switch (PartOf(spans, g, lo, hi)) {
        case Part::Start:
        case Part::End: {
            const bool start = PartOf(spans, g, lo, hi) == Part::Start;
            const MotionCmd::TransitionBlock& t = start ? m.transitionStart : m.transitionEnd;
            double& angle = arcState[3 * g + (start ? 0 : 2)];
            const double partEnd = start ? spans.start[g] : 1.0;
            const double radius = t.radius[g];
            if (atRegionEnd && std::fabs(partEnd - hi) < kTiny) {
                angle = t.angleStart[g] + t.angle[g];
                std::copy(t.point + 3 * g, t.point + 3 * g + 3, axes);
            } else if (radius > kTiny) {
                angle += SignOf(t.angle[g]) * ratio[0] * s / radius;
                const double used = RadiusAt(radius, frame, g, angle, t.angleStart[g], t.angle[g]);
                ArcPoint(frame.arcRotation + 9 * g, used, angle, t.center + 3 * g, axes);
            } else if (start) {
                // A straight take-up: along its direction.
                for (int j = 0; j < 3; ++j)
                    axes[j] += s * ratio[j];
            }
            towards(t.center + 3 * g, radius);
            break;
        }
        case Part::Main:
            if (atRegionEnd && std::fabs(spans.end[g] - hi) < kTiny) {
                if (g == 0)
                    arcState[1] = m.angleStart + m.angle;
                std::copy(m.end + 3 * g, m.end + 3 * g + 3, axes);
            } else if (g == 0 && c.type == MotionCmd::MoveArc && m.radius > kTiny) {
                const MotionCmd::PlaneAxes plane = MotionCmd::AxesOfPlane(m.plane);
                arcState[1] += SignOf(m.angle) * m.ratio[plane.first] * s / m.radius;
                const double used = RadiusAt(m.radius, frame, 0, arcState[1], m.angleStart, m.angle);
                position[plane.first] = used * std::cos(arcState[1]) + m.center[plane.first];
                position[plane.second] = used * std::sin(arcState[1]) + m.center[plane.second];
                position[plane.normal] += s * m.ratio[plane.normal];
            } else {
                for (int j = 0; j < 3; ++j)
                    axes[j] += s * ratio[j];
            }
            if (g == 0 && c.type == MotionCmd::MoveArc)
                towards(m.center, m.radius);
            break;
        }
    }
}

void ArcRotation(const Data& c, int region, double* rotation)
{
    const int r = std::clamp<int>(region, 0, 6);
    const GroupSpans spans = SpansOf(c);
    double axes[9];
    for (int g = 0; g < 3; ++g) {
        const Part part = PartOf(spans, g, RegionLow(c, r), RegionHigh(c, r));
        const double* axis = part == Part::End ? c.move.transitionEnd.axis : c.move.transitionStart.axis;
        for (int k = 3 * g; k < 3 * g + 3; ++k)
            axes[k] = axis[k];
    }
    double forward[27];
    Blend::CalcRotation(axes, forward);
    Blend::CalcInvRotation(forward, rotation);
}

void FollowArcsFrom(const Data& c, int region, const double* position, const double* arcState, double speed,
                    double cycleTime, ArcFollow& follow)
{
    follow = {};
    if (!c.IsMove())
        return;
    const MotionCmd::MovePayload& m = c.move;
    const int r = std::clamp<int>(region, 0, 6);
    const GroupSpans spans = SpansOf(c);
    // The region's speed at its ends, where the plan puts its peaks but for
    // a cruise between ramps.
    const double fastest = std::max(speed, m.velocityEnd[r]);
    const auto distance = [](const double* a, const double* b) {
        const double d[3] = { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
        return Norm3(d);
    };
    for (int g = 0; g < 3; ++g) {
        if (!(spans.total[g] > 0.0))
            continue;
        const Part part = PartOf(spans, g, RegionLow(c, r), RegionHigh(c, r));
        if (part != Part::Main) {
            const MotionCmd::TransitionBlock& t = part == Part::Start ? m.transitionStart : m.transitionEnd;
            if (t.radius[g] <= kTiny)
                continue; // a straight part
            const double* centre = t.center + 3 * g;
            follow.active[g] = true;
            follow.startRadius[g] = distance(centre, position + 3 * g);
            follow.endRadius[g] = distance(centre, t.point + 3 * g);
            follow.fromAngle[g] = arcState[3 * g + (part == Part::Start ? 0 : 2)];
            const double left = t.angleStart[g] + t.angle[g] - follow.fromAngle[g];
            follow.eased[g] = EasedShare(std::fabs(left) * t.radius[g], fastest, cycleTime);
        } else if (g == 0 && c.type == MotionCmd::MoveArc && m.radius > kTiny) {
            // In the arc's plane: the travel along its axis is no part of the radius.
            const MotionCmd::PlaneAxes ax = MotionCmd::AxesOfPlane(m.plane);
            follow.active[0] = true;
            follow.startRadius[0] =
                std::hypot(m.center[ax.first] - position[ax.first], m.center[ax.second] - position[ax.second]);
            follow.endRadius[0] = std::hypot(m.center[ax.first] - m.end[ax.first], m.center[ax.second] - m.end[ax.second]);
            follow.fromAngle[0] = arcState[1];
            const double left = m.angleStart + m.angle - follow.fromAngle[0];
            follow.eased[0] = EasedShare(std::fabs(left) * m.radius, fastest, cycleTime);
        }
    }
}

void CutAtPosition(Data& c, int region, const double* position, const double* arcState, bool clearRadius)
{
    if (!c.IsMove())
        return;
    MotionCmd::MovePayload& m = c.move;
    // The hand-over into the move is behind the output: what is left of
    // the move holds no cycle at constant speed at its start.
    m.holdStart = 0.0;
    const int r = std::clamp<int>(region, 0, 6);
    const GroupSpans spans = SpansOf(c);
    for (int g = 0; g < 3; ++g) {
        if (!(spans.total[g] > kTiny))
            continue;
        const Part part = PartOf(spans, g, RegionLow(c, r), RegionHigh(c, r));
        const double* p = position + 3 * g;
        // Main part.
        if (g == 0 && c.type == MotionCmd::MoveArc) {
            const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(m.plane);
            const double rest = m.angle - (arcState[1] - m.angleStart);
            if (std::fabs(rest) > kTiny && rest * m.angle > 0.0) {
                m.angle = rest;
                m.angleStart = arcState[1];
                const double rise = m.end[axes.normal] - position[axes.normal];
                m.length[0] = std::hypot(std::fabs(m.angle) * m.radius, rise);
            } else {
                m.length[0] = 0.0;
                m.angleStart = arcState[1];
                m.angle = 0.0;
            }
            m.arcLength = m.length[0];
        } else if (part == Part::End) {
            m.length[g] = 0.0;
        } else if (part == Part::Main) {
            const double d[3] = { m.end[3 * g] - p[0], m.end[3 * g + 1] - p[1], m.end[3 * g + 2] - p[2] };
            m.length[g] = Norm3(d);
        }
        // Start transition.
        MotionCmd::TransitionBlock& ts = m.transitionStart;
        if (ts.radius[g] > kTiny) {
            CutTransitionArc(ts, g, arcState[3 * g]);
        } else if (part == Part::Start) {
            const double d[3] = { ts.point[3 * g] - p[0], ts.point[3 * g + 1] - p[1], ts.point[3 * g + 2] - p[2] };
            ts.length[g] = Norm3(d);
        } else {
            ts.length[g] = 0.0;
        }
        if (ts.length[g] < kTiny)
            Lookahead::ClearTransitionGroup(ts, g, clearRadius);
        // End transition.
        MotionCmd::TransitionBlock& te = m.transitionEnd;
        if (te.radius[g] > kTiny)
            CutTransitionArc(te, g, arcState[3 * g + 2]);
        if (te.length[g] < kTiny)
            Lookahead::ClearTransitionGroup(te, g, clearRadius);
    }
}

} // namespace MoveGeometry
