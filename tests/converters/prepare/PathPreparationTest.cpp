// Preparation of imported paths: extents and alignment, ordering with
// reversal, joining, holding tabs and arcs cut into chords.
#include "converters/PathCheck.h"
#include "converters/writer/ImportWriter.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

ImportPath& Line(ImportLayer& layer, double x1, double y1, double x2, double y2, double bulge = 0)
{
    ImportPath& path = layer.AddPath();
    path.AddXYZ(x1, y1, 0, bulge);
    path.AddXYZ(x2, y2, 0, 0);
    return path;
}

// The X ranges of a layer's paths (first to last vertex), in order.
std::vector<std::pair<double, double>> Pieces(const ImportLayer& layer)
{
    std::vector<std::pair<double, double>> pieces;
    for (const auto& path : layer.Paths)
        pieces.emplace_back(path->Vertices.front().X, path->Vertices.back().X);
    return pieces;
}

void ExpectPieces(const std::vector<std::pair<double, double>>& expected, const ImportLayer& layer)
{
    const auto actual = Pieces(layer);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].first, actual[i].first, 1e-9) << "piece " << i;
        EXPECT_NEAR(expected[i].second, actual[i].second, 1e-9) << "piece " << i;
    }
}

TEST(PathOrdering, AReversedPathKeepsItsArcs)
{
    ImportLayer layer;
    Line(layer, 0, 0, 10, 0);
    // Starts far away, ends next to the first path's end: taken reversed.
    ImportPath& second = layer.AddPath();
    second.AddXYZ(40, 0, 0, 0.5);
    second.AddXYZ(25, 5, 0, -0.3);
    second.AddXYZ(11, 0, 0, 0);
    const BulgeArc arcA = BulgeToArc(40, 0, 25, 5, 0.5);
    const BulgeArc arcB = BulgeToArc(25, 5, 11, 0, -0.3);

    layer.SortPaths(true);
    ASSERT_EQ(2, layer.CountPaths());
    const auto& v = layer.Paths[1]->Vertices;
    ASSERT_EQ(3u, v.size());
    EXPECT_EQ(11, v[0].X);
    EXPECT_EQ(40, v[2].X);
    EXPECT_DOUBLE_EQ(0.3, v[0].Bulge);
    EXPECT_DOUBLE_EQ(-0.5, v[1].Bulge);
    EXPECT_EQ(0, v[2].Bulge);
    // The same circles, run the other way.
    const BulgeArc backB = BulgeToArc(v[0].X, v[0].Y, v[1].X, v[1].Y, v[0].Bulge);
    const BulgeArc backA = BulgeToArc(v[1].X, v[1].Y, v[2].X, v[2].Y, v[1].Bulge);
    EXPECT_NEAR(arcB.CenterX, backB.CenterX, 1e-9);
    EXPECT_NEAR(arcB.CenterY, backB.CenterY, 1e-9);
    EXPECT_NEAR(std::fabs(arcB.Radius), std::fabs(backB.Radius), 1e-9);
    EXPECT_NEAR(arcA.CenterX, backA.CenterX, 1e-9);
    EXPECT_NEAR(arcA.CenterY, backA.CenterY, 1e-9);
    EXPECT_NEAR(-arcA.Angle, backA.Angle, 1e-9);
}

TEST(PathOrdering, NearestStartFirstTiesKeepTheEarlierPathAndEmptyPathsGo)
{
    ImportLayer layer;
    Line(layer, 50, 0, 60, 0);
    layer.AddPath(); // no vertices
    Line(layer, 5, 0, 6, 0);
    Line(layer, 5, 0, 7, 0); // as near as the one before: stays after it
    layer.SortPaths(false);
    ExpectPieces({{5, 6}, {5, 7}, {50, 60}}, layer);
}

