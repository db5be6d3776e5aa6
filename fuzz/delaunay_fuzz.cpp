// Triangulates arbitrary points: the bytes are read as float triples (any
// bit pattern: NaN, infinities, denormals, huge and equal values). Whatever
// the input, every triangle has three distinct finite corners in clockwise
// order (as the triangulation sees coordinates), no directed edge is used twice (no overlap), and the count is that
// of a triangulation of the points taking part.
#include "converters/export/DelaunayTriangulation.h"
#include "converters/export/RobustPredicates.h"

#include "FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<StlPoint> points(size / sizeof(StlPoint));
    if (!points.empty())
        std::memcpy(points.data(), data, points.size() * sizeof(StlPoint));
    DelaunayTriangulation triangulation;
    std::vector<DelaunayTriangulation::Triangle> triangles;
    const bool initialised = triangulation.Init(points, 1e-5f);
    Check(initialised == (points.size() >= 3));
    if (initialised) {
        triangulation.InsertPoints();
        triangulation.GetTriangles(triangles);
    }
    std::set<std::pair<int, int>> edges;
    std::set<int> corners;
    for (const auto& t : triangles) {
        const int index[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            Check(index[k] >= 0 && index[k] < static_cast<int>(points.size()));
            const StlPoint& p = points[static_cast<size_t>(index[k])];
            Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            Check(edges.insert({index[k], index[(k + 1) % 3]}).second);
            corners.insert(index[k]);
        }
        double x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = DelaunayTriangulation::PlanarValue(points[static_cast<size_t>(index[k])].x);
            y[k] = DelaunayTriangulation::PlanarValue(points[static_cast<size_t>(index[k])].y);
        }
        Check(RobustPredicates::Orient(x[0], y[0], x[1], y[1], x[2], y[2]) < 0);
    }
    // a triangulation of v points has at most 2 v - 5 triangles (v >= 3)
    Check(triangles.empty() || triangles.size() + 5 <= 2 * corners.size());
    return 0;
}
