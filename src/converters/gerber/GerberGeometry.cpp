#include "converters/gerber/GerberGeometry.h"

#include "core/PathThinning.h"

#include <algorithm>
#include <cmath>
#include <limits>

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

constexpr double kMiterLimit = 10.0;

// Orientation of p against the line a -> b: positive when p lies to the
// left. 128-bit, since coordinate differences reach 1e13.
__int128 Turn(const IntPoint& a, const IntPoint& b, const IntPoint& p)
{
    return static_cast<__int128>(p.Y - a.Y) * (b.X - a.X) - static_cast<__int128>(b.Y - a.Y) * (p.X - a.X);
}

bool PointLess(const IntPoint& a, const IntPoint& b)
{
    return a.X < b.X || (a.X == b.X && a.Y < b.Y);
}

// One boolean operation with even-odd fills; `combined` receives the result.
void Combine(const Paths& subject, const Paths& clip, ClipperLib::ClipType type, Paths& combined,
             ClipperLib::PolyFillType fill = ClipperLib::pftEvenOdd)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    Paths result;
    clipper.Execute(type, result, fill, fill);
    combined.swap(result);
}

// A polygon made by the importer itself turned counter-clockwise, so that
// non-zero filling of several objects at once counts it as copper.
void OrientPositive(Paths& polygons)
{
    if (polygons.size() == 1 && !ClipperLib::Orientation(polygons[0]))
        ClipperLib::ReversePath(polygons[0]);
}

bool SelectedPolygons(const GerberObject& object, const GerberCopperSelection& selection, double offset,
                      double tolerance, Paths& polygons)
{
    polygons.clear();
    switch (object.kind) {
    case GerberObject::Flash:
        if (!selection.usePads)
            return false;
        GetPadPolygons(object, offset, tolerance, polygons);
        if (selection.usePadsWithHoles) {
            Paths holes;
            GetHolePolygons(object, offset, tolerance, holes);
            if (!holes.empty())
                Combine(polygons, holes, ClipperLib::ctDifference, polygons);
        }
        return true;
    case GerberObject::Track:
        if (!selection.useTracks || object.aperture == nullptr)
            return false;
        GetTrackPolygons(object, offset, tolerance, polygons);
        return true;
    case GerberObject::Region:
        if (!selection.usePolygons)
            return false;
        GetRegionPolygons(object, offset, tolerance, polygons);
        return true;
    default:
        return false;
    }
}

} // namespace

cInt GerberToInt(double millimetres)
{
    return static_cast<cInt>(millimetres * kGerberIntScale);
}

Path GerberToPath(const GerberPointList& points, double dx, double dy)
{
    Path path;
    path.reserve(points.size());
    for (const Vec3& p : points)
        path.emplace_back(GerberToInt(p.x + dx), GerberToInt(p.y + dy));
    return path;
}

void GerberOffsetPolygons(Paths& polygons, double offset, double tolerance)
{
    ClipperLib::ClipperOffset grower(kMiterLimit, tolerance * kGerberIntScale);
    grower.AddPaths(polygons, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths result;
    grower.Execute(result, offset * kGerberIntScale);
    polygons.swap(result);
}

bool GetPadPolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    out.clear();
    if (object.points.size() != 1 || object.aperture == nullptr)
        return false;
    const Vec3& at = object.points[0];
    if (object.aperture->GetType() == GerberAperture::Macro) {
        const auto& macro = static_cast<const GerberApertureMacro&>(*object.aperture);
        for (const GerberPointList& primitive : macro.primitives) {
            const Paths clip{GerberToPath(primitive, at.x, at.y)};
            const bool dark = primitive.back().z >= 0.0;
            Combine(out, clip, dark ? ClipperLib::ctUnion : ClipperLib::ctDifference, out);
        }
    } else {
        GerberPointList outline;
        object.aperture->GetFlashOutline(outline, tolerance);
        if (!outline.empty())
            out.push_back(GerberToPath(outline, at.x, at.y));
    }
    if (offset != 0.0)
        GerberOffsetPolygons(out, offset, tolerance);
    return true;
}

