// NURBS evaluation over the clamped uniform knot vector, and the plane
// geometry of biarcs: the equal-tangent-length biarc between two points with
// tangents, its pieces as the interpreter moves them, and distances to them.
#include "interpreter/exec/SplinePoints.h"

#include <algorithm>
#include <cmath>

namespace Interpreter {

namespace {

constexpr double kTangentStep = 1e-5;
constexpr double kTwoPi = 6.28318530717958647692;
// A turn this small (twice the cross product of tangent and chord, in mm)
// is a straight move.
constexpr double kStraightCross = 1e-6;
// Tighter arcs than this go out as straight moves: the arc handler refuses
// radii below 1e-4 mm, and the straight piece is off the arc by less than
// its radius.
constexpr double kMinArcRadius = 2e-4;

Vec3 Make(double x, double y)
{
    return {x, y, 0.0};
}

Vec3 Add(const Vec3& a, const Vec3& b)
{
    return Make(a.x + b.x, a.y + b.y);
}

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return Make(a.x - b.x, a.y - b.y);
}

Vec3 Scaled(const Vec3& a, double k)
{
    return Make(a.x * k, a.y * k);
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y;
}

Vec3 Unit(const Vec3& a)
{
    const double length = std::hypot(a.x, a.y);
    return length != 0.0 ? Make(a.x / length, a.y / length) : Make(a.x, a.y);
}

// The angle from a to b about the centre in the direction of travel, 0 .. 2 pi.
double TurnAngle(double from, double to, bool clockwise)
{
    double d = clockwise ? from - to : to - from;
    d = std::fmod(d, kTwoPi);
    return d < 0.0 ? d + kTwoPi : d;
}

double DistanceToSegment(const Vec3& a, const Vec3& b, const Vec3& p)
{
    const Vec3 ab = Sub(b, a);
    const double length2 = Dot(ab, ab);
    double t = length2 > 0.0 ? Dot(Sub(p, a), ab) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Vec3 q = Add(a, Scaled(ab, t));
    return std::hypot(p.x - q.x, p.y - q.y);
}

} // namespace

// ---------------------------------------------------------------------------
// NURBS

KnotVector SplinePoints::MakeKnots() const
{
    KnotVector knots(static_cast<std::size_t>(std::max(count + order, 0)));
    for (int i = 0; i < count + order; ++i) {
        if (i < order)
            knots[i] = 0;
        else if (i <= count - 1)
            knots[i] = i - order + 1;
        else
            knots[i] = count - order + 1;
    }
    return knots;
}

double SplinePoints::Basis(int i, int k, double u, const KnotVector& knots)
{
    if (k < 1 || i < 0 || static_cast<std::size_t>(i) + k >= knots.size())
        return 0.0;
    // The recursion's triangle bottom up: every N(j, m) is needed once.
    std::vector<double> n(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j)
        n[j] = knots[i + j] <= u && u <= knots[i + j + 1] ? 1.0 : 0.0;
    for (int m = 2; m <= k; ++m) {
        for (int j = 0; j + m <= k; ++j) {
            const int index = i + j;
            double value = 0.0;
            const double left = knots[index + m - 1] - knots[index];
            if (left != 0.0)
                value += (u - knots[index]) / left * n[j];
            const double right = knots[index + m] - knots[index + 1];
            if (right != 0.0)
                value += (knots[index + m] - u) / right * n[j + 1];
            n[j] = value;
        }
    }
    return n[0];
}

void SplinePoints::WeightedSums(double u, const KnotVector& knots, double& w, double& wx, double& wy) const
{
    w = wx = wy = 0.0;
    const int k = order;
    if (count < 1 || k < 1 || knots.size() < static_cast<std::size_t>(count + k))
        return;
    // The order-1 spans holding u (closed at both ends) are first..last;
    // only the basis functions over them are not zero.
    const int lastSpan = count + k - 2;
    const int last = std::min(
        static_cast<int>(std::upper_bound(knots.begin(), knots.end(), u) - knots.begin()) - 1, lastSpan);
    const int first = static_cast<int>(std::lower_bound(knots.begin() + 1, knots.end(), u) - knots.begin()) - 1;
    if (first > last || last < 0)
        return;
    const int lo = std::max(0, first - k + 1);
    const int hi = std::min(count - 1, last);
    if (lo > hi)
        return;

    std::vector<double> n(static_cast<std::size_t>(hi - lo + k));
    for (int j = lo; j <= hi + k - 1; ++j)
        n[j - lo] = j >= first && j <= last ? 1.0 : 0.0;
    for (int m = 2; m <= k; ++m) {
        for (int j = lo; j <= hi + k - m; ++j) {
            double value = 0.0;
            const double left = knots[j + m - 1] - knots[j];
            if (left != 0.0)
                value += (u - knots[j]) / left * n[j - lo];
            const double right = knots[j + m] - knots[j + 1];
            if (right != 0.0)
                value += (knots[j + m] - u) / right * n[j - lo + 1];
            n[j - lo] = value;
        }
    }
    for (int i = lo; i <= hi; ++i) {
        const SplinePoint& p = points[static_cast<std::size_t>(i)];
        const double nw = n[i - lo] * p.weight;
        w += nw;
        wx += nw * p.x;
        wy += nw * p.y;
    }
}

