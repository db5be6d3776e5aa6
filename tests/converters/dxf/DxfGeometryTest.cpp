// The curve and transform arithmetic of the DXF import.
#include "converters/dxf/DxfGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DxfGeometry;

namespace {

// The rational curve point at t by the Cox-de Boor recursion.
Point3 ByRecursion(double t, const std::vector<ControlPoint>& controls, const std::vector<double>& knots, int p)
{
    // The sums are homogeneous: each basis value is multiplied by its control point's weight, and
    // the total weight divides them at the end. That total must not be zero.
    double x = 0, y = 0, z = 0, w = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
        const double h = BSplineBasis(t, static_cast<int>(i), p, knots) * controls[i].w;
        x += h * controls[i].x;
        y += h * controls[i].y;
        z += h * controls[i].z;
        w += h;
    }
    return {x / w, y / w, z / w};
}

TEST(DxfGeometry, TheSplineEvaluatorAgreesWithTheRecursion)
{
    struct Case {
        int degree;
        std::vector<double> knots;
        std::vector<ControlPoint> controls;
    };
    const Case cases[] = {
        {3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}}},
        {2, {0, 0, 0, 1, 2, 2, 2}, {{0, 0, 0, 1}, {5, 8, 1, 2}, {9, -3, 2, 0.5}, {12, 4, 3, 1}}},
        {3, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 0, 0, 1}, {4, 6, 0, 1}, {8, -2, 0, 1}, {12, 3, 0, 1}}}, // unclamped
        {1, {5, 5, 6, 7, 7}, {{1, 1, 0, 1}, {2, 3, 0, 1}, {4, 1, 0, 1}}},
    };
    for (const Case& c : cases) {
        juce::String reason;
        ASSERT_TRUE(CheckBSpline(c.degree, c.controls, c.knots, reason)) << reason;
        std::vector<Point3> points;
        EvaluateBSpline(25, points, c.controls, c.knots, c.degree);
        ASSERT_EQ(25u, points.size());
        // The curve is defined from knots[degree] to knots[control count]. For the unclamped case
        // that is 3 to 4, not the whole knot range of 0 to 7.
        const double t0 = c.knots[static_cast<size_t>(c.degree)];
        const double t1 = c.knots[c.controls.size()];
        for (int j = 0; j < 25; ++j) {
            // 25 samples make 24 steps, so j = 24 lands on t1 itself. The basis must not vanish at
            // that closed end, or the division by the weight would give NaN and fail the
            // comparison.
            const Point3 expected = ByRecursion(t0 + (t1 - t0) * j / 24, c.controls, c.knots, c.degree);
            EXPECT_NEAR(expected.x, points[static_cast<size_t>(j)].x, 1e-9) << c.degree << " " << j;
            EXPECT_NEAR(expected.y, points[static_cast<size_t>(j)].y, 1e-9) << c.degree << " " << j;
            EXPECT_NEAR(expected.z, points[static_cast<size_t>(j)].z, 1e-9) << c.degree << " " << j;
        }
    }
}

TEST(DxfGeometry, SplineChecks)
{
    const std::vector<ControlPoint> four{{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}};
    struct Case {
        int degree;
        std::vector<double> knots;
        std::vector<ControlPoint> controls;
        bool ok;
    };
    // A knot vector needs controls + degree + 1 values. The rows for degrees 0 and 11 have exactly
    // that, 4 + 0 + 1 = 5 and 4 + 11 + 1 = 16, so a check of the count alone would let them
    // through.
    const Case cases[] = {
        {3, {0, 0, 0, 0, 1, 1, 1, 1}, four, true},
        {0, {0, 0, 0, 0, 1}, four, false},
        {11, std::vector<double>(16, 0.0), four, false},
        {3, {0, 0, 0, 0, 1, 1, 1}, four, false},       // a knot missing
        {3, {0, 0, 0, 0, 0, 0, 0, 0}, four, false},    // an empty range
        {3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 0}, {2, 0, 0, 1}, {3, 0, 0, 1}}, false}, // weight 0
        {3, {0, 0, 0, 0, 1, 1, 1, NAN}, four, false},
        {4, {0, 0, 0, 0, 0, 1, 1, 1}, four, false},    // too few control points
    };
    for (const Case& c : cases) {
        juce::String reason;
        EXPECT_EQ(c.ok, CheckBSpline(c.degree, c.controls, c.knots, reason)) << c.degree << " " << reason;
    }
    // The count is twice the length of the control polygon, but at least twice the number of
    // control points. Three sides of 10 give 60; the points of four span 3, and 2 x 3 = 6 is
    // raised to 2 x 4 = 8.
    EXPECT_EQ(60.0, BSplineSampleCount({{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}}));
    EXPECT_EQ(8.0, BSplineSampleCount(four));
}

