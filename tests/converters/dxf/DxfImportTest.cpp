// The DXF importer: entities to paths, blocks and inserts, the object
// coordinate systems of mirrored entities, the bounds on curves, inserts and
// hostile files, and the program it writes.
#include "DxfTestSupport.h"
#include "converters/ConverterTestSupport.h"
#include "converters/dxf/CadProgram.h"
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/options/ImportOptions.h"

#include <dxflib/dl_dxf.h>
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

using dxftest::ExpectVertex;
using dxftest::File;
using dxftest::Groups;
using ::testing::HasSubstr;

namespace {

constexpr double kPi = 3.141592653589793;

struct DxfImport : ::testing::Test {
    // As a member of the base fixture it exists before the DxfProgram constructor loads its
    // options from theSettings.
    convtest::DefaultSettings settings;
};

// Writes the real vertex count in group 90 and closes the path by flag 1 in group 70. A bulge
// (group 42) follows the point it belongs to and is left out when it is 0.
Groups LwPolyline(const std::vector<std::array<double, 3>>& vertices, bool closed, const char* layer = "0")
{
    Groups g;
    g.G(0, "LWPOLYLINE").G(8, layer).G(90, static_cast<int>(vertices.size())).G(70, closed ? 1 : 0);
    for (const auto& v : vertices) {
        g.G(10, v[0]).G(20, v[1]);
        if (v[2] != 0.0)
            g.G(42, v[2]);
    }
    return g;
}

// The counts in groups 72 and 73 come from the vectors and precede the values. A bad spline made
// here is therefore wrong in its degree, knots or size, but not in the counts it announces.
Groups Spline(int degree, const std::vector<double>& knots, const std::vector<std::array<double, 2>>& controls)
{
    Groups g;
    g.G(0, "SPLINE").G(8, "0").G(70, 8).G(71, degree).G(72, static_cast<int>(knots.size()));
    g.G(73, static_cast<int>(controls.size())).G(74, 0);
    for (double k : knots)
        g.G(40, k);
    for (const auto& c : controls)
        g.Point(10, c[0], c[1]);
    return g;
}

TEST_F(DxfImport, ArcsAndCirclesBecomeBulgePaths)
{
    struct Case {
        Groups entity;
        std::vector<std::array<double, 3>> vertices; // x, y, bulge (z 0)
    };
    // A bulge is the tangent of a quarter of the sweep: 90 degrees gives tan(22.5) = 0.41421, and
    // 270 to 90 wraps to 180 degrees and gives tan(45) = 1. Equal angles are a zero sweep with two
    // equal vertices. The circle runs from its top, (1, 2 + 5), through its bottom, (1, 2 - 5),
    // and back.
    const Case cases[] = {
        {dxftest::Arc(0, 0, 10, 0, 90), {{10, 0, 0.41421356237}, {0, 10, 0}}},
        {dxftest::Arc(0, 0, 10, 270, 90), {{0, -10, 1.0}, {0, 10, 0}}},
        {dxftest::Arc(0, 0, 10, 45, 45), {{7.0710678118, 7.0710678118, 0}, {7.0710678118, 7.0710678118, 0}}},
        // Whole turns apart: a full circle, not a bulge of tan(90 degrees).
        {dxftest::Arc(0, 0, 10, 0, 360), {{10, 0, 1}, {-10, 0, 1}, {10, 0, 0}}},
        {Groups().G(0, "CIRCLE").G(8, "0").Point(10, 1, 2).G(40, 5.0), {{1, 7, 1}, {1, -3, 1}, {1, 7, 0}}},
    };
    for (const Case& c : cases) {
        const auto r = dxftest::Read(File(c.entity.text));
        ASSERT_TRUE(r.ok) << r.error;
        const auto paths = r.Paths("0");
        ASSERT_EQ(1u, paths.size()) << c.entity.text;
        ASSERT_EQ(c.vertices.size(), paths[0]->Vertices.size()) << c.entity.text;
        for (size_t k = 0; k < c.vertices.size(); ++k)
            ExpectVertex(paths[0]->Vertices[k], c.vertices[k][0], c.vertices[k][1], 0, c.vertices[k][2]);
    }
}

TEST_F(DxfImport, PolylinesKeepBulgesAndClose)
{
    // LWPOLYLINE A, B, C closed: A, B, C, A with C's bulge for C to A.
    const auto lw = dxftest::Read(File(LwPolyline({{0, 0, 0}, {10, 0, 0.5}, {10, 10, -0.25}}, true).text));
    ASSERT_TRUE(lw.ok) << lw.error;
    const auto paths = lw.Paths("0");
    ASSERT_EQ(1u, paths.size());
    ASSERT_EQ(4u, paths[0]->Vertices.size());
    ExpectVertex(paths[0]->Vertices[1], 10, 0, 0, 0.5);
    ExpectVertex(paths[0]->Vertices[2], 10, 10, 0, -0.25);
    // The vertex added to close the path repeats A's position but has bulge 0, as no segment
    // leaves it.
    ExpectVertex(paths[0]->Vertices[3], 0, 0, 0, 0);

    // An R12 POLYLINE with its elevation and a 3D POLYLINE with its own Z.
    Groups r12;
    // The header's Z of 2.5 is the elevation for the vertices of a flat polyline. The second
    // header has flag 8 (3D), so there each vertex brings its own Z.
    r12.G(0, "POLYLINE").G(8, "0").G(66, 1).Point(10, 0, 0, 2.5).G(70, 0);
    r12.G(0, "VERTEX").G(8, "0").Point(10, 1, 1).G(42, 1.0);
    r12.G(0, "VERTEX").G(8, "0").Point(10, 3, 1);
    r12.G(0, "SEQEND").G(8, "0");
    r12.G(0, "POLYLINE").G(8, "0").G(66, 1).Point(10, 0, 0, 0).G(70, 8);
    r12.G(0, "VERTEX").G(8, "0").G(70, 32).Point(10, 5, 5, 1);
    r12.G(0, "VERTEX").G(8, "0").G(70, 32).Point(10, 6, 5, -1);
    r12.G(0, "SEQEND").G(8, "0");
    const auto r = dxftest::Read(File(r12.text));
    ASSERT_TRUE(r.ok) << r.error;
    const auto p = r.Paths("0");
    ASSERT_EQ(2u, p.size());
    ExpectVertex(p[0]->Vertices[0], 1, 1, 2.5, 1.0);
    ExpectVertex(p[0]->Vertices[1], 3, 1, 2.5, 0.0);
    ExpectVertex(p[1]->Vertices[0], 5, 5, 1, 0.0);
    ExpectVertex(p[1]->Vertices[1], 6, 5, -1, 0.0);
}

TEST_F(DxfImport, EllipsesAreSampledAtTheCurveTolerance)
{
    Groups full;
    // Group 11 is the end of the major axis relative to the centre, and group 40 the ratio of the
    // minor axis to it. The half axes are thus 10 and 5, whose squares 100 and 25 appear in the
    // check below.
    full.G(0, "ELLIPSE").G(8, "0").Point(10, 0, 0).Point(11, 10, 0).G(40, 0.5).G(41, 0.0).G(42, 2 * kPi);
    const auto r = dxftest::Read(File(full.text));
    ASSERT_TRUE(r.ok) << r.error;
    const auto& v = r.Paths("0").at(0)->Vertices;
    ASSERT_EQ(64u, v.size()); // step acos(0.995) = 0.10004: n = 63
    ExpectVertex(v.front(), 10, 0, 0, 0);
    ExpectVertex(v.back(), 10, 0, 0, 0);
    for (const ImportVertex& p : v)
        EXPECT_NEAR(1.0, p.X * p.X / 100 + p.Y * p.Y / 25, 1e-9);

    // From parameter 5 to 1 the sweep crosses zero: 1 - 5 + 2 pi.
    Groups crossing;
    crossing.G(0, "ELLIPSE").G(8, "0").Point(10, 0, 0).Point(11, 10, 0).G(40, 1.0).G(41, 5.0).G(42, 1.0);
    const auto c = dxftest::Read(File(crossing.text));
    const auto& w = c.Paths("0").at(0)->Vertices;
    // The sweep is 2.2832, and at steps of 0.10004 that is 22.8, rounded up to 23 chords and so 24
    // vertices.
    const double sweep = 1 - 5 + 2 * kPi;
    EXPECT_EQ(static_cast<size_t>(std::ceil(sweep / std::acos(0.995))) + 1, w.size());
    ExpectVertex(w.front(), 10 * std::cos(5.0), 10 * std::sin(5.0), 0, 0);
    ExpectVertex(w.back(), 10 * std::cos(1.0), 10 * std::sin(1.0), 0, 0);
}

TEST_F(DxfImport, SplinesAreSampledAndEndOnTheirEndPoints)
{
    const auto r = dxftest::Read(File(Spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}).text));
    ASSERT_TRUE(r.ok) << r.error;
    const auto& v = r.Paths("0").at(0)->Vertices;
    ASSERT_EQ(60u, v.size()); // 2 x 30 (the control polygon) > 2 x 4
    ExpectVertex(v.front(), 0, 0, 0, 0);
    ExpectVertex(v.back(), 0, 10, 0, 0);
    // The middle of the curve (t = 0.5) of a cubic Bezier: (7.5, 5).
    double best = 1e9;
    for (size_t k = 1; k < v.size(); ++k) {
        const double dx = v[k].X - v[k - 1].X, dy = v[k].Y - v[k - 1].Y;
        // The projection onto the chord is clamped to 0..1, so that a point beyond either end is
        // measured to that end and not to the chord's extension.
        const double t = std::clamp(((7.5 - v[k - 1].X) * dx + (5.0 - v[k - 1].Y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(v[k - 1].X + t * dx - 7.5, v[k - 1].Y + t * dy - 5.0));
    }
    EXPECT_LT(best, 0.01);
}

TEST_F(DxfImport, ASplineOfFitPointsOnlyRunsThroughThem)
{
    Groups g;
    // Knots and control points are announced as 0 and four fit points follow, so the curve has to
    // be built from the fit points alone.
    g.G(0, "SPLINE").G(8, "0").G(70, 8).G(71, 3).G(72, 0).G(73, 0).G(74, 4);
    for (const auto& p : std::vector<std::array<double, 2>>{{0, 0}, {10, 5}, {20, 0}, {30, 5}})
        g.Point(11, p[0], p[1]);
    const auto r = dxftest::Read(File(g.text));
    ASSERT_TRUE(r.ok) << r.error;
    const auto paths = r.Paths("0");
    ASSERT_EQ(1u, paths.size());
    const auto& v = paths[0]->Vertices;
    ExpectVertex(v.front(), 0, 0, 0, 0);
    ExpectVertex(v.back(), 30, 5, 0, 0);
    for (const auto& fit : std::vector<std::array<double, 2>>{{10, 5}, {20, 0}}) {
        bool found = false;
        for (const ImportVertex& p : v)
            found = found || (std::fabs(p.X - fit[0]) < 1e-9 && std::fabs(p.Y - fit[1]) < 1e-9);
        EXPECT_TRUE(found) << fit[0];
    }
    // More vertices than fit points show that a curve was sampled between them, not just a
    // polyline drawn through them.
    EXPECT_GT(v.size(), 4u);
    // Never a path at the origin: a single fit point is skipped with a message.
    Groups one;
    one.G(0, "SPLINE").G(8, "0").G(71, 3).G(72, 0).G(73, 0).G(74, 1).Point(11, 4, 4);
    const auto single = dxftest::Read(File(one.text));
    EXPECT_TRUE(single.Paths("0").empty());
    EXPECT_TRUE(single.HasMessage("SPLINE"));
}

TEST_F(DxfImport, CurvesBeyondTheBoundsAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        Groups entity;
        const char* message;
    };
    // 1000 + 4 + 1 knots are the right number for degree 1000 with four control points, so it is
    // the degree that is refused and not the knot count.
    std::vector<double> knots1000(1000 + 4 + 1, 0.0);
    for (size_t k = 1001; k < knots1000.size(); ++k)
        knots1000[k] = 1.0;
    // Each entity breaks one bound. Degree 3 with four control points needs 8 knots, not 6. The
    // descending row has its 3 + 1 + 1 = 5 knots, but 1 follows 2. The long spline would need 2 x
    // 1e8 samples. The ellipse's axis of 9e8 is still below the coordinate bound of 1e9, so it is
    // the sampling that refuses it.
    const Case cases[] = {
        {"degree 1000", Spline(1000, knots1000, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}), "degree"},
        {"too few knots", Spline(3, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}), "knots"},
        {"descending knots", Spline(1, {0, 0, 2, 1, 3}, {{0, 0}, {1, 0}, {2, 0}}), "ascending"},
        {"spline too long to sample", Spline(1, {0, 0, 1, 1}, {{0, 0}, {1e8, 0}}), "points"},
        {"huge ellipse",
         Groups().G(0, "ELLIPSE").G(8, "0").Point(10, 0, 0).Point(11, 9e8, 0).G(40, 1.0).G(41, 0.0).G(42, 6.283),
         "ELLIPSE"},
        {"coordinate beyond the bound", dxftest::Line(0, 0, 1e300, 0), "1e9"},
        {"radius beyond the bound", dxftest::Arc(0, 0, 1e12, 0, 90), "ARC"},
    };
    for (const Case& c : cases) {
        // A refused entity costs only itself: the read succeeds and leaves a message.
        const auto r = dxftest::Read(File(c.entity.text + dxftest::Line(0, 0, 1, 1).text));
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(1u, r.Paths("0").size()) << c.what; // the line after it is kept
        EXPECT_TRUE(r.HasMessage(c.message)) << c.what;
    }
}

