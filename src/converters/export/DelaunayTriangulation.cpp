#include "converters/export/DelaunayTriangulation.h"

#include "converters/export/RobustPredicates.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kDefaultTolerance = 1.1920929e-7f;
// Orientation of every stored triangle: clockwise seen from +Z.
constexpr int kClockwise = -1;

int Next(int i)
{
    return i == 2 ? 0 : i + 1;
}

int Previous(int i)
{
    return i == 0 ? 2 : i - 1;
}

constexpr double kSmallest = 1e-30;

bool IsFinite(const StlPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Position along a Hilbert curve over a grid of 65536 x 65536 cells.
uint64_t HilbertIndex(uint32_t x, uint32_t y)
{
    constexpr uint32_t kSide = 65536;
    uint64_t index = 0;
    for (uint32_t s = kSide / 2; s > 0; s /= 2) {
        const uint32_t rx = (x & s) != 0 ? 1 : 0;
        const uint32_t ry = (y & s) != 0 ? 1 : 0;
        index += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = kSide - 1 - x;
                y = kSide - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return index;
}

uint32_t GridCell(double value, double low, double span)
{
    if (span <= 0.0)
        return 0;
    const double cell = (value - low) / span * 65535.0;
    return static_cast<uint32_t>(std::clamp(cell, 0.0, 65535.0));
}

} // namespace

double DelaunayTriangulation::PlanarValue(float coordinate)
{
    return std::fabs(coordinate) < kSmallest ? 0.0 : static_cast<double>(coordinate);
}

bool DelaunayTriangulation::Init(const std::vector<StlPoint>& pointList, float toleranceValue)
{
    Clear();
    tolerance = toleranceValue > 0.0f ? toleranceValue : kDefaultTolerance;
    if (pointList.size() < 3)
        return false;
    points = &pointList;
    pointCount = static_cast<int>(pointList.size());
    ghost = pointCount;
    return true;
}

void DelaunayTriangulation::Clear()
{
    points = nullptr;
    pointCount = 0;
    ghost = 0;
    lastTriangle = -1;
    round = 0;
    // swap with empties so that the memory is returned, not just the size
    std::vector<Tri>().swap(triangles);
    std::vector<int>().swap(freeTriangles);
    std::vector<int64_t>().swap(visited);
    std::vector<int>().swap(cavity);
    std::vector<BoundaryEdge>().swap(boundary);
    std::vector<int64_t>().swap(startRound);
    std::vector<int>().swap(startTriangle);
}

void DelaunayTriangulation::InsertPoints()
{
    if (points == nullptr)
        return;
    std::vector<int> order = KeptPointsInSweepOrder();
    if (order.size() < 3)
        return;
    SortAlongHilbertCurve(order);

    triangles.reserve(2 * order.size() + 8);
    visited.reserve(2 * order.size() + 8);
    startRound.assign(static_cast<size_t>(pointCount) + 1, -1);
    startTriangle.assign(static_cast<size_t>(pointCount) + 1, -1);
    if (!BuildFirstTriangle(order))
        return;
    for (const int p : order)
        InsertPoint(p);
}

// The points that take part, in order of y, x and list position, without
// those within the tolerance of the point kept before them.
std::vector<int> DelaunayTriangulation::KeptPointsInSweepOrder() const
{
    const std::vector<StlPoint>& list = *points;
    std::vector<int> sorted;
    sorted.reserve(list.size());
    for (int i = 0; i < pointCount; ++i) {
        if (IsFinite(list[static_cast<size_t>(i)]))
            sorted.push_back(i);
    }
    std::sort(sorted.begin(), sorted.end(), [&list](int a, int b) {
        const StlPoint& p = list[static_cast<size_t>(a)];
        const StlPoint& q = list[static_cast<size_t>(b)];
        if (p.y != q.y)
            return p.y < q.y;
        if (p.x != q.x)
            return p.x < q.x;
        return a < b;
    });

    std::vector<int> kept;
    kept.reserve(sorted.size());
    for (const int index : sorted) {
        if (!kept.empty()) {
            const StlPoint& previous = list[static_cast<size_t>(kept.back())];
            const StlPoint& p = list[static_cast<size_t>(index)];
            // in double: the difference of two floats is exact there
            const double dx = static_cast<double>(p.x) - previous.x;
            const double dy = static_cast<double>(p.y) - previous.y;
            if (std::fabs(dx) < tolerance && std::fabs(dy) < tolerance)
                continue;
        }
        kept.push_back(index);
    }
    return kept;
}

DelaunayTriangulation::Bounds DelaunayTriangulation::ComputeBounds(const std::vector<int>& indices) const
{
    const std::vector<StlPoint>& list = *points;
    Bounds bounds{list[static_cast<size_t>(indices[0])].x, list[static_cast<size_t>(indices[0])].y,
                  list[static_cast<size_t>(indices[0])].x, list[static_cast<size_t>(indices[0])].y};
    for (const int index : indices) {
        const StlPoint& p = list[static_cast<size_t>(index)];
        bounds.minX = std::min(bounds.minX, static_cast<double>(p.x));
        bounds.maxX = std::max(bounds.maxX, static_cast<double>(p.x));
        bounds.minY = std::min(bounds.minY, static_cast<double>(p.y));
        bounds.maxY = std::max(bounds.maxY, static_cast<double>(p.y));
    }
    return bounds;
}

void DelaunayTriangulation::SortAlongHilbertCurve(std::vector<int>& indices) const
{
    const std::vector<StlPoint>& list = *points;
    const Bounds bounds = ComputeBounds(indices);
    // one scale for both axes keeps the cells square
    const double span = std::max(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY);
    std::vector<std::pair<uint64_t, int>> keyed;
    keyed.reserve(indices.size());
    for (const int index : indices) {
        const StlPoint& p = list[static_cast<size_t>(index)];
        keyed.emplace_back(HilbertIndex(GridCell(p.x, bounds.minX, span), GridCell(p.y, bounds.minY, span)), index);
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); ++i)
        indices[i] = keyed[i].second;
}

