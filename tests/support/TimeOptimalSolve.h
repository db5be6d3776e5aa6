#pragma once
// The fastest traversal of a path sampled at path positions s_0 <= ... <= s_n
// under every axis's acceleration limit and a speed cap per sample: the
// reachability method of time-optimal path parameterisation.
//
// The state is x = (ds/dt)^2, the control u = d2s/dt2, held over each step:
// x_{i+1} = x_i + 2 u_i (s_{i+1} - s_i). At sample i every axis j keeps
//   |q_j'(s_i) u_i + q_j''(s_i) x_i| <= A_j,
// and x_i <= cap_i (feeds and axis speeds; 0 where the path stops). The
// traversal takes sum 2 ds_i / (sqrt x_i + sqrt x_{i+1}).
//
// A corner is where the path turns within one cycle dt: two samples at the
// same s, the tangent q_b' before and q_a' after; the speed goes on, the
// axis velocities jump by v (q_a' - q_b'). The cycle that holds the jump
// holds the path acceleration of the step before or after it too, and any
// share of the jump (where the corner falls within the cycle), so both
// steps keep, with c_j = (q_aj' - q_bj') / dt and their own tangent,
//   |q_j' u_i + q_j'' x_i + c_j sqrt(x_i)| <= A_j
// as well as the rows without the jump; and as the speed changes by u dt
// within the cycle, with q_j' +- (q_aj' - q_bj') in place of q_j' too. A
// corner that turns an axis by more than half its speed is passed at rest
// (at the few mm/s such a corner allows, the speed would change within the
// cycle by as much as it is).
//
// The backward pass gives each sample the largest state from which the end
// can still be reached at rest: the states controllable at sample i are the
// projection of a convex set of (state, control) pairs, [0, X_i], and X_i
// is a linear programme in two variables. The forward pass starts at rest
// and takes the largest control that lands in the next sample's [0, X_i].
//
// Why that is the optimum of this discretised problem: the time falls in
// every x_i, so a profile at least as fast as every admissible one at every
// sample is the fastest. The forward pass's profile is such a greatest one
// by induction. Any admissible profile has x_i <= x*_i; the reach
// phi(x) = min(X_{i+1}, x + 2 ds U_i(x)) (U_i the least of the control's
// upper bounds, each linear in x) is concave, so where phi does not fall at
// x*_i no state below x*_i reaches further than x*_{i+1}. It falls only
// where the binding bound tightens faster with speed than the step gains
// from it (an axis nearly across the path that the path bends hard in one
// step, and the steps at a corner); Profile::unproven counts those steps.
// There a profile a little slower at s_i may be a little faster after it,
// and the forward pass is admissible but not quite the optimum (below 1e-5
// of the time on the paths checked against an outside solver).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace motionprograms {
namespace timeoptimal {

// One sample of the path: q' and q'' of every axis, the speed cap, and at
// either step next to a corner the velocity jump per unit speed and cycle.
struct Node {
    double s = 0.0;
    double cap = 0.0; // largest squared path speed
    double tangent[9] = {};
    double bend[9] = {};
    double bendBefore[9] = {}; // the bend where the piece before ends here
    double jump[9] = {};
    bool corner = false; // jump holds
    // The path's own acceleration limit where it applies (0 none): the
    // tangential acceleration within it, and the centripetal one of the
    // most bent group that counts in the path (its bend, pathBend).
    double pathAccel = 0.0;
    double pathBend = 0.0;
};

// The path's own speed and acceleration limits, beside the axes' (0 none).
struct PathLimits {
    double speed = 0.0;
    double accel = 0.0;
};

struct Limits {
    double accel[9] = {};
    double dt = 0.001; // the cycle a corner's velocity jump happens in
};

struct Profile {
    std::vector<double> x; // squared path speed at every node
    double time = 0.0;
    int unproven = 0; // steps where the greatest-profile argument does not hold
};

// A linear programme in a state z >= 0 and a control y: rows a y + b z <= c
// with c >= 0 (rest, y = z = 0, is always admissible). The control's bounds
// at z are Lower(z) <= y <= Upper(z); the largest admissible z is where
// Upper - Lower (concave) falls to 0.
class Rows {
public:
    void Clear()
    {
        count = 0;
        zCap = 1e300;
    }
    void Add(double a, double b, double c)
    {
        if (std::fabs(a) <= 1e-12) {
            if (b > 0.0)
                zCap = std::min(zCap, c / b);
            return;
        }
        rows[count++] = { a, b, c };
    }
    void CapZ(double cap) { zCap = std::min(zCap, cap); }
    double ZCap() const { return zCap; }

