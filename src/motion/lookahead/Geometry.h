#pragma once
// Small vector and angle helpers of the look-ahead geometry. Positions and
// directions are nine-value arrays, three components per axis group (XYZ,
// ABC, UVW); group g owns the components 3g .. 3g + 2.
#include "interpreter/record/MotionCmd.h"

#include <cmath>

namespace Lookahead {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Every comparison of the look-ahead geometry uses this tolerance.
constexpr double kEps = 1e-10;

constexpr int kGroups = 3;
constexpr int kAxes = 9;

inline double Clamp1(double x) { return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x); }
// acos and asin of a computed ratio: rounding may carry it a little beyond
// +-1, which must not turn into NaN.
inline double SafeAcos(double x) { return std::acos(Clamp1(x)); }
inline double SafeAsin(double x) { return std::asin(Clamp1(x)); }

// b - a brought into (-pi, pi].
double DeltaAngle(double a, double b);
// x brought into (-pi, pi].
inline double WrapAngle(double x) { return DeltaAngle(0.0, x); }
// 1 for x >= 0, else -1.
inline double Sgn(double x) { return x >= 0.0 ? 1.0 : -1.0; }

inline double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Norm3(const double* v) { return std::sqrt(Dot3(v, v)); }
inline double Distance3(const double* a, const double* b)
{
    const double d[3] = { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
    return Norm3(d);
}
void Cross3(const double* a, const double* b, double* out);

// Turns the in-plane pair (first, second) of v by phi.
void TurnInPlane(double* v, const MotionCmd::PlaneAxes& axes, double phi);
// Polar angle of v in the plane: atan2 of its second and first in-plane component.
inline double PlaneAngle(const double* v, const MotionCmd::PlaneAxes& axes)
{
    return std::atan2(v[axes.second], v[axes.first]);
}

// The segment that runs last in a command: its last sub-record, or the
// command itself when it has none.
MotionCmd::Data* LastSegment(MotionCmd::Data* cmd);

// Clears group g of a transition block: its point, length, centre, axis and
// angles, and its radius too when asked (the per-axis dir or backlashDir
// values stay).
void ClearTransitionGroup(MotionCmd::TransitionBlock& t, int g, bool withRadius);

// Whether every geometric field of a move that the planner reads is finite
// (a damaged record may carry NaN or infinite values). True for non-moves.
bool HasFiniteGeometry(const MotionCmd::Data& cmd);

inline bool IsArc(const MotionCmd::Data& cmd) { return cmd.type == MotionCmd::MoveArc; }
inline bool IsLine(const MotionCmd::Data& cmd) { return cmd.type == MotionCmd::MoveLine; }

} // namespace Lookahead