bool GetHolePolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    out.clear();
    if (object.points.size() != 1 || object.aperture == nullptr)
        return false;
    if (object.aperture->GetType() == GerberAperture::Macro)
        return true;
    GerberPointList outline;
    object.aperture->GetHoleOutline(outline, tolerance);
    if (outline.empty())
        return true;
    out.push_back(GerberToPath(outline, object.points[0].x, object.points[0].y));
    if (offset != 0.0)
        GerberOffsetPolygons(out, -offset, tolerance);
    return true;
}

void GetRegionPolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    out.clear();
    if (object.points.empty())
        return;
    out.push_back(GerberToPath(object.points, 0.0, 0.0));
    GerberOffsetPolygons(out, offset, tolerance);
}

void GetTrackPolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    out.clear();
    GerberPointList pen;
    if (object.aperture == nullptr || !object.aperture->GetStrokeOutline(pen, tolerance) || pen.empty())
        return;
    Path ends;
    Path hull;
    for (size_t i = 1; i < object.points.size(); ++i) {
        const Vec3& a = object.points[i - 1];
        const Vec3& b = object.points[i];
        ends = GerberToPath(pen, a.x, a.y);
        const Path atEnd = GerberToPath(pen, b.x, b.y);
        ends.insert(ends.end(), atEnd.begin(), atEnd.end());
        std::sort(ends.begin(), ends.end(), PointLess);
        if (!ConvexHullMelkman(ends, hull))
            ConvexHullMonotoneChain(ends, hull);
        if (!hull.empty())
            out.push_back(hull);
    }
    if (out.empty())
        return;
    // Each piece grown on its own, then neighbours united pairwise, round by
    // round. One union of all pieces at once gives the same region but is
    // slow when the pen is large against its steps (a fine arc): every
    // overlapping piece lengthens the polygon library's list of active edges.
    std::vector<Paths> parts;
    parts.reserve(out.size());
    for (Path& piece : out) {
        Paths grown{std::move(piece)};
        GerberOffsetPolygons(grown, offset, tolerance);
        parts.push_back(std::move(grown));
    }
    while (parts.size() > 1) {
        std::vector<Paths> united;
        united.reserve(parts.size() / 2 + 1);
        for (size_t i = 0; i + 1 < parts.size(); i += 2) {
            united.emplace_back();
            Combine(parts[i], parts[i + 1], ClipperLib::ctUnion, united.back(), ClipperLib::pftNonZero);
        }
        if (parts.size() % 2 != 0)
            united.push_back(std::move(parts.back()));
        parts.swap(united);
    }
    out.swap(parts.front());
}

bool ConvexHullMelkman(const Path& sorted, Path& hull)
{
    hull.clear();
    // Equal neighbours add nothing to a hull.
    Path points;
    points.reserve(sorted.size());
    for (const IntPoint& p : sorted)
        if (points.empty() || !(points.back() == p))
            points.push_back(p);
    if (points.size() < 3)
        return false;
    // The first point off the line through the first two starts the hull;
    // the points before it lie between points[0] and points[k - 1].
    size_t k = 2;
    while (k < points.size() && Turn(points[0], points[k - 1], points[k]) == 0)
        ++k;
    if (k == points.size())
        return false;
    const IntPoint& a = points[0];
    const IntPoint& b = points[k - 1];
    const IntPoint& c = points[k];
    // A deque laid out in a vector twice the input size, bottom and top
    // moving outwards from the middle.
    std::vector<IntPoint> deque(2 * points.size() + 4);
    size_t bottom = points.size() + 1;
    size_t top = bottom + 3;
    if (Turn(a, b, c) > 0) {
        deque[bottom] = c; deque[bottom + 1] = a; deque[bottom + 2] = b; deque[bottom + 3] = c;
    } else {
        deque[bottom] = c; deque[bottom + 1] = b; deque[bottom + 2] = a; deque[bottom + 3] = c;
    }
    for (size_t i = k + 1; i < points.size(); ++i) {
        const IntPoint& v = points[i];
        if (Turn(deque[bottom], deque[bottom + 1], v) > 0 && Turn(deque[top - 1], deque[top], v) > 0)
            continue;
        while (top - bottom > 1 && Turn(deque[bottom], deque[bottom + 1], v) <= 0)
            ++bottom;
        deque[--bottom] = v;
        while (top - bottom > 1 && Turn(deque[top - 1], deque[top], v) <= 0)
            --top;
        deque[++top] = v;
    }
    hull.assign(deque.begin() + static_cast<std::ptrdiff_t>(bottom), deque.begin() + static_cast<std::ptrdiff_t>(top));
    return true;
}