TEST(PathOrdering, MergeAppendsPathsStartingInsideTheWindow)
{
    ImportLayer layer;
    Line(layer, 0, 0, 10, 0);
    Line(layer, 10.5, 0, 20, 0); // 0.5 on in X: inside 0..1
    Line(layer, 30, 0, 40, 0);   // 10 on: a path of its own
    layer.SortPaths(false, true, 0, 1, 0, 1);
    ASSERT_EQ(2, layer.CountPaths());
    EXPECT_EQ(4, layer.Paths[0]->Count());
}

TEST(PathJoining, JoinsWithinTheToleranceAndDropsTheDuplicateVertex)
{
    struct Case {
        double gap;
        int paths;
        int vertices; // of the first path
    };
    const Case cases[] = {{0.0, 1, 3}, {4e-4, 1, 4}, {6e-4, 2, 2}};
    for (const Case& c : cases) {
        ImportLayer layer;
        Line(layer, 0, 0, 10, 0);
        Line(layer, 10 + c.gap, 0, 20, 0);
        layer.JoinPaths(5e-4);
        ASSERT_EQ(c.paths, layer.CountPaths()) << c.gap;
        EXPECT_EQ(c.vertices, layer.Paths[0]->Count()) << c.gap;
    }
}

TEST(HoldingTabs, PiecesOfAStraightLine)
{
    struct Case {
        double length, distance, size, first;
        std::vector<std::pair<double, double>> pieces;
    };
    const Case cases[] = {
        {100, 30, 5, 7.5, {{0, 7.5}, {12.5, 42.5}, {47.5, 77.5}, {82.5, 100}}},
        {100, 30, 0, 0, {{0, 0}, {0, 30}, {30, 60}, {60, 90}, {90, 100}}},
        {80, 30, 5, 7.5, {{0, 7.5}, {12.5, 42.5}, {47.5, 77.5}}}, // the tab that reaches the end is left out
    };
    for (const Case& c : cases) {
        ImportLayer layer;
        Line(layer, 0, 0, c.length, 0);
        ASSERT_TRUE(layer.AddTabs(c.distance, c.size, c.first));
        ExpectPieces(c.pieces, layer);
    }
}

TEST(HoldingTabs, PiecesOfAnArcStayOnItsCircle)
{
    ImportLayer layer;
    // A half turn of radius 10 around (10, 0): length 10 pi.
    Line(layer, 0, 0, 20, 0, -1);
    ASSERT_TRUE(layer.AddTabs(10, 2, 2.5));
    double cut = 0;
    for (const auto& path : layer.Paths) {
        const auto& v = path->Vertices;
        for (const ImportVertex& vertex : v)
            EXPECT_NEAR(10, std::hypot(vertex.X - 10, vertex.Y), 1e-9);
        for (size_t k = 0; k + 1 < v.size(); ++k) {
            const BulgeArc arc = BulgeToArc(v[k].X, v[k].Y, v[k + 1].X, v[k + 1].Y, v[k].Bulge);
            EXPECT_NEAR(10, arc.CenterX, 1e-7);
            EXPECT_NEAR(0, arc.CenterY, 1e-7);
            cut += std::fabs(arc.Angle) * std::fabs(arc.Radius);
        }
    }
    // 2.5, then 10, 10 and the rest after three tabs of 2.
    EXPECT_NEAR(10 * kPi - 3 * 2, cut, 1e-7);
    EXPECT_EQ(4, layer.CountPaths());
}

TEST(HoldingTabs, ATabDistanceTooSmallForThePathIsRefused)
{
    convtest::DefaultSettings settings;
    ImportWriter writer;
    Line(writer.GetLayer("L"), 0, 0, 1000000, 0);
    writer.Mode = 0;
    writer.TabEnabled = true;
    writer.TabDistance = 0.001;
    writer.TabSize = 0.001;
    EXPECT_FALSE(writer.PreparePaths());
    EXPECT_TRUE(writer.Failed());
    EXPECT_THAT(writer.FailureText().toStdString(), ::testing::HasSubstr("tabs"));
    EXPECT_EQ(1, writer.GetLayer("L").CountPaths()); // the layer is left as it was
}