// The first triangle: the first point, the first point after it in another
// place and the first point after those that is not on their line; the three
// leave the order, the others stay for insertion. False when all points lie
// on one line.
bool DelaunayTriangulation::BuildFirstTriangle(std::vector<int>& order)
{
    const int a = order[0];
    size_t second = 1;
    while (second < order.size() && SamePlace(a, order[second]))
        ++second;
    size_t third = second + 1;
    while (third < order.size() && Orient(a, order[second], order[third]) == 0)
        ++third;
    if (third >= order.size())
        return false;
    const int b = order[second];
    const int c = order[third];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(third));
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(second));
    order.erase(order.begin());

    // corners clockwise
    const int first = AddTriangle(a, b, c);
    Tri& t = triangles[static_cast<size_t>(first)];
    if (Orient(a, b, c) != kClockwise)
        std::swap(t.v[1], t.v[2]);
    const int v0 = t.v[0], v1 = t.v[1], v2 = t.v[2];

    // One ghost triangle behind each edge (x, y): (y, x, ghost).
    const int g01 = AddTriangle(v1, v0, ghost);
    const int g12 = AddTriangle(v2, v1, ghost);
    const int g20 = AddTriangle(v0, v2, ghost);
    auto link = [this](int tri, int n0, int n1, int n2) {
        Tri& r = triangles[static_cast<size_t>(tri)];
        r.n[0] = n0;
        r.n[1] = n1;
        r.n[2] = n2;
    };
    link(first, g12, g20, g01);
    // ghost (y, x, g): across (x, g) the ghost of the edge ending at x,
    // across (g, y) the ghost of the edge starting at y
    link(g01, g20, g12, first);
    link(g12, g01, g20, first);
    link(g20, g12, g01, first);
    lastTriangle = first;
    return true;
}

int DelaunayTriangulation::AddTriangle(int a, int b, int c)
{
    int index;
    if (!freeTriangles.empty()) {
        index = freeTriangles.back();
        freeTriangles.pop_back();
    } else {
        index = static_cast<int>(triangles.size());
        triangles.emplace_back();
        visited.push_back(-1);
    }
    Tri& t = triangles[static_cast<size_t>(index)];
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.n[0] = t.n[1] = t.n[2] = -1;
    return index;
}

void DelaunayTriangulation::DeleteTriangle(int t)
{
    triangles[static_cast<size_t>(t)].v[0] = -1;
    freeTriangles.push_back(t);
}

void DelaunayTriangulation::AddBoundaryEdge(int t, int edge)
{
    const Tri& tri = triangles[static_cast<size_t>(t)];
    boundary.push_back({tri.v[Next(edge)], tri.v[Previous(edge)], tri.n[edge]});
}

void DelaunayTriangulation::InsertPoint(int p)
{
    const int start = Locate(p);
    if (start < 0)
        return; // unreachable with exact predicates: every point has a conflict
    // A point on a corner (equal once tiny coordinates count as 0) adds nothing.
    for (const int corner : triangles[static_cast<size_t>(start)].v) {
        if (corner != ghost && SamePlace(corner, p))
            return;
    }

    // The cavity: every triangle whose circumcircle holds p, grown from the
    // one found across its edges.
    ++round;
    const int64_t inCavity = 2 * round + 1;
    const int64_t outside = 2 * round;
    cavity.clear();
    boundary.clear();
    cavity.push_back(start);
    visited[static_cast<size_t>(start)] = inCavity;
    for (size_t k = 0; k < cavity.size(); ++k) {
        const int t = cavity[k];
        for (int edge = 0; edge < 3; ++edge) {
            const int neighbour = triangles[static_cast<size_t>(t)].n[edge];
            int64_t& mark = visited[static_cast<size_t>(neighbour)];
            if (mark == inCavity)
                continue;
            if (mark != outside && Conflicts(neighbour, p)) {
                mark = inCavity;
                cavity.push_back(neighbour);
                continue;
            }
            mark = outside;
            AddBoundaryEdge(t, edge);
        }
    }
    for (const int t : cavity)
        DeleteTriangle(t);

    // Each boundary edge (from, to) with p makes a new triangle of the same
    // turn; the triangles around p link through the vertex each edge starts at.
    for (const BoundaryEdge& e : boundary) {
        const int fresh = AddTriangle(e.from, e.to, p);
        Tri& t = triangles[static_cast<size_t>(fresh)];
        t.n[2] = e.outside;
        Tri& out = triangles[static_cast<size_t>(e.outside)];
        for (int i = 0; i < 3; ++i) {
            if (out.v[i] != e.from && out.v[i] != e.to) {
                out.n[i] = fresh;
                break;
            }
        }
        startRound[static_cast<size_t>(e.from)] = round;
        startTriangle[static_cast<size_t>(e.from)] = fresh;
        visited[static_cast<size_t>(fresh)] = -1;
    }
    for (const BoundaryEdge& e : boundary) {
        const int fresh = startTriangle[static_cast<size_t>(e.from)];
        const int after = startRound[static_cast<size_t>(e.to)] == round ? startTriangle[static_cast<size_t>(e.to)] : -1;
        triangles[static_cast<size_t>(fresh)].n[0] = after;
        if (after >= 0)
            triangles[static_cast<size_t>(after)].n[1] = fresh;
        if (e.from != ghost && e.to != ghost)
            lastTriangle = fresh;
    }
}

