#pragma once
// The time a time-optimal traversal of a run's path needs under the same
// limits, discretised as the interpolators are: each cycle of length dt
// the machine moves on by v dt, and an axis's velocity may change from one
// cycle to the next by at most its acceleration limit times dt.
//
// The path. The run's points lie on the path; between two points of one
// move it runs on a smooth curve (a line or an arc in every group), which a
// cubic through the neighbouring points of that move follows closely. Where
// one move hands over to the next within a cycle, the two points around it
// lie on different moves and the path turns where the moves meet: the
// curves of both moves are extended until they meet, and the corner there
// is part of the path (a chord across it would spread the turn over two
// cycles).
//
// The limits. At path position S with path speed v, one cycle's travel is
// w = v dt, and at constant speed an axis's velocity changes between the
// cycles before and after S by (P(S + w) - 2 P(S) + P(S - w)) / dt: on a
// curve that is the centripetal acceleration, at a corner the velocity jump.
// With the path acceleration s'' along the direction u,
//   |s'' u_j + (P_j(S + w) - 2 P_j(S) + P_j(S - w)) / dt^2| <= A_j
// for every axis j; every axis keeps its speed limit and the path its
// programmed speed. A forward pass from rest at the highest acceleration
// and a backward pass to rest at the highest deceleration give the fastest
// traversal.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace motionprograms {

// The length of a path step in the metric an interpolator measures its path
// speed in: the longest group, of XYZ and UVW only (ABC when neither moves)
// unless every group counts.
inline double PathMetric(const double* delta, bool allGroups)
{
    double g[3] = {};
    for (int i = 0; i < 9; ++i)
        g[i / 3] += delta[i] * delta[i];
    for (double& x : g)
        x = std::sqrt(x);
    if (allGroups)
        return std::max({ g[0], g[1], g[2] });
    const double counted = std::max(g[0], g[2]);
    return counted > 1e-11 ? counted : g[1];
}

// The points of a run: where each stands, the programmed path speed of its
// move and the move's ring slot.
struct PathSample {
    double pos[9];
    double feed;
    int ring;
};

class PathRecorder {
public:
    explicit PathRecorder(const double* start)
    {
        PathSample s{};
        std::copy(start, start + 9, s.pos);
        s.ring = -1;
        samples.push_back(s);
    }

    void Add(const double* p, double feed, int ring)
    {
        const PathSample& last = samples.back();
        double d2 = 0.0;
        for (int i = 0; i < 9; ++i)
            d2 += (p[i] - last.pos[i]) * (p[i] - last.pos[i]);
        if (d2 <= 1e-20)
            return;
        PathSample s{};
        std::copy(p, p + 9, s.pos);
        s.feed = feed;
        s.ring = ring;
        samples.push_back(s);
        if (samples.size() == 2)
            samples.front().ring = ring; // the start belongs to the first move
    }

    std::vector<PathSample> samples;
};

namespace timeoptimal {

// Where a curve through up to four points (at path positions t) stands at
// position x.
struct Stencil {
    int count = 0;
    double t[4];
    const double* p[4];

    void Add(double at, const double* point)
    {
        t[count] = at;
        p[count] = point;
        ++count;
    }
    void At(double x, double* out) const
    {
        std::fill(out, out + 9, 0.0);
        for (int i = 0; i < count; ++i) {
            double w = 1.0;
            for (int j = 0; j < count; ++j)
                if (j != i)
                    w *= (x - t[j]) / (t[i] - t[j]);
            for (int k = 0; k < 9; ++k)
                out[k] += w * p[i][k];
        }
    }
};

// The path as pieces: a piece runs from path position start over length,
// along a stencil shifted by offset (the stencil's position for path
// position S is S + offset).
struct Piece {
    double start;
    double length;
    double offset;
    double feed;
    Stencil curve;
};

class Geometry {
public:
    Geometry(const std::vector<PathSample>& samples, bool allGroups)
        : allGroups(allGroups)
    {
        Build(samples);
    }