TEST_F(DxfImport, InsertsCopyTheBlockTransformed)
{
    // Base point (5, 5), LINE (5, 5)-(6, 5), inserted at (100, 0) with scale
    // (2, 2) and rotation 90: (100, 0)-(100, 2) on the INSERT's layer.
    const std::string blocks = dxftest::Block("B", 5, 5, dxftest::Line(5, 5, 6, 5, "Inner").text).text;
    const auto r = dxftest::Read(File(dxftest::Insert("B", 100, 0, 2, 2, 90, "Outer").text, blocks));
    ASSERT_TRUE(r.ok) << r.error;
    // The copy is filed under the INSERT's layer, so no layer is made for the name used inside the
    // block.
    EXPECT_EQ(nullptr, r.Layer("Inner"));
    const auto paths = r.Paths("Outer");
    ASSERT_EQ(1u, paths.size());
    ExpectVertex(paths[0]->Vertices[0], 100, 0, 0, 0);
    ExpectVertex(paths[0]->Vertices[1], 100, 2, 0, 0);
}

TEST_F(DxfImport, MirroringInsertsTurnArcsTheOtherWayAndStretchedOnesCutThemIntoChords)
{
    const std::string blocks = dxftest::Block("A", 0, 0, dxftest::Arc(0, 0, 10, 0, 90).text).text;
    struct Case {
        double sx, sy;
        double bulge; // of the first vertex; 0 where the arc became chords
        double endX, endY;
    };
    const double b = std::tan(kPi / 8);
    // One mirrored axis reverses the turn and so the sign of the bulge; two cancel out. Unequal
    // factors make an ellipse, which a bulge cannot describe, so that row expects 0.
    const Case cases[] = {
        {1, 1, b, 0, 10},
        {-1, 1, -b, 0, 10},   // mirrored in X: clockwise
        {1, -1, -b, 0, -10},  // mirrored in Y
        {-1, -1, b, 0, -10},  // two mirrors: a half turn
        {2, 1, 0, 0, 10},     // an ellipse now: chords
    };
    for (const Case& c : cases) {
        const auto r = dxftest::Read(File(dxftest::Insert("A", 0, 0, c.sx, c.sy).text, blocks));
        ASSERT_TRUE(r.ok) << r.error;
        const auto& v = r.Paths("0").at(0)->Vertices;
        EXPECT_NEAR(c.bulge, v.front().Bulge, 1e-9) << c.sx << " " << c.sy;
        ExpectVertex(v.back(), c.endX, c.endY, 0, 0);
        ExpectVertex(v.front(), 10 * c.sx, 0, 0, c.bulge);
        // Scaled by (2, 1), the radius of 10 becomes half axes of 20 and 10, hence the squares 400
        // and 100.
        if (c.bulge == 0.0) {
            EXPECT_GT(v.size(), 10u);
            for (const ImportVertex& p : v)
                EXPECT_NEAR(1.0, p.X * p.X / 400 + p.Y * p.Y / 100, 1e-9);
        }
    }
}