double SplinePoints::WeightSum(double u, int k, const KnotVector& knots) const
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        // The basis is 0 outside its knot span, so only those are summed.
        if (static_cast<std::size_t>(i + k) < knots.size() && u >= knots[i] && u <= knots[i + k])
            sum += Basis(i, k, u, knots) * points[static_cast<std::size_t>(i)].weight;
    }
    return sum;
}

Vec3 SplinePoints::GetPoint(double u, const KnotVector& knots) const
{
    double w = 0.0;
    double wx = 0.0;
    double wy = 0.0;
    WeightedSums(u, knots, w, wx, wy);
    if (count < 1)
        return {0.0, 0.0, 0.0};
    return {wx / w, wy / w, 0.0};
}

Vec3 SplinePoints::GetTangent(double u, const KnotVector& knots) const
{
    const double a = std::max(u - kTangentStep, 0.0);
    const double b = std::min(ParameterEnd(), u + kTangentStep);
    const Vec3 pa = GetPoint(a, knots);
    const Vec3 pb = GetPoint(b, knots);
    const Vec3 d = Scaled(Sub(pb, pa), 1.0 / (b - a));
    return Unit(d);
}

// ---------------------------------------------------------------------------
// Biarcs

bool SolveBiarc(const Vec3& p1, const Vec3& t1In, const Vec3& p2, const Vec3& t2In, Biarc& out)
{
    const Vec3 t1 = Unit(t1In);
    const Vec3 t2 = Unit(t2In);
    const Vec3 v = Sub(p2, p1);
    out.p1 = Make(p1.x, p1.y);
    out.p2 = Make(p2.x, p2.y);
    out.t1 = t1;
    // Unit tangents whose product rounds above 1 are parallel.
    const double D = 2.0 * (std::min(Dot(t1, t2), 1.0) - 1.0);
    if (D == 0.0) {
        out.straight = true;
        out.joint = out.p2;
        out.jointTangent = t2;
        return true;
    }
    const double C = -2.0 * Dot(v, Add(t1, t2));
    const double vv = Dot(v, v);
    const double E = C * C - 4.0 * D * vv;
    if (!(E >= 0.0))
        return false;
    // With D below 0 the roots have opposite signs (their product is vv / D);
    // the positive one in the form that does not cancel.
    const double q = std::sqrt(E) - C;
    const double d = q > 0.0 ? 2.0 * vv / q : 0.0;
    if (!(d >= 0.0) || !std::isfinite(d))
        return false;
    const Vec3 q1 = Add(out.p1, Scaled(t1, d));
    const Vec3 q2 = Sub(out.p2, Scaled(t2, d));
    out.joint = Scaled(Add(q1, q2), 0.5);
    out.jointTangent = Unit(Sub(q2, out.joint));
    out.straight = false;
    return true;
}

TangentArc MakeTangentArc(const Vec3& start, const Vec3& end, const Vec3& t)
{
    TangentArc piece;
    piece.start = Make(start.x, start.y);
    piece.end = Make(end.x, end.y);
    piece.centre = piece.start;
    piece.straight = true;
    piece.clockwise = false;
    const double cr = 2.0 * (t.x * (end.y - start.y) - t.y * (end.x - start.x));
    if (!(std::fabs(cr) > kStraightCross))
        return piece;
    const Vec3 chord = Sub(piece.end, piece.start);
    const double r = -Dot(chord, chord) / cr;
    if (!(std::fabs(r) >= kMinArcRadius))
        return piece;
    piece.centre = Make(start.x + r * t.y, start.y - r * t.x);
    piece.straight = false;
    piece.clockwise = r > 0.0;
    return piece;
}

double DistanceToPiece(const TangentArc& piece, const Vec3& p)
{
    if (piece.straight)
        return DistanceToSegment(piece.start, piece.end, p);
    const Vec3& c = piece.centre;
    const double radius = std::hypot(piece.start.x - c.x, piece.start.y - c.y);
    const double a0 = std::atan2(piece.start.y - c.y, piece.start.x - c.x);
    const double a1 = std::atan2(piece.end.y - c.y, piece.end.x - c.x);
    const double ap = std::atan2(p.y - c.y, p.x - c.x);
    const double sweep = TurnAngle(a0, a1, piece.clockwise);
    if (TurnAngle(a0, ap, piece.clockwise) <= sweep)
        return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - radius);
    return std::min(std::hypot(p.x - piece.start.x, p.y - piece.start.y),
                    std::hypot(p.x - piece.end.x, p.y - piece.end.y));
}

Vec3 PointOnPiece(const TangentArc& piece, double fraction)
{
    if (piece.straight)
        return Add(piece.start, Scaled(Sub(piece.end, piece.start), fraction));
    const Vec3& c = piece.centre;
    const double radius = std::hypot(piece.start.x - c.x, piece.start.y - c.y);
    const double a0 = std::atan2(piece.start.y - c.y, piece.start.x - c.x);
    const double a1 = std::atan2(piece.end.y - c.y, piece.end.x - c.x);
    const double sweep = TurnAngle(a0, a1, piece.clockwise);
    const double a = a0 + (piece.clockwise ? -1.0 : 1.0) * fraction * sweep;
    return Make(c.x + radius * std::cos(a), c.y + radius * std::sin(a));
}

} // namespace Interpreter
