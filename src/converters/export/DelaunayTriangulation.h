#pragma once
// Delaunay triangulation of points in the XY plane; each point keeps its Z,
// so the triangles form a height surface over the points.
//
// Points are first put in order of y, then x, then their position in the
// list, and a point within the tolerance (in both x and y) of the point kept
// before it is dropped: of points with the same XY the first in that order
// keeps its Z. The kept points are then inserted one at a time (Bowyer-Watson)
// in the order of a Hilbert curve over their bounds, so that each insertion
// starts next to the previous one and the whole run stays near-linear.
//
// Every decision is an exact orientation or in-circle sign, so collinear,
// co-circular and axis-aligned points (a grid, a straight cut, an arc) give a
// valid triangulation: no overlapping, missing or degenerate triangles. The
// outside of the convex hull is closed by "ghost" triangles on a vertex at
// infinity instead of a finite enclosing triangle, so the result covers the
// whole hull. Where four or more points lie on one circle the choice among
// the equally valid triangles depends on the insertion order.
#include <cstdint>
#include <vector>

struct StlPoint {
    float x, y, z;
};

class DelaunayTriangulation {
public:
    struct Triangle {
        int a, b, c; // indices into the point list, clockwise seen from +Z (see PlanarValue)
    };

    DelaunayTriangulation() = default;
    DelaunayTriangulation(const DelaunayTriangulation&) = delete;
    DelaunayTriangulation& operator=(const DelaunayTriangulation&) = delete;

    // Takes the point list (not copied: it must outlive the triangulation)
    // and the tolerance (a value not above 0 means 1.1920929e-7). Forgets
    // any earlier use. False when there are fewer than three points.
    bool Init(const std::vector<StlPoint>& points, float tolerance);
    // Triangulates the points given to Init. Points with a coordinate that is
    // not finite take no part. Fewer than three distinct points, or points on
    // one line, give no triangles.
    void InsertPoints();
    // Appends every triangle to out.
    void GetTriangles(std::vector<Triangle>& out) const;
    // Frees everything the triangulation holds.
    void Clear();

    // A coordinate as the geometric tests see it: magnitudes below 1e-30
    // count as 0, so that the exact arithmetic behind the tests never meets
    // numbers whose rounding errors fall below the smallest double (no tool
    // path comes near such values). Triangles are clockwise in these values.
    static double PlanarValue(float coordinate);

private:
    struct Tri {
        int v[3];  // corners, clockwise; kGhost is the vertex at infinity; v[0] -1 when removed
        int n[3];  // n[i] is the triangle across the edge opposite v[i]
    };
    struct BoundaryEdge {
        int from, to, outside;
    };

    struct Bounds {
        double minX, minY, maxX, maxY;
    };

    std::vector<int> KeptPointsInSweepOrder() const;
    Bounds ComputeBounds(const std::vector<int>& indices) const;
    void SortAlongHilbertCurve(std::vector<int>& indices) const;
    bool BuildFirstTriangle(std::vector<int>& order);
    void InsertPoint(int p);

    int AddTriangle(int a, int b, int c);
    void DeleteTriangle(int t);
    void AddBoundaryEdge(int t, int edge);

    int Locate(int p);
    int FindConflictByScan(int p) const;
    bool Conflicts(int t, int p) const;
    bool IsGhost(int t) const;
    double X(int point) const;
    double Y(int point) const;
    bool SamePlace(int a, int b) const;
    int Orient(int a, int b, int c) const;
    bool StrictlyBetween(int a, int b, int p) const;

    const std::vector<StlPoint>* points = nullptr;
    int pointCount = 0;
    int ghost = 0; // the vertex at infinity: index pointCount
    float tolerance = 0.0f;

    std::vector<Tri> triangles;
    std::vector<int> freeTriangles;
    int lastTriangle = -1; // a real triangle where the next search starts

    // Scratch of one insertion, kept between insertions to avoid allocation.
    int64_t round = 0;
    std::vector<int64_t> visited;  // per triangle: 2 round + 1 in the cavity, 2 round tested outside
    std::vector<int> cavity;
    std::vector<BoundaryEdge> boundary;
    std::vector<int64_t> startRound; // per vertex: the round of startTriangle
    std::vector<int> startTriangle;  // per vertex: the new triangle whose first edge starts there
    uint32_t walkSeed = 0x9e3779b9u;
};