    double Length() const { return pieces.empty() ? 0.0 : pieces.back().start + pieces.back().length; }

    // The position at path position s, searched from the piece `hint`
    // (updated to the piece found).
    void At(double s, size_t& hint, double* out) const
    {
        const Piece& p = PieceAt(s, hint);
        const double x = std::clamp(s, p.start, p.start + p.length);
        p.curve.At(x + p.offset, out);
    }

    // The last piece starting at or before s (the first for s before the start).
    const Piece& PieceAt(double s, size_t& hint) const
    {
        size_t k = std::min(hint, pieces.size() - 1);
        while (k + 1 < pieces.size() && pieces[k + 1].start <= s)
            ++k;
        while (k > 0 && pieces[k].start > s)
            --k;
        hint = k;
        return pieces[k];
    }

    std::vector<Piece> pieces;
    std::vector<double> nodes; // path positions to judge the limits at
    int corners = 0;

private:
    bool allGroups;

    double Metric(const double* a, const double* b) const
    {
        double d[9];
        for (int k = 0; k < 9; ++k)
            d[k] = b[k] - a[k];
        return PathMetric(d, allGroups);
    }

    static double Distance(const double* a, const double* b)
    {
        double d2 = 0.0;
        for (int k = 0; k < 9; ++k)
            d2 += (b[k] - a[k]) * (b[k] - a[k]);
        return std::sqrt(d2);
    }

    // The curve of the move that points from..to (inclusive) belong to,
    // through up to four of them around [first, first + 1].
    static Stencil Around(const std::vector<PathSample>& s, const std::vector<double>& at, size_t from, size_t to,
                          size_t first)
    {
        Stencil c;
        const size_t lo = first > from ? first - 1 : first;
        const size_t hi = std::min(to, first + 2);
        for (size_t k = lo; k <= hi; ++k)
            c.Add(at[k], s[k].pos);
        return c;
    }

    // The last (or first) three points of a move, for extending it.
    static Stencil End(const std::vector<PathSample>& s, const std::vector<double>& at, size_t from, size_t to,
                       bool atEnd)
    {
        Stencil c;
        if (atEnd) {
            for (size_t k = to >= from + 2 ? to - 2 : from; k <= to; ++k)
                c.Add(at[k], s[k].pos);
        } else {
            for (size_t k = from; k <= std::min(to, from + 2); ++k)
                c.Add(at[k], s[k].pos);
        }
        return c;
    }

    static void Tangent(const Stencil& c, double x, double h, double* out)
    {
        double a[9], b[9];
        c.At(x - h, a);
        c.At(x + h, b);
        for (int k = 0; k < 9; ++k)
            out[k] = (b[k] - a[k]) / (2.0 * h);
    }