bool ConvexHullMonotoneChain(const Path& sorted, Path& hull)
{
    hull.clear();
    const size_t n = sorted.size();
    if (n < 3) {
        hull = sorted;
        return !hull.empty();
    }
    Path chain(2 * n);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        while (k >= 2 && Turn(chain[k - 2], chain[k - 1], sorted[i]) <= 0)
            --k;
        chain[k++] = sorted[i];
    }
    for (size_t i = n - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Turn(chain[k - 2], chain[k - 1], sorted[i]) <= 0)
            --k;
        chain[k++] = sorted[i];
    }
    chain.resize(k > 1 ? k - 1 : k);
    hull.swap(chain);
    return true;
}

bool BuildGerberCopper(const GerberObjectList& objects, const GerberCopperSelection& selection, double offset,
                       double tolerance, Paths& copper, const GerberProgress& progress, size_t batchSize)
{
    copper.clear();
    const double thinning = std::trunc(tolerance * kGerberIntScale);
    Paths batch;
    size_t batched = 0;
    auto uniteBatch = [&] {
        if (batched == 0)
            return;
        // Every member of the batch is a clean, counter-clockwise-outer set,
        // so non-zero filling unites overlapping members.
        if (batched == 1)
            Combine(copper, batch, ClipperLib::ctUnion, copper);
        else
            Combine(copper, batch, ClipperLib::ctUnion, copper, ClipperLib::pftNonZero);
        ThinPaths(copper, thinning);
        batch.clear();
        batched = 0;
    };
    try {
        Paths polygons;
        for (size_t i = 0; i < objects.size(); ++i) {
            const GerberObject& object = *objects[i];
            // Clear objects shrink where dark ones grow, so that a contour
            // keeps its distance from the copper on both sides of an edge.
            const double objectOffset = object.clear ? -offset : offset;
            if (SelectedPolygons(object, selection, objectOffset, tolerance, polygons)) {
                if (object.clear) {
                    uniteBatch();
                    Combine(copper, polygons, ClipperLib::ctDifference, copper);
                    ThinPaths(copper, thinning);
                } else if (!polygons.empty()) {
                    OrientPositive(polygons);
                    batch.insert(batch.end(), polygons.begin(), polygons.end());
                    if (++batched >= std::max<size_t>(batchSize, 1))
                        uniteBatch();
                }
            }
            if (progress)
                progress(static_cast<double>(i + 1) / static_cast<double>(objects.size()));
        }
        uniteBatch();
    } catch (const ClipperLib::clipperException&) {
        copper.clear();
        return false;
    }
    return true;
}

std::vector<GerberPointList> GerberPolygonsToPaths(const Paths& polygons)
{
    std::vector<GerberPointList> paths;
    paths.reserve(polygons.size());
    for (const Path& polygon : polygons) {
        GerberPointList path;
        path.reserve(polygon.size() + 1);
        for (const IntPoint& p : polygon)
            path.push_back(Vec3{p.X / kGerberIntScale, p.Y / kGerberIntScale, 0.0});
        if (path.size() > 2 && (path.back().x != path.front().x || path.back().y != path.front().y))
            path.push_back(path.front());
        paths.push_back(std::move(path));
    }
    return paths;
}

