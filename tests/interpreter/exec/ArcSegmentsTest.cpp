// Arc and helix chords: counts, exact end points and the chord deviation,
// checked against the geometry of the circle rather than the code's formula.
#include "interpreter/exec/ArcSegments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Interpreter;

namespace {

constexpr double kPi = 3.14159265358979323846;

AxisVector Point(double x, double y, double z, double a = 0, double b = 0, double c = 0, double u = 0,
                 double v = 0, double w = 0)
{
    return {x, y, z, a, b, c, u, v, w};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Minus(const AxisVector& p, const Vec3& c)
{
    return {p.X - c.x, p.Y - c.y, p.Z - c.z};
}

// The component of v across the axis (its projection on the arc's plane).
Vec3 Across(const Vec3& v, const Vec3& axis)
{
    const double along = Dot(v, axis);
    return {v.x - along * axis.x, v.y - along * axis.y, v.z - along * axis.z};
}

double Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

struct ArcCase {
    const char* name;
    AxisVector start;
    Vec3 centre;
    Vec3 axis;
    double angle;     // signed sweep
    double advance;   // helix travel along the axis over the whole sweep
    double tolerance;
};

// The end point of an arc case, by rotating the start about the axis with
// the rotation matrix written out for the three principal axes.
AxisVector EndOf(const ArcCase& c)
{
    const Vec3 r = Minus(c.start, c.centre);
    const double co = std::cos(c.angle);
    const double si = std::sin(c.angle);
    Vec3 e = r;
    if (c.axis.z != 0.0)
        e = {r.x * co - r.y * si * c.axis.z, r.x * si * c.axis.z + r.y * co, r.z};
    else if (c.axis.x != 0.0)
        e = {r.x, r.y * co - r.z * si * c.axis.x, r.y * si * c.axis.x + r.z * co};
    else
        e = {r.x * co + r.z * si * c.axis.y, r.y, -r.x * si * c.axis.y + r.z * co};
    AxisVector end = c.start;
    end.X = c.centre.x + e.x + c.axis.x * c.advance;
    end.Y = c.centre.y + e.y + c.axis.y * c.advance;
    end.Z = c.centre.z + e.z + c.axis.z * c.advance;
    return end;
}

} // namespace

TEST(ArcSegments, ChordsStayOnTheArcAndWithinTheTolerance)
{
    const ArcCase cases[] = {
        {"quarter XY ccw", Point(10, 0, 0), {0, 0, 0}, {0, 0, 1}, kPi / 2, 0, 0.01},
        {"half XY cw", Point(5, 5, 0), {5, 0, 0}, {0, 0, 1}, -kPi, 0, 0.001},
        {"full turn helix", Point(3, 0, 1), {0, 0, 1}, {0, 0, 1}, 2 * kPi, 5, 0.01},
        {"YZ plane", Point(0, 20, 0), {0, 0, 0}, {1, 0, 0}, 1.0, 0, 0.05},
        {"ZX plane cw", Point(0, 7, 4), {0, 7, 0}, {0, 1, 0}, -2.5, -3, 0.002},
        {"three turns", Point(1, 0, 0), {0, 0, 0}, {0, 0, 1}, 6 * kPi, 2, 0.0001},
        {"large radius", Point(1000, 0, 0), {0, 0, 0}, {0, 0, 1}, 0.3, 0, 0.001},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisVector end = EndOf(c);
        const Vec3 advance = {c.axis.x * c.advance, c.axis.y * c.advance, c.axis.z * c.advance};
        const double radius = Length(Across(Minus(c.start, c.centre), c.axis));
        ArcSegmenter seg;
        const int n = seg.InitArc(c.start, end, c.centre, advance, c.axis, c.angle, radius, c.tolerance);
        ASSERT_GE(n, 1);

        std::vector<AxisVector> points{c.start};
        AxisVector p;
        bool last = false;
        while (!last && int(points.size()) <= n + 1) {
            last = seg.Next(p);
            points.push_back(p);
        }
        ASSERT_TRUE(last);
        ASSERT_EQ(int(points.size()) - 1, n);
        for (int i = 0; i < kAxisCount; ++i)
            EXPECT_EQ(points.back().GetAxis(i), end.GetAxis(i)) << "end axis " << i;

        const double startAlong = Dot(Minus(c.start, c.centre), c.axis);
        double worst = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            const Vec3 off = Minus(points[i], c.centre);
            // On the cylinder of the arc ...
            EXPECT_NEAR(Length(Across(off, c.axis)), radius, 1e-9 * radius);
            // ... at the height the angle gives (a helix advances uniformly).
            const double expectedAlong = startAlong + c.advance * double(i) / double(n);
            EXPECT_NEAR(Dot(off, c.axis), expectedAlong, 1e-9);
            // The chord's deepest point is its middle, seen across the axis.
            const AxisVector& a = points[i - 1];
            const AxisVector& b = points[i];
            const AxisVector mid = Point((a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2);
            const double deviation = radius - Length(Across(Minus(mid, c.centre), c.axis));
            worst = std::max(worst, deviation);
        }
        EXPECT_LE(worst, c.tolerance);
        EXPECT_GT(worst, 0.0);
        // The step limit r (1 - cos step) = tolerance, applied to the whole
        // step, leaves about a quarter of the tolerance at the chord middle.
        EXPECT_LE(worst, c.tolerance * 0.26);
        // Count from the largest step angle, computed here on its own.
        const double largestStep = 2 * std::asin(std::sqrt(c.tolerance / (2 * radius)));
        EXPECT_EQ(n, int(std::ceil(std::fabs(c.angle) / largestStep - 1e-12)));
    }
}

TEST(ArcSegments, QuarterCircleOfRadiusTenHasThirtySixChords)
{
    ArcSegmenter seg;
    const AxisVector start = Point(10, 0, 0);
    const AxisVector end = Point(0, 10, 0);
    EXPECT_EQ(seg.InitArc(start, end, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, kPi / 2, 10, 0.01), 36);
}

TEST(ArcSegments, NegativeAngleWalksClockwise)
{
    ArcSegmenter seg;
    ASSERT_EQ(seg.InitArc(Point(10, 0, 0), Point(0, -10, 0), {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, -kPi / 2, 10, 0.5),
              int(std::ceil((kPi / 2) / std::acos(1 - 0.05))));
    AxisVector p;
    seg.Next(p);
    EXPECT_LT(p.Y, 0.0);
    EXPECT_GT(p.X, 0.0);
}

TEST(ArcSegments, HelixAndOtherAxesMoveWithTheAngle)
{
    // Full turn with Z advancing 5, A and U going 0 -> 90: at the half turn Z
    // is up 2.5 and A, U are at 45.
    ArcSegmenter seg;
    const AxisVector start = Point(5, 0, 0);
    const AxisVector end = Point(5, 0, 5, 90, 0, 0, 90);
    const int n = seg.InitArc(start, end, {0, 0, 0}, {0, 0, 5}, {0, 0, 1}, 2 * kPi, 5, 0.01);
    ASSERT_GT(n, 2);
    ASSERT_EQ(n % 2, 0) << "even count puts a point at the half turn";
    AxisVector p;
    for (int i = 0; i < n / 2; ++i)
        ASSERT_FALSE(seg.Next(p));
    EXPECT_NEAR(p.X, -5.0, 1e-9);
    EXPECT_NEAR(p.Y, 0.0, 1e-9);
    EXPECT_NEAR(p.Z, 2.5, 1e-9);
    EXPECT_NEAR(p.A, 45.0, 1e-9);
    EXPECT_NEAR(p.U, 45.0, 1e-9);
}

TEST(ArcSegments, DegenerateArcsGoStraightToTheEnd)
{
    struct Case {
        const char* name;
        double angle, radius, tolerance;
    };
    const Case cases[] = {
        {"radius below tolerance", kPi, 0.05, 0.1},
        {"zero sweep", 0.0, 5, 0.01},
        {"zero tolerance", kPi, 5, 0.0},
        {"negative tolerance", kPi, 5, -1.0},
        {"NaN sweep", std::nan(""), 5, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcSegmenter seg;
        const AxisVector end = Point(1, 2, 3, 4, 5, 6, 7, 8, 9);
        EXPECT_LT(seg.InitArc(Point(0, 0, 0), end, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, c.angle, c.radius, c.tolerance),
                  1);
        AxisVector p;
        EXPECT_TRUE(seg.Next(p));
        for (int i = 0; i < kAxisCount; ++i)
            EXPECT_EQ(p.GetAxis(i), end.GetAxis(i));
    }
}

TEST(ArcSegments, CountIsBoundedForAbsurdTolerances)
{
    ArcSegmenter seg;
    EXPECT_EQ(seg.InitArc(Point(1e6, 0, 0), Point(1e6, 0, 0), {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 200 * kPi, 1e6, 1e-15),
              kMaxArcSegments);
}

TEST(ArcSegments, FromMotionRecordTakesTheStartAsEndMinusDisplacement)
{
    ArcSegmenter a;
    ArcSegmenter b;
    const AxisVector start = Point(10, 0, 0, 0, 0, 0, 0, 0, 0);
    const AxisVector end = Point(-10, 0, 2, 30);
    const int n = a.InitArc(start, end, {0, 0, 0}, {0, 0, 2}, {0, 0, 1}, kPi, 10, 0.01);
    EXPECT_EQ(b.InitFromMotionCmd(end, end.Sub(start), {0, 0, 0}, {0, 0, 2}, {0, 0, 1}, kPi, 10, 0.01), n);
    AxisVector pa;
    AxisVector pb;
    bool done = false;
    while (!done) {
        done = a.Next(pa);
        EXPECT_EQ(b.Next(pb), done);
        for (int i = 0; i < kAxisCount; ++i)
            EXPECT_NEAR(pa.GetAxis(i), pb.GetAxis(i), 1e-12);
    }
}
