/*
 * Turns aperture sizes into polygons in millimetres, appended to the caller's list without
 * repeating the first point. Two kinds of round outline are made: corners on the circle, used by
 * the pads, holes and pens here, and sides touching the circle from outside, used by the covering
 * functions. A vertex count is worked out first from the radius and the permitted deviation, then
 * the corners are placed at equal angles. Winding is not uniform: circles run counter-clockwise
 * and rectangles clockwise, so a caller must not infer pad or hole from direction.
 */
#include "converters/gerber/GerberApertures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

void AppendPoint(GerberPointList& points, double x, double y, double z = 0.0)
{
    points.push_back(Vec3{x, y, z});
}

// Corners (-,-), (-,+), (+,+), (+,-) of a w by h rectangle about the origin.
void AppendCentredRectangle(GerberPointList& points, double w, double h)
{
    AppendPoint(points, -w / 2, -h / 2);
    AppendPoint(points, -w / 2, h / 2);
    AppendPoint(points, w / 2, h / 2);
    AppendPoint(points, w / 2, -h / 2);
}

bool AppendPen(GerberPointList& points, double diameter, double tolerance)
{
    // The negated test also rejects NaN; on false the list is left untouched.
    if (!(diameter / 2 > 0.0))
        return false;
    AppendGerberCircle(points, diameter / 2, tolerance);
    return true;
}

} // namespace

int GerberCircleVertexCount(double radius, double tolerance)
{
    // The whole angular step is acos(1 - t / r), not half of it, so the sides stay within about a
    // quarter of the tolerance. For radius 1 and tolerance 0.01 this is 6.283 / 0.1415 = 44.4, so
    // 45 vertices.
    const double count = std::ceil(kTwoPi / std::acos(1.0 - tolerance / radius));
    // Catches a zero tolerance (division by zero) and a tolerance above twice the radius (acos of
    // less than -1 is NaN).
    if (!std::isfinite(count) || !(radius > 0.0))
        return 12;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(count, 12.0, static_cast<double>(kGerberMaxCircleVertices)));
}

void AppendGerberCircle(GerberPointList& points, double radius, double tolerance, double cx, double cy, double z)
{
    // Grown as the list grows (a reserve of just these points would move the
    // whole list at every circle).
    const int n = GerberCircleVertexCount(radius, tolerance);
    for (int i = 0; i < n; ++i) {
        const double a = i * kTwoPi / n;
        AppendPoint(points, cx + radius * std::cos(a), cy + radius * std::sin(a), z);
    }
}

int GerberCoverVertexCount(double radius, double reach)
{
    // Corners lie at radius / cos(pi / n), which gives this bound on n. Radius 1 and reach 0.01
    // need 22.3, rounded up to 24. Both clamp limits below are multiples of four too, so n / 4
    // stays exact for the oval's quarter turns.
    const double count = std::ceil(M_PI / std::acos(radius / (radius + reach)) / 4) * 4;
    if (!std::isfinite(count) || !(radius > 0.0) || !(reach > 0.0))
        return 12;
    return static_cast<int>(std::clamp(count, 12.0, static_cast<double>(kGerberMaxCoverVertices)));
}

namespace {

// Corners firstCorner .. firstCorner + corners - 1 of the n-cornered
// polygon whose sides touch the circle of radius r about (cx, cy); corner k
// lies half a step past the k-th side's touching point.
void AppendCoveringCorners(GerberPointList& points, double radius, int n, int firstCorner, int corners, double cx,
                           double cy)
{
    const double reach = radius / std::cos(M_PI / n);
    for (int k = firstCorner; k < firstCorner + corners; ++k) {
        // k may be negative or exceed n, since the angle simply wraps round.
        const double a = (k + 0.5) * kTwoPi / n;
        AppendPoint(points, cx + reach * std::cos(a), cy + reach * std::sin(a));
    }
}

} // namespace

void AppendGerberCoveringCircle(GerberPointList& points, double radius, double reach, double cx, double cy)
{
    const int n = GerberCoverVertexCount(radius, reach);
    AppendCoveringCorners(points, radius, n, 0, n, cx, cy);
}

void AppendGerberCoveringOval(GerberPointList& points, double sizeX, double sizeY, double reach)
{
    if (sizeX == sizeY) {
        AppendGerberCoveringCircle(points, sizeX / 2, reach);
        return;
    }
    const bool wide = sizeX > sizeY;
    const double r = (wide ? sizeY : sizeX) / 2;
    const double h = std::fabs(sizeX - sizeY) / 2;
    const int n = GerberCoverVertexCount(r, reach);
    const int quarter = n / 4;
    // Along x: the right end from the side's end at (h, -r) round to (h, r),
    // the left end from (-h, r) round to (-h, -r); along y the same turned
    // a right angle.
    GerberPointList oval;
    // The four joints are touching points, not corners, so they are added by hand. With n = 12 the
    // right end takes corners -3 to 2, at -75 to 75 degrees, and the whole oval has 16 points.
    AppendPoint(oval, h, -r);
    AppendCoveringCorners(oval, r, n, -quarter, 2 * quarter, h, 0.0);
    AppendPoint(oval, h, r);
    AppendPoint(oval, -h, r);
    AppendCoveringCorners(oval, r, n, quarter, 2 * quarter, -h, 0.0);
    AppendPoint(oval, -h, -r);
    // A quarter turn keeps the counter-clockwise order, which swapping x and y would reverse. The
    // separate list keeps points already in the caller's list from being turned.
    for (Vec3& p : oval)
        points.push_back(wide ? p : Vec3{-p.y, p.x, 0.0});
}