TEST_F(DxfImport, ArrayInsertsAndNestedBlocksAreExpanded)
{
    std::string blocks = dxftest::Block("P", 0, 0, dxftest::Line(0, 0, 1, 0).text).text;
    blocks += dxftest::Block("Q", 0, 0, dxftest::Insert("P", 10, 0).text).text;
    Groups array = dxftest::Insert("P", 0, 0, 1, 1, 90);
    // Groups 70 and 71 ask for 2 columns and 3 rows, 44 and 45 for spacings of 5 and 7. The
    // rotation of 90 degrees turns the column step (5, 0) into (0, 5) and the row step (0, 7) into
    // (-7, 0). Copies come row by row, so the last, index 5, starts at (-14, 5).
    array.G(70, 2).G(71, 3).G(44, 5.0).G(45, 7.0);
    const auto r = dxftest::Read(File(array.text + dxftest::Insert("Q", 100, 100, 1, 1, 0, "N").text, blocks));
    ASSERT_TRUE(r.ok) << r.error;
    const auto copies = r.Paths("0");
    ASSERT_EQ(6u, copies.size());
    // The array runs along the rotated axes: columns up, rows to the left.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            ExpectVertex(copies[static_cast<size_t>(row * 2 + column)]->Vertices[0], -7.0 * row, 5.0 * column, 0, 0);
    // A block inserted inside a block is drawn where the outer block is.
    const auto nested = r.Paths("N");
    ASSERT_EQ(1u, nested.size());
    ExpectVertex(nested[0]->Vertices[0], 110, 100, 0, 0);
    ExpectVertex(nested[0]->Vertices[1], 111, 100, 0, 0);
}

