#pragma once
// The time a time-optimal traversal of a run's path needs under the same
// limits.
//
// The path. The run's points lie on the path; between two points of one
// move it runs on a smooth curve (a line or an arc in every group), which a
// cubic through the neighbouring points of that move follows closely. Where
// one move hands over to the next within a cycle, the two points around it
// lie on different moves; where their curves do not join smoothly (the
// groups change their shares of the path, a reversal)
// the path turns where the moves meet: the curves of both moves are
// extended until they meet, and the corner there is part of the path (a
// chord across it would spread the turn over two cycles).
//
// The traversal. The points (and the corners) are the samples of the path
// the fastest traversal is solved on (TimeOptimalSolve.h): at every sample
// each axis's acceleration, tangential and centripetal together, is within
// its limit; every axis keeps its speed limit and the path its programmed
// speed (and, where given, the path's own speed and acceleration limits,
// tangential and centripetal each); a corner's velocity jump fits into one cycle's acceleration; the
// traversal starts and ends at rest, and passes at rest where the path
// stops.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/TimeOptimalSolve.h"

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
// move, the move's ring slot, and whether the run stands still there.
struct PathSample {
    double pos[9];
    double feed;
    int ring;
    bool stop;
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

    void Add(const double* p, double feed, int ring, bool stop = false)
    {
        PathSample& last = samples.back();
        double d2 = 0.0;
        for (int i = 0; i < 9; ++i)
            d2 += (p[i] - last.pos[i]) * (p[i] - last.pos[i]);
        if (d2 <= 1e-20) {
            last.stop = last.stop || stop;
            return;
        }
        PathSample s{};
        std::copy(p, p + 9, s.pos);
        s.feed = feed;
        s.ring = ring;
        s.stop = stop;
        samples.push_back(s);
        if (samples.size() == 2)
            samples.front().ring = ring; // the start belongs to the first move
    }

    std::vector<PathSample> samples;
};

namespace timeoptimal {

// Where a curve through up to four points (at path positions t) stands at
// position x.
//
// Or a cubic from two points and the tangents there (Hermite): the path
// through the points of a move with the tangents of its neighbouring
// pieces, so that its direction goes on smoothly from one piece to the next.
struct Stencil {
    int count = 0;
    double t[4];
    const double* p[4];
    bool hermite = false;
    double m0[9], m1[9]; // tangents at t[0] and t[1]

    static Stencil Hermite(double t0, const double* p0, const double* tangent0, double t1, const double* p1,
                           const double* tangent1)
    {
        Stencil c;
        c.hermite = true;
        c.count = 2;
        c.t[0] = t0, c.t[1] = t1;
        c.p[0] = p0, c.p[1] = p1;
        std::copy(tangent0, tangent0 + 9, c.m0);
        std::copy(tangent1, tangent1 + 9, c.m1);
        return c;
    }