TEST(DxfGeometry, ObjectCoordinateSystems)
{
    // (0.01, 0.01, 1) is within 1/64 of the Z axis, where the DXF arbitrary axis rule starts from
    // world Y instead of world Z. The zero and NaN normals must still give a proper frame, since a
    // NaN fails the comparisons below.
    const Point3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.01, 0.01, 1}, {1, 2, 3}, {0, 0, 0}, {NAN, 0, 1}};
    for (const Point3& n : normals) {
        const Transform t = Transform::ObjectToWorld(n.x, n.y, n.z);
        // Orthonormal columns, right-handed.
        const Point3 ax = t.Apply(1, 0, 0), ay = t.Apply(0, 1, 0), az = t.Apply(0, 0, 1);
        EXPECT_NEAR(1.0, ax.x * ax.x + ax.y * ax.y + ax.z * ax.z, 1e-12);
        EXPECT_NEAR(0.0, ax.x * ay.x + ax.y * ay.y + ax.z * ay.z, 1e-12);
        EXPECT_NEAR(az.x, ax.y * ay.z - ax.z * ay.y, 1e-12);
        EXPECT_NEAR(az.z, ax.x * ay.y - ax.y * ay.x, 1e-12);
    }
    EXPECT_TRUE(Transform::ObjectToWorld(0, 0, 1).IsIdentity());
    // The object X axis is world Y x normal = (-1, 0, 0) and the Y axis stays, so X and Z change
    // sign together.
    const Transform mirror = Transform::ObjectToWorld(0, 0, -1);
    const Point3 p = mirror.Apply(2, 3, 4);
    EXPECT_DOUBLE_EQ(-2, p.x);
    EXPECT_DOUBLE_EQ(3, p.y);
    EXPECT_DOUBLE_EQ(-4, p.z);
    EXPECT_TRUE(mirror.KeepsArcs());
    EXPECT_TRUE(mirror.MirrorsXY());
    // An arc survives only where plan X and Y are scaled alike. A tilted frame shortens one of
    // them; the Z factor of 5 in the next check does not matter.
    EXPECT_FALSE(Transform::ObjectToWorld(1, 0, 1).KeepsArcs());
    EXPECT_TRUE((Transform::RotationZ(30) * Transform::Scaling(2, 2, 5)).KeepsArcs());
    EXPECT_FALSE(Transform::Scaling(2, 1, 1).KeepsArcs());
    EXPECT_TRUE(Transform::Scaling(-3, 3, 1).MirrorsXY());
    EXPECT_FALSE(Transform::Scaling(-3, -3, 1).MirrorsXY());
}

TEST(DxfGeometry, EllipseSamplesAreBounded)
{
    EllipseData e;
    e.majorAxis = {10, 0, 0};
    e.ratio = 0.5;
    e.endParameter = 2 * 3.141592653589793;
    std::vector<Point3> points;
    ASSERT_TRUE(EllipsePoints(e, 0.05, points));
    EXPECT_EQ(64u, points.size());
    ASSERT_TRUE(EllipsePoints(e, 25.0, points)); // tolerance above twice the radius: the end points
    EXPECT_EQ(2u, points.size());
    // Radius 1e8 at tolerance 0.0001 means steps of about 1.4e-6 radians, some 4.4 million points
    // for the full turn.
    e.majorAxis = {1e8, 0, 0};
    EXPECT_FALSE(EllipsePoints(e, 0.0001, points));
    // The normal turns the parameter: (0, 0, -1) runs clockwise in plan.
    e.majorAxis = {10, 0, 0};
    e.normal = {0, 0, -1};
    e.endParameter = 3.141592653589793 / 2;
    ASSERT_TRUE(EllipsePoints(e, 0.05, points));
    EXPECT_NEAR(-5.0, points.back().y, 1e-12);
}

TEST(DxfGeometry, TransformedPathsLimitTheirChords)
{
    ImportPath arc;
    arc.AddXYZ(10, 0, 0, 1.0);
    arc.AddXYZ(-10, 0, 0, 0.0);
    ImportPath copy = arc;
    EXPECT_TRUE(TransformPath(copy, Transform::Scaling(2, 1, 1), 0.01, 1000));
    EXPECT_GT(copy.Vertices.size(), 20u);
    // sqrt(6) is the root of 2² + 1² + 1², the squared scale factors added up. It bounds how far
    // the stretch can enlarge a chord error, so the chords need be no finer than this.
    EXPECT_LE(static_cast<double>(copy.Vertices.size()), LinearizedVertexCount(arc, 0.01 / std::sqrt(6.0)) + 1);
    copy = arc;
    EXPECT_FALSE(TransformPath(copy, Transform::Scaling(2, 1, 1), 0.01, 10));
    copy = arc;
    // 10 x 1e308 is beyond a double. Both axes are scaled alike here, so it is the overflow that
    // must be caught, not the chord count.
    EXPECT_FALSE(TransformPath(copy, Transform::Scaling(1e308, 1e308, 1), 0.01, 1000));
}

} // namespace