TEST_F(DxfImport, RecursiveAndExplodingInsertsAreRefused)
{
    // A inserts B and B inserts A. The one path expected is the loose line: the insert is refused
    // as a whole, so the line inside A is not drawn either.
    std::string loop = dxftest::Block("A", 0, 0, dxftest::Line(0, 0, 1, 0).text + dxftest::Insert("B", 1, 0).text).text;
    loop += dxftest::Block("B", 0, 0, dxftest::Insert("A", 1, 0).text).text;
    const auto r = dxftest::Read(File(dxftest::Insert("A", 0, 0).text + dxftest::Line(5, 5, 6, 6).text, loop));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(1u, r.Paths("0").size());
    EXPECT_TRUE(r.HasMessage("inserts itself"));

    // Ten levels of ten copies each: 10^10 copies, refused by the vertex limit.
    std::string tree = dxftest::Block("L0", 0, 0, dxftest::Line(0, 0, 1, 0).text).text;
    for (int level = 1; level <= 10; ++level) {
        Groups inserts;
        for (int k = 0; k < 10; ++k)
            inserts.text += dxftest::Insert(("L" + std::to_string(level - 1)).c_str(), k, 0).text;
        tree += dxftest::Block(("L" + std::to_string(level)).c_str(), 0, 0, inserts.text).text;
    }
    // The refused L10 comes first, to show that it uses up none of the limit for the insert after
    // it. L2 is ten copies of ten lines, 100 paths.
    const auto big = dxftest::Read(File(dxftest::Insert("L10", 0, 0).text + dxftest::Insert("L2", 0, 0).text, tree));
    ASSERT_TRUE(big.ok) << big.error;
    EXPECT_TRUE(big.HasMessage("vertices"));
    EXPECT_EQ(100u, big.Paths("0").size()); // the small insert is kept
    EXPECT_LE(big.importer->VertexCount(), Dxf2GCode::kMaxVertices);

    // The 100 lines of L2 need 200 vertices, more than the 150 allowed here. Nothing of the insert
    // is kept, not even the part that would fit.
    const auto capped = dxftest::Read(File(dxftest::Insert("L2", 0, 0).text, tree), 150);
    EXPECT_TRUE(capped.Paths("0").empty());
    EXPECT_TRUE(capped.HasMessage("150 vertices"));
}