// A triangle in conflict with p: the one that holds p, or the ghost beyond
// the hull edge p lies outside of, found by walking from the last triangle
// towards p. -1 only when there is none.
int DelaunayTriangulation::Locate(int p)
{
    int t = lastTriangle;
    if (t < 0 || triangles[static_cast<size_t>(t)].v[0] < 0)
        return FindConflictByScan(p);
    // In a Delaunay triangulation the walk cannot cycle; the bound is a
    // safeguard, not a path that is taken.
    const size_t limit = 2 * triangles.size() + 16;
    for (size_t step = 0; step < limit; ++step) {
        const Tri& tri = triangles[static_cast<size_t>(t)];
        walkSeed = walkSeed * 1664525u + 1013904223u;
        const int first = static_cast<int>((walkSeed >> 16) % 3);
        int across = -1;
        for (int k = 0; k < 3 && across < 0; ++k) {
            const int edge = (first + k) % 3;
            if (Orient(tri.v[Next(edge)], tri.v[Previous(edge)], p) == -kClockwise)
                across = edge;
        }
        if (across < 0)
            return t;
        t = tri.n[across];
        if (IsGhost(t))
            return t;
    }
    return FindConflictByScan(p);
}

int DelaunayTriangulation::FindConflictByScan(int p) const
{
    for (size_t t = 0; t < triangles.size(); ++t) {
        if (triangles[t].v[0] >= 0 && Conflicts(static_cast<int>(t), p))
            return static_cast<int>(t);
    }
    return -1;
}

// Whether p lies inside the triangle's open circumcircle. For a ghost
// triangle the circle is the open half-plane beyond its hull edge together
// with the open edge itself.
bool DelaunayTriangulation::Conflicts(int t, int p) const
{
    const Tri& tri = triangles[static_cast<size_t>(t)];
    for (int i = 0; i < 3; ++i) {
        if (tri.v[i] == ghost) {
            const int a = tri.v[Next(i)];
            const int b = tri.v[Previous(i)];
            const int side = Orient(a, b, p);
            if (side != 0)
                return side == kClockwise;
            return StrictlyBetween(a, b, p);
        }
    }
    const int a = tri.v[0], b = tri.v[1], c = tri.v[2];
    return RobustPredicates::InCircle(X(a), Y(a), X(b), Y(b), X(c), Y(c), X(p), Y(p)) == kClockwise;
}

bool DelaunayTriangulation::IsGhost(int t) const
{
    const Tri& tri = triangles[static_cast<size_t>(t)];
    return tri.v[0] == ghost || tri.v[1] == ghost || tri.v[2] == ghost;
}

double DelaunayTriangulation::X(int point) const
{
    return PlanarValue((*points)[static_cast<size_t>(point)].x);
}

double DelaunayTriangulation::Y(int point) const
{
    return PlanarValue((*points)[static_cast<size_t>(point)].y);
}

bool DelaunayTriangulation::SamePlace(int a, int b) const
{
    return X(a) == X(b) && Y(a) == Y(b);
}

int DelaunayTriangulation::Orient(int a, int b, int c) const
{
    return RobustPredicates::Orient(X(a), Y(a), X(b), Y(b), X(c), Y(c));
}

// For p on the line through a and b: whether it lies strictly between them.
bool DelaunayTriangulation::StrictlyBetween(int a, int b, int p) const
{
    if (X(a) != X(b))
        return std::min(X(a), X(b)) < X(p) && X(p) < std::max(X(a), X(b));
    return std::min(Y(a), Y(b)) < Y(p) && Y(p) < std::max(Y(a), Y(b));
}

void DelaunayTriangulation::GetTriangles(std::vector<Triangle>& out) const
{
    for (size_t t = 0; t < triangles.size(); ++t) {
        const Tri& tri = triangles[t];
        if (tri.v[0] >= 0 && !IsGhost(static_cast<int>(t)))
            out.push_back({tri.v[0], tri.v[1], tri.v[2]});
    }
}
