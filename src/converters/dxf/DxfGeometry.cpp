/*
 * Computes the curves and maps of a drawing without keeping any state between calls. Arcs and
 * circles go into a path as vertices with bulges, while ellipses and splines become lists of
 * points. CheckBSpline has to accept a spline before EvaluateBSpline gets it, because the
 * evaluation indexes knots and controls without testing them. TransformPath joins the map tests
 * with the vertex estimate: it decides whether bulges survive a map, and cuts arcs into chords
 * first where they do not.
 */
#include "converters/dxf/DxfGeometry.h"

#include <algorithm>
#include <cmath>

namespace DxfGeometry {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegToRad = kPi / 180.0;

// The order of the operands sets the sign: X cross Y gives +Z, Y cross X gives -Z. The axes built
// below rely on this to stay right-handed.
Point3 Cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Point3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

Point3 Scaled(const Point3& a, double f)
{
    return {a.x * f, a.y * f, a.z * f};
}

Point3 Minus(const Point3& a, const Point3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point3 Plus(const Point3& a, const Point3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

bool Finite(const Point3& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// The unit vector of a, or (0, 0, 1) when a has no direction.
Point3 UnitOrZAxis(const Point3& a)
{
    const double length = Length(a);
    // Also catches NaN and infinite lengths; anything shorter than 1e-12 counts as having no
    // direction, which keeps the division below bounded.
    if (!std::isfinite(length) || length < 1e-12)
        return {0.0, 0.0, 1.0};
    return Scaled(a, 1.0 / length);
}

// The knot span of t: knots[i] <= t < knots[i + 1] with p <= i <= n - 1;
// the end of the domain belongs to the last span that is not empty.
int FindSpan(double t, int n, int p, const std::vector<double>& knots)
{
    // Example with p = 2, n = 4 and knots 0 0 0 2 2 2 2: t = 2 starts at span 3, which is empty,
    // and steps back to span 2, which runs from 0 to 2.
    if (t >= knots[static_cast<size_t>(n)]) {
        int i = n - 1;
        while (i > p && knots[static_cast<size_t>(i)] >= knots[static_cast<size_t>(n)])
            --i;
        return i;
    }
    // Bisection that keeps knots[low] <= t < knots[high]. It needs t to be no smaller than
    // knots[p], which holds for samples taken from the start of the domain.
    int low = p, high = n;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        if (t < knots[static_cast<size_t>(mid)])
            high = mid;
        else
            low = mid;
    }
    return low;
}

// The p + 1 basis functions that are not zero in span i.
void BasisFunctions(int i, double t, int p, const std::vector<double>& knots, double* basis)
{
    // Sized for the largest degree CheckBSpline accepts; a higher p would write past the end.
    // Index 0 stays unused.
    double left[kMaxSplineDegree + 1];
    double right[kMaxSplineDegree + 1];
    basis[0] = 1.0;
    // Each pass raises the degree by one in place, with saved carrying the share that belongs to
    // the next function. For p = 1, a span from 0 to 1 and t = 0.25, left is 0.25 and right is
    // 0.75, so the basis becomes 0.75 and 0.25, which adds up to 1.
    for (int j = 1; j <= p; ++j) {
        left[j] = t - knots[static_cast<size_t>(i + 1 - j)];
        right[j] = knots[static_cast<size_t>(i + j)] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            const double temp = denominator != 0.0 ? basis[r] / denominator : 0.0;
            basis[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        basis[j] = saved;
    }
}

// True when the first p + 1 knots are equal and the last p + 1 are too, compared exactly. For p =
// 2 and n = 3, the knots 0 0 0 1 1 1 pass.
bool Clamped(const std::vector<double>& knots, int n, int p)
{
    for (int k = 1; k <= p; ++k)
        if (knots[static_cast<size_t>(k)] != knots[0] ||
            knots[static_cast<size_t>(n + p - k)] != knots[static_cast<size_t>(n + p)])
            return false;
    return true;
}

} // namespace

// ---- Arcs and circles

void ArcPath(ImportPath& path, double cx, double cy, double cz, double radius, double a1, double a2)
{
    // Brings the sweep into one counter-clockwise turn: from 350 to 10 degrees, fmod gives -340
    // and the correction 20.
    double sweep = std::fmod(a2 - a1, 360.0);
    if (sweep < 0.0)
        sweep += 360.0;
    const double start = a1 * kDegToRad;
    const double end = a2 * kDegToRad;
    // From 0 to 360 degrees the remainder is 0 although the angles differ. One bulge cannot
    // describe a full circle, since its two end points coincide, so two half circles are written,
    // each with bulge tan(180 / 4 degrees) = 1.
    if (sweep == 0.0 && a1 != a2 && std::isfinite(a2 - a1)) {
        // Whole turns apart: the full circle, starting at a1.
        path.AddXYZ(cx + radius * std::cos(start), cy + radius * std::sin(start), cz, 1.0);
        path.AddXYZ(cx - radius * std::cos(start), cy - radius * std::sin(start), cz, 1.0);
        path.AddXYZ(cx + radius * std::cos(start), cy + radius * std::sin(start), cz, 0.0);
        return;
    }
    // The bulge sits on the vertex where the arc begins and is the tangent of a quarter of the
    // sweep: 90 degrees gives tan(22.5 degrees), about 0.414. The last vertex carries 0 because no
    // arc follows it.
    path.AddXYZ(cx + radius * std::cos(start), cy + radius * std::sin(start), cz,
                sweep == 0.0 ? 0.0 : std::tan(sweep * kDegToRad / 4.0));
    path.AddXYZ(cx + radius * std::cos(end), cy + radius * std::sin(end), cz, 0.0);
}

void CirclePath(ImportPath& path, double cx, double cy, double cz, double radius)
{
    path.AddXYZ(cx, cy + radius, cz, 1.0);
    path.AddXYZ(cx, cy - radius, cz, 1.0);
    path.AddXYZ(cx, cy + radius, cz, 0.0);
}

// ---- Ellipses

bool EllipsePoints(const EllipseData& e, double tolerance, std::vector<Point3>& points)
{
    const double a = Length(e.majorAxis);
    const double b = a * e.ratio;
    const double f = e.startParameter;
    double sweep = std::fmod(e.endParameter - f, kTwoPi);
    if (sweep < 0.0)
        sweep += kTwoPi;
    // Parameters a whole number of turns apart, such as 0 and 2 pi, leave a remainder of 0 but
    // mean the full ellipse; only equal parameters keep the zero sweep.
    if (sweep == 0.0 && e.endParameter != f)
        sweep = kTwoPi;
    const Point3 major = a > 0.0 ? Scaled(e.majorAxis, 1.0 / a) : Point3{1.0, 0.0, 0.0};
    // Normal cross major, in this order, makes the parameter turn counter-clockwise about the
    // normal: with the normal on +Z and the major axis on +X, the minor axis is +Y.
    const Point3 minor = Cross(UnitOrZAxis(e.normal), major);
    auto at = [&](double u) {
        return Plus(e.center, Plus(Scaled(major, a * std::cos(u)), Scaled(minor, b * std::sin(u))));
    };
    points.clear();
    if (sweep == 0.0) {
        points.push_back(at(f));
        return true;
    }
    const double cosine = 1.0 - tolerance / a;
    // Written as negated comparisons so that NaN, as from a zero radius with a zero tolerance,
    // also ends here instead of reaching acos.
    if (!(a > 0.0) || !(cosine >= -1.0)) {
        points.push_back(at(f));
        points.push_back(at(f + sweep));
        return true;
    }
    const double step = std::acos(std::min(cosine, 1.0));
    // With a radius of 10, a tolerance of 0.05 and a full turn, the step is about 0.10004, so n is
    // 63 and 64 points result. A step of 0, when the tolerance vanishes against the radius,
    // becomes infinite and is refused below.
    const double n = step > 0.0 ? std::ceil(sweep / step) : HUGE_VAL;
    // Must come before the cast to int, which is undefined for values an int cannot hold; the
    // negated form refuses NaN as well. Points is already empty at this stage.
    if (!(n <= kMaxCurveSamples - 1))
        return false;
    const int count = std::max(1, static_cast<int>(n));
    points.reserve(static_cast<size_t>(count) + 1);
    for (int k = 0; k < count; ++k)
        points.push_back(at(f + k * sweep / count));
    points.push_back(at(f + sweep));
    return true;
}

// ---- Splines

bool CheckBSpline(int degree, const std::vector<ControlPoint>& controls, const std::vector<double>& knots,
                  juce::String& reason)
{
    // The order of the checks matters: the degree is tested before it is cast to an unsigned size,
    // and the knot count before knots is indexed by n and degree.
    if (degree < 1 || degree > kMaxSplineDegree) {
        reason = "degree " + juce::String(degree) + " (1 to " + juce::String(kMaxSplineDegree) + " can be read)";
        return false;
    }
    const size_t n = controls.size();
    if (n < static_cast<size_t>(degree) + 1) {
        reason = juce::String(static_cast<int>(n)) + " control points for degree " + juce::String(degree);
        return false;
    }
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots.
    if (knots.size() != n + static_cast<size_t>(degree) + 1) {
        reason = juce::String(static_cast<int>(knots.size())) + " knots where " +
                 juce::String(static_cast<int>(n + static_cast<size_t>(degree) + 1)) + " belong";
        return false;
    }
    // Equal neighbours are allowed, as repeated knots are what clamps a curve to its ends; only a
    // falling or non-finite value is refused.
    for (size_t k = 0; k < knots.size(); ++k)
        if (!std::isfinite(knots[k]) || (k > 0 && knots[k] < knots[k - 1])) {
            reason = "knots that are not in ascending order";
            return false;
        }
    // Without a domain of some width there would be no span that is not empty for FindSpan to
    // return.
    if (!(knots[n] > knots[static_cast<size_t>(degree)])) {
        reason = "an empty parameter range";
        return false;
    }
    // Positive weights keep the weighted sum that EvaluateBSpline divides by above zero.
    for (const ControlPoint& c : controls)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w) ||
            !(c.w > 0.0)) {
            reason = "a control point or weight that is not a positive finite number";
            return false;
        }
    return true;
}

// Controls at (0, 0), (10, 0) and (10, 5) have a polygon length of 15, giving 30 samples against
// the lower bound of 6. The result stays a double, so a huge length does not overflow an int here.
double BSplineSampleCount(const std::vector<ControlPoint>& controls)
{
    double length = 0.0;
    for (size_t k = 1; k < controls.size(); ++k) {
        const Point3 d{controls[k].x - controls[k - 1].x, controls[k].y - controls[k - 1].y,
                       controls[k].z - controls[k - 1].z};
        length += Length(d);
    }
    return std::max(std::round(2.0 * length), 2.0 * static_cast<double>(controls.size()));
}

// Indices outside the knot vector read as 0, and a term whose knot interval has no width is
// dropped instead of divided by zero. Because degree-0 intervals are closed, t = 1 on the knots 0
// 1 2 lies in both of them, unlike in FindSpan, where a shared knot belongs to the later span.
double BSplineBasis(double t, int i, int p, const std::vector<double>& knots)
{
    auto knot = [&](int k) { return k >= 0 && static_cast<size_t>(k) < knots.size() ? knots[static_cast<size_t>(k)] : 0.0; };
    if (p == 0)
        return knot(i) <= t && t <= knot(i + 1) ? 1.0 : 0.0;
    double left = 0.0;
    if (knot(i + p) != knot(i))
        left = BSplineBasis(t, i, p - 1, knots) * (t - knot(i)) / (knot(i + p) - knot(i));
    if (knot(i + p + 1) == knot(i + 1))
        return left;
    return left + BSplineBasis(t, i + 1, p - 1, knots) * (knot(i + p + 1) - t) / (knot(i + p + 1) - knot(i + 1));
}

void EvaluateBSpline(int count, std::vector<Point3>& points, const std::vector<ControlPoint>& controls,
                     const std::vector<double>& knots, int degree)
{
    points.clear();
    const int n = static_cast<int>(controls.size());
    const int p = degree;
    const double t0 = knots[static_cast<size_t>(p)];
    const double t1 = knots[static_cast<size_t>(n)];
    // At least two samples, or the division by count - 1 below would be by zero.
    count = std::max(count, 2);
    points.reserve(static_cast<size_t>(count));
    double basis[kMaxSplineDegree + 1];
    for (int j = 0; j < count; ++j) {
        // The last sample takes t1 itself, so rounding cannot leave it short of the end of the
        // domain or beyond it.
        const double t = j == count - 1 ? t1 : t0 + (t1 - t0) * j / (count - 1);
        const int span = FindSpan(t, n, p, knots);
        BasisFunctions(span, t, p, knots, basis);
        double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
        for (int k = 0; k <= p; ++k) {
            // Only p + 1 controls act on a span. As span lies between p and n - 1, the index stays
            // between 0 and n - 1.
            const ControlPoint& c = controls[static_cast<size_t>(span - p + k)];
            const double h = basis[k] * c.w;
            x += h * c.x;
            y += h * c.y;
            z += h * c.z;
            w += h;
        }
        // Dividing by w is what makes the curve rational: controls at x = 0 and x = 4 with weights
        // 1 and 3 and a basis of 0.5 each give 6 / 2 = 3, not the midpoint 2.
        if (w != 0.0)
            points.push_back({x / w, y / w, z / w});
    }
    // Replaces the computed ends by the control points to remove rounding. A curve that is not
    // clamped need not pass through them, so it is left as sampled.
    if (Clamped(knots, n, p) && points.size() >= 2) {
        points.front() = {controls.front().x, controls.front().y, controls.front().z};
        points.back() = {controls.back().x, controls.back().y, controls.back().z};
    }
}

bool FitPointCurve(const std::vector<Point3>& fitPoints, const Point3& startTangent, const Point3& endTangent,
                   int count, std::vector<Point3>& points)
{
    points.clear();
    std::vector<Point3> fit;
    // Drops neighbouring duplicates, whose chord of length 0 would be divided by below. A closed
    // curve keeps its repeated first point, as only neighbours are compared.
    for (const Point3& p : fitPoints)
        if (fit.empty() || Length(Minus(p, fit.back())) > 0.0)
            fit.push_back(p);
    const size_t n = fit.size();
    if (n < 2)
        return false;
    std::vector<double> chord(n - 1);
    double total = 0.0;
    for (size_t k = 0; k + 1 < n; ++k) {
        chord[k] = Length(Minus(fit[k + 1], fit[k]));
        total += chord[k];
    }
    if (!(total > 0.0) || !std::isfinite(total))
        return false;
    // Tangents per unit of chord length.
    std::vector<Point3> tangent(n);
    // Averages the slopes of the two adjoining chords, the shorter chord counting more: with
    // lengths 1 and 3, the first slope weighs 3/4 and the second 1/4.
    for (size_t k = 1; k + 1 < n; ++k) {
        const Point3 before = Scaled(Minus(fit[k], fit[k - 1]), chord[k] / chord[k - 1]);
        const Point3 after = Scaled(Minus(fit[k + 1], fit[k]), chord[k - 1] / chord[k]);
        tangent[k] = Scaled(Plus(before, after), 1.0 / (chord[k - 1] + chord[k]));
    }
    auto endTangentOf = [&](const Point3& given, size_t end, size_t inner, double length) {
        // Only the direction of a given tangent is used; its length is reduced to 1 to match the
        // other tangents, which are per unit of chord length.
        if (Length(given) > 0.0 && Finite(given))
            return UnitOrZAxis(given);
        // At the far end the difference points backwards along the curve, so the sign turns it
        // forward again.
        const Point3 secant = Scaled(Minus(fit[inner], fit[end]), (inner > end ? 1.0 : -1.0) / length);
        if (n == 2)
            return secant;
        // Choosing twice the secant minus the inner tangent cancels the cubic term, so the end
        // piece bends as a parabola unless the tangent at its inner end was itself given.
        return Minus(Scaled(secant, 2.0), tangent[inner]);
    };
    // The inner tangents have to be complete by now, as the end tangents are derived from them.
    tangent[0] = endTangentOf(startTangent, 0, 1, chord[0]);
    tangent[n - 1] = endTangentOf(endTangent, n - 1, n - 2, chord[n - 2]);

    count = std::max(count, static_cast<int>(n));
    points.push_back(fit[0]);
    for (size_t k = 0; k + 1 < n; ++k) {
        // Shares count out by chord length, with at least one step per piece: a count of 20 over
        // chords 1 and 3 gives 5 and 15 steps, 21 points with the first.
        const int steps = std::max(1, static_cast<int>(std::lround(count * chord[k] / total)));
        // The parameter u runs from 0 to 1 over a piece, so tangents per unit of length are
        // multiplied by its chord.
        const Point3 m0 = Scaled(tangent[k], chord[k]);
        const Point3 m1 = Scaled(tangent[k + 1], chord[k]);
        for (int s = 1; s < steps; ++s) {
            const double u = static_cast<double>(s) / steps;
            const double u2 = u * u, u3 = u2 * u;
            // Cubic Hermite weights for the two points and two tangents. At u = 0.5 they are 0.5,
            // 0.125, 0.5 and -0.125, so equal tangents cancel and the midpoint of the chord
            // results.
            const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
            points.push_back(Plus(Plus(Scaled(fit[k], h00), Scaled(m0, h10)), Plus(Scaled(fit[k + 1], h01), Scaled(m1, h11))));
        }
        // The fit point itself is stored rather than computed, so the curve passes through it
        // exactly.
        points.push_back(fit[k + 1]);
    }
    return true;
}

// ---- Transforms

Transform Transform::Translation(double x, double y, double z)
{
    Transform t;
    t.m[0][3] = x;
    t.m[1][3] = y;
    t.m[2][3] = z;
    return t;
}

Transform Transform::Scaling(double sx, double sy, double sz)
{
    Transform t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    t.m[2][2] = sz;
    return t;
}

Transform Transform::RotationZ(double degrees)
{
    Transform t;
    const double r = degrees * kDegToRad;
    const double c = std::cos(r), s = std::sin(r);
    t.m[0][0] = c;
    t.m[0][1] = -s;
    t.m[1][0] = s;
    t.m[1][1] = c;
    return t;
}

Transform Transform::ObjectToWorld(double nx, double ny, double nz)
{
    const Point3 n = UnitOrZAxis({nx, ny, nz});
    const double limit = 1.0 / 64.0;
    // A normal close to Z would give a nearly zero cross product with Z, so Y serves as the
    // reference there. The normal (0, 0, -1) yields X axis (-1, 0, 0) and Y axis (0, 1, 0): the
    // object point (3, 2) lands at X = -3, Y = 2.
    const Point3 reference = std::fabs(n.x) < limit && std::fabs(n.y) < limit ? Point3{0.0, 1.0, 0.0}
                                                                              : Point3{0.0, 0.0, 1.0};
    const Point3 ax = UnitOrZAxis(Cross(reference, n));
    const Point3 ay = UnitOrZAxis(Cross(n, ax));
    Transform t;
    const Point3 columns[3] = {ax, ay, n};
    for (int c = 0; c < 3; ++c) {
        t.m[0][c] = columns[c].x;
        t.m[1][c] = columns[c].y;
        t.m[2][c] = columns[c].z;
    }
    return t;
}

Transform Transform::operator*(const Transform& o) const
{
    Transform r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The matrix has no fourth row and treats it as 0 0 0 1, so its own translation enters
            // only in the last column. Order matters: Translation(5, 0, 0) * Scaling(2, 2, 2)
            // takes x = 1 to 7, the reverse product takes it to 12.
            double sum = j == 3 ? m[i][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                sum += m[i][k] * o.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

Point3 Transform::Apply(double x, double y, double z) const
{
    return {m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3], m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3],
            m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]};
}