    // Where move A (ending at position ea) and move B (starting at sb)
    // meet: A extended by a, B taken back by b. False when they do not
    // meet in a corner within the chord between them.
    static bool Meet(const Stencil& A, double ea, const Stencil& B, double sb, double chord, double& a, double& b)
    {
        if (A.count < 2 || B.count < 2 || !(chord > 0.0))
            return false;
        const double h = 1e-3 * chord;
        double ta[9], tb[9], pa[9], pb[9];
        // Start from where the tangents meet.
        Tangent(A, ea, h, ta);
        Tangent(B, sb, h, tb);
        A.At(ea, pa);
        B.At(sb, pb);
        double aa = 0, ab = 0, bb = 0, ar = 0, br = 0;
        for (int k = 0; k < 9; ++k) {
            const double r = pb[k] - pa[k];
            aa += ta[k] * ta[k];
            ab += ta[k] * tb[k];
            bb += tb[k] * tb[k];
            ar += ta[k] * r;
            br += tb[k] * r;
        }
        // pa + a ta = pb - b tb
        double det = aa * bb - ab * ab;
        if (!(det > 1e-14 * aa * bb))
            return false; // straight on
        a = (ar * bb - ab * br) / det;
        b = (aa * br - ab * ar) / det;
        // Then along the curves themselves.
        for (int it = 0; it < 6; ++it) {
            A.At(ea + a, pa);
            B.At(sb - b, pb);
            Tangent(A, ea + a, h, ta);
            Tangent(B, sb - b, h, tb);
            aa = ab = bb = ar = br = 0.0;
            for (int k = 0; k < 9; ++k) {
                const double r = pb[k] - pa[k];
                aa += ta[k] * ta[k];
                ab += ta[k] * tb[k];
                bb += tb[k] * tb[k];
                ar += ta[k] * r;
                br += tb[k] * r;
            }
            det = aa * bb - ab * ab;
            if (!(det > 1e-14 * aa * bb))
                return false;
            a += (ar * bb - ab * br) / det;
            b += (aa * br - ab * ar) / det;
            if (!(a > -0.05 * chord && b > -0.05 * chord && a < 2.0 * chord && b < 2.0 * chord))
                return false;
        }
        A.At(ea + a, pa);
        B.At(sb - b, pb);
        if (Distance(pa, pb) > 1e-3 * chord)
            return false;
        a = std::max(a, 0.0);
        b = std::max(b, 0.0);
        // A corner only where the directions differ.
        Tangent(A, ea + a, h, ta);
        Tangent(B, sb - b, h, tb);
        double na = 0.0, nb = 0.0, turn = 0.0;
        for (int k = 0; k < 9; ++k) {
            na += ta[k] * ta[k];
            nb += tb[k] * tb[k];
        }
        na = std::sqrt(na);
        nb = std::sqrt(nb);
        for (int k = 0; k < 9; ++k)
            turn = std::max(turn, std::fabs(ta[k] / na - tb[k] / nb));
        return turn > 1e-4;
    }

    // The groups' shares of the path, of the chord from point k to k + 1.
    void Shares(const std::vector<PathSample>& s, size_t k, double* out) const
    {
        double d[9];
        for (int j = 0; j < 9; ++j)
            d[j] = s[k + 1].pos[j] - s[k].pos[j];
        const double l = PathMetric(d, allGroups);
        for (int g = 0; g < 3; ++g)
            out[g] = l > 0.0 ? std::sqrt(d[3 * g] * d[3 * g] + d[3 * g + 1] * d[3 * g + 1] + d[3 * g + 2] * d[3 * g + 2]) / l
                             : 0.0;
    }

    // Within a move every group covers the same share of the path; a move
    // that hands over to one with other shares turns the path in a corner
    // (the groups' speeds change in proportion at once). Blended corners of
    // one group and its arcs are smooth.
    bool SharesChange(const std::vector<PathSample>& s, size_t k) const
    {
        if (k < 1 || k + 2 >= s.size() || s[k - 1].ring != s[k].ring || s[k + 2].ring != s[k + 1].ring)
            return false;
        double a[3], b[3];
        Shares(s, k - 1, a);
        Shares(s, k + 1, b);
        for (int g = 0; g < 3; ++g)
            if (std::fabs(a[g] - b[g]) > 1e-4)
                return true;
        return false;
    }

