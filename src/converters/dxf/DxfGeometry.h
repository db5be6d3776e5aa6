#pragma once
// The curve and transform arithmetic of the DXF import: arcs and circles as
// bulge paths, ellipses sampled by a chord tolerance, rational B-splines,
// curves through fit points, the object coordinate system of an extrusion
// direction and the affine transforms of block inserts.
//
// Every sampler has a cap on the points it makes; a curve that would need
// more is refused (the functions return false) rather than sampled coarser,
// so that hostile sizes cannot exhaust memory or time.
#include "converters/writer/ImportGeometry.h"

#include <vector>

namespace DxfGeometry {

// Most points one ellipse or spline may be sampled into.
inline constexpr int kMaxCurveSamples = 100000;
inline constexpr int kMaxSplineDegree = 10;

struct Point3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// ---- Arcs and circles (in the entity's own plane)

// Start vertex with the bulge of the counter-clockwise sweep from a1 to a2
// (degrees) and the end vertex. Angles a whole number of turns apart but not
// equal give a full circle from a1; equal angles two equal vertices.
void ArcPath(ImportPath& path, double cx, double cy, double cz, double radius, double a1, double a2);
// Two counter-clockwise half circles from the top through the left and back.
void CirclePath(ImportPath& path, double cx, double cy, double cz, double radius);

// ---- Ellipses

struct EllipseData {
    Point3 center;
    Point3 majorAxis;          // end of the major axis, relative to the centre
    Point3 normal{0.0, 0.0, 1.0}; // extrusion direction: the parameter turns counter-clockwise about it
    double ratio = 1.0;        // minor / major
    double startParameter = 0.0, endParameter = 0.0; // radians
};

// The ellipse's points at a chord step of acos(1 - tolerance / a) over the
// major radius a: n + 1 points from the start to exactly the end parameter;
// one point for a zero sweep; the two end points when the tolerance exceeds
// twice the radius. False (path untouched) beyond kMaxCurveSamples.
bool EllipsePoints(const EllipseData& ellipse, double tolerance, std::vector<Point3>& points);

// ---- Splines

struct ControlPoint {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

// Checks degree, knots and weights of a rational B-spline; false with the
// reason (in English) when the curve cannot be evaluated.
bool CheckBSpline(int degree, const std::vector<ControlPoint>& controls, const std::vector<double>& knots,
                  juce::String& reason);

// The number of samples of a spline: the larger of twice the length of its
// control polygon (rounded) and twice the number of control points.
double BSplineSampleCount(const std::vector<ControlPoint>& controls);

// The basis function N(i, p) of the knot vector at t by the Cox-de Boor
// recursion, with degree-0 intervals closed at both ends.
double BSplineBasis(double t, int i, int p, const std::vector<double>& knots);

// count points of the curve evenly spaced in the parameter over its valid
// domain (knot p to knot n). A clamped curve begins exactly on its first and
// ends exactly on its last control point. The spline must pass CheckBSpline.
void EvaluateBSpline(int count, std::vector<Point3>& points, const std::vector<ControlPoint>& controls,
                     const std::vector<double>& knots, int degree);

// A smooth curve through the fit points (cubic Hermite pieces, tangents from
// the neighbouring points by chord length; the given end tangents when not
// zero). About count points in all, every fit point among them. False with
// fewer than two distinct points.
bool FitPointCurve(const std::vector<Point3>& fit, const Point3& startTangent, const Point3& endTangent, int count,
                   std::vector<Point3>& points);

// ---- Transforms

// An affine map p -> L p + t of three-dimensional points.
struct Transform {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    static Transform Identity() { return {}; }
    static Transform Translation(double x, double y, double z);
    static Transform Scaling(double sx, double sy, double sz);
    static Transform RotationZ(double degrees);
    // The object coordinate system of an extrusion direction (the DXF
    // arbitrary-axis rule): OCS points to world points. A direction of zero
    // length or not finite counts as (0, 0, 1).
    static Transform ObjectToWorld(double nx, double ny, double nz);

    // this after other: (this * other) p = this (other p).
    Transform operator*(const Transform& other) const;
    Point3 Apply(double x, double y, double z) const;

    bool IsIdentity() const;
    // The XY part keeps circles in planes of constant height circles: it
    // is a rotation or reflection times one factor, and X and Y do not feed Z.
    bool KeepsArcs() const;
    // The XY part turns counter-clockwise arcs into clockwise ones.
    bool MirrorsXY() const;
    // The largest stretch of a unit length.
    double MaxStretch() const;
};

// Maps every vertex of the path. Where the transform keeps arcs, the bulges
// stay (negated when it mirrors); otherwise the arcs are first cut into
// chords within tolerance (in the map's output units). False, with the
// path unusable, when a mapped value is not finite or the chords would make
// more than maxVertices vertices.
bool TransformPath(ImportPath& path, const Transform& transform, double tolerance, size_t maxVertices);

// The vertices the path would have with its arcs cut into chords within
// tolerance (as ImportPath::LinearizeArcs cuts them).
double LinearizedVertexCount(const ImportPath& path, double tolerance);

} // namespace DxfGeometry