bool Transform::IsIdentity() const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(m[i][j] - (i == j ? 1.0 : 0.0)) > 1e-12)
                return false;
    return true;
}

// Tests that the images of X and Y are equally long and perpendicular, with a slack that grows
// with the matrix so that the scale does not matter. Scaling(2, 2, 5) passes; Scaling(2, 1, 1)
// fails because 4 and 1 differ.
bool Transform::KeepsArcs() const
{
    const double a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1];
    const double size = a * a + b * b + c * c + d * d;
    const double slack = 1e-9 * size;
    return size > 0.0 && std::fabs((a * a + c * c) - (b * b + d * d)) <= slack && std::fabs(a * b + c * d) <= slack &&
           m[2][0] * m[2][0] + m[2][1] * m[2][1] <= slack;
}

bool Transform::MirrorsXY() const
{
    return m[0][0] * m[1][1] - m[0][1] * m[1][0] < 0.0;
}

// An upper bound, not the exact stretch: the identity gives the root of 3, about 1.73.
// TransformPath divides its tolerance by it, so the estimate errs towards finer chords.
double Transform::MaxStretch() const
{
    // The Frobenius norm bounds the largest singular value from above.
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sum += m[i][j] * m[i][j];
    return std::sqrt(sum);
}

double LinearizedVertexCount(const ImportPath& path, double tolerance)
{
    double count = static_cast<double>(path.Vertices.size());
    for (size_t k = 1; k < path.Vertices.size(); ++k) {
        const ImportVertex& from = path.Vertices[k - 1];
        if (!(std::fabs(from.Bulge) > 1e-10))
            continue;
        const ImportVertex& to = path.Vertices[k];
        const BulgeArc arc = BulgeToArc(from.X, from.Y, to.X, to.Y, from.Bulge);
        const double r = std::fabs(arc.Radius);
        // A tolerance of twice the radius or more gives step 0, and the arc then adds nothing to
        // the count.
        const double step = r > 0.0 && tolerance < 2.0 * r ? std::acos(1.0 - tolerance / r) : 0.0;
        // Radius 10, tolerance 0.05 and an angle of 3.1416 give 32 here, raising the count by 30.
        // The cap limits what a single arc can add.
        const double m = step > 0.0 ? std::min(std::ceil(std::fabs(arc.Angle) / step), kMaxChordsPerArc + 1.0) : 0.0;
        if (m > 2)
            count += m - 2;
    }
    return count;
}