    void Build(const std::vector<PathSample>& s)
    {
        const size_t m = s.size();
        if (m < 2)
            return;
        // Path positions of the points along the chords.
        std::vector<double> at(m, 0.0);
        for (size_t k = 1; k < m; ++k)
            at[k] = at[k - 1] + Metric(s[k - 1].pos, s[k].pos);
        // The moves: runs of points of one ring slot.
        std::vector<size_t> moveFrom(m), moveTo(m);
        for (size_t k = 0; k < m;) {
            size_t e = k;
            while (e + 1 < m && s[e + 1].ring == s[k].ring)
                ++e;
            for (size_t j = k; j <= e; ++j) {
                moveFrom[j] = k;
                moveTo[j] = e;
            }
            k = e + 1;
        }
        // Which hand-overs are corners; the others join their moves' curves.
        std::vector<uint8_t> corner(m, 0);
        std::vector<double> cornerA(m, 0.0), cornerB(m, 0.0);
        for (size_t k = 0; k + 1 < m; ++k) {
            if (s[k + 1].ring == s[k].ring || !SharesChange(s, k))
                continue;
            const Stencil A = End(s, at, moveFrom[k], k, true);
            const Stencil B = End(s, at, k + 1, moveTo[k + 1], false);
            double a = 0.0, b = 0.0;
            if (Meet(A, at[k], B, at[k + 1], at[k + 1] - at[k], a, b)) {
                corner[k] = 1;
                cornerA[k] = a;
                cornerB[k] = b;
                ++corners;
            }
        }
        // Smooth runs: from one corner to the next.
        std::vector<size_t> runFrom(m), runTo(m);
        for (size_t k = 0; k < m;) {
            size_t e = k;
            while (e + 1 < m && corner[e] == 0)
                ++e;
            for (size_t j = k; j <= e; ++j) {
                runFrom[j] = k;
                runTo[j] = e;
            }
            k = e + 1;
        }
        pieces.reserve(m + static_cast<size_t>(corners));
        nodes.reserve(m + static_cast<size_t>(corners) + 4096);
        double S = 0.0;
        for (size_t k = 0; k + 1 < m; ++k) {
            nodes.push_back(S);
            const double feedA = s[k].feed > 0.0 ? s[k].feed : s[k + 1].feed;
            if (corner[k] == 0) {
                Piece p;
                p.start = S;
                p.length = at[k + 1] - at[k];
                p.offset = at[k] - S;
                p.feed = s[k + 1].feed;
                p.curve = Around(s, at, runFrom[k], runTo[k + 1], k);
                const bool handover = s[k + 1].ring != s[k].ring;
                pieces.push_back(p);
                if (handover) {
                    // The worst cycle lies where the moves meet, somewhere in this chord.
                    for (double f : { 0.25, 0.5, 0.75 })
                        nodes.push_back(S + f * p.length);
                }
                S += p.length;
                continue;
            }
            const double a = cornerA[k];
            const double b = cornerB[k];
            Piece pa;
            pa.start = S;
            pa.length = a;
            pa.offset = at[k] - S;
            pa.feed = feedA;
            pa.curve = End(s, at, moveFrom[k], k, true);
            Piece pb;
            pb.start = S + a;
            pb.length = b;
            pb.offset = at[k + 1] - (S + a + b);
            pb.feed = s[k + 1].feed;
            pb.curve = End(s, at, k + 1, moveTo[k + 1], false);
            if (a > 0.0)
                pieces.push_back(pa);
            if (a > 0.0 && b > 0.0)
                nodes.push_back(S + a); // the corner
            pieces.push_back(pb);
            S += a + b;
        }
        nodes.push_back(S);
    }
};

} // namespace timeoptimal