int GerberChordVertexCount(double radius, double depth)
{
    // Here acos gives half the step, so the sides use the full depth: radius 1 and depth 0.01 give
    // 23 vertices.
    const double count = std::ceil(M_PI / std::acos(1.0 - depth / radius));
    if (!std::isfinite(count) || !(radius > 0.0) || !(depth > 0.0))
        return 12;
    return static_cast<int>(std::clamp(count, 12.0, static_cast<double>(kGerberMaxCircleVertices)));
}

void RotatePoints(GerberPointList* points, double degrees, double cx, double cy)
{
    if (points == nullptr || degrees == 0.0)
        return;
    const double a = degrees * kTwoPi / 360.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (Vec3& p : *points) {
        // Both offsets are taken before p.x is overwritten, as the new y needs the old x.
        const double dx = p.x - cx;
        const double dy = p.y - cy;
        p.x = cx + dx * c - dy * s;
        p.y = cy + dx * s + dy * c;
    }
}

void GerberHole::Append(GerberPointList& points, double tolerance) const
{
    if (!(holeX > 0.0))
        return;
    if (holeY > 0.0)
        AppendCentredRectangle(points, holeX, holeY);
    else
        AppendGerberCircle(points, holeX / 2, tolerance);
}

void GerberApertureCircle::GetFlashOutline(GerberPointList& points, double tolerance) const
{
    AppendGerberCircle(points, diameter / 2, tolerance);
}

bool GerberApertureCircle::GetStrokeOutline(GerberPointList& points, double tolerance) const
{
    return AppendPen(points, diameter, tolerance);
}

void GerberApertureRectangle::GetFlashOutline(GerberPointList& points, double) const
{
    AppendCentredRectangle(points, sizeX, sizeY);
}

bool GerberApertureRectangle::GetStrokeOutline(GerberPointList& points, double) const
{
    if (!(sizeX > 0.0) || !(sizeY > 0.0))
        return false;
    AppendCentredRectangle(points, sizeX, sizeY);
    return true;
}

// Two half circles joined by straight sides; the point at the joint is
// present once with each offset.
void GerberApertureOval::GetFlashOutline(GerberPointList& points, double tolerance) const
{
    if (sizeX == sizeY) {
        AppendGerberCircle(points, sizeX / 2, tolerance);
        return;
    }
    const bool wide = sizeX > sizeY;
    const double r = (wide ? sizeY : sizeX) / 2;
    const double h = std::fabs(sizeX - sizeY) / 2;
    const int n = GerberCircleVertexCount(r, tolerance);
    const int k = n / 2;
    auto append = [&](int j, double offset) {
        const double a = j * kTwoPi / n;
        if (wide)
            AppendPoint(points, r * std::sin(a) + offset, r * std::cos(a));
        else
            AppendPoint(points, r * std::cos(a), r * std::sin(a) + offset);
    };
    // Both runs include index k, so the outline has n + 2 points. A 3 by 1 oval has r = 0.5 and h
    // = 1: the first run starts at (1, 0.5), the second ends at (-1, 0.5).
    for (int j = 0; j <= k; ++j)
        append(j, h);
    for (int j = k; j <= n; ++j)
        append(j, -h);
}

bool GerberApertureOval::GetStrokeOutline(GerberPointList& points, double tolerance) const
{
    return AppendPen(points, sizeX, tolerance);
}

void GerberAperturePoly::GetFlashOutline(GerberPointList& points, double) const
{
    // A count of zero or less leaves the loop unentered and appends nothing.
    const int n = std::min(vertexCount, kGerberMaxPolygonVertices);
    const double r = outerDiameter / 2;
    for (int i = 0; i < n; ++i) {
        const double a = (i * 360.0 / n + rotation) * kTwoPi / 360.0;
        AppendPoint(points, r * std::cos(a), r * std::sin(a));
    }
}

void GerberAperturePoly::GetHoleOutline(GerberPointList& points, double tolerance) const
{
    if (!(hole.holeX > 0.0))
        return;
    if (hole.holeY > 0.0) {
        // Built apart so that the rotation turns only the hole, not points already in the list.
        GerberPointList rect;
        AppendCentredRectangle(rect, hole.holeX, hole.holeY);
        RotatePoints(&rect, rotation, 0.0, 0.0);
        points.insert(points.end(), rect.begin(), rect.end());
        return;
    }
    // The round hole starts at (0, r) and runs clockwise.
    const double r = hole.holeX / 2;
    const int n = GerberCircleVertexCount(r, tolerance);
    for (int i = 0; i < n; ++i) {
        const double a = i * kTwoPi / n;
        AppendPoint(points, r * std::sin(-a), r * std::cos(-a));
    }
}

bool GerberAperturePoly::GetStrokeOutline(GerberPointList& points, double tolerance) const
{
    // The pen is the circle round the corners, so rotation has no effect on tracks.
    return AppendPen(points, outerDiameter, tolerance);
}