    // The tightest upper bound of the control at z; `slope` its slope in z
    // just below z (ties go to the steepest rising bound, the one that binds
    // below z).
    double Upper(double z, double* slope = nullptr) const
    {
        double best = 1e300, bestSlope = 0.0;
        for (int k = 0; k < count; ++k) {
            const Row& r = rows[k];
            if (r.a <= 0.0)
                continue;
            const double v = (r.c - r.b * z) / r.a;
            const double sl = -r.b / r.a;
            if (v < best - Tie(best) || (v <= best + Tie(best) && sl > bestSlope)) {
                best = v;
                bestSlope = sl;
            }
        }
        if (slope != nullptr)
            *slope = bestSlope;
        return best;
    }
    double Lower(double z, double* slope = nullptr) const
    {
        double best = -1e300, bestSlope = 0.0;
        for (int k = 0; k < count; ++k) {
            const Row& r = rows[k];
            if (r.a >= 0.0)
                continue;
            const double v = (r.c - r.b * z) / r.a;
            const double sl = -r.b / r.a;
            if (v > best + Tie(best) || (v >= best - Tie(best) && sl < bestSlope)) {
                best = v;
                bestSlope = sl;
            }
        }
        if (slope != nullptr)
            *slope = bestSlope;
        return best;
    }