inline double TimeOptimal(const std::vector<PathSample>& samples, bool allGroups, const double* speedLimit,
                          const double* accelLimit, double dt, int* corners = nullptr)
{
    const timeoptimal::Geometry path(samples, allGroups);
    if (corners != nullptr)
        *corners = path.corners;
    const std::vector<double>& at = path.nodes;
    const size_t n = at.size();
    if (n < 2 || path.pieces.empty())
        return 0.0;
    const double total = path.Length();
    // Each node searches its windows from the piece it lies on.
    std::vector<size_t> hint(n, 0);
    for (size_t i = 1; i < n; ++i) {
        hint[i] = hint[i - 1];
        path.PieceAt(at[i], hint[i]);
    }
    const auto position = [&](double s, size_t from, double* out) {
        size_t h = from;
        path.At(std::clamp(s, 0.0, total), h, out);
    };
    // The highest squared speed the feeds and the axes' speeds allow at each
    // node, judged on both sides of it.
    std::vector<double> cap(n, 1e18);
    for (size_t i = 0; i < n; ++i) {
        for (double side : { -1.0, 1.0 }) {
            const double h = 1e-6;
            const double s = at[i] + side * 2.0 * h;
            if (s < 0.0 || s > total)
                continue;
            size_t from = hint[i];
            const timeoptimal::Piece& piece = path.PieceAt(s, from);
            if (piece.feed > 1e-9)
                cap[i] = std::min(cap[i], piece.feed * piece.feed);
            double a[9], b[9];
            position(s - h, hint[i], a);
            position(s + h, hint[i], b);
            for (int j = 0; j < 9; ++j) {
                const double u = std::fabs(b[j] - a[j]) / (2.0 * h);
                if (u > 1e-9)
                    cap[i] = std::min(cap[i], speedLimit[j] * speedLimit[j] / (u * u));
            }
        }
    }
    // The range of s'' at node i with squared speed x; empty when lo > hi.
    const auto range = [&](size_t i, double x, double& lo, double& hi) {
        const double w = std::max(std::sqrt(x) * dt, 1e-9);
        double ahead[9], here[9], behind[9];
        position(at[i] + w, hint[i], ahead);
        position(at[i], hint[i], here);
        position(at[i] - w, hint[i], behind);
        lo = -1e18;
        hi = 1e18;
        for (int j = 0; j < 9; ++j) {
            const double bend = (ahead[j] - 2.0 * here[j] + behind[j]) / (dt * dt);
            const double u = (ahead[j] - behind[j]) / (2.0 * w);
            const double a = accelLimit[j] * (1 + 1e-12);
            if (std::fabs(u) < 1e-12) {
                if (std::fabs(bend) > a)
                    lo = 1e18;
                continue;
            }
            const double p = (-a - bend) / u;
            const double q = (a - bend) / u;
            lo = std::max(lo, std::min(p, q));
            hi = std::min(hi, std::max(p, q));
        }
    };
    // The highest squared speed at which a node can be passed at all, to
    // within 1e-5 of it; the search starts around the neighbour's.
    const auto passable = [&](size_t i, double x) {
        double lo;
        double hi;
        range(i, x, lo, hi);
        return lo <= hi;
    };
    double previous = 0.0;
    for (size_t i = 0; i < n; ++i) {
        if (passable(i, cap[i])) {
            previous = cap[i];
            continue;
        }
        double a = 0.0;
        double b = cap[i];
        if (previous > 0.0 && previous < b) {
            const double lower = previous * 0.8;
            const double upper = std::min(b, previous * 1.25);
            if (passable(i, lower)) {
                a = lower;
                if (!passable(i, upper))
                    b = upper;
                else
                    a = upper;
            } else {
                b = lower;
            }
        }
        while (b - a > 1e-5 * b) {
            const double mid = (a + b) / 2.0;
            (passable(i, mid) ? a : b) = mid;
        }
        cap[i] = previous = a;
    }
    std::vector<double> x(n, 0.0);
    for (size_t i = 0; i + 1 < n; ++i) {
        double lo;
        double hi;
        range(i, x[i], lo, hi);
        x[i + 1] = std::min(cap[i + 1], x[i] + 2.0 * (at[i + 1] - at[i]) * std::max(hi, 0.0));
    }
    x[n - 1] = 0.0;
    for (size_t i = n - 1; i > 0; --i) {
        double lo;
        double hi;
        range(i, x[i], lo, hi);
        x[i - 1] = std::min(x[i - 1], x[i] + 2.0 * (at[i] - at[i - 1]) * std::max(-lo, 0.0));
    }
    double time = 0.0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double v = std::sqrt(x[i]) + std::sqrt(x[i + 1]);
        time += v > 0.0 ? 2.0 * (at[i + 1] - at[i]) / v : 0.0;
    }
    return time;
}

} // namespace motionprograms