    void Add(double at, const double* point)
    {
        t[count] = at;
        p[count] = point;
        ++count;
    }
    void At(double x, double* out) const
    {
        if (hermite) {
            HermiteAt(x, out, nullptr, nullptr);
            return;
        }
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
    // The curve's first and second derivatives at x (zero beyond its degree).
    void Derivatives(double x, double* d1, double* d2) const
    {
        if (hermite) {
            HermiteAt(x, nullptr, d1, d2);
            return;
        }
        std::fill(d1, d1 + 9, 0.0);
        std::fill(d2, d2 + 9, 0.0);
        for (int i = 0; i < count; ++i) {
            double denominator = 1.0;
            for (int j = 0; j < count; ++j)
                if (j != i)
                    denominator *= t[i] - t[j];
            // Sums over the products leaving out one factor, then two.
            double w1 = 0.0, w2 = 0.0;
            for (int k = 0; k < count; ++k) {
                if (k == i)
                    continue;
                double rest = 1.0;
                for (int j = 0; j < count; ++j)
                    if (j != i && j != k)
                        rest *= x - t[j];
                w1 += rest;
                for (int l = 0; l < count; ++l) {
                    if (l == i || l == k)
                        continue;
                    double rest2 = 1.0;
                    for (int j = 0; j < count; ++j)
                        if (j != i && j != k && j != l)
                            rest2 *= x - t[j];
                    w2 += rest2;
                }
            }
            // The weights sum to 0: taken against the first point, the
            // coordinates' size does not round the differences away.
            for (int c = 0; c < 9; ++c) {
                const double d = p[i][c] - p[0][c];
                d1[c] += w1 / denominator * d;
                d2[c] += w2 / denominator * d;
            }
        }
    }

private:
    void HermiteAt(double x, double* out, double* d1, double* d2) const
    {
        const double h = t[1] - t[0];
        const double u = h > 0.0 ? (x - t[0]) / h : 0.0;
        const double u2 = u * u, u3 = u2 * u;
        for (int c = 0; c < 9; ++c) {
            const double chord = p[1][c] - p[0][c];
            if (out != nullptr)
                out[c] = p[0][c] + (u3 - 2 * u2 + u) * h * m0[c] + (-2 * u3 + 3 * u2) * chord + (u3 - u2) * h * m1[c];
            if (d1 != nullptr)
                d1[c] = (3 * u2 - 4 * u + 1) * m0[c] + (-6 * u2 + 6 * u) * chord / h + (3 * u2 - 2 * u) * m1[c];
            if (d2 != nullptr)
                d2[c] = ((6 * u - 4) * m0[c] + (-12 * u + 6) * chord / h + (6 * u - 2) * m1[c]) / h;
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
    // Where the limits are judged: path position, the piece the curve
    // there is taken from, and what kind of sample it is.
    enum class Kind : uint8_t { Smooth, BeforeCorner, AfterCorner };
    struct Sample {
        double s;
        size_t piece;
        Kind kind;
        bool stop;
        long point; // the run's point it stands at (-1 none)
    };
    std::vector<Sample> nodes;
    // At every point of the run, the bend of the quadratic through it and
    // its neighbours: the bend the cycles see that pass it.
    std::vector<std::array<double, 9>> pointBend;
    int corners = 0;

    // Whether a group counts in the path length, and so takes the path's
    // own limits.
    bool Counted(int group) const { return allGroups || group != 1; }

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

    // A move that turns back by more than a right angle, so sharply that
    // the curves' extensions do not meet between the two points (a
    // reversal): the run all but stood still at the turn, the corner is
    // taken at the last point of the first move.
    static bool TurnsBack(const Stencil& A, double ea, const Stencil& B, double sb, double chord, double& a,
                          double& b)
    {
        if (A.count < 2 || B.count < 2 || !(chord > 0.0))
            return false;
        const double h = 1e-3 * chord;
        double ta[9], tb[9];
        Tangent(A, ea, h, ta);
        Tangent(B, sb, h, tb);
        double dot = 0.0;
        for (int k = 0; k < 9; ++k)
            dot += ta[k] * tb[k];
        if (!(dot < 0.0))
            return false;
        a = 0.0;
        b = chord;
        return true;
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
            if (s[k + 1].ring == s[k].ring)
                continue;
            const Stencil A = End(s, at, moveFrom[k], k, true);
            const Stencil B = End(s, at, k + 1, moveTo[k + 1], false);
            const double chord = at[k + 1] - at[k];
            double a = 0.0, b = 0.0;
            if ((SharesChange(s, k) && Meet(A, at[k], B, at[k + 1], chord, a, b)) ||
                TurnsBack(A, at[k], B, at[k + 1], chord, a, b)) {
                corner[k] = 1;
                cornerA[k] = a;
                cornerB[k] = b;
                ++corners;
            }
        }
        const std::vector<uint8_t>& apart = corner;
        // Smooth runs: from one corner to the next.
        std::vector<size_t> runFrom(m), runTo(m);
        for (size_t k = 0; k < m;) {
            size_t e = k;
            while (e + 1 < m && apart[e] == 0)
                ++e;
            for (size_t j = k; j <= e; ++j) {
                runFrom[j] = k;
                runTo[j] = e;
            }
            k = e + 1;
        }
        // The tangent at every point: the quadratic through it and its
        // neighbours of the same run.
        std::vector<std::array<double, 9>> tangent(m);
        pointBend.resize(m);
        for (size_t k = 0; k < m; ++k) {
            size_t lo = std::max(runFrom[k], k > 0 ? k - 1 : 0);
            size_t hi = std::min(runTo[k], k + 1);
            if (lo == k)
                hi = std::min(runTo[k], k + 2);
            else if (hi == k)
                lo = std::max(runFrom[k], k >= 2 ? k - 2 : 0);
            Stencil c;
            for (size_t j = lo; j <= hi; ++j)
                c.Add(at[j], s[j].pos);
            if (c.count >= 2)
                c.Derivatives(at[k], tangent[k].data(), pointBend[k].data());
            else
                tangent[k].fill(0.0), pointBend[k].fill(0.0);
        }
        pieces.reserve(m + 2 * static_cast<size_t>(corners));
        nodes.reserve(m + 2 * static_cast<size_t>(corners) + 4096);
        double S = 0.0;
        for (size_t k = 0; k + 1 < m; ++k) {
            const double feedA = s[k].feed > 0.0 ? s[k].feed : s[k + 1].feed;
            if (corner[k] == 0) {
                Piece p;
                p.start = S;
                p.length = at[k + 1] - at[k];
                p.offset = at[k] - S;
                p.feed = s[k + 1].feed;
                p.curve = Stencil::Hermite(at[k], s[k].pos, tangent[k].data(), at[k + 1], s[k + 1].pos,
                                           tangent[k + 1].data());
                AddNode(S, pieces.size(), Kind::Smooth, s[k].stop, static_cast<long>(k));
                if (s[k + 1].ring != s[k].ring) {
                    // The worst cycle lies where the moves meet, somewhere in this chord.
                    for (double f : { 0.25, 0.5, 0.75 })
                        AddNode(S + f * p.length, pieces.size(), Kind::Smooth, false);
                }
                pieces.push_back(p);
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
            // Pieces of length 0 keep the curves on both sides of a corner
            // at a point of the run.
            if (a > 0.0)
                AddNode(S, pieces.size(), Kind::Smooth, s[k].stop);
            AddNode(S + a, pieces.size(), Kind::BeforeCorner, a > 0.0 ? false : s[k].stop);
            pieces.push_back(pa);
            AddNode(S + a, pieces.size(), Kind::AfterCorner, false);
            pieces.push_back(pb);
            S += a + b;
        }
        AddNode(S, pieces.size() - 1, Kind::Smooth, s[m - 1].stop, static_cast<long>(m - 1));
    }

    // A smooth sample where the one before already stands (after a corner
    // at a point of the run) adds nothing.
    void AddNode(double at, size_t piece, Kind kind, bool stop, long point = -1)
    {
        if (kind == Kind::Smooth && !nodes.empty() && nodes.back().kind != Kind::BeforeCorner &&
            !(at > nodes.back().s)) {
            nodes.back().stop = nodes.back().stop || stop;
            return;
        }
        nodes.push_back({ at, piece, kind, stop, point });
    }
};

// The curve's derivatives on piece k at path position s.
inline void PieceDerivatives(const Geometry& path, size_t k, double s, double* d1, double* d2)
{
    const Piece& p = path.pieces[k];
    p.curve.Derivatives(std::clamp(s, p.start, p.start + p.length) + p.offset, d1, d2);
}

// The samples the traversal is solved on: q' and q'' of every axis from the
// curve there, the speed cap from the feeds and the axis speeds (a smooth
// sample where one piece ends and the next starts keeps both pieces'
// bends and caps: the bend of a piece changes along it, the most at its
// ends).
//
// Where the tangent changes at a sample (a corner; or where one piece's
// curve hands over to the next one's, whose tangents differ a little, most
// where a blend shorter than a step lies between two points), the path
// turns within a cycle there: the steps on both sides of it carry the jump
// per cycle dt, or it is passed at rest where it turns an axis by more than
// half its speed. Jumps too small to matter at the sample's top speed
// (1e-3 of an acceleration limit) are left out.
inline std::vector<Node> BuildNodes(const Geometry& path, const double* speedLimit, const double* accelLimit,
                                    double dt, const PathLimits& pathLimits = {})
{
    std::vector<Node> nodes(path.nodes.size());
    // Where a group that counts in the path length moves, the path keeps
    // its own speed and acceleration limits (a pure ABC move of an
    // interpolator that measures XYZ and UVW does not).
    const auto applyPath = [&](Node& n) {
        double bend = 0.0;
        bool counted = false;
        for (int g = 0; g < 3; ++g) {
            if (!path.Counted(g))
                continue;
            double t2 = 0.0, b2 = 0.0, bb2 = 0.0;
            for (int k = 3 * g; k < 3 * g + 3; ++k) {
                t2 += n.tangent[k] * n.tangent[k];
                b2 += n.bend[k] * n.bend[k];
                bb2 += n.bendBefore[k] * n.bendBefore[k];
            }
            if (t2 > 1e-18) {
                counted = true;
                bend = std::max({ bend, std::sqrt(b2), std::sqrt(bb2) });
            }
        }
        if (!counted)
            return;
        if (pathLimits.speed > 0.0)
            n.cap = std::min(n.cap, pathLimits.speed * pathLimits.speed);
        if (pathLimits.accel > 0.0) {
            n.pathAccel = pathLimits.accel;
            n.pathBend = bend;
        }
    };
    const auto capFrom = [&](const Piece& piece, const double* tangent, double cap) {
        if (piece.feed > 1e-9)
            cap = std::min(cap, piece.feed * piece.feed);
        for (int j = 0; j < 9; ++j) {
            const double u = std::fabs(tangent[j]);
            if (u > 1e-9)
                cap = std::min(cap, speedLimit[j] * speedLimit[j] / (u * u));
        }
        return cap;
    };
    // The tangent's change at each sample.
    std::vector<std::array<double, 9>> turn(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Geometry::Sample& g = path.nodes[i];
        Node& n = nodes[i];
        n.s = g.s;
        PieceDerivatives(path, g.piece, g.s, n.tangent, n.bend);
        const bool atPoint = g.point >= 0 && path.pieces[g.piece].curve.hermite;
        if (atPoint)
            std::copy(path.pointBend[g.point].begin(), path.pointBend[g.point].end(), n.bend);
        n.cap = capFrom(path.pieces[g.piece], n.tangent, 1e18);
        turn[i].fill(0.0);
        if (g.kind == Geometry::Kind::Smooth && g.piece > 0 && !(g.s > path.pieces[g.piece].start)) {
            double before[9], bend[9];
            PieceDerivatives(path, g.piece - 1, g.s, before, bend);
            n.cap = capFrom(path.pieces[g.piece - 1], before, n.cap);
            if (!atPoint)
                std::copy(bend, bend + 9, n.bendBefore);
            for (int j = 0; j < 9; ++j)
                turn[i][j] = n.tangent[j] - before[j];
        }
        if (g.kind == Geometry::Kind::AfterCorner && i > 0)
            for (int j = 0; j < 9; ++j)
                turn[i][j] = n.tangent[j] - nodes[i - 1].tangent[j];
        applyPath(n);
        if (g.stop)
            n.cap = 0.0;
    }
    for (size_t i = 1; i < nodes.size(); ++i) {
        // The samples the path turns between: at a corner the one before it
        // and the one after.
        const bool corner = path.nodes[i].kind == Geometry::Kind::AfterCorner;
        const size_t at = corner ? i - 1 : i;
        const double top = std::sqrt(std::min(nodes[at].cap, nodes[i].cap));
        double most = 0.0;
        bool matters = false;
        for (int j = 0; j < 9; ++j) {
            most = std::max(most, std::fabs(turn[i][j]));
            matters = matters || std::fabs(turn[i][j]) * top / dt > 1e-3 * accelLimit[j];
        }
        if (!matters)
            continue;
        if (most > 0.5) {
            nodes[at].cap = nodes[i].cap = 0.0;
            continue;
        }
        for (size_t k : { at - 1, i }) {
            if (at == 0 && k == at - 1)
                continue;
            Node& n = nodes[k];
            n.corner = true;
            for (int j = 0; j < 9; ++j) {
                const double jump = turn[i][j] / dt;
                if (std::fabs(jump) > std::fabs(n.jump[j]))
                    n.jump[j] = jump;
            }
        }
    }
    return nodes;
}

} // namespace timeoptimal

// The fastest traversal of a run's path: its samples and the solved profile.
struct Traversal {
    std::vector<timeoptimal::Node> nodes;
    timeoptimal::Profile profile;
};

inline Traversal TimeOptimalTraversal(const timeoptimal::Geometry& path, const double* speedLimit,
                                      const double* accelLimit, double dt,
                                      const timeoptimal::PathLimits& pathLimits = {})
{
    Traversal t;
    if (path.pieces.empty())
        return t;
    t.nodes = timeoptimal::BuildNodes(path, speedLimit, accelLimit, dt, pathLimits);
    timeoptimal::Limits limits;
    std::copy(accelLimit, accelLimit + 9, limits.accel);
    limits.dt = dt;
    t.profile = timeoptimal::Solve(t.nodes, limits);
    return t;
}

inline double TimeOptimal(const std::vector<PathSample>& samples, bool allGroups, const double* speedLimit,
                          const double* accelLimit, double dt, int* corners = nullptr)
{
    const timeoptimal::Geometry path(samples, allGroups);
    if (corners != nullptr)
        *corners = path.corners;
    return TimeOptimalTraversal(path, speedLimit, accelLimit, dt).profile.time;
}

} // namespace motionprograms