TEST(ArcLinearisation, ChordCountFollowsTheTolerance)
{
    struct Case {
        double tolerance;
        int chords;
    };
    const Case cases[] = {{0.01, 70}, {0.05, 31}, {50, 1}};
    for (const Case& c : cases) {
        ImportPath path;
        path.AddXYZ(0, 0, 1, 1); // a half turn of radius 10
        path.AddXYZ(20, 0, 3, 0);
        path.LinearizeArcs(c.tolerance);
        ASSERT_EQ(c.chords + 1, path.Count()) << c.tolerance;
        for (size_t k = 0; k < path.Vertices.size(); ++k) {
            const ImportVertex& v = path.Vertices[k];
            EXPECT_EQ(0, v.Bulge);
            EXPECT_NEAR(10, std::hypot(v.X - 10, v.Y), 1e-9);
            EXPECT_NEAR(1 + 2.0 * static_cast<double>(k) / c.chords, v.Z, 1e-9); // Z follows linearly
        }
        // Counter-clockwise from (0, 0) around (10, 0) goes below the chord.
        if (c.chords > 1) {
            EXPECT_LT(path.Vertices[1].Y, 0);
        }
    }
}

TEST(Extents, ArcsWidenTheBoxByTheirExtremePoints)
{
    ImportPath path;
    // Three quarters of a circle of radius 10 around the origin, from
    // (10, 0) counter-clockwise to (0, -10): passes the top and the left.
    path.AddXYZ(10, 0, 0, std::tan(3 * kPi / 8));
    path.AddXYZ(0, -10, 2, 0);
    AxisVector minimum, maximum;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        *minimum.AxisPtr(axis) = 1e300;
        *maximum.AxisPtr(axis) = -1e300;
    }
    path.GetExtents(minimum, maximum);
    EXPECT_NEAR(-10, minimum.X, 1e-9);
    EXPECT_NEAR(-10, minimum.Y, 1e-9);
    EXPECT_NEAR(10, maximum.X, 1e-9);
    EXPECT_NEAR(10, maximum.Y, 1e-9);
    EXPECT_EQ(0, minimum.Z);
    EXPECT_EQ(2, maximum.Z);
    EXPECT_TRUE(std::isnan(minimum.A)); // imported vertices leave A unset
}

TEST(Extents, AlignmentMovesTheChosenCornerToTheOrigin)
{
    struct Case {
        int extents;
        double x, y; // where the drawing's first vertex (10, 20) lands
    };
    const Case cases[] = {{0, 10, 20}, {1, 0, -10}, {2, -20, -10}, {3, -10, -5}, {4, 0, 0}, {5, -20, 0}, {6, 10, 20}};
    for (const Case& c : cases) {
        convtest::DefaultSettings settings;
        ImportWriter writer;
        Line(writer.GetLayer("L"), 10, 20, 30, 30);
        writer.Extents = c.extents;
        ASSERT_TRUE(writer.PreparePaths());
        EXPECT_DOUBLE_EQ(c.x - 10, writer.Offset.X) << c.extents;
        EXPECT_DOUBLE_EQ(c.y - 20, writer.Offset.Y) << c.extents;
        const auto& v = writer.GetLayer("L").Paths[0]->Vertices; // the path may have been reversed
        const ImportVertex& moved = v[0].X < v[1].X ? v[0] : v[1];
        EXPECT_DOUBLE_EQ(c.x, moved.X) << c.extents;
        EXPECT_DOUBLE_EQ(c.y, moved.Y) << c.extents;
    }
}

TEST(PathCopies, MirrorAndUVWCopy)
{
    convtest::DefaultSettings settings;
    ImportWriter writer;
    ImportPath& path = writer.GetLayer("L").AddPath();
    path.AddXYZ(3, 4, 5, 0);
    writer.MirrorX(10);
    writer.CopyXYZToUVW();
    const ImportVertex& v = path.Vertices[0];
    EXPECT_EQ(7, v.X);
    EXPECT_EQ(7, v.U);
    EXPECT_EQ(4, v.V);
    EXPECT_EQ(5, v.W);
}

} // namespace
