/*
 * Checks DelaunayTriangulation by properties that a valid result must have and by comparison with
 * reference triangles read from files. Triangulate runs Init, InsertPoints and GetTriangles in
 * that order; ExpectDelaunay then holds the triangles against the hull that HullOf works out from
 * the points alone. Triangle corners are indices into the list given to Init, which is why the
 * helpers take the points and the triangles together. Signs come from RobustPredicates, where a
 * clockwise triangle gives -1.
 */
#include "converters/export/DelaunayTriangulation.h"
#include "converters/export/RobustPredicates.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace {

using Triangles = std::vector<DelaunayTriangulation::Triangle>;

Triangles Triangulate(const std::vector<StlPoint>& points, float tolerance = 1e-5f)
{
    DelaunayTriangulation triangulation;
    Triangles out;
    // A refused Init leaves the list empty, so a caller cannot tell a refusal from a set without
    // triangles; the test for too few points calls Init itself.
    if (triangulation.Init(points, tolerance)) {
        triangulation.InsertPoints();
        triangulation.GetTriangles(out);
    }
    return out;
}

int Orient(const StlPoint& a, const StlPoint& b, const StlPoint& c)
{
    return RobustPredicates::Orient(a.x, a.y, b.x, b.y, c.x, c.y);
}

// Twice the area, in double (the sets below are small integers or exact).
double TwiceArea(const StlPoint& a, const StlPoint& b, const StlPoint& c)
{
    // Positive for counter-clockwise corners: (0,0), (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1.
    // ExpectDelaunay negates it because its triangles run clockwise.
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Points on the boundary of the convex hull (corners and points on its
// edges), and twice the hull's area.
std::pair<size_t, double> HullOf(std::vector<StlPoint> points)
{
    // The list is a copy, so sorting it leaves the caller's indices valid. Equal places become
    // neighbours, which std::unique needs.
    std::sort(points.begin(), points.end(), [](const StlPoint& a, const StlPoint& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const StlPoint& a, const StlPoint& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    // monotone chain keeping collinear boundary points
    std::vector<StlPoint> hull;
    // The first pass goes from left to right and builds the upper chain, the second goes back over
    // the reversed points and builds the lower one. A counter-clockwise turn (> 0) removes the
    // middle point; a straight run (0) stays, since points on hull edges count as boundary.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass may not pop points of the first chain, so its turn test starts counting
        // here.
        const size_t start = hull.size();
        for (const StlPoint& p : points) {
            while (hull.size() >= start + 2 && Orient(hull[hull.size() - 2], hull.back(), p) > 0)
                hull.pop_back();
            hull.push_back(p);
        }
        // The end of one chain is the start of the other; without this pop both end points would
        // be counted twice.
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    // Shoelace sum over the closed outline. The chains run clockwise, so it comes out negative and
    // loses its sign on return.
    double area = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const StlPoint& a = hull[i];
        const StlPoint& b = hull[(i + 1) % hull.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return {hull.size(), std::fabs(area)};
}

// Everything a Delaunay triangulation of the distinct points must be:
// clockwise, non-degenerate triangles that cover the convex hull exactly
// once (area and count), each edge in at most two triangles, and no point
// strictly inside any triangle's circumcircle.
void ExpectDelaunay(const std::vector<StlPoint>& points, const Triangles& triangles, bool checkEmptyCircles = true)
{
    const auto [boundary, hullArea] = HullOf(points);
    const size_t n = points.size();
    // Euler's formula for n distinct points with this many on the boundary. The 17 x 11 grid has n
    // = 187 and 52 boundary points: 374 - 2 - 52 = 320, two triangles for each of the 160 cells.
    // The formula takes points.size(), so the sets passed in may hold no duplicates and no points
    // that merge within the tolerance.
    ASSERT_EQ(triangles.size(), 2 * n - 2 - boundary);
    double area = 0;
    std::map<std::pair<int, int>, int> edges;
    for (const auto& t : triangles) {
        const StlPoint &a = points[t.a], &b = points[t.b], &c = points[t.c];
        ASSERT_EQ(Orient(a, b, c), -1) << "clockwise and not degenerate";
        area += -TwiceArea(a, b, c);
        // Two clockwise neighbours pass their shared edge in opposite directions, as (a, b) and
        // (b, a). A direction seen once at most therefore allows two triangles on an edge, one
        // from each side.
        for (auto e : {std::make_pair(t.a, t.b), std::make_pair(t.b, t.c), std::make_pair(t.c, t.a)})
            ASSERT_EQ(++edges[e], 1) << "a directed edge appears twice: triangles overlap";
        if (checkEmptyCircles) {
            // InCircle has its inside sign for counter-clockwise corners, so it is negated here.
            // Zero is allowed: it comes from the triangle's own corners and from further points on
            // the same circle.
            for (const StlPoint& p : points)
                ASSERT_LE(-RobustPredicates::InCircle(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y), 0);
        }
    }
    // Relative to the hull's area when that is above 1, and an absolute 1e-9 below it.
    EXPECT_NEAR(area, hullArea, 1e-9 * std::max(1.0, hullArea));
}

std::vector<StlPoint> Grid(int columns, int rows, float step, float x0 = 0, float y0 = 0)
{
    std::vector<StlPoint> points;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            points.push_back({x0 + i * step, y0 + j * step, float(i + j)});
    return points;
}

std::vector<StlPoint> ReadPoints(const juce::File& file)
{
    std::vector<StlPoint> points;
    std::istringstream in(korvtest::readFile(file));
    std::string x, y, z;
    // Text goes straight to float and is rounded once; a detour through double could round twice
    // and end on a neighbouring float. Reading stops at the first incomplete triple.
    while (in >> x >> y >> z)
        points.push_back({std::strtof(x.c_str(), nullptr), std::strtof(y.c_str(), nullptr),
                          std::strtof(z.c_str(), nullptr)});
    return points;
}

using Corners = std::array<int, 3>;

Corners Sorted(int a, int b, int c)
{
    // Removes the starting corner and the winding, so (2, 0, 1) and (1, 0, 2) compare as the same
    // triangle.
    Corners corners = {a, b, c};
    std::sort(corners.begin(), corners.end());
    return corners;
}

// Whether a fourth point of the set lies on the triangle's circumcircle:
// then another triangulation of those points is just as valid.
bool OnSharedCircle(const std::vector<StlPoint>& points, const Corners& t)
{
    const StlPoint &a = points[t[0]], &b = points[t[1]], &c = points[t[2]];
    for (size_t i = 0; i < points.size(); ++i) {
        // The corners lie on their own circle and would make every triangle look like a tie.
        if (int(i) == t[0] || int(i) == t[1] || int(i) == t[2])
            continue;
        // Compared with exactly 0 and no tolerance: a point merely close to the circle does not
        // excuse a difference. The winding does not matter for this test.
        if (RobustPredicates::InCircle(a.x, a.y, b.x, b.y, c.x, c.y, points[i].x, points[i].y) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(DelaunayTriangulation, MatchesScipyExceptForCocircularTies)
{
    for (const char* name : {"random", "float_grid", "arcs", "raster"}) {
        SCOPED_TRACE(name);
        const juce::File folder = korvtest::dataDir().getChildFile("converters/export/delaunay");
        const std::vector<StlPoint> points = ReadPoints(folder.getChildFile(juce::String(name) + ".points"));
        // Guards against an empty or unreadable points file, with which the comparison would prove
        // nothing.
        ASSERT_GT(points.size(), 100u);
        std::set<Corners> reference;
        std::istringstream in(korvtest::readFile(folder.getChildFile(juce::String(name) + ".scipy")));
        int a, b, c;
        while (in >> a >> b >> c)
            reference.insert(Sorted(a, b, c));

        // The tolerance has to stay below the gaps in the data: a merged point would change the
        // count and leave its index out of the triangles.
        const Triangles triangles = Triangulate(points, 1e-7f);
        ExpectDelaunay(points, triangles);
        std::set<Corners> ours;
        for (const auto& t : triangles)
            ours.insert(Sorted(t.a, t.b, t.c));
        EXPECT_EQ(ours.size(), reference.size());
        int ties = 0;
        // A triangle that only one side has is accepted if a fourth point shares its circle, since
        // a square may be cut along either diagonal. Both directions are checked, here and in the
        // loop below.
        for (const Corners& t : ours) {
            if (reference.count(t) == 0) {
                EXPECT_TRUE(OnSharedCircle(points, t)) << "not in scipy's result: " << t[0] << " " << t[1] << " " << t[2];
                ++ties;
            }
        }
        for (const Corners& t : reference) {
            if (ours.count(t) == 0) {
                EXPECT_TRUE(OnSharedCircle(points, t)) << "missing: " << t[0] << " " << t[1] << " " << t[2];
            }
        }
        // Random points give no cocircular groups to excuse a difference, so this set must match
        // the reference exactly.
        if (std::string(name) == "random") {
            EXPECT_EQ(ties, 0);
        }
    }
}

TEST(DelaunayTriangulation, FewerThanThreePointsAreRefused)
{
    DelaunayTriangulation triangulation;
    const std::vector<StlPoint> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(triangulation.Init(two, 1e-5f));
    Triangles out;
    // After a refused Init the other two calls must still be harmless and yield nothing.
    triangulation.InsertPoints();
    triangulation.GetTriangles(out);
    EXPECT_TRUE(out.empty());
}

TEST(DelaunayTriangulation, ThreePointsGiveOneClockwiseTriangle)
{
    // The first and third set are listed counter-clockwise and the second clockwise, and the
    // result must be clockwise for each. The last has sides of 1e-3, a hundred times the default
    // tolerance.
    const std::vector<std::vector<StlPoint>> sets = {
        {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}},
        {{0, 1, 3}, {1, 0, 2}, {0, 0, 1}},
        {{5, 5, 0}, {-5, 5, 0}, {0, -5, 0}},
        {{0, 0, 0}, {1e-3f, 0, 0}, {0, 1e-3f, 0}},
    };
    for (const auto& points : sets) {
        const Triangles t = Triangulate(points);
        ASSERT_EQ(t.size(), 1u);
        const std::set<int> corners = {t[0].a, t[0].b, t[0].c};
        EXPECT_EQ(corners, (std::set<int>{0, 1, 2}));
        EXPECT_EQ(Orient(points[t[0].a], points[t[0].b], points[t[0].c]), -1);
    }
}

TEST(DelaunayTriangulation, PointsOnOneLineGiveNoTriangles)
{
    // Only X and Y decide: a different Z neither lifts a point off the line nor makes one place
    // into several. In the diagonal set x and y are the same float, so the points are exactly
    // collinear.
    const std::vector<std::vector<StlPoint>> sets = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {7, 0, 1}},
        {{3, 0, 0}, {3, 1, 0}, {3, -8, 0}},
        {{0.1f, 0.1f, 0}, {0.2f, 0.2f, 0}, {0.4f, 0.4f, 0}, {0.8f, 0.8f, 0}},
        {{1, 1, 0}, {1, 1, 5}, {1, 1, 7}}, // one point three times
    };
    for (const auto& points : sets)
        EXPECT_TRUE(Triangulate(points).empty());
}

TEST(DelaunayTriangulation, PointWithTheSameXYKeepsTheZOfTheFirstInSweepOrder)
{
    // (1, 0) comes three times; the first of them in the order y, x, list
    // position is index 1, so its Z (5) is the one in the triangles.
    const std::vector<StlPoint> points = {
        {0, 0, 0}, {1, 0, 5}, {1, 0, 6}, {0, 1, 0}, {1.000001f, 0.000002f, 7},
    };
    // Index 4 is about 2e-6 away from (1, 0), inside the default tolerance of 1e-5, so it merges
    // too. Its y is slightly larger, which puts it behind index 1 in the sweep.
    const Triangles t = Triangulate(points);
    ASSERT_EQ(t.size(), 1u);
    const std::set<int> corners = {t[0].a, t[0].b, t[0].c};
    EXPECT_EQ(corners, (std::set<int>{0, 1, 3}));
}

TEST(DelaunayTriangulation, ToleranceDecidesWhatCountsAsTheSamePoint)
{
    const std::vector<StlPoint> points = {{0, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // The gap of 0.5 is wider than 0.1, so all four points stay, all on the hull: 2 * 4 - 2 - 4 =
    // 2 triangles.
    EXPECT_EQ(Triangulate(points, 0.1f).size(), 2u);
    // with a tolerance wider than the gap, (0.5, 0) goes and one triangle stays
    EXPECT_EQ(Triangulate(points, 0.6f).size(), 1u);
    // no tolerance given: the smallest float step
    EXPECT_EQ(Triangulate(points, 0.0f).size(), 2u);
}

TEST(DelaunayTriangulation, PointsThatAreNotFiniteTakeNoPart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<StlPoint> points = {
        {0, 0, 0}, {nan, 0, 0}, {1, 0, 0}, {0, inf, 0}, {0, 1, 0}, {1, 1, nan},
    };
    const Triangles t = Triangulate(points);
    ASSERT_EQ(t.size(), 1u);
    // The corners 0, 2 and 4 are places in the list as given, so leaving points out must not
    // renumber the rest. Index 5 shows that a bad Z alone is enough to exclude a point.
    EXPECT_EQ((std::set<int>{t[0].a, t[0].b, t[0].c}), (std::set<int>{0, 2, 4}));
}

TEST(DelaunayTriangulation, DegenerateToolPathShapesGiveValidTriangulations)
{
    struct Shape {
        const char* name;
        std::vector<StlPoint> points;
    };
    std::vector<Shape> shapes;
    // The four corners of each cell lie on one circle, so ties are everywhere.
    shapes.push_back({"integer grid", Grid(17, 11, 1.0f)});
    // Floats near 1000 are about 6e-5 apart, so the steps of 0.1 come out slightly uneven and the
    // cells only nearly cocircular.
    shapes.push_back({"float grid far from the origin", Grid(13, 13, 0.1f, 1000.05f, -250.3f)});
    {
        // a line with one point beside it: every triangle is a thin sliver
        std::vector<StlPoint> p;
        for (int i = 0; i < 40; ++i)
            p.push_back({float(i), 0, 0});
        // All 41 points count as boundary, which leaves 82 - 2 - 41 = 39 slivers, one for each gap
        // in the line.
        p.push_back({19.5f, 0.001f, 0});
        shapes.push_back({"line and one point", p});
    }
    {
        // chords of an arc and its centre: points on one circle
        std::vector<StlPoint> p = {{0, 0, 0}};
        // 33 points from 0 to half a turn. The last has a y of about 3e-14 and not 0, so the
        // centre is close to the line between the two ends without being exactly on it.
        for (int i = 0; i <= 32; ++i) {
            const double a = i * 3.14159265358979 / 32;
            p.push_back({float(10 * std::cos(a)), float(10 * std::sin(a)), -1});
        }
        shapes.push_back({"arc and centre", p});
    }
    {
        // axis-aligned cuts crossing: many points on common lines
        std::vector<StlPoint> p;
        for (int i = -20; i <= 20; ++i) {
            p.push_back({float(i) * 0.25f, 0, 0});
            // The origin is already in the horizontal cut; a second copy would break the triangle
            // count.
            if (i != 0)
                p.push_back({0, float(i) * 0.25f, 0});
        }
        p.push_back({5, 5, 0});
        shapes.push_back({"crossing cuts", p});
    }
    {
        // the first points all on one line (a sweep starting with a row)
        std::vector<StlPoint> p;
        for (int i = 0; i < 30; ++i)
            p.push_back({float(i), 0, 0});
        for (int i = 0; i < 30; ++i)
            p.push_back({float(i) + 0.5f, 1, 0});
        shapes.push_back({"two rows", p});
    }
    {
        // The fixed seed makes a failure repeatable with the same standard library.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-50, 50);
        std::vector<StlPoint> p;
        for (int i = 0; i < 400; ++i)
            p.push_back({u(random), u(random), u(random)});
        shapes.push_back({"random", p});
    }
    {
        // a zigzag raster with points rounded to 0.01 mm
        std::vector<StlPoint> p;
        for (int row = 0; row < 12; ++row)
            for (int i = 0; i < 25; ++i) {
                // Odd rows run backwards: in row 1, i = 0 gives k = 24. X depends on k alone, so
                // the points of a column share exactly the same x in both directions.
                const int k = row % 2 == 0 ? i : 24 - i;
                p.push_back({std::round(k * 1.37f * 100) / 100, row * 0.8f, -float(row)});
            }
        shapes.push_back({"zigzag", p});
    }
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The tolerance must be smaller than the narrowest gap in each shape, such as the 0.001 of
        // the point beside the line.
        ExpectDelaunay(shape.points, Triangulate(shape.points, 1e-6f));
    }
}

TEST(DelaunayTriangulation, ExtremeCoordinatesGiveValidTriangles)
{
    const float tiny = 1e-40f; // a denormal float: counts as 0
    // Differences of the largest floats reach 6e38, which a float cannot hold. On paper (1e38,
    // 1e38) lies on the edge from (3e38, -3e38) to (0, 3e38), but the rounded floats put it just
    // inside, hence 3 triangles and not 2. In the last case the near points are 1e-6 apart, far
    // above the tolerance of 1e-9, so both stay inside the outer three: 2 * 5 - 2 - 3 = 5.
    const struct {
        const char* name;
        std::vector<StlPoint> points;
        size_t triangles;
    } cases[] = {
        {"the largest floats", {{-3e38f, -3e38f, 0}, {3e38f, -3e38f, 0}, {0, 3e38f, 0}, {1e38f, 1e38f, 0}}, 3},
        {"tiny next to zero: one place", {{0, 0, 0}, {tiny, tiny, 1}, {1, 0, 0}, {0, 1, 0}}, 1},
        {"tiny values only: one place", {{tiny, 0, 0}, {0, tiny, 0}, {-tiny, tiny, 0}, {tiny, -tiny, 0}}, 0},
        {"far and near", {{1e30f, 0, 0}, {0, 1e30f, 0}, {1e-6f, 1e-6f, 0}, {-1e30f, -1e30f, 0}, {2e-6f, 1e-6f, 0}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Triangles t = Triangulate(c.points, 1e-9f);
        EXPECT_EQ(t.size(), c.triangles);
        std::set<std::pair<int, int>> edges;
        for (const auto& tri : t) {
            EXPECT_EQ(Orient(c.points[tri.a], c.points[tri.b], c.points[tri.c]), -1);
            // insert fails for a direction that is already there, the same overlap test as in
            // ExpectDelaunay. The full check is not used because some of these points merge.
            for (auto e : {std::make_pair(tri.a, tri.b), std::make_pair(tri.b, tri.c), std::make_pair(tri.c, tri.a)})
                EXPECT_TRUE(edges.insert(e).second);
        }
    }
}

TEST(DelaunayTriangulation, LargeSetsStayValid)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(0, 1000);
    std::vector<StlPoint> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back({u(random), u(random), 0});
    // 18000 points with 536 on the boundary: 36000 - 2 - 536 = 35462 triangles, two for each of
    // the 149 * 119 cells.
    const std::vector<StlPoint> grid = Grid(150, 120, 0.5f);
    // the empty-circle test over all pairs would be slow here; the count,
    // orientation, area and edge checks still catch overlaps and holes
    ExpectDelaunay(points, Triangulate(points, 1e-7f), false);
    ExpectDelaunay(grid, Triangulate(grid), false);
}

TEST(DelaunayTriangulation, InitForgetsAnEarlierRun)
{
    DelaunayTriangulation triangulation;
    const std::vector<StlPoint> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<StlPoint> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(triangulation.Init(square, 1e-5f));
    triangulation.InsertPoints();
    // No Clear in between: Init alone has to drop the square, whose two triangles would otherwise
    // show up in the count below.
    ASSERT_TRUE(triangulation.Init(triangle, 1e-5f));
    triangulation.InsertPoints();
    Triangles out;
    triangulation.GetTriangles(out);
    EXPECT_EQ(out.size(), 1u);
    triangulation.Clear();
    // Emptied by hand, so the last check does not depend on whether GetTriangles empties the list
    // or appends to it.
    out.clear();
    triangulation.GetTriangles(out);
    EXPECT_TRUE(out.empty());
}