TEST_F(DxfImport, MirroredEntitiesLandWhereTheDrawingShowsThem)
{
    // Extrusion (0, 0, -1): the object X axis points to world -X, the arcs
    // turn clockwise seen from above.
    auto mirrored = [](Groups g) { return g.G(210, 0.0).G(220, 0.0).G(230, -1.0); };
    // In object coordinates the arc runs from (6, 0) to (5, 1). Negating X gives (-6, 0) and (-5,
    // 1), and the bulge changes sign with the direction of turn.
    const auto arc = dxftest::Read(File(mirrored(dxftest::Arc(5, 0, 1, 0, 90)).text));
    const auto& a = arc.Paths("0").at(0)->Vertices;
    ExpectVertex(a[0], -6, 0, 0, -std::tan(kPi / 8));
    ExpectVertex(a[1], -5, 1, 0, 0);

    Groups circle;
    // The centre (3, 4, 2) lands at (-3, 4, -2): the extrusion turns Z over as well as X. The path
    // starts at the top, at Y = 4 + 1.
    circle.G(0, "CIRCLE").G(8, "0").Point(10, 3, 4, 2).G(40, 1.0);
    const auto c = dxftest::Read(File(mirrored(circle).text));
    const auto& v = c.Paths("0").at(0)->Vertices;
    ExpectVertex(v[0], -3, 5, -2, -1);
    ExpectVertex(v[1], -3, 3, -2, -1);

    Groups lw = LwPolyline({{1, 0, 0.5}, {2, 0, 0}}, false);
    // Group 38 is the elevation of the whole polyline, measured along the extrusion, so 1.5
    // becomes -1.5 in the world.
    lw.G(38, 1.5);
    const auto l = dxftest::Read(File(mirrored(lw).text));
    const auto& p = l.Paths("0").at(0)->Vertices;
    ExpectVertex(p[0], -1, 0, -1.5, -0.5);
    ExpectVertex(p[1], -2, 0, -1.5, 0);

    // A mirrored insert: the block lands at world (-10, 0) and its arc turns clockwise.
    const std::string blocks = dxftest::Block("A", 0, 0, dxftest::Arc(0, 0, 1, 0, 90).text).text;
    const auto i = dxftest::Read(File(mirrored(dxftest::Insert("A", 10, 0)).text, blocks));
    const auto& q = i.Paths("0").at(0)->Vertices;
    ExpectVertex(q[0], -11, 0, 0, -std::tan(kPi / 8));
    ExpectVertex(q[1], -10, 1, 0, 0);

    // A tilted extrusion: the circle becomes chords of an ellipse in plan.
    Groups tilted;
    // With the normal (1, 0, 1) the circle keeps its radius of 10 along Y, but in X it shrinks to
    // 10 / sqrt(2). The squares of these half axes are the 100 and 50 below.
    tilted.G(0, "CIRCLE").G(8, "0").Point(10, 0, 0).G(40, 10.0).G(210, 1.0).G(220, 0.0).G(230, 1.0);
    const auto t = dxftest::Read(File(tilted.text));
    const auto& e = t.Paths("0").at(0)->Vertices;
    EXPECT_GT(e.size(), 10u);
    for (const ImportVertex& point : e) {
        EXPECT_EQ(0.0, point.Bulge);
        EXPECT_NEAR(1.0, point.X * point.X / 50 + point.Y * point.Y / 100, 1e-9);
        EXPECT_NEAR(-point.X, point.Z, 1e-9); // on the plane x + z = 0
    }
}