namespace {

struct Edge {
    double yLow, yHigh;
    Vec3 u, v;
};

// x at which the rows cross the outlines at height y, ascending.
class RowCrossings {
public:
    explicit RowCrossings(const std::vector<GerberPointList>& outlines)
    {
        for (const GerberPointList& path : outlines) {
            for (size_t i = 0; i < path.size(); ++i) {
                const Vec3& v = path[i];
                const Vec3& u = path[i == 0 ? path.size() - 1 : i - 1];
                if (u.y != v.y)
                    edges.push_back(Edge{std::min(u.y, v.y), std::max(u.y, v.y), u, v});
            }
        }
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yLow < b.yLow; });
    }

    // Rows must come in ascending y.
    const std::vector<double>& At(double y)
    {
        while (next < edges.size() && edges[next].yLow < y)
            active.push_back(&edges[next++]);
        crossings.clear();
        size_t kept = 0;
        for (const Edge* e : active) {
            if (e->yHigh < y)
                continue;
            active[kept++] = e;
            // The edge crosses when v.y < y <= u.y or u.y < y <= v.y.
            const Vec3& u = e->u;
            const Vec3& v = e->v;
            if ((v.y < y && y <= u.y) || (u.y < y && y <= v.y))
                crossings.push_back((y - v.y) / (u.y - v.y) * (u.x - v.x) + v.x);
        }
        active.resize(kept);
        std::sort(crossings.begin(), crossings.end());
        return crossings;
    }

private:
    std::vector<Edge> edges;
    std::vector<const Edge*> active;
    std::vector<double> crossings;
    size_t next = 0;
};

} // namespace

GerberClearingResult GerberClearCopperRows(const std::vector<GerberPointList>& outlines, double d, double border,
                                           const GerberProgress& progress)
{
    GerberClearingResult result;
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -std::numeric_limits<double>::max(), maxY = maxX;
    for (const GerberPointList& path : outlines) {
        for (const Vec3& p : path) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    const double x0 = minX - border, x1 = maxX + border;
    const double y0 = minY - border, y1 = maxY + border;
    if (!(y1 > y0))
        return result;
    const double step = 0.4 * d > 0.0 ? 0.4 * d : 0.4;
    const double inset = 0.4 * d;
    const double shortest = 0.1 * d;
    const double rows = std::floor((y1 - y0) / step + 1e-9) + 1;
    if (!(rows <= kGerberMaxClearRows)) {
        result.tooManyRows = true;
        return result;
    }
    result.made = true;

    RowCrossings crossings(outlines);
    // The fill path that the next cut may continue (an index: the list grows).
    size_t fill = 0;
    bool haveFill = false;
    std::vector<std::pair<double, double>> spans;
    const long rowCount = static_cast<long>(rows);
    for (long row = 0; row < rowCount; ++row) {
        const double y = y0 + static_cast<double>(row) * step;
        if (y > y1 + 1e-9)
            break;
        const std::vector<double>& x = crossings.At(y);
        // Copper-free spans: from the left border to the first crossing, then
        // between every second pair, to the right border after the last.
        spans.clear();
        std::vector<double> bounds;
        bounds.reserve(x.size() + 2);
        bounds.push_back(x0);
        bounds.insert(bounds.end(), x.begin(), x.end());
        bounds.push_back(x1);
        for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
            const double left = bounds[i] + inset;
            const double right = bounds[i + 1] - inset;
            if (left < right && right - left >= shortest)
                spans.emplace_back(left, right);
        }
        auto cut = [&](double from, double to) {
            if (!haveFill || std::fabs(result.paths[fill].back().x - from) > 1e-5) {
                result.paths.emplace_back();
                fill = result.paths.size() - 1;
                haveFill = true;
            }
            result.paths[fill].push_back(Vec3{from, y, 0.0});
            result.paths[fill].push_back(Vec3{to, y, 0.0});
        };
        if (row % 2 == 0) {
            for (const auto& [left, right] : spans) {
                if (left >= x1)
                    break;
                if (right <= x0)
                    continue;
                cut(std::max(x0, left), std::min(x1, right));
            }
        } else {
            for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
                if (it->second <= x0)
                    break;
                if (it->first >= x1)
                    continue;
                cut(std::min(x1, it->second), std::max(x0, it->first));
            }
        }
        if (progress)
            progress(std::min(1.0, static_cast<double>(row + 1) * step / (y1 - y0)));
    }
    return result;
}