bool TransformPath(ImportPath& path, const Transform& transform, double tolerance, size_t maxVertices)
{
    // Stands before the identity shortcut, so the vertex limit holds for paths that need no
    // mapping too.
    if (path.Vertices.size() > maxVertices)
        return false;
    if (transform.IsIdentity())
        return true;
    bool keepArcs = transform.KeepsArcs();
    if (!keepArcs) {
        const double stretch = transform.MaxStretch();
        // The chords are cut before the map enlarges them, so the tolerance shrinks by the
        // stretch: 0.1 in the output at a stretch of 10 means 0.01 here.
        const double sourceTolerance = stretch > 0.0 ? tolerance / stretch : tolerance;
        // The count is estimated before any arc is cut, so an oversized path is refused without
        // building its vertices.
        if (!(LinearizedVertexCount(path, sourceTolerance) <= static_cast<double>(maxVertices)))
            return false;
        path.LinearizeArcs(sourceTolerance);
    }
    // Taken from keepArcs as decided before the cutting: a mirrored arc turns the other way, so
    // its bulge changes sign, while a path cut into chords needs no such change.
    const bool mirror = keepArcs && transform.MirrorsXY();
    for (ImportVertex& v : path.Vertices) {
        const Point3 p = transform.Apply(v.X, v.Y, v.Z);
        if (!Finite(p))
            return false;
        v.X = p.x;
        v.Y = p.y;
        v.Z = p.z;
        if (mirror)
            v.Bulge = -v.Bulge;
    }
    return true;
}

} // namespace DxfGeometry