TEST_F(DxfImport, LayersGetTheirTrailingNumberAsTool)
{
    // The tool is the run of digits at the end of the name, with a minus before it if there is
    // one. No digits give 0, even after a minus, and a number too large for an int stops at
    // 2147483647.
    const struct {
        const char* name;
        int tool;
    } cases[] = {{"Cut10", 10}, {"Cut2", 2}, {"0", 0}, {"Engrave", 0}, {"Part-3", -3}, {"A-", 0}, {"x99999999999", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(c.tool, DxfLayerToolNumber(c.name)) << c.name;
    // Names of older files are Windows-1252, newer ones UTF-8.
    EXPECT_EQ(juce::String(juce::CharPointer_UTF8("Cut\xc3\xa9" "2")), DxfText("Cut\xe9" "2"));
    // These bytes are valid UTF-8 and are kept as they are, while the lone 0xe9 above is not and
    // is read as Windows-1252. The literals are split before the 2 because a hex escape would take
    // that digit in.
    EXPECT_EQ(juce::String(juce::CharPointer_UTF8("Cut\xc3\xa9" "2")), DxfText("Cut\xc3\xa9" "2"));
    // Bytes that are not valid UTF-8 must not cost the layer its tool number.
    EXPECT_EQ(2, DxfLayerToolNumber(DxfText("\xff\xfe\xc3" "2")));
}

TEST_F(DxfImport, NotADxfFileIsAFailedImport)
{
    // 1100 characters are far more than the 501 a program line can hold. The file fails instead of
    // cutting the name short.
    Groups longLayer;
    longLayer.G(0, "LINE").G(8, std::string(1100, 'L')).Point(10, 0, 0).Point(11, 1, 1);
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // The binary header and the row of binary bytes are given with their lengths, 22 and 14. The
    // first ends in a zero byte, which a plain C string would drop.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"plain text", "hello\nworld\n", "not a DXF group code"},
        {"an HPGL file", "IN;SP1;PD100,100;\n", "not a DXF group code"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "abc", "binary DXF"},
        {"no SECTION first", "0\nLINE\n0\nEOF\n", "does not begin with a SECTION"},
        {"truncated", File(dxftest::Line(0, 0, 1, 1).text).substr(0, 120), "incomplete"},
        {"a code without its value", "0\nSECTION\n2\nENTITIES\n0", "incomplete"},
        {"binary bytes", std::string("0\nSECTION\n\x01\x02\xff\n", 14), "not a DXF group code"},
        {"a layer name too long to read whole", File(longLayer.text), "a program line holds a layer name of at most 501"},
    };
    for (const Case& c : cases) {
        const auto r = dxftest::Read(c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_THAT(r.error.toStdString(), HasSubstr(c.error)) << c.what;
    }
    // A DXF file without supported entities is a program without elements.
    const auto empty = dxftest::Read(File(""));
    // The reader accepts a drawing without elements. It is ConvertDxfText that refuses it later,
    // because the program would be empty.
    EXPECT_TRUE(empty.ok) << empty.error;
}

// The DXF reader reads "nan", "inf" and other text as 0 and a number beyond
// a double as the largest one: a line would start at the origin, a circle
// would vanish. Such a value of a drawn entity fails the import, naming its
// line, its text and its group.
TEST_F(DxfImport, CoordinatesThatAreNoNumberFailNamingTheLineAndTheValue)
{
    // The values are passed as strings so that they reach the file letter for letter.
    Groups nanStart;
    nanStart.G(0, "LINE").G(8, "0").G(10, "nan").G(20, "5").G(11, "10").G(21, "10");
    Groups infEnd;
    infEnd.G(0, "LINE").G(8, "0").G(10, "0").G(20, "0").G(11, "-inf").G(21, "10");
    Groups nanRadius;
    nanRadius.G(0, "CIRCLE").G(8, "0").G(10, "5").G(20, "5").G(40, "NaN");
    Groups beyond;
    beyond.G(0, "ARC").G(8, "0").G(10, "1e999").G(20, "5").G(40, "1").G(50, "0").G(51, "90");
    Groups text;
    text.G(0, "LWPOLYLINE").G(8, "0").G(90, 2).G(10, "0").G(20, "0").G(10, "x2").G(20, "1");
    const struct {
        const Groups* groups;
        const char* value;
        const char* why;
    } cases[] = {
        {&nanStart, "\"nan\" on line ", "(group code 10) is no number"},
        {&infEnd, "\"-inf\" on line ", "(group code 11) is no number"},
        {&nanRadius, "\"NaN\" on line ", "(group code 40) is no number"},
        {&beyond, "\"1e999\" on line ", "(group code 10) is beyond the range of a number"},
        {&text, "\"x2\" on line ", "(group code 10) is no number"},
    };
    // A good line stands before the bad entity, so the line number in the message has to count
    // through the whole file and not just the entity.
    for (const auto& c : cases) {
        const std::string file = File(dxftest::Line(0, 0, 1, 1).text + c.groups->text);
        const auto r = dxftest::Read(file);
        EXPECT_FALSE(r.ok) << c.groups->text;
        EXPECT_THAT(r.error.toStdString(), HasSubstr(c.value)) << c.groups->text;
        EXPECT_THAT(r.error.toStdString(), HasSubstr(c.why)) << c.groups->text;
        // The line named is the one that holds the value.
        const std::string value = std::string(c.value).substr(1, std::string(c.value).find('"', 1) - 1);
        // The 8 skips the text "on line " itself. atoi then reads the digits and stops at the
        // first character that is none.
        const size_t at = r.error.toStdString().find("on line ") + 8;
        const int line = std::atoi(r.error.toStdString().c_str() + at);
        std::istringstream lines(file);
        std::string l;
        // Reads as many lines as the number says, counting from 1, so l ends up holding the line
        // named. The comparison below then needs the value to stand alone on it.
        for (int k = 0; k < line && std::getline(lines, l);)
            ++k;
        EXPECT_EQ(value, l) << r.error;
    }
    // Numbers with blanks around them, a comma for the point or an exponent
    // are numbers; so is a value of an entity that is not drawn.
    Groups fine;
    // The comma is read as a decimal point and the blanks are dropped: \" 1,5 \" gives 1.5 and 2e1
    // gives 20.
    fine.G(0, "LINE").G(8, "0").G(10, " 1,5 ").G(20, "2e1").G(11, "-.5").G(21, "+3");
    Groups notDrawn;
    notDrawn.G(0, "TEXT").G(8, "0").G(10, "nan").G(20, "0").G(40, "inf");
    const auto r = dxftest::Read(File(fine.text + notDrawn.text));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(1u, r.Paths("0").size());
    ExpectVertex(r.Paths("0")[0]->Vertices[0], 1.5, 20.0, 0.0, 0.0);
}

TEST_F(DxfImport, HostileGroupsNeverReachTheDxfReader)
{
    // Groups that would make dxflib write before its arrays, allocate
    // without bound, or hand over an earlier entity's vertices.
    Groups bulgeFirst;
    // The bulge comes before any vertex it could belong to. The others have a negative count, a
    // count in the billions, or no count at all before their values.
    bulgeFirst.G(0, "LWPOLYLINE").G(8, "0").G(90, 2).G(42, 0.5).G(10, 1.0).G(20, 1.0).G(10, 2.0).G(20, 2.0);
    Groups negative;
    negative.G(0, "LWPOLYLINE").G(8, "0").G(90, -5).G(42, 0.5).G(10, 1.0).G(20, 1.0);
    Groups huge;
    huge.G(0, "LWPOLYLINE").G(8, "0").G(90, 2000000000).G(10, 1.0).G(20, 1.0);
    Groups noCount;
    noCount.G(0, "LWPOLYLINE").G(8, "0").G(10, 7.0).G(20, 7.0);
    Groups splineHuge;
    splineHuge.G(0, "SPLINE").G(8, "0").G(71, 3).G(72, 8).G(73, 1500000000).G(74, 0);
    Groups splineNoCounts;
    splineNoCounts.G(0, "SPLINE").G(8, "0").G(71, 1).G(40, 0.0).Point(10, 1, 1);
    const Groups first = LwPolyline({{0, 0, 0}, {1, 0, 0}}, false);
    const Groups* hostile[] = {&bulgeFirst, &negative, &huge, &noCount, &splineHuge, &splineNoCounts};
    for (const Groups* g : hostile) {
        // A sound polyline goes first, so that the reader already holds vertices a faulty entity
        // could pick up. Two paths mean that the faulty one gave nothing and stopped nothing.
        const auto r = dxftest::Read(File(first.text + g->text + dxftest::Line(0, 0, 1, 1).text));
        ASSERT_TRUE(r.ok) << g->text << r.error;
        EXPECT_EQ(2u, r.Paths("0").size()) << g->text; // the first polyline and the line
    }
    // A comment that trips dxflib's version parsing is left out.
    const auto comment = dxftest::Read("999\ndxflib\n" + File(dxftest::Line(0, 0, 1, 1).text));
    EXPECT_TRUE(comment.ok) << comment.error;
}

TEST_F(DxfImport, UnsupportedEntitiesGiveNothing)
{
    Groups other;
    // The entities carry groups that are read differently elsewhere, such as coordinates and
    // counts, one of them 999999999, and a text of 5000 characters. None of these may allocate,
    // fail the file or leave a path.
    other.G(0, "TEXT").G(8, "0").Point(10, 1, 1).G(40, 2.0).G(1, "hello");
    other.G(0, "HATCH").G(8, "0").G(91, 1).G(92, 2).G(93, 4).Point(10, 0, 0);
    other.G(0, "LEADER").G(8, "0").G(76, 999999999).Point(10, 0, 0);
    other.G(0, "MTEXT").G(8, "0").G(3, std::string(5000, 'x')).G(1, "y");
    const auto r = dxftest::Read(File(other.text + dxftest::Line(0, 0, 1, 1).text));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(1u, r.Paths("0").size());
}

// ---- The program

struct DxfProgram : DxfImport {
    ImportCADOptions options;
    // Convert writes here and does not empty it first, so a test that converts more than once
    // calls Clear in between.
    Interpreter::LineListCls program;

    DxfProgram()
    {
        // The settings are loaded first and then overridden. The other way round they would
        // replace the values the tests count on.
        options.LoadFromSettings(theSettings);
        options.FileName = "/drawing.dxf";
        options.Mode = 0;
        options.SafeHeight = 5;
        options.CutHeight = -1;
    }

    // A caller that passes ok judges the outcome itself. Without ok, a failed conversion is a test
    // failure with its reason. The text returned is that of the shared program in either case.
    std::string Convert(const std::string& text, bool* ok = nullptr, juce::String* error = nullptr)
    {
        juce::String reason;
        const bool done = ConvertDxfText(text, options, program, reason);
        if (ok != nullptr)
            *ok = done;
        if (error != nullptr)
            *error = reason;
        EXPECT_TRUE(ok != nullptr || done) << reason;
        return convtest::ProgramText(program);
    }

    static std::vector<std::string> Matching(const std::string& text, const std::string& prefix)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        // rfind from position 0 can match only at the start of the line, so this is a test for the
        // prefix.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(DxfProgram, LayersAreWrittenByToolNumberThenName)
{
    std::string entities;
    // The layers are drawn out of order on purpose. Cut2 must come before Cut10, which plain
    // sorting by name would reverse; 0 and Engrave share tool 0 and are ordered by name.
    for (const char* layer : {"Cut10", "Cut2", "0", "Engrave", "Part-3"})
        entities += dxftest::Line(0, 0, 1, 1, layer).text;
    const std::string text = Convert(File(entities));
    EXPECT_EQ((std::vector<std::string>{";  Layer: Part-3", ";  Layer: 0", ";  Layer: Engrave", ";  Layer: Cut2",
                                        ";  Layer: Cut10"}),
              Matching(text, ";  Layer:"));
}

TEST_F(DxfProgram, DepthPassesAndLoopsRepeatTheLayers)
{
    // The passes go down from 2 in steps of 2: 0, then -2, and the next would be -4 but stops at
    // the cut height of -3.
    options.StartHeight = 2;
    options.CutHeight = -3;
    options.StepDown = 2;
    const std::string passes = Convert(File(dxftest::Line(0, 0, 1, 1, "A").text));
    EXPECT_EQ((std::vector<std::string>{";  Cut Height: 0.0000", ";  Cut Height: -2.0000", ";  Cut Height: -3.0000"}),
              Matching(passes, ";  Cut Height:"));

    program.Clear();
    // Without a step there is a single pass, so the repeats below come from Loops alone.
    options.StepDown = 0;
    options.Loops = 3;
    const std::string loops = Convert(File(dxftest::Line(0, 0, 1, 1, "A").text + dxftest::Line(0, 0, 2, 2, "B").text));
    std::vector<std::string> order;
    // The prefix matches both the Loop and the Layer lines, which keeps their order relative to
    // each other. substr(3) drops the semicolon and the two blanks.
    for (const std::string& line : Matching(loops, ";  L"))
        order.push_back(line.substr(3));
    EXPECT_EQ((std::vector<std::string>{"Loop: 1", "Layer: A", "Loop: 1", "Layer: B", "Loop: 2", "Layer: A", "Loop: 2",
                                        "Layer: B", "Loop: 3", "Layer: A", "Loop: 3", "Layer: B"}),
              order);
}

TEST_F(DxfProgram, OptionsReachTheWriter)
{
    ImportWriter writer;
    // A drawing in inches is scaled by 25.4 on top of the user's factor: 2 x 25.4 = 50.8.
    options.UnitsMM = false;
    options.Scale = 2;
    options.UseToolChangePause = true;
    ApplyCadOptions(writer, options);
    EXPECT_DOUBLE_EQ(50.8, writer.Scale);
    EXPECT_TRUE(writer.UseToolChangePause);
    // A factor of 0 would collapse the drawing into a point; it is taken as 1.
    options.Scale = 0;
    options.UnitsMM = true;
    ApplyCadOptions(writer, options);
    EXPECT_DOUBLE_EQ(1.0, writer.Scale);
}

TEST_F(DxfProgram, ADrawingWithoutElementsAndABadFile)
{
    // A drawing of nothing (texts and hatches draw nothing) fails with the
    // reason.
    bool ok = true;
    juce::String error;
    Groups texts;
    texts.G(0, "TEXT").G(8, "0").Point(10, 1, 1).G(40, 2.0).G(1, "hello");
    // Passing ok keeps the expected failure from being counted as a test failure inside Convert.
    Convert(File(texts.text), &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_THAT(error.toStdString(), HasSubstr("The DXF file draws nothing"));
    program.Clear();
    Convert("not a drawing\n", &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_THAT(error.toStdString(), HasSubstr("not a DXF"));
    options.Loops = 5000; // out of its range
    program.Clear();
    Convert(File(dxftest::Line(0, 0, 1, 1).text), &ok, &error);
    EXPECT_FALSE(ok);
    // The message names the setting that is out of range, so the user can find it.
    EXPECT_THAT(error.toStdString(), HasSubstr("importCAD_Loops"));
}

TEST_F(DxfProgram, TheProgramFollowsTheDrawing)
{
    // Every cutting point of the written program lies on the drawing, every
    // vertex is reached.
    const std::string text =
        Convert(File(dxftest::Arc(0, 0, 10, 0, 90).text + LwPolyline({{20, 0, 0}, {30, 0, 1}, {30, 10, 0}}, false).text));
    const convtest::InterpretedProgram run = convtest::Interpret(text);
    ASSERT_EQ(-1, run.result) << run.errorText;
    bool reachedArcEnd = false, reachedPolylineEnd = false;
    for (const convtest::PathPoint& p : run.points) {
        // Traverses (kind 2) cross the space between the paths and are not on the drawing.
        if (p.kind == 2)
            continue;
        // Distances to the three shapes: the circle of radius 10, the segment from (20, 0) to (30,
        // 0), and the circle of radius 5 around (30, 5) that the bulge of 1 runs along. The
        // nearest one counts. Whole circles are measured, so this does not show where the arcs
        // end.
        const double onArc = std::fabs(std::hypot(p.position.X, p.position.Y) - 10);
        const double onLine = std::fabs(p.position.Y) + std::fabs(std::clamp(p.position.X, 20.0, 30.0) - p.position.X);
        const double onHalf = std::fabs(std::hypot(p.position.X - 30, p.position.Y - 5) - 5);
        EXPECT_LT(std::min({onArc, onLine, onHalf}), 1e-3) << p.position.X << " " << p.position.Y;
        // The flags show that the ends, (0, 10) and (30, 10), are reached. A program that stopped
        // early would still pass the distance check.
        reachedArcEnd = reachedArcEnd || std::hypot(p.position.X, p.position.Y - 10) < 1e-6;
        reachedPolylineEnd = reachedPolylineEnd || std::hypot(p.position.X - 30, p.position.Y - 10) < 1e-6;
    }
    EXPECT_TRUE(reachedArcEnd);
    EXPECT_TRUE(reachedPolylineEnd);
}

} // namespace

// dxflib leaves part of its reader unset until its own whole-stream reader
// starts; the import feeds it group by group. The reader is made here in
// memory that last held "point" (dxflib's entity code 100) all over, as a
// freed block of its size hands it out again: the drawing still gives its
// one line and nothing on layer "0".
TEST(DxfReaderStart, TheReadDoesNotDependOnWhatTheReadersMemoryHeld)
{
    const std::string text = File(dxftest::Line(1, 2, 3, 4, "Cut").text);
    // Made before the block below is filled and freed, so that what its constructor allocates
    // cannot take that block.
    Dxf2GCode importer;
    {
        // Raw operator new runs no constructor, so the block holds just the words written into it
        // when it is released.
        void* block = ::operator new(sizeof(DL_Dxf));
        int32_t* words = static_cast<int32_t*>(block);
        for (size_t i = 0; i < sizeof(DL_Dxf) / sizeof(int32_t); ++i)
            words[i] = DL_ENTITY_POINT;
        ::operator delete(block);
    }
    juce::String error;
    ASSERT_TRUE(DxfReader::Read(text, importer, error)) << error;
    const ImportLayer* cut = importer.Writer().FindLayer("Cut");
    // Checked with ASSERT because the pointer is used on the next line.
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->Paths.size(), 1u);
    EXPECT_EQ(importer.Writer().FindLayer("0"), nullptr);
}
