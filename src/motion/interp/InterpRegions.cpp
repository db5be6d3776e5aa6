// Regions of a move and the limits in each. A move is cut into seven regions
// where some group enters or leaves a transition (regions 0 to 2 before the
// main part of every group, 3 the main part of all groups, 4 to 6 after it),
// and every region gets the largest path velocity, acceleration and
// deceleration that every group and axis allows there. A group limit x
// becomes the path limit x * Lp / T_g.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace {

// A transition arc's plane contains the axis unless the arc's normal lies along it.
constexpr double kAlongNormal = 0.99999999999;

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

} // namespace

void Interpolator_v1::CalcRegions(Data* c) { MoveGeometry::CalcRegions(*c); }

void Interpolator_v1::CalcMaxAcceleration(Data* c, double* out)
{
    const SettingsData& s = *settings;
    const double* limits = AxisLimits(s, Limit::Acceleration);
    for (int g = 0; g < 3; ++g) {
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = 0.0;
        if (!(GroupTotal(*c, g) > 0.0))
            continue;
        const double m = AxisRule(*c, g, groupInLength[g] != 0 ? s.motionMaxAcceleration : 0.0, limits, false);
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = m;
        if (StartLength(*c, g) > kTiny)
            out[3 * g] = TransitionRule(c->move.transitionStart, g, m, limits);
        if (EndLength(*c, g) > kTiny)
            out[3 * g + 2] = TransitionRule(c->move.transitionEnd, g, m, limits);
    }
}

void Interpolator_v1::CalcMaxDeceleration(Data* c, double* out)
{
    const SettingsData& s = *settings;
    const double* limits = AxisLimits(s, Limit::Deceleration);
    for (int g = 0; g < 3; ++g) {
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = 0.0;
        if (!(GroupTotal(*c, g) > 0.0))
            continue;
        const double m = AxisRule(*c, g, groupInLength[g] != 0 ? s.motionMaxDeceleration : 0.0, limits, false);
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = m;
        // A transition starts from the path limit, not from the main value.
        if (StartLength(*c, g) > kTiny)
            out[3 * g] = TransitionRule(c->move.transitionStart, g, s.motionMaxDeceleration, limits);
        if (EndLength(*c, g) > kTiny)
            out[3 * g + 2] = TransitionRule(c->move.transitionEnd, g, s.motionMaxDeceleration, limits);
    }
}

void Interpolator_v1::CalcMaxVelocity(Data* c, double* out)
{
    const SettingsData& s = *settings;
    double programmed = IsMove(c) ? c->move.speed * SpeedFactor(*c) : 0.0;
    if (s.motionMaxSpeed > kTiny)
        programmed = std::min(programmed, s.motionMaxSpeed);
    double acc[9];
    double dec[9];
    CalcMaxAcceleration(c, acc);
    CalcMaxDeceleration(c, dec);
    for (int g = 0; g < 3; ++g) {
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = 0.0;
        if (!(GroupTotal(*c, g) > 0.0))
            continue;
        double m = groupInLength[g] != 0 ? programmed : 0.0;
        if (g == 0 && c->type == MotionCmd::MoveArc) {
            // The centripetal acceleration may not exceed the limits.
            const double r = c->move.radius;
            const double a = acc[1];
            const double d = dec[1];
            if (a > kTiny && (m > std::sqrt(a * r) + kTiny || m == 0.0))
                m = std::sqrt(a * r);
            if (d > kTiny && m > std::sqrt(d * r) + kTiny)
                m = std::sqrt(d * r);
        }
        m = AxisRule(*c, g, m, s.motorMaxSpeed, true);
        out[3 * g] = out[3 * g + 1] = out[3 * g + 2] = m;
        const auto transition = [&](const MotionCmd::TransitionBlock& t, int slot) {
            const double rt = t.radius[g];
            if (!(rt > kTiny))
                return;
            double v = m;
            if (acc[slot] > kTiny && v > std::sqrt(acc[slot] * rt) + kTiny)
                v = std::sqrt(acc[slot] * rt);
            if (dec[slot] > kTiny && v > std::sqrt(dec[slot] * rt) + kTiny)
                v = std::sqrt(dec[slot] * rt);
            for (int j = 0; j < 3; ++j)
                if (std::fabs(t.axis[3 * g + j]) < kAlongNormal && s.motorMaxSpeed[3 * g + j] > kTiny)
                    v = std::min(v, s.motorMaxSpeed[3 * g + j]);
            out[slot] = v;
        };
        transition(c->move.transitionStart, 3 * g);
        transition(c->move.transitionEnd, 3 * g + 2);
    }
}

namespace {

// The group values of one region: start transition, main part or end
// transition, whichever the region lies in.
double PartValue(const double* out, const GroupSpans& spans, int g, double lo, double hi)
{
    switch (PartOf(spans, g, lo, hi)) {
    case Part::Start: return out[3 * g];
    case Part::End: return out[3 * g + 2];
    default: return out[3 * g + 1];
    }
}

} // namespace

void Interpolator_v1::CalcMaxVelocityRegions(Data* c)
{
    double out[9];
    CalcMaxVelocity(c, out);
    const double programmed = IsMove(c) ? c->move.speed * SpeedFactor(*c) : 0.0;
    const GroupSpans spans = SpansOf(*c);
    const double lp = GetLengthMax(c);
    for (int r = 0; r < 7; ++r) {
        double value = programmed;
        for (int g = 0; g < 3; ++g) {
            if (!(spans.total[g] > 0.0))
                continue;
            // A group value of 0 sets no limit: neither the path nor an axis limits that group.
            const double x = PartValue(out, spans, g, RegionLow(*c, r), RegionHigh(*c, r));
            if (x > kTiny)
                value = std::min(value, x * lp / spans.total[g]);
        }
        c->move.velocityMax[r] = value;
    }
}

namespace {

void RegionLimits(const Data& c, const double* out, double pathLimit, double lp, double* result)
{
    const GroupSpans spans = SpansOf(c);
    double v = pathLimit;
    for (int i = 0; i < 9; ++i)
        v = std::max(v, out[i]);
    for (int r = 0; r < 7; ++r) {
        double value = v;
        for (int g = 0; g < 3; ++g)
            if (spans.total[g] > 0.0)
                value = std::min(value, PartValue(out, spans, g, RegionLow(c, r), RegionHigh(c, r)) * lp /
                                            spans.total[g]);
        result[r] = value;
    }
}

} // namespace

void Interpolator_v1::CalcMaxAccelerationRegions(Data* c)
{
    double out[9];
    CalcMaxAcceleration(c, out);
    RegionLimits(*c, out, settings->motionMaxAcceleration, GetLengthMax(c), c->move.accelerationMax);
}

void Interpolator_v1::CalcMaxDecelerationRegions(Data* c)
{
    double out[9];
    CalcMaxDeceleration(c, out);
    RegionLimits(*c, out, settings->motionMaxDeceleration, GetLengthMax(c), c->move.decelerationMax);
    // Without a deceleration somewhere, pause and stop cannot ramp.
    rampEnabled = 1;
    for (double d : c->move.decelerationMax)
        if (d < kTiny)
            rampEnabled = 0;
}
