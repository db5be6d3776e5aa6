/*
 * Fits a planar map to point pairs and appends it to the program transformation. FitPairs checks
 * the pairs, scales them to millimetres and solves, and the Fit it returns carries either an empty
 * error or the reason for refusal. ApplyFit tests that error first and then uses both the
 * coefficients and the solved system, so the two must stay as FitPairs left them. OriginXY and
 * CopyPoint work in the other direction, from millimetre positions to the display units in which
 * pairs are held.
 */
#include "dialogs/transform/rules/PointPairFit.h"

#include "dialogs/transform/rules/DisplayUnits.h"

#include <cmath>

namespace PointPairFit {

namespace {

constexpr double kMillimetresPerInch = DisplayUnits::kMillimetresPerInch;
// Compared with a ratio that has no unit and is at most 0.25, so the limit does not depend on the
// size of the part. The points (0,0), (10,0), (0,10) give 3333.3 / 133.3^2 = 0.1875; points on one
// line give about 0.
constexpr double kCollinear = 1e-12;

// Whether the points span the plane: the smaller eigenvalue of their
// covariance against the larger one.
bool SpanThePlane(const std::vector<Vec3>& points)
{
    double mx = 0, my = 0;
    for (const Vec3& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(points.size());
    my /= static_cast<double>(points.size());
    // The sums are not divided by the number of points, because that factor cancels in the ratio
    // below.
    double sxx = 0, syy = 0, sxy = 0;
    for (const Vec3& p : points) {
        sxx += (p.x - mx) * (p.x - mx);
        syy += (p.y - my) * (p.y - my);
        sxy += (p.x - mx) * (p.y - my);
    }
    const double trace = sxx + syy;
    const double det = sxx * syy - sxy * sxy;
    // Written as a negation so that a NaN trace is refused too. A trace of 0 means that all points
    // coincide, and the division below would be 0/0.
    if (!(trace > 0.0))
        return false;
    // det / trace^2 is (smaller eigenvalue . larger) / (their sum)^2.
    return det / (trace * trace) > kCollinear;
}

} // namespace

Fit FitPairs(const std::vector<PointFiles::PointPair>& pairs, bool inch)
{
    Fit fit;
    if (pairs.size() < 3) {
        fit.error = "At least three point pairs are needed for a fit.";
        return fit;
    }
    const double k = inch ? kMillimetresPerInch : 1.0;
    std::vector<Vec3> sources, destinations;
    sources.reserve(pairs.size());
    destinations.reserve(pairs.size());
    for (const PointFiles::PointPair& p : pairs) {
        const double values[4] = {p.sourceX, p.sourceY, p.destinationX, p.destinationY};
        // Tested after scaling, so a finite inch value that overflows in millimetres is refused as
        // well.
        for (const double v : values)
            if (!std::isfinite(v * k)) {
                fit.error = "Every point value must be a number.";
                return fit;
            }
        sources.push_back({p.sourceX * k, p.sourceY * k, 0.0});
        destinations.push_back({p.destinationX * k, p.destinationY * k, 0.0});
    }
    // Only the sources are tested here. Destinations on one line still have a solution, but it
    // flattens the plane, which the inverse check at the end is there to catch.
    if (!SpanThePlane(sources)) {
        fit.error = "The source points lie on one straight line: the fit is not determined.";
        return fit;
    }
    const int count = static_cast<int>(pairs.size());
    if (!FitTransformToPoints(sources.data(), count, destinations.data(), count, fit.system)) {
        fit.error = "The fit is not determined by these point pairs.";
        return fit;
    }
    const FitSystem& s = fit.system;
    // The solved system is stored row by row with five values to a row, so stepping the index by 5
    // walks down one column.
    fit.coefficients = {s[3], s[8], s[13], s[4], s[9], s[14]};
    const Coefficients& c = fit.coefficients;
    const double values[6] = {c.a, c.b, c.c, c.d, c.e, c.f};
    for (const double v : values)
        if (!std::isfinite(v)) {
            fit.error = "The fit gave no usable transformation.";
            return fit;
        }
    // The planar map widened to a row-major 4x4: c and f sit in the translation column and Z
    // passes through unchanged.
    const Matrix4 map = {c.a, c.b, 0, c.c, c.d, c.e, 0, c.f, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix4 inverse;
    if (!InvertMatrix4(map, inverse))
        fit.error = "The fitted transformation cannot be inverted.";
    // A map without an inverse still leaves system and coefficients filled in, so error has to be
    // read before either of them.
    return fit;
}

TransformSteps::Outcome ApplyFit(Interpreter::Transformation& t, const Fit& fit)
{
    if (fit.error.isNotEmpty())
        return TransformSteps::Outcome::Refuse(fit.error);
    const Coefficients& c = fit.coefficients;
    const Matrix4 step = {c.a, c.b, 0, c.c, c.d, c.e, 0, c.f, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix4 inverse;
    // A trial on a separate product, made before AddPoints touches t; the inverse itself is not
    // used.
    if (!InvertMatrix4(MultiplyMatrix4(step, t.matrix), inverse))
        return TransformSteps::Outcome::Refuse(TransformSteps::SingularText());
    // AddPoints is given the solved system, not step, so the trial above holds only while the
    // coefficients match that system.
    return t.AddPoints(&fit.system) ? TransformSteps::Outcome::Changed()
                                    : TransformSteps::Outcome::Refuse(TransformSteps::SingularText());
}

const char* OriginKey(int origin)
{
    switch (origin) {
    case kNone: return "---";
    case kZero: return "DlgPoints/Zero";
    case kLine: return "DlgPoints/G-Code Line";
    case kPosition: return "DlgPoints/Position";
    case kCamera: return "DlgPoints/Camera";
    default: return nullptr;
    }
}

namespace {

AxisVector InDisplayUnits(AxisVector v, bool inch)
{
    // v is a copy, so the caller's position stays in millimetres. Axes that are not linear have no
    // inch form and keep their value.
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (DisplayUnits::IsLinearAxis(axis))
            *v.AxisPtr(axis) = DisplayUnits::ToDisplay(v.GetAxis(axis), inch);
    return v;
}

} // namespace

std::optional<std::pair<double, double>> OriginXY(int origin, const Positions& p, bool inch)
{
    const double k = inch ? kMillimetresPerInch : 1.0;
    switch (origin) {
    case kZero: return std::make_pair(0.0, 0.0);
    case kLine: {
        if (!p.hasLine || !p.line.AllSet())
            break;
        const AxisVector shown = InDisplayUnits(p.line, inch);
        return std::make_pair(shown.X, shown.Y);
    }
    case kPosition: {
        if (!p.hasMachine || !p.machine.AllSet())
            break;
        const AxisVector shown = InDisplayUnits(p.machine, inch);
        return std::make_pair(shown.X, shown.Y);
    }
    case kCamera: {
        if (!p.hasMachine || !p.machine.AllSet())
            break;
        const Vec3 offset = Vec3::PointAtZ(p.cameraOffset1, p.cameraOffset2, p.machine.Z);
        // Position and offset are both in millimetres and are divided alike: in inch display, X
        // 50.8 with an offset of 25.4 gives 2 + 1 = 3.
        const double x = p.machine.X / k + offset.x / k;
        const double y = p.machine.Y / k + offset.y / k;
        if (!std::isfinite(x) || !std::isfinite(y))
            break;
        return std::make_pair(x, y);
    }
    default: break;
    }
    return std::nullopt;
}

void CopyPoint(PointFiles::PointPair& pair, int sourceOrigin, int destinationOrigin, const Positions& positions,
               bool inch)
{
    // Each half is looked up on its own, so kNone on one side refreshes only the other.
    if (const auto xy = OriginXY(sourceOrigin, positions, inch)) {
        pair.sourceX = xy->first;
        pair.sourceY = xy->second;
    }
    if (const auto xy = OriginXY(destinationOrigin, positions, inch)) {
        pair.destinationX = xy->first;
        pair.destinationY = xy->second;
    }
}

} // namespace PointPairFit
