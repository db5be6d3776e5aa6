#pragma once
// Small helpers shared by the parts of the built-in interpolator.
#include "motion/lookahead/RingView.h"
#include "interpreter/record/MotionCmd.h"

#include <cmath>

namespace InterpGeometry {

// The interpolator's tolerance for lengths, velocities and times.
constexpr double kTiny = 1e-11;
constexpr double kPi = 3.14159265358979323846;
// The corner band of the join angle is narrowed by this.
constexpr double kJoinMargin = 0.001;

inline bool SamePos(const RingPos& a, const RingPos& b) { return a.index == b.index && a.sub == b.sub; }

inline bool IsMove(const MotionCmd::Data* c) { return c != nullptr && c->IsMove(); }

// Length of a group's part of a transition or main part: counted only when above 0.
inline double Positive(double x) { return x > 0.0 ? x : 0.0; }

// Start and end transition and main length of group g, each 0 when not above 0.
inline double StartLength(const MotionCmd::Data& c, int g) { return Positive(c.move.transitionStart.length[g]); }
inline double MainLength(const MotionCmd::Data& c, int g) { return Positive(c.move.length[g]); }
inline double EndLength(const MotionCmd::Data& c, int g) { return Positive(c.move.transitionEnd.length[g]); }
inline double GroupTotal(const MotionCmd::Data& c, int g)
{
    return StartLength(c, g) + MainLength(c, g) + EndLength(c, g);
}

inline double Norm3(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The longest of the three group lengths of nine axis values.
inline double LongestGroup(const double* v)
{
    const double a = Norm3(v);
    const double b = Norm3(v + 3);
    const double c = Norm3(v + 6);
    return a > b ? (a > c ? a : c) : (b > c ? b : c);
}

// One time step of a velocity v heading for the target u at the rate rise
// while it increases and fall while it decreases; a rate not above kTiny
// means no ramp (the velocity jumps to the target). The target is reached
// exactly within the step where the ramp gets there. Answers the distance
// travelled; v becomes the velocity at the end of the step.
inline double RampTowards(double& v, double u, double rise, double fall, double dt)
{
    const double m = v;
    if (std::fabs(m - u) < kTiny)
        return m * dt;
    const bool rising = m < u;
    const double rate = rising ? rise : fall;
    if (rate < kTiny) {
        v = u;
        return u * dt;
    }
    const double a = rising ? rate : -rate;
    if (rising ? m + rate * dt <= u + kTiny : m - rate * dt >= u - kTiny) {
        v = m + a * dt;
        return m * dt + a * dt * dt / 2.0;
    }
    const double tau = std::fabs(u - m) / rate;
    v = u;
    return m * tau + a * tau * tau / 2.0 + u * (dt - tau);
}

// Where each group's main part begins and ends, as fractions of the move.
struct GroupSpans {
    double start[3];
    double end[3];
    double total[3];
};

inline GroupSpans SpansOf(const MotionCmd::Data& c)
{
    GroupSpans spans{};
    for (int g = 0; g < 3; ++g) {
        const double total = GroupTotal(c, g);
        spans.total[g] = total;
        spans.start[g] = total > 0.0 ? StartLength(c, g) / total : 0.0;
        spans.end[g] = total > 0.0 ? 1.0 - EndLength(c, g) / total : 1.0;
    }
    return spans;
}

enum class Part { Start, Main, End };

// The part of group g that a region from lo to hi (fractions of the move)
// lies in. Regions are cut at every group's part boundaries, so a region
// lies wholly in one part of each group.
inline Part PartOf(const GroupSpans& spans, int g, double lo, double hi)
{
    if (hi <= spans.start[g] + kTiny)
        return Part::Start;
    if (lo >= spans.end[g] - kTiny)
        return Part::End;
    return Part::Main;
}

// Start and end fraction of region r of a move.
inline double RegionLow(const MotionCmd::Data& c, int r) { return r > 0 ? c.move.regionEnd[r - 1] : 0.0; }
inline double RegionHigh(const MotionCmd::Data& c, int r) { return c.move.regionEnd[r]; }

} // namespace InterpGeometry
