// The scene's geometry builders: dotted lines, boxes, axis lines, grids,
// work-area boxes and tubes, as the numbers the graphics card gets.
#include "view3d/rules/SceneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Scene;

namespace {

constexpr uint32_t kBase = 0xff102030u, kAccent = 0xff405060u;

float Along(const ColouredVertex& v) { return v.x; }

SceneLimits ZeroLimits()
{
    return SceneLimits{};
}

// Distinct x values of the grid's columns, sorted.
std::vector<float> ColumnXs(const SegmentList& grid)
{
    std::vector<float> xs;
    for (const DottedSegment& s : grid)
        if (std::find(xs.begin(), xs.end(), s.vertices.front().x) == xs.end())
            xs.push_back(s.vertices.front().x);
    std::sort(xs.begin(), xs.end());
    return xs;
}

} // namespace

TEST(DottedLine, TwentyFiveAtSpacingTenGivesThreeDotsAndTheEnd)
{
    const DottedSegment s = BuildDottedLine({0, 0, 0}, {25, 0, 0}, 10, kBase, kAccent, 0);
    ASSERT_EQ(s.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(Along(s.vertices[0]), 0.0f);
    EXPECT_NEAR(Along(s.vertices[1]), 8.3333f, 1e-3);
    EXPECT_NEAR(Along(s.vertices[2]), 16.6667f, 1e-3);
    EXPECT_FLOAT_EQ(Along(s.vertices[3]), 25.0f);
    // The accent colour at i % 10 == phase, the end point in the base colour.
    EXPECT_EQ(s.vertices[0].r, 0x40);
    EXPECT_EQ(s.vertices[1].r, 0x10);
    EXPECT_EQ(s.vertices[3].r, 0x10);
    EXPECT_EQ(s.indices, (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(DottedLine, ShortAndEmptySegments)
{
    const DottedSegment four = BuildDottedLine({0, 0, 0}, {4, 0, 0}, 10, kBase, kAccent, 0);
    ASSERT_EQ(four.vertices.size(), 1u);
    EXPECT_FLOAT_EQ(four.vertices[0].x, 4.0f);
    EXPECT_TRUE(BuildDottedLine({1, 2, 3}, {1, 2, 3}, 10, kBase, kAccent, 0).vertices.empty());
}

TEST(DottedLine, CapsItsPointsAndSkipsRangesThatAreNotFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(BuildDottedLine({0, 0, 0}, {1e9f, 0, 0}, 1, kBase, kAccent, 0).vertices.size(),
              static_cast<size_t>(kMaxDotsPerSegment) + 1);
    EXPECT_TRUE(BuildDottedLine({0, 0, 0}, {inf, 0, 0}, 1, kBase, kAccent, 0).vertices.empty());
    EXPECT_TRUE(BuildDottedLine({nan, 0, 0}, {1, 0, 0}, 1, kBase, kAccent, 0).vertices.empty());
    EXPECT_TRUE(BuildDottedLine({0, 0, 0}, {10, 0, 0}, 0, kBase, kAccent, 0).vertices.empty());
}

TEST(DottedLine, VertexColoursAreRedGreenBlueAlphaBytes)
{
    const ColouredVertex v = MakeVertex({1, 2, 3}, 0x80112233u);
    EXPECT_EQ(v.r, 0x11);
    EXPECT_EQ(v.g, 0x22);
    EXPECT_EQ(v.b, 0x33);
    EXPECT_EQ(v.a, 0x80);
    EXPECT_EQ(ScaleArgb(0x80ff9930u, 0.625f), 0x809f5f1eu);
}

TEST(BoxLines, EmptyForZeroOrReversedExtents)
{
    EXPECT_TRUE(BuildBoxLines(kBase, 2, 0, 0, 0, 0, -5, 5).empty());
    EXPECT_TRUE(BuildBoxLines(kBase, 2, 10, 5, 0, 1, 0, 1).empty());
    EXPECT_TRUE(BuildBoxLines(kBase, 2, 0, 1, 3, 2, 0, 1).empty());
    EXPECT_TRUE(BuildBoxLines(kBase, 2, 0, std::numeric_limits<float>::infinity(), 0, 1, 0, 1).empty());
}

TEST(BoxLines, TwelveEdgesInOrder)
{
    const SegmentList box = BuildBoxLines(kBase, 2, 0, 10, 0, 20, -4, 0);
    ASSERT_EQ(box.size(), 12u);
    // Bottom first edge from (0, 0, -4) to (10, 0, -4): 5 dots and the end.
    EXPECT_EQ(box[0].vertices.size(), 6u);
    EXPECT_FLOAT_EQ(box[0].vertices.front().z, -4.0f);
    EXPECT_FLOAT_EQ(box[4].vertices.front().z, 0.0f);
    // The verticals run from the bottom corner to the top one.
    EXPECT_FLOAT_EQ(box[8].vertices.front().z, -4.0f);
    EXPECT_FLOAT_EQ(box[8].vertices.back().z, 0.0f);
}

TEST(AxisLines, OnlyTheAxesShown)
{
    const SegmentList x = BuildAxisLines(true, false, false, kBase);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].vertices.size(), 501u);
    EXPECT_FLOAT_EQ(x[0].vertices.back().x, 500.0f);
    EXPECT_FLOAT_EQ(x[0].vertices.back().y, 0.0f);
    EXPECT_EQ(BuildAxisLines(true, true, true, kBase).size(), 3u);
}

TEST(Grid, StepsByExtent)
{
    const struct {
        double extent, step;
    } cases[] = {{1000, 10}, {1001, 20}, {2000, 20}, {2001, 50}, {20000, 50}, {20001, 500}, {200000, 500}};
    for (const auto& c : cases)
        EXPECT_EQ(GridStep(c.extent), c.step) << c.extent;
    // Beyond real machines the step grows so that a side keeps few columns.
    EXPECT_LE(2e9 / GridStep(2e9), 401.0);
}

TEST(Grid, NoLimitsCoverMinus501To501WithStep20)
{
    const SegmentList grid = BuildGrid(ZeroLimits(), 0);
    const std::vector<float> xs = ColumnXs(grid);
    ASSERT_FALSE(xs.empty());
    EXPECT_FLOAT_EQ(xs.front(), -500.0f);
    EXPECT_FLOAT_EQ(xs.back(), 500.0f);
    EXPECT_FLOAT_EQ(xs[1] - xs[0], 20.0f);
    // A positive column runs from 0 to 501, a negative one from -20 down.
    bool sawPositive = false, sawNegative = false;
    for (const DottedSegment& s : grid) {
        if (s.vertices.front().y == 0.0f && s.vertices.back().y == 501.0f)
            sawPositive = true;
        if (s.vertices.front().y == -20.0f && s.vertices.back().y == -501.0f)
            sawNegative = true;
    }
    EXPECT_TRUE(sawPositive);
    EXPECT_TRUE(sawNegative);
}

TEST(Grid, ARangeWithoutZeroStartsAtItsLowerEndWithADimColumn)
{
    SceneLimits limits;
    limits.limitNeg[0] = 100, limits.limitPos[0] = 300;
    limits.limitNeg[1] = 0, limits.limitPos[1] = 50;
    const SegmentList grid = BuildGrid(limits, 0);
    ASSERT_FALSE(grid.empty());
    EXPECT_FLOAT_EQ(grid[0].vertices.front().x, 100.0f);
    const uint32_t dim = ScaleArgb(limits.gridColour, 0.625f);
    // Base colour of the first column is dim (its second dot is not an accent).
    EXPECT_EQ(grid[0].vertices[1].r, static_cast<uint8_t>(dim >> 16));
    EXPECT_EQ(grid[1].vertices[1].r, static_cast<uint8_t>(limits.gridColour >> 16));
}

TEST(Grid, HugeOrNotFiniteLimitsStayBounded)
{
    SceneLimits limits;
    limits.limitNeg[0] = -1e30, limits.limitPos[0] = 1e30;
    limits.limitNeg[1] = std::numeric_limits<double>::quiet_NaN(), limits.limitPos[1] = 10;
    size_t points = 0;
    for (const DottedSegment& s : BuildGrid(limits, 0))
        points += s.vertices.size();
    EXPECT_GT(points, 0u);
    EXPECT_LT(points, 5000000u);
    limits.limitPos[0] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(BuildGrid(limits, 0).empty()); // falls back to -501 .. 501
}

TEST(WorkAreaBox, SpansTheThirdAxisLimitsAboveTheOriginPlane)
{
    SceneLimits limits;
    limits.limitNeg[0] = 0, limits.limitPos[0] = 100;
    limits.limitNeg[1] = 0, limits.limitPos[1] = 50;
    limits.limitNeg[2] = -50, limits.limitPos[2] = 0;
    const SegmentList box = BuildWorkAreaBox(limits, 0);
    ASSERT_EQ(box.size(), 16u);
    EXPECT_FLOAT_EQ(box[0].vertices.front().z, 0.0f);  // origin rectangle
    EXPECT_FLOAT_EQ(box[4].vertices.front().z, -50.0f); // box bottom
    EXPECT_FLOAT_EQ(box[8].vertices.front().z, 0.0f);   // box top
    const uint32_t dim = ScaleArgb(limits.limitsColour, 0.6666667f);
    EXPECT_EQ(box[0].vertices[1].g, static_cast<uint8_t>(dim >> 8));
    EXPECT_EQ(box[0].vertices[0].g, static_cast<uint8_t>(limits.limitsColour >> 8));
}

TEST(TubeMesh, TwelveSegmentsGiveTwentyFourVerticesAndSeventyTwoIndices)
{
    const Mesh m = BuildTubeMesh(12, {0, 0, 0}, 22, 1, 1, 0, 0);
    EXPECT_EQ(m.vertices.size(), 24u);
    EXPECT_EQ(m.indices.size(), 72u);
    // First triangle (F0, F1, B0), the last wraps to segment 0.
    EXPECT_EQ(m.indices[0], 0u);
    EXPECT_EQ(m.indices[1], 2u);
    EXPECT_EQ(m.indices[2], 1u);
    EXPECT_EQ(m.indices[66], 22u);
    EXPECT_EQ(m.indices[67], 0u);
    EXPECT_EQ(m.indices[70], 1u);
    EXPECT_FLOAT_EQ(m.vertices[0].x, 22.0f); // far end first
    EXPECT_FLOAT_EQ(m.vertices[1].x, 0.0f);
}

TEST(TubeMesh, ADiscHasEveryNormalAlongTheAxisTimesTheCap)
{
    const Mesh m = BuildTubeMesh(8, {1, 2, 3}, 0, 0, 5, 2, -1);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(m.vertices[i].nz, -1.0f);
        EXPECT_FLOAT_EQ(m.vertices[i].nx, 0.0f);
        EXPECT_FLOAT_EQ(m.vertices[i].z, 3.0f);
    }
    // Far vertices on radius 5, base vertices at the centre.
    EXPECT_NEAR(std::hypot(m.vertices[0].x - 1, m.vertices[0].y - 2), 5.0, 1e-5);
    EXPECT_NEAR(std::hypot(m.vertices[1].x - 1, m.vertices[1].y - 2), 0.0, 1e-5);
}

TEST(TubeMesh, AConeLeansItsNormalsAlongTheAxis)
{
    // The arrow head: base radius 2, tip at 4 along X. The surface normal is
    // (4 x radial + 2 x axis) / sqrt(20) at the tip and on the base circle.
    const Mesh m = BuildTubeMesh(12, {21, 0, 0}, 4, 2, 0, 0, 0);
    for (const LitVertex& v : m.vertices) {
        EXPECT_NEAR(v.nx, 2 / std::sqrt(20.0), 1e-6);
        EXPECT_NEAR(std::hypot(v.ny, v.nz), 4 / std::sqrt(20.0), 1e-6);
    }
}

TEST(TubeMesh, AFlatRingFacesAgainstTheAxis)
{
    // The ring that closes the arrow head around its shaft: length 0,
    // radius 1 to 2, no cap direction. It faces back, away from the tip.
    const Mesh m = BuildTubeMesh(12, {0, 21, 0}, 0, 1, 2, 1, 0);
    for (const LitVertex& v : m.vertices) {
        EXPECT_FLOAT_EQ(v.ny, -1.0f);
        EXPECT_NEAR(std::hypot(v.nx, v.nz), 0.0, 1e-6);
    }
}

// Every vertex normal is a unit vector on the side the triangles face
// (their counter-clockwise front), for each shape the scene builds.
TEST(TubeMesh, NormalsAreUnitAndOnTheFrontSideOfTheirTriangles)
{
    struct Case {
        const char* what;
        float length, baseRadius, farRadius;
        int axis, cap;
    } cases[] = {
        {"shaft", 22, 1, 1, 0, 0},   {"head", 4, 2, 0, 1, 0},      {"ring", 0, 1, 2, 2, 0},
        {"base cap", 0, 0, 1, 0, -1}, {"far cap", 0, 3, 0, 2, 1},  {"marker tip", 2, 0, 0.5f, 2, 0},
        {"widening shaft", 10, 0.5f, 3, 2, 0},
    };
    for (const Case& c : cases) {
        const Mesh m = BuildTubeMesh(18, {1, 2, 3}, c.length, c.baseRadius, c.farRadius, c.axis, c.cap);
        for (const LitVertex& v : m.vertices)
            EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0, 1e-5) << c.what;
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const LitVertex& a = m.vertices[m.indices[t]];
            const LitVertex& b = m.vertices[m.indices[t + 1]];
            const LitVertex& d = m.vertices[m.indices[t + 2]];
            const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
            const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            const double area = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
            if (area < 1e-9)
                continue; // the degenerate triangles at a tip or a centre
            for (const LitVertex* v : {&a, &b, &d}) {
                const double cosine = (face[0] * v->nx + face[1] * v->ny + face[2] * v->nz) / area;
                EXPECT_GT(cosine, 0.9) << c.what << " triangle " << t / 3;
            }
        }
    }
}

TEST(SolidParts, MantleAndCapsAsAsked)
{
    EXPECT_EQ(BuildSolidParts(12, {}, 22, true, 1, false, 1, 0).size(), 2u);
    EXPECT_EQ(BuildSolidParts(12, {}, 4, false, 2, false, 0, 0).size(), 1u);
    const std::vector<Mesh> both = BuildSolidParts(12, {}, 10, true, 1, true, 2, 1);
    ASSERT_EQ(both.size(), 3u);
    EXPECT_FLOAT_EQ(both[2].vertices[0].y, 10.0f); // far cap at the far end
    EXPECT_FLOAT_EQ(both[2].vertices[0].ny, 1.0f);
}