    // The largest admissible z. Newton's method from the right on the
    // concave, piecewise linear Upper - Lower: each step's line lies above
    // it, so the steps never pass the root, and they end once the binding
    // rows stay the same.
    double LargestZ() const
    {
        double z = zCap;
        for (int it = 0; it < 200; ++it) {
            double su, sl;
            const double up = Upper(z, &su);
            const double lo = Lower(z, &sl);
            const double gap = up - lo;
            if (Meets(up, lo))
                return z;
            const double fall = sl - su; // -(slope of the gap), > 0 here
            if (!(fall > 0.0))
                break;
            const double next = std::max(0.0, z + gap / fall);
            if (!(next < z))
                break;
            z = next;
        }
        // Not settled (rounding at a kink): halve the bracket [0, z].
        double lo = 0.0, hi = z;
        for (int it = 0; it < 100; ++it) {
            const double mid = 0.5 * (lo + hi);
            (Meets(Upper(mid), Lower(mid)) ? lo : hi) = mid;
        }
        return lo;
    }
    // The bounds leave room for a control, to rounding (landing at rest
    // makes the two landing rows one line).
    static bool Meets(double upper, double lower)
    {
        return upper - lower >= -1e-12 * (1.0 + std::fabs(upper) + std::fabs(lower));
    }

private:
    struct Row {
        double a, b, c;
    };
    static double Tie(double v) { return 1e-12 * (1.0 + std::fabs(v)); }
    Row rows[96];
    int count = 0;
    double zCap = 1e300;
};

// The rows of the step from sample n over ds in terms of (u, x), landing in
// [0, next]; at a corner with the jump's term for the state x.
inline void StepRows(const Node& n, const Limits& limits, double ds, double next, double x, Rows& rows)
{
    rows.Clear();
    rows.CapZ(n.cap);
    rows.Add(2.0 * ds, 1.0, next);
    rows.Add(-2.0 * ds, -1.0, 0.0);
    if (!(ds > 0.0))
        return; // two samples at one place: the state goes on
    const double v = std::sqrt(x);
    if (n.pathAccel > 0.0) {
        rows.Add(1.0, 0.0, n.pathAccel);
        rows.Add(-1.0, 0.0, n.pathAccel);
        if (n.pathBend > 0.0)
            rows.CapZ(n.pathAccel / n.pathBend);
    }
    for (int j = 0; j < 9; ++j) {
        if (n.tangent[j] != 0.0 || n.bend[j] != 0.0) {
            rows.Add(n.tangent[j], n.bend[j], limits.accel[j]);
            rows.Add(-n.tangent[j], -n.bend[j], limits.accel[j]);
        }
        if (n.bendBefore[j] != n.bend[j] && n.bendBefore[j] != 0.0) {
            rows.Add(n.tangent[j], n.bendBefore[j], limits.accel[j]);
            rows.Add(-n.tangent[j], -n.bendBefore[j], limits.accel[j]);
        }
        if (!n.corner)
            continue;
        // With the jump, whichever share of it falls into the cycle: its
        // terms taken at x itself.
        const double load = n.bend[j] * x + n.jump[j] * v;
        if (std::fabs(load) > limits.accel[j])
            rows.CapZ(-1.0);
        // The speed the jump happens at is within one cycle's change of the
        // sample's: u dt either way.
        const double change = n.jump[j] * limits.dt;
        for (double t : { n.tangent[j], n.tangent[j] + change, n.tangent[j] - change }) {
            rows.Add(t, 0.0, limits.accel[j] - load);
            rows.Add(-t, 0.0, limits.accel[j] + load);
        }
    }
}

// Whether state x at sample n has a control that lands in [0, next].
inline bool Admissible(const Node& n, const Limits& limits, double ds, double next, double x, Rows& rows)
{
    StepRows(n, limits, ds, next, x, rows);
    if (!(x <= rows.ZCap()))
        return false;
    return Rows::Meets(rows.Upper(x), rows.Lower(x));
}

// The largest state at sample n that lands in [0, next].
inline double Controllable(const Node& n, const Limits& limits, double ds, double next, Rows& rows)
{
    if (!n.corner) {
        StepRows(n, limits, ds, next, 0.0, rows);
        return rows.LargestZ();
    }
    // The jump's term is not linear in x: halve the speeds (the admissible
    // speeds are an interval from rest, a projection of a convex set in
    // speed and control).
    double lo = 0.0, hi = std::sqrt(std::min(n.cap, 1e12));
    if (Admissible(n, limits, ds, next, hi * hi, rows))
        return hi * hi;
    for (int it = 0; it < 64; ++it) {
        const double mid = 0.5 * (lo + hi);
        (Admissible(n, limits, ds, next, mid * mid, rows) ? lo : hi) = mid;
    }
    return lo * lo;
}

// A step at constant path acceleration takes 2 ds / (v_i + v_{i+1}). One
// that must start and end at rest (next to a stop, a sample the path bends
// so hard at that only rest is admissible there) would take for ever: it
// takes the time of speeding up over half of it and braking over the other
// half as fast as the axes allow along it.
inline double StepTime(const Node& n, const Limits& limits, double ds, double x0, double x1)
{
    if (!(ds > 0.0))
        return 0.0;
    const double v = std::sqrt(x0) + std::sqrt(x1);
    double most = n.pathAccel > 0.0 ? n.pathAccel : 1e300;
    for (int j = 0; j < 9; ++j)
        if (std::fabs(n.tangent[j]) > 1e-9)
            most = std::min(most, limits.accel[j] / std::fabs(n.tangent[j]));
    if (x0 + x1 > 1e-12)
        return 2.0 * ds / v;
    return most < 1e300 ? 2.0 * std::sqrt(ds / most) : 0.0;
}

inline Profile Solve(const std::vector<Node>& nodes, const Limits& limits)
{
    Profile p;
    const size_t n = nodes.size();
    p.x.assign(n, 0.0);
    if (n < 2)
        return p;
    // Backward: the largest controllable state of every node; the end is at rest.
    std::vector<double> X(n, 0.0);
    Rows rows;
    for (size_t i = n - 1; i-- > 0;)
        X[i] = Controllable(nodes[i], limits, nodes[i + 1].s - nodes[i].s, X[i + 1], rows);
    // Forward from rest: the largest control that stays controllable.
    for (size_t i = 0; i + 1 < n; ++i) {
        const Node& a = nodes[i];
        const double x = std::min(p.x[i], X[i]);
        const double ds = nodes[i + 1].s - a.s;
        StepRows(a, limits, ds, X[i + 1], x, rows);
        double slope;
        const double u = rows.Upper(x, &slope);
        const double next = std::clamp(x + 2.0 * ds * u, 0.0, X[i + 1]);
        // Does the reach x + 2 ds u(x) fall with x?
        const bool falls = a.corner || 1.0 + 2.0 * ds * slope < -1e-9;
        if (ds > 0.0 && falls && next < X[i + 1] * (1.0 - 1e-9) && x > 0.0)
            ++p.unproven;
        p.x[i + 1] = next;
    }
    p.x[n - 1] = 0.0;
    for (size_t i = 0; i + 1 < n; ++i)
        p.time += StepTime(nodes[i], limits, nodes[i + 1].s - nodes[i].s, p.x[i], p.x[i + 1]);
    return p;
}

} // namespace timeoptimal
} // namespace motionprograms
