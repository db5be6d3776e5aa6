#include "converters/gerber/GerberGeometry.h"

#include "core/PathThinning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

constexpr double kMiterLimit = 10.0;

// Integer units that grown copper is widened by, so that rounding its
// vertices to whole units never brings it inside the grown true shape:
// truncated toward zero (the round outlines), and rounded (GrowCovering).
constexpr double kRoundingReserve = 2.0;
constexpr double kGrowReserve = 1.0;

// The circle of radius r (millimetres) as the polygon with its corners on
// it and its sides at most GerberGrowTolerance inside it; nothing when r is
// not positive.
void AppendShrunkCircle(GerberPointList& outline, double radius, double tolerance)
{
    if (!(radius > 0.0))
        return;
    const int n = GerberChordVertexCount(radius, GerberGrowTolerance(tolerance));
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        outline.push_back(Vec3{radius * std::cos(a), radius * std::sin(a), 0.0});
    }
}

// A clear round pad shrunk by `offset` for grown copper, as a hole of
// ShrunkRoundHole is; false for any other aperture or no growth.
bool ShrunkRoundPad(const GerberAperture& aperture, double offset, double tolerance, GerberPointList& outline)
{
    if (!(offset > 0.0) || aperture.GetType() != GerberAperture::Circle)
        return false;
    AppendShrunkCircle(outline, static_cast<const GerberApertureCircle&>(aperture).diameter / 2 - offset, tolerance);
    return true;
}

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

// The polygons moved by (dx, dy) into `out`, whose storage is reused.
void TranslateInto(const Paths& polygons, cInt dx, cInt dy, Paths& out)
{
    out.resize(polygons.size());
    for (size_t k = 0; k < polygons.size(); ++k) {
        const Path& from = polygons[k];
        Path& to = out[k];
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            to[i] = IntPoint(from[i].X + dx, from[i].Y + dy);
    }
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

// The pieces of copper of a track or region, outer rings counter-clockwise.
// A piece that may cross itself (a round pen's outline along several
// segments) must pass through the polygon library even where nothing else
// meets it; the others are clean as they are.
struct PartList {
    std::vector<Paths> parts;
    std::vector<bool> simple;

    void Clear()
    {
        parts.clear();
        simple.clear();
    }
    void Add(Paths polygons, bool isSimple)
    {
        parts.push_back(std::move(polygons));
        simple.push_back(isSimple);
    }
};

class TrackPenCache;
bool TrackParts(const GerberObject& object, double offset, double tolerance, PartList& parts,
                TrackPenCache& cache);
void UnitePairwise(std::vector<Paths>& parts, Paths& out);

// A track of at most this many parts gives them to the copper's union as
// they are: uniting them first would pass their vertices through the
// polygon library twice. A track swept by a grown round pen gives them all:
// its parts (runs of segments, arc sectors and their caps) are few against
// its steps and overlap only at their ends.
constexpr size_t kMostLooseTrackParts = 8;
// A swept track of more vertices than this among its parts is united
// pairwise first all the same when its parts lie over one another, arcs of
// a pen larger than their steps (each pair's union is cheap, all at once
// they cross each other without end): when their boxes cover the box of
// them all more than kMostLooseOverlap times over. A long board trace of
// many arcs covers its box less than once; united pairwise, its whole
// outline would pass through the polygon library once a round.
constexpr size_t kMostLooseSweptVertices = 4096;
constexpr double kMostLooseOverlap = 4.0;

size_t PartVertices(const PartList& parts)
{
    size_t vertices = 0;
    for (const Paths& part : parts.parts)
        for (const Path& ring : part)
            vertices += ring.size();
    return vertices;
}

bool PartsLieOverOneAnother(const PartList& parts);

// The parts of a track or region, each one piece of the copper (a longer
// track's parts united into one); false when the object is not selected.
bool SelectedParts(const GerberObject& object, const GerberCopperSelection& selection, double offset,
                   double tolerance, PartList& parts, TrackPenCache& pens)
{
    parts.Clear();
    switch (object.kind) {
    case GerberObject::Track: {
        if (!selection.useTracks || object.aperture == nullptr)
            return false;
        const bool swept = TrackParts(object, offset, tolerance, parts, pens);
        if (parts.parts.size() > kMostLooseTrackParts &&
            (!swept || (PartVertices(parts) > kMostLooseSweptVertices && PartsLieOverOneAnother(parts)))) {
            Paths united;
            UnitePairwise(parts.parts, united);
            parts.Clear();
            parts.Add(std::move(united), true);
        }
        return true;
    }
    case GerberObject::Region: {
        if (!selection.usePolygons)
            return false;
        Paths polygons;
        GetRegionPolygons(object, offset, tolerance, polygons);
        parts.Add(std::move(polygons), true);
        return true;
    }
    default:
        return false;
    }
}

// Vertices closer than this to the line through their neighbours add
// nothing that the chord tolerance would keep (integer units). Dropping a
// vertex of a hollow moves the outline out by as much, so it stays far
// below any gap that decides whether a tool passes between two areas.
double CleanDistance(double tolerance)
{
    return std::max(1.415, std::min(0.1 * tolerance, kGerberCleanLimit) * kGerberIntScale);
}

// How far inside its true circle of radius r the chord polygon of the
// circle rule lies at most (millimetres).
double RoundDeficit(double radius, double tolerance)
{
    if (!(radius > 0.0))
        return 0.0;
    return radius * (1.0 - std::cos(M_PI / GerberCircleVertexCount(radius, tolerance)));
}

// How far inside the true shape an aperture's pad polygon lies at most: its
// round parts are inscribed chord polygons.
double PadDeficit(const GerberAperture& aperture, double tolerance)
{
    switch (aperture.GetType()) {
    case GerberAperture::Circle:
        return RoundDeficit(static_cast<const GerberApertureCircle&>(aperture).diameter / 2, tolerance);
    case GerberAperture::Oval: {
        const auto& oval = static_cast<const GerberApertureOval&>(aperture);
        return RoundDeficit(std::min(oval.sizeX, oval.sizeY) / 2, tolerance);
    }
    case GerberAperture::Macro:
        // Circles of any radius: the circle rule keeps each within half the
        // chord tolerance.
        return tolerance / 2;
    default:
        return 0.0;
    }
}

// The same for the pen with which the aperture draws tracks.
double PenDeficit(const GerberAperture& aperture, double tolerance)
{
    switch (aperture.GetType()) {
    case GerberAperture::Circle:
        return RoundDeficit(static_cast<const GerberApertureCircle&>(aperture).diameter / 2, tolerance);
    case GerberAperture::Oval:
        return RoundDeficit(static_cast<const GerberApertureOval&>(aperture).sizeX / 2, tolerance);
    case GerberAperture::Polygon:
        return RoundDeficit(static_cast<const GerberAperturePoly&>(aperture).outerDiameter / 2, tolerance);
    default:
        return 0.0;
    }
}

double HoleDeficit(const GerberAperture& aperture, double tolerance)
{
    if (aperture.GetType() == GerberAperture::Macro)
        return 0.0;
    const GerberHole& hole = static_cast<const GerberStandardAperture&>(aperture).hole;
    return hole.holeY > 0.0 ? 0.0 : RoundDeficit(hole.holeX / 2, tolerance);
}

// Grows polygons by `by` millimetres with mitred corners: a convex chord
// polygon grown by its deficit is the polygon whose sides touch the circle,
// which holds the whole true shape.
void GrowToCover(Paths& polygons, double by)
{
    if (!(by > 0.0) || polygons.empty())
        return;
    ClipperLib::ClipperOffset grower(kMiterLimit);
    grower.AddPaths(polygons, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths result;
    grower.Execute(result, by * kGerberIntScale);
    polygons.swap(result);
}

// Whether the polygon is convex and winds once: then it is simple and needs
// only the right orientation. Every turn goes the same way, and the sides'
// directions change the sign of their x and of their y at most twice each
// (a star turns one way too, but goes round more than once).
bool IsConvex(const Path& path)
{
    const size_t n = path.size();
    if (n < 3)
        return false;
    int sign = 0;
    int xChanges = 0, yChanges = 0;
    int lastX = 0, lastY = 0, firstX = 0, firstY = 0;
    auto count = [](cInt d, int& last, int& first, int& changes) {
        const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
        if (s == 0)
            return;
        if (first == 0)
            first = s;
        else if (s != last)
            ++changes;
        last = s;
    };
    for (size_t i = 0; i < n; ++i) {
        const IntPoint& a = path[i];
        const IntPoint& b = path[(i + 1) % n];
        const IntPoint& c = path[(i + 2) % n];
        count(b.X - a.X, lastX, firstX, xChanges);
        count(b.Y - a.Y, lastY, firstY, yChanges);
        const __int128 cross = static_cast<__int128>(b.X - a.X) * (c.Y - b.Y) - static_cast<__int128>(b.Y - a.Y) * (c.X - b.X);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    // The change from the last side back to the first.
    xChanges += firstX != 0 && lastX != firstX;
    yChanges += firstY != 0 && lastY != firstY;
    return sign != 0 && xChanges <= 2 && yChanges <= 2;
}

// One polygon as a clean set (even-odd filled), outer rings counter-clockwise.
Paths CleanPolygon(Path path)
{
    if (IsConvex(path)) {
        if (!ClipperLib::Orientation(path))
            ClipperLib::ReversePath(path);
        return Paths{std::move(path)};
    }
    Paths clean;
    ClipperLib::SimplifyPolygon(path, clean, ClipperLib::pftEvenOdd);
    return clean;
}

// Bounding box in integer units.
struct Box {
    cInt minX = std::numeric_limits<cInt>::max(), minY = std::numeric_limits<cInt>::max();
    cInt maxX = std::numeric_limits<cInt>::min(), maxY = std::numeric_limits<cInt>::min();

    bool Empty() const { return minX > maxX; }
    void Add(const IntPoint& p)
    {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    void Add(const Box& b)
    {
        if (b.Empty())
            return;
        minX = std::min(minX, b.minX);
        maxX = std::max(maxX, b.maxX);
        minY = std::min(minY, b.minY);
        maxY = std::max(maxY, b.maxY);
    }
    bool Within(const Box& b) const
    {
        return !Empty() && b.minX <= minX && maxX <= b.maxX && b.minY <= minY && maxY <= b.maxY;
    }
    bool Overlaps(const Box& b) const
    {
        return !Empty() && !b.Empty() && minX <= b.maxX && b.minX <= maxX && minY <= b.maxY && b.minY <= maxY;
    }
};

Box BoxOf(const Paths& polygons)
{
    Box box;
    for (const Path& path : polygons)
        for (const IntPoint& p : path)
            box.Add(p);
    return box;
}

// Whether the boxes of the parts cover the box of them all more than
// kMostLooseOverlap times over: parts of a pen larger than the track's
// steps, each reaching over most of the others. The parts of a long track
// follow it and meet only their neighbours.
bool PartsLieOverOneAnother(const PartList& parts)
{
    Box all;
    double covered = 0.0;
    for (const Paths& part : parts.parts) {
        const Box box = BoxOf(part);
        if (box.Empty())
            continue;
        all.Add(box);
        covered += static_cast<double>(box.maxX - box.minX) * static_cast<double>(box.maxY - box.minY);
    }
    if (all.Empty())
        return false;
    const double area = static_cast<double>(all.maxX - all.minX) * static_cast<double>(all.maxY - all.minY);
    return covered > kMostLooseOverlap * area;
}

// Position of the box's centre on the Z curve over `all` (16 bits a side).
uint64_t ZOrder(const Box& box, const Box& all)
{
    auto cell = [](double centre, double low, double high) {
        const double span = high - low;
        const double t = span > 0 ? (centre - low) / span : 0.0;
        return static_cast<uint32_t>(std::clamp(t, 0.0, 1.0) * 65535.0);
    };
    const uint32_t x = cell((static_cast<double>(box.minX) + static_cast<double>(box.maxX)) / 2,
                            static_cast<double>(all.minX), static_cast<double>(all.maxX));
    const uint32_t y = cell((static_cast<double>(box.minY) + static_cast<double>(box.maxY)) / 2,
                            static_cast<double>(all.minY), static_cast<double>(all.maxY));
    uint64_t code = 0;
    for (int bit = 0; bit < 16; ++bit)
        code |= (static_cast<uint64_t>((x >> bit) & 1u) << (2 * bit)) |
                (static_cast<uint64_t>((y >> bit) & 1u) << (2 * bit + 1));
    return code;
}

Box MovedBox(const Box& box, cInt dx, cInt dy)
{
    if (box.Empty())
        return box;
    Box moved;
    moved.minX = box.minX + dx;
    moved.maxX = box.maxX + dx;
    moved.minY = box.minY + dy;
    moved.maxY = box.maxY + dy;
    return moved;
}

// An aperture's shape and its box.
struct FlashShape {
    Paths polygons;
    Box box;
};

// One object's share of the copper: its polygons, or for a flash the
// shape of its aperture and where it is placed; the polygons of a flash
// are made only where they are cut or united with others.
struct Piece {
    Paths polygons;
    const FlashShape* shape = nullptr;
    cInt dx = 0, dy = 0;
    Box box;
    size_t index = 0;  // place in the file
    bool clear = false;
    bool simple = true; // false: its ring may cross itself (PartList)

    // The polygons made from the shape, when they are not yet.
    void Place()
    {
        if (shape == nullptr)
            return;
        TranslateInto(shape->polygons, dx, dy, polygons);
        shape = nullptr;
    }
};

// The shape of each aperture, made once per polarity (with its hole cut
// out when holes are wanted) and moved to every flash of it.
class ShapeCache {
public:
    ShapeCache(bool withHoles, double growBy, double chordTolerance)
        : holes(withHoles), offset(growBy), tolerance(chordTolerance) {}

    // The flash's shape placed on its point; false (nothing) without one
    // point and an aperture or when the shape is empty.
    bool Flash(const GerberObject& object, Piece& piece)
    {
        if (object.points.size() != 1 || object.aperture == nullptr)
            return false;
        const auto key = std::make_pair(object.aperture, object.clear);
        auto found = shapes.find(key);
        if (found == shapes.end()) {
            FlashShape shape;
            shape.polygons = GerberFlashShape(*object.aperture, object.clear, offset, tolerance, holes);
            OrientPositive(shape.polygons);
            shape.box = BoxOf(shape.polygons);
            found = shapes.emplace(key, std::move(shape)).first;
        }
        if (found->second.polygons.empty())
            return false;
        const Vec3& at = object.points[0];
        piece.shape = &found->second;
        piece.dx = GerberToInt(at.x);
        piece.dy = GerberToInt(at.y);
        piece.box = MovedBox(found->second.box, piece.dx, piece.dy);
        return true;
    }

private:
    bool holes;
    double offset;
    double tolerance;
    std::map<std::pair<const GerberAperture*, bool>, FlashShape> shapes;
};

// The clear pieces on a grid of cells, to find those that overlap a box.
// A clear piece over many cells is kept apart and tested by its box alone.
class ClearGrid {
public:
    ClearGrid(const std::vector<Piece>& allPieces, const std::vector<size_t>& clears) : pieces(allPieces)
    {
        for (size_t c : clears)
            bounds.Add(pieces[c].box);
        cells = static_cast<int>(std::clamp(std::ceil(std::sqrt(static_cast<double>(clears.size()))), 1.0, 512.0));
        cellWidth = std::max<cInt>(1, (bounds.maxX - bounds.minX) / cells + 1);
        cellHeight = std::max<cInt>(1, (bounds.maxY - bounds.minY) / cells + 1);
        grid.resize(static_cast<size_t>(cells) * static_cast<size_t>(cells));
        seen.assign(pieces.size(), 0);
        for (size_t c : clears) {
            int x0, x1, y0, y1;
            Range(pieces[c].box, x0, x1, y0, y1);
            if (static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsOfOne) {
                large.push_back(c);
                continue;
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    grid[static_cast<size_t>(y) * cells + x].push_back(c);
        }
    }

    // The clear pieces later in the file than `after` whose boxes overlap.
    void Overlapping(const Box& box, size_t after, std::vector<size_t>& out)
    {
        out.clear();
        ++stamp;
        auto take = [&](size_t c) {
            if (seen[c] == stamp)
                return;
            seen[c] = stamp;
            if (pieces[c].index > after && pieces[c].box.Overlaps(box))
                out.push_back(c);
        };
        for (size_t c : large)
            take(c);
        if (!bounds.Overlaps(box))
            return;
        int x0, x1, y0, y1;
        Range(box, x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (size_t c : grid[static_cast<size_t>(y) * cells + x])
                    take(c);
    }

private:
    static constexpr long kMaxCellsOfOne = 64;

    int Cell(cInt value, cInt low, cInt width) const
    {
        const cInt cell = (value - low) / width;
        return static_cast<int>(std::clamp<cInt>(cell, 0, cells - 1));
    }

    void Range(const Box& box, int& x0, int& x1, int& y0, int& y1) const
    {
        x0 = Cell(std::max(box.minX, bounds.minX), bounds.minX, cellWidth);
        x1 = Cell(std::min(box.maxX, bounds.maxX), bounds.minX, cellWidth);
        y0 = Cell(std::max(box.minY, bounds.minY), bounds.minY, cellHeight);
        y1 = Cell(std::min(box.maxY, bounds.maxY), bounds.minY, cellHeight);
    }

    const std::vector<Piece>& pieces;
    Box bounds;
    int cells = 1;
    cInt cellWidth = 1, cellHeight = 1;
    std::vector<std::vector<size_t>> grid;
    std::vector<size_t> large;
    std::vector<unsigned> seen;
    unsigned stamp = 0;
};

// A clear object removes copper drawn before it, not after: each dark
// piece loses what the clear pieces later in the file cover of it. The
// union of the dark pieces is then the copper of the whole sequence.
void CutLaterClearPieces(std::vector<Piece>& pieces)
{
    std::vector<size_t> clears;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].clear)
            clears.push_back(i);
    if (clears.empty())
        return;
    ClearGrid grid(pieces, clears);
    std::vector<size_t> later;
    for (Piece& piece : pieces) {
        if (piece.clear)
            continue;
        grid.Overlapping(piece.box, piece.index, later);
        if (later.empty())
            continue;
        piece.Place();
        Paths cut;
        for (size_t c : later)
            cut.insert(cut.end(), pieces[c].polygons.begin(), pieces[c].polygons.end());
        Combine(piece.polygons, cut, ClipperLib::ctDifference, piece.polygons, ClipperLib::pftNonZero);
        piece.simple = true;
    }
}

// The ring of one polygon moved out by d along its sides (copper on the
// left of its way round): the sides at d, each corner that bulges out of
// the copper round with the corners of tangents to its circle of radius d,
// at most `reach` beyond it; at a corner that turns into the copper the
// ring runs back through the vertex, a loop that the union with positive
// filling drops (as the polygon library's own offset does).
void AppendGrownRing(const Path& path, double d, double reach, Paths& out)
{
    Path ring;
    // Neighbours that coincide give no side.
    Path points;
    points.reserve(path.size());
    for (const IntPoint& p : path)
        if (points.empty() || !(p == points.back()))
            points.push_back(p);
    while (points.size() > 1 && points.back() == points.front())
        points.pop_back();
    const size_t n = points.size();
    if (n < 3)
        return;
    const double step = 2 * std::acos(d / (d + reach));
    auto direction = [&](size_t i) {
        const IntPoint& a = points[i];
        const IntPoint& b = points[(i + 1) % n];
        const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
        const double length = std::hypot(dx, dy);
        return std::array<double, 2>{dx / length, dy / length};
    };
    auto add = [&ring](double x, double y) { ring.emplace_back(std::llround(x), std::llround(y)); };
    ring.reserve(3 * n);
    std::array<double, 2> before = direction(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const std::array<double, 2> after = direction(i);
        const double x = static_cast<double>(points[i].X), y = static_cast<double>(points[i].Y);
        // Outward normals (to the right of the way) of the sides before and after.
        const double n1x = before[1], n1y = -before[0], n2x = after[1], n2y = -after[0];
        const double cross = before[0] * after[1] - before[1] * after[0];
        const double dot = before[0] * after[0] + before[1] * after[1];
        const double turn = std::atan2(cross, dot);
        add(x + d * n1x, y + d * n1y);
        if (turn > 0.0 || (cross == 0.0 && dot < 0.0)) {
            const double sweep = turn > 0.0 ? turn : M_PI;
            const double steps = std::ceil(sweep / std::max(step, 1e-9));
            const int k = static_cast<int>(std::clamp(std::isfinite(steps) ? steps : 1.0, 1.0,
                                                      static_cast<double>(kGerberMaxCircleVertices)));
            const double s = sweep / k;
            const double far = d / std::cos(s / 2);
            // The corners' directions turned on from the first normal.
            const double half = std::cos(s / 2), halfSin = std::sin(s / 2);
            double dx = n1x * half - n1y * halfSin, dy = n1x * halfSin + n1y * half;
            const double turnX = std::cos(s), turnY = std::sin(s);
            for (int j = 0; j < k; ++j) {
                add(x + far * dx, y + far * dy);
                const double nx = dx * turnX - dy * turnY;
                dy = dx * turnY + dy * turnX;
                dx = nx;
            }
        } else if (turn < 0.0) {
            ring.push_back(points[i]);
        }
        if (turn != 0.0)
            add(x + d * n2x, y + d * n2y);
        before = after;
    }
    out.push_back(std::move(ring));
}

// Grows polygons by d integer units (ClipperOffset's orientation: outer
// rings turned counter-clockwise first when the outermost one is not):
// the sides at d plus a reserve for rounding, the round corners at most
// `reach` further out. The union of the grown rings.
void GrowCovering(Paths& polygons, double d, double reach)
{
    if (polygons.empty())
        return;
    // The ring with the lowest vertex (greatest y, then least x) is an outer one.
    size_t lowest = 0;
    const IntPoint* low = nullptr;
    for (size_t i = 0; i < polygons.size(); ++i)
        for (const IntPoint& p : polygons[i])
            if (low == nullptr || p.Y > low->Y || (p.Y == low->Y && p.X < low->X)) {
                low = &p;
                lowest = i;
            }
    const bool reverse = low != nullptr && !ClipperLib::Orientation(polygons[lowest]);
    Paths rings;
    rings.reserve(polygons.size());
    for (Path& path : polygons) {
        if (reverse)
            ClipperLib::ReversePath(path);
        AppendGrownRing(path, d + kGrowReserve, reach, rings);
    }
    Paths result;
    ClipperLib::Clipper united;
    united.AddPaths(rings, ClipperLib::ptSubject, true);
    united.Execute(ClipperLib::ctUnion, result, ClipperLib::pftPositive, ClipperLib::pftPositive);
    polygons.swap(result);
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
    if (offset > 0.0) {
        GrowCovering(polygons, offset * kGerberIntScale, GerberGrowTolerance(tolerance) * kGerberIntScale);
        return;
    }
    ClipperLib::ClipperOffset grower(kMiterLimit, GerberJoinTolerance(tolerance) * kGerberIntScale);
    grower.AddPaths(polygons, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths result;
    grower.Execute(result, offset * kGerberIntScale);
    polygons.swap(result);
}

double GerberGrowTolerance(double tolerance)
{
    return std::min(tolerance, kGerberGrowTolerance);
}

double GerberJoinTolerance(double tolerance)
{
    return tolerance / 4;
}

Paths GerberTranslate(const Paths& polygons, cInt dx, cInt dy)
{
    Paths moved;
    TranslateInto(polygons, dx, dy, moved);
    return moved;
}

namespace {

// A macro's primitives combined (GerberMacroPadShape).
Paths MacroShape(const std::vector<GerberPointList>& primitives, double tolerance)
{
    // Runs of primitives of one exposure are united at once; the runs then
    // add to or cut from the shape in statement order.
    Paths shape;
    for (size_t i = 0; i < primitives.size();) {
        const bool dark = primitives[i].back().z >= 0.0;
        std::vector<Paths> run;
        for (; i < primitives.size() && (primitives[i].back().z >= 0.0) == dark; ++i)
            run.push_back(CleanPolygon(GerberToPath(primitives[i], 0.0, 0.0)));
        Paths united = GerberUnite(std::move(run), CleanDistance(tolerance));
        if (dark)
            Combine(shape, united, ClipperLib::ctUnion, shape, ClipperLib::pftNonZero);
        else if (!shape.empty())
            Combine(shape, united, ClipperLib::ctDifference, shape, ClipperLib::pftNonZero);
    }
    ClipperLib::CleanPolygons(shape, CleanDistance(tolerance));
    return shape;
}

// A macro pad grown by `offset` for grown copper: its dark circles drawn
// again as polygons that touch them, within half the reach, and the shape
// grown with round corners within the other half, so that it holds the
// true pad grown and reaches at most GerberGrowTolerance beyond it (but
// where a clear primitive cuts it, whose chords keep within the true cut).
Paths GrownMacroShape(const GerberApertureMacro& macro, double offset, double tolerance)
{
    const double reach = GerberGrowTolerance(tolerance) / 2;
    std::vector<GerberPointList> primitives = macro.primitives;
    for (const GerberApertureMacro::Disc& disc : macro.discs) {
        if (disc.primitive >= primitives.size() || primitives[disc.primitive].empty())
            continue;
        GerberPointList& points = primitives[disc.primitive];
        const double z = points.back().z;
        if (z < 0.0)
            continue;
        points.clear();
        AppendGerberCoveringCircle(points, disc.r + kRoundingReserve / kGerberIntScale, reach, disc.cx, disc.cy);
        for (Vec3& p : points)
            p.z = z;
    }
    Paths shape = MacroShape(primitives, tolerance);
    GrowCovering(shape, offset * kGerberIntScale, reach * kGerberIntScale);
    return shape;
}

} // namespace

Paths GerberMacroPadShape(const GerberApertureMacro& macro, double tolerance)
{
    return MacroShape(macro.primitives, tolerance);
}

namespace {

// The outline of a round or oval pad grown by `offset`: the polygon whose
// sides touch the grown circle (or the grown oval's round ends), which holds
// the whole grown pad and reaches at most GerberGrowTolerance beyond it.
// Grown as a polygon instead, every vertex of the pad would get a round
// corner of its own, about twice the vertices for no closer fit. False for
// other apertures, for no growth and for a pad of no size.
bool GrownRoundOutline(const GerberAperture& aperture, double offset, double tolerance, GerberPointList& outline)
{
    if (!(offset > 0.0))
        return false;
    const double reach = GerberGrowTolerance(tolerance);
    const double grow = 2 * (offset + kRoundingReserve / kGerberIntScale);
    if (aperture.GetType() == GerberAperture::Circle) {
        const double diameter = static_cast<const GerberApertureCircle&>(aperture).diameter;
        if (!(diameter > 0.0))
            return false;
        AppendGerberCoveringCircle(outline, (diameter + grow) / 2, reach);
        return true;
    }
    if (aperture.GetType() == GerberAperture::Oval) {
        const auto& oval = static_cast<const GerberApertureOval&>(aperture);
        if (!(oval.sizeX > 0.0) || !(oval.sizeY > 0.0))
            return false;
        AppendGerberCoveringOval(outline, oval.sizeX + grow, oval.sizeY + grow, reach);
        return true;
    }
    return false;
}

// The round hole of a standard aperture shrunk by `offset` as the polygon
// with its corners on the shrunk circle, its sides at most
// GerberGrowTolerance inside it: what it removes lies within what the true
// hole removes from grown copper. False for any other hole or no growth;
// true and nothing when the growth fills the hole.
bool ShrunkRoundHole(const GerberAperture& aperture, double offset, double tolerance, GerberPointList& outline)
{
    if (!(offset > 0.0) || aperture.GetType() == GerberAperture::Macro)
        return false;
    const GerberHole& hole = static_cast<const GerberStandardAperture&>(aperture).hole;
    if (!(hole.holeX > 0.0) || hole.holeY > 0.0)
        return false;
    AppendShrunkCircle(outline, hole.holeX / 2 - offset, tolerance);
    return true;
}

} // namespace

Paths GerberPadShape(const GerberAperture& aperture, double offset, double tolerance)
{
    Paths shape;
    GerberPointList outline;
    if (GrownRoundOutline(aperture, offset, tolerance, outline)) {
        shape.push_back(GerberToPath(outline, 0.0, 0.0));
        return shape;
    }
    if (aperture.GetType() == GerberAperture::Macro && offset > 0.0) {
        shape = GrownMacroShape(static_cast<const GerberApertureMacro&>(aperture), offset, tolerance);
        ClipperLib::CleanPolygons(shape, CleanDistance(tolerance));
        return shape;
    }
    if (aperture.GetType() == GerberAperture::Macro) {
        shape = GerberMacroPadShape(static_cast<const GerberApertureMacro&>(aperture), tolerance);
    } else {
        aperture.GetFlashOutline(outline, tolerance);
        if (!outline.empty())
            shape.push_back(GerberToPath(outline, 0.0, 0.0));
    }
    if (offset != 0.0)
        GerberOffsetPolygons(shape, offset, tolerance);
    // Overlapping round primitives leave scallops far shallower than the
    // chord tolerance along a macro's outline (grown or not); each is a local
    // minimum that every union of many flashes would pay for.
    if (aperture.GetType() == GerberAperture::Macro)
        ClipperLib::CleanPolygons(shape, CleanDistance(tolerance));
    return shape;
}

Paths GerberHoleShape(const GerberAperture& aperture, double offset, double tolerance)
{
    Paths shape;
    if (aperture.GetType() == GerberAperture::Macro)
        return shape;
    GerberPointList outline;
    if (ShrunkRoundHole(aperture, offset, tolerance, outline)) {
        if (!outline.empty())
            shape.push_back(GerberToPath(outline, 0.0, 0.0));
        return shape;
    }
    aperture.GetHoleOutline(outline, tolerance);
    if (outline.empty())
        return shape;
    shape.push_back(GerberToPath(outline, 0.0, 0.0));
    // The hole removes copper: its chord polygon is widened to hold the
    // whole true hole.
    GrowToCover(shape, HoleDeficit(aperture, tolerance));
    if (offset != 0.0)
        GerberOffsetPolygons(shape, -offset, tolerance);
    return shape;
}

Paths GerberFlashShape(const GerberAperture& aperture, bool clear, double offset, double tolerance, bool withHole)
{
    Paths pad;
    if (!clear) {
        pad = GerberPadShape(aperture, offset, tolerance);
    } else {
        // A clear pad removes copper: the polygon holds its whole true shape,
        // and shrinks by the offset.
        GerberPointList shrunk;
        if (ShrunkRoundPad(aperture, offset, tolerance, shrunk)) {
            // Cut out of grown copper: within the true pad shrunk.
            if (!shrunk.empty())
                pad.push_back(GerberToPath(shrunk, 0.0, 0.0));
        } else {
            pad = GerberPadShape(aperture, 0.0, tolerance);
            GrowToCover(pad, PadDeficit(aperture, tolerance));
            if (offset != 0.0)
                GerberOffsetPolygons(pad, -offset, tolerance);
        }
    }
    if (withHole && !pad.empty()) {
        Paths hole;
        if (!clear) {
            hole = GerberHoleShape(aperture, offset, tolerance);
        } else {
            // The hole of a clear pad keeps copper: its chord polygon as it
            // is, grown by the offset.
            GerberPointList outline;
            if (aperture.GetType() != GerberAperture::Macro)
                aperture.GetHoleOutline(outline, tolerance);
            if (!outline.empty()) {
                hole.push_back(GerberToPath(outline, 0.0, 0.0));
                if (offset != 0.0)
                    GerberOffsetPolygons(hole, offset, tolerance);
            }
        }
        if (!hole.empty())
            Combine(pad, hole, ClipperLib::ctDifference, pad);
    }
    return pad;
}

namespace {

// The shape of a flash's aperture moved to the flash; false, and nothing,
// unless the object has one point and an aperture.
bool FlashPolygons(const GerberObject& object, double offset, double tolerance, Paths& out,
                   Paths (*shapeOf)(const GerberAperture&, double, double))
{
    out.clear();
    if (object.points.size() != 1 || object.aperture == nullptr)
        return false;
    const Vec3& at = object.points[0];
    out = GerberTranslate(shapeOf(*object.aperture, offset, tolerance), GerberToInt(at.x), GerberToInt(at.y));
    return true;
}

} // namespace

bool GetPadPolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    return FlashPolygons(object, offset, tolerance, out, GerberPadShape);
}

bool GetHolePolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    return FlashPolygons(object, offset, tolerance, out, GerberHoleShape);
}

namespace {

// Signed area of a point list (positive counter-clockwise).
double SignedArea(const GerberPointList& points)
{
    double area = 0.0;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        area += (points[j].x - points[i].x) * (points[j].y + points[i].y);
    return area / 2;
}

// The vertices of a polygon line that runs along the arc but never inside
// its circle: the corners where the tangents at equal steps meet, each step
// at most 60 degrees.
void AppendTangentCorners(GerberPointList& out, const GerberArc& arc, size_t chords)
{
    const size_t steps = std::max<size_t>(
        std::max<size_t>(chords, 1), static_cast<size_t>(std::ceil(std::fabs(arc.sweep) / (M_PI / 3))));
    const double step = arc.sweep / static_cast<double>(steps);
    const double reach = arc.r / std::cos(step / 2);
    for (size_t k = 1; k <= steps; ++k) {
        const double a = arc.a0 + (static_cast<double>(k) - 0.5) * step;
        out.push_back(Vec3{arc.cx + reach * std::cos(a), arc.cy + reach * std::sin(a), 0.0});
    }
}

// The steps of an arc whose polygon line strays at most `reach` from it:
// outwards for tangent corners, inwards for chords.
size_t FineArcSteps(const GerberArc& arc, double reach, bool outwards)
{
    const double step = outwards ? 2 * std::acos(arc.r / (arc.r + reach)) : 2 * std::acos(std::max(-1.0, 1.0 - reach / arc.r));
    const double steps = std::ceil(std::fabs(arc.sweep) / std::max(step, 1e-9));
    return static_cast<size_t>(std::clamp(std::isfinite(steps) ? steps : 1.0, std::ceil(std::fabs(arc.sweep) / (M_PI / 3)),
                                          static_cast<double>(kGerberMaxCircleVertices)));
}

// The outline of a dark region to be grown: every arc drawn again so that
// the outline holds the region and lies at most `reach` outside it, the
// arcs that bulge out of the region by the corners of tangents, the hollow
// ones by chords.
GerberPointList CoveringRegionOutline(const GerberObject& object, double reach)
{
    const bool counterClockwise = SignedArea(object.points) > 0.0;
    GerberPointList out;
    out.reserve(object.points.size() + 8);
    size_t next = 0;
    for (const GerberArc& arc : object.arcs) {
        if (arc.first < next || arc.last >= object.points.size() || arc.last <= arc.first || !(arc.r > 0.0))
            continue;
        out.insert(out.end(), object.points.begin() + static_cast<std::ptrdiff_t>(next),
                   object.points.begin() + static_cast<std::ptrdiff_t>(arc.first) + 1);
        const bool bulgesOut = (arc.sweep > 0.0) == counterClockwise;
        const size_t steps = FineArcSteps(arc, reach, bulgesOut);
        if (bulgesOut) {
            AppendTangentCorners(out, arc, steps);
        } else {
            const double step = arc.sweep / static_cast<double>(steps);
            for (size_t k = 1; k < steps; ++k) {
                const double a = arc.a0 + static_cast<double>(k) * step;
                out.push_back(Vec3{arc.cx + arc.r * std::cos(a), arc.cy + arc.r * std::sin(a), 0.0});
            }
        }
        next = arc.last;
    }
    out.insert(out.end(), object.points.begin() + static_cast<std::ptrdiff_t>(next), object.points.end());
    return out;
}

} // namespace

GerberPointList GerberRegionOutline(const GerberObject& object, bool cover)
{
    if (object.arcs.empty() || object.points.size() < 3)
        return object.points;
    // Chords of an arc lie inside its circle: where the region lies inside
    // the circle (the arc bulges out of it) the chords keep within the
    // region, elsewhere the tangent corners do. A region that must cover its
    // true shape (a clear one) takes the other of the two.
    const bool counterClockwise = SignedArea(object.points) > 0.0;
    GerberPointList out;
    out.reserve(object.points.size() + 8);
    size_t next = 0;
    for (const GerberArc& arc : object.arcs) {
        if (arc.first < next || arc.last >= object.points.size() || arc.last <= arc.first)
            continue;
        const bool bulgesOut = (arc.sweep > 0.0) == counterClockwise;
        if (bulgesOut != cover)
            continue;
        out.insert(out.end(), object.points.begin() + static_cast<std::ptrdiff_t>(next),
                   object.points.begin() + static_cast<std::ptrdiff_t>(arc.first) + 1);
        AppendTangentCorners(out, arc, arc.last - arc.first);
        next = arc.last;
    }
    out.insert(out.end(), object.points.begin() + static_cast<std::ptrdiff_t>(next), object.points.end());
    return out;
}

void GetRegionPolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    out.clear();
    if (object.points.empty())
        return;
    // The area the outline fills, without its parts of no area: a contour
    // that runs out and back along itself (a needle, a slit) fills nothing,
    // but grown as it stands it would stick out of the copper as a spike.
    // A plain union gives that area; rings split into strictly simple ones
    // (SimplifyPolygon) cost time that grows with the square of the cut-ins
    // of a pour, and the growth needs no such split.
    // Dark copper grown holds the true region, its arcs drawn finely.
    const bool grown = !object.clear && offset > 0.0 && !object.arcs.empty() && object.points.size() >= 3;
    const GerberPointList outline =
        grown ? CoveringRegionOutline(object, GerberGrowTolerance(tolerance)) : GerberRegionOutline(object, object.clear);
    Combine(Paths{GerberToPath(outline, 0.0, 0.0)}, {}, ClipperLib::ctUnion, out);
    GerberOffsetPolygons(out, offset, tolerance);
}

namespace {

// A segment by its end points, the smaller first, so that both directions
// give one key.
using SegmentKey = std::array<double, 4>;

SegmentKey KeyOf(const Vec3& a, const Vec3& b)
{
    const bool swap = b.x < a.x || (b.x == a.x && b.y < a.y);
    const Vec3& first = swap ? b : a;
    const Vec3& second = swap ? a : b;
    return {first.x, first.y, second.x, second.y};
}

// The segments of a track, each counted once whichever way it is drawn.
size_t DistinctSegments(const GerberPointList& points)
{
    std::vector<SegmentKey> keys;
    keys.reserve(points.size());
    for (size_t i = 1; i < points.size(); ++i)
        keys.push_back(KeyOf(points[i - 1], points[i]));
    std::sort(keys.begin(), keys.end());
    return static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

} // namespace

namespace {
double RoundPenRadius(const GerberAperture& aperture);
} // namespace

double GerberTrackWork(const GerberObjectList& objects, const GerberCopperSelection& selection, double tolerance)
{
    if (!selection.useTracks)
        return 0.0;
    std::map<const GerberAperture*, size_t> penVertices;
    GerberPointList pen;
    double work = 0.0;
    for (const auto& object : objects) {
        if (object->kind != GerberObject::Track || object->aperture == nullptr || object->points.size() < 2)
            continue;
        auto found = penVertices.find(object->aperture);
        if (found == penVertices.end()) {
            pen.clear();
            size_t vertices = object->aperture->GetStrokeOutline(pen, tolerance) ? pen.size() : 0;
            // Grown, a round pen sweeps the polygon that touches its circle.
            const double radius = RoundPenRadius(*object->aperture);
            if (vertices > 0 && radius > 0.0)
                vertices = std::max<size_t>(vertices, static_cast<size_t>(GerberCoverVertexCount(
                                                          radius, GerberGrowTolerance(tolerance))));
            found = penVertices.emplace(object->aperture, vertices).first;
        }
        if (found->second > 0)
            work += static_cast<double>(DistinctSegments(object->points)) * static_cast<double>(found->second);
    }
    return work;
}

namespace {

// How far the chords of an arc stray from its circle at most (millimetres):
// inwards at their middles, and outwards where the file's end point lies off
// the circle.
double ChordDeviation(const GerberPointList& points, const GerberArc& arc)
{
    double deviation = 0.0;
    for (size_t i = arc.first + 1; i <= arc.last && i < points.size(); ++i) {
        const Vec3& a = points[i - 1];
        const Vec3& b = points[i];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0.0 ? ((arc.cx - a.x) * dx + (arc.cy - a.y) * dy) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double nearest = std::hypot(a.x + t * dx - arc.cx, a.y + t * dy - arc.cy);
        const double farthest = std::max(std::hypot(a.x - arc.cx, a.y - arc.cy), std::hypot(b.x - arc.cx, b.y - arc.cy));
        deviation = std::max({deviation, arc.r - nearest, farthest - arc.r});
    }
    return deviation;
}

// The radius of the round pen an aperture draws with; 0 for another pen.
double RoundPenRadius(const GerberAperture& aperture)
{
    switch (aperture.GetType()) {
    case GerberAperture::Circle: return static_cast<const GerberApertureCircle&>(aperture).diameter / 2;
    case GerberAperture::Oval: return static_cast<const GerberApertureOval&>(aperture).sizeX / 2;
    case GerberAperture::Polygon: return static_cast<const GerberAperturePoly&>(aperture).outerDiameter / 2;
    default: return 0.0;
    }
}

// The pen of a track's segments: the chord polygon of the aperture's pen
// for straight segments of a dark track; along the chords of an arc it is
// narrowed by how far they stray from the arc, so that the copper stays
// within the track the file draws. A clear track's pen is widened instead
// to hold the true pen and its arcs. Where it can, the pen carries the
// offset too, so that the hull of its two copies needs no offset of its
// own: a dark pen grown with round corners sweeps the grown copper (growing
// commutes with sweeping), and a clear round pen shrunk stays a polygon
// that holds its shrunk circle, whose sweep holds the shrunk clear track.
// A clear pen of another shape shrunk first would sweep less than the
// shrunk track at its corners: there each hull is shrunk instead.
class TrackPens {
public:
    // The pen of straight segments is made when first asked for, in
    // `straightPen` (shared by the tracks of one aperture and polarity).
    TrackPens(const GerberObject& object, const GerberPointList& pen, double growBy, double tolerance,
              Path& straightPen, bool& straightPenMade)
        : track(object), clear(object.clear), base(GerberToPath(pen, 0.0, 0.0)),
          penDeficit(PenDeficit(*object.aperture, tolerance)), offset(growBy), chordTolerance(tolerance),
          straight(straightPen), straightMade(straightPenMade)
    {
        // The sweep takes its pens counter-clockwise.
        if (!ClipperLib::Orientation(base))
            ClipperLib::ReversePath(base);
        if (clear)
            carried = offset == 0.0 || RoundPenRadius(*object.aperture) > 0.0;
        else
            carried = offset >= 0.0;
        for (const GerberArc& arc : object.arcs)
            arcs.push_back(Span{arc.first, arc.last, &arc, false, {}});
    }

    // Whether the pens hold the offset; else each swept piece is grown.
    bool CarriesOffset() const { return carried; }

    // The pen of straight segments.
    const Path& Straight()
    {
        if (!straightMade) {
            straight = Final(0.0);
            straightMade = true;
        }
        return straight;
    }

    // The pen of the segment that ends at point i (i >= 1).
    const Path& Of(size_t i)
    {
        while (span < arcs.size() && arcs[span].last < i)
            ++span;
        if (span < arcs.size() && arcs[span].first < i && i <= arcs[span].last) {
            // Made when first asked for: the arcs a round pen sweeps whole
            // need none.
            Span& arc = arcs[span];
            if (!arc.made) {
                arc.pen = Final(ChordDeviation(track.points, *arc.arc));
                arc.made = true;
            }
            return arc.pen;
        }
        return Straight();
    }

private:
    struct Span {
        size_t first, last;
        const GerberArc* arc;
        bool made;
        Path pen;
    };

    // The pen for chords that stray `deviation` from their arc, with the
    // offset where the pens carry it.
    Path Final(double deviation) const
    {
        if (clear)
            return Changed(penDeficit + deviation + (carried ? offset : 0.0));
        Path pen = Changed(-deviation);
        if (carried && offset > 0.0 && !pen.empty()) {
            Paths grown{std::move(pen)};
            GerberOffsetPolygons(grown, offset, chordTolerance);
            pen = grown.size() == 1 ? std::move(grown[0]) : Path();
        }
        return pen;
    }

    // The pen grown (or, negative, narrowed) by `by` millimetres; for a
    // convex pen mitred corners are exact both ways.
    Path Changed(double by) const
    {
        if (by == 0.0)
            return base;
        ClipperLib::ClipperOffset changer(kMiterLimit);
        changer.AddPath(base, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        Paths result;
        changer.Execute(result, by * kGerberIntScale);
        return result.size() == 1 ? result[0] : Path();
    }

    const GerberObject& track;
    bool clear;
    Path base;
    double penDeficit;
    double offset;
    double chordTolerance;
    bool carried = false;
    Path& straight;
    bool& straightMade;
    std::vector<Span> arcs;
    size_t span = 0;
};

// The most steps a covering arc sector takes for a whole turn: finer than
// its reach asks up to an outer radius of about 2.6 mm, within a
// micrometre up to 13 mm.
constexpr double kMostSectorStepsPerTurn = 256;

// ArcSector's covering ring sector, `reach` the most it lies outside.
Path CoveringArcSector(const GerberArc& arc, double p, double reach)
{
    const double outer = arc.r + p + kRoundingReserve / kGerberIntScale, inner = arc.r - p;
    GerberArc outerArc = arc;
    outerArc.r = outer;
    // At most kMostSectorStepsPerTurn: the sectors of a large pen along
    // arcs that overlap one another cost their union the square of their
    // steps.
    const size_t most = static_cast<size_t>(std::ceil(std::fabs(arc.sweep) / (2 * M_PI) * kMostSectorStepsPerTurn));
    const size_t steps = std::max<size_t>(std::min(FineArcSteps(outerArc, reach, true), most),
                                          static_cast<size_t>(std::ceil(std::fabs(arc.sweep) / (M_PI / 3))));
    const double s = arc.sweep / static_cast<double>(steps);
    auto at = [&arc](double radius, double a) {
        return Vec3{arc.cx + radius * std::cos(a), arc.cy + radius * std::sin(a), 0.0};
    };
    GerberPointList ring;
    ring.push_back(at(outer, arc.a0));
    AppendTangentCorners(ring, outerArc, steps);
    ring.push_back(at(outer, arc.a0 + arc.sweep));
    if (inner > 0.0) {
        for (size_t k = steps + 1; k-- > 0;)
            ring.push_back(at(inner, arc.a0 + static_cast<double>(k) * s));
    } else {
        ring.push_back(Vec3{arc.cx, arc.cy, 0.0});
    }
    Path path = GerberToPath(ring, 0.0, 0.0);
    if (!ClipperLib::Orientation(path))
        ClipperLib::ReversePath(path);
    return path;
}

// The ring sector that a round pen of radius p sweeps along an arc, within
// the true one: its outer side chords of the outer circle, its inner side
// tangents of the inner circle (or the centre, when the pen reaches it),
// both at steps whose chords lie within a quarter of the tolerance.
// Covering (for grown copper), it holds the true one instead and reaches at
// most GerberGrowTolerance beyond it: tangents of the outer circle, chords
// of the inner one.
Path ArcSector(const GerberArc& arc, double p, double tolerance, bool cover)
{
    // Arcs a fifth of the reach: two arcs a tool's diameter apart lie
    // within half a micrometre of it along their whole length, where two
    // straight sides lie exactly on it.
    if (cover)
        return CoveringArcSector(arc, p, GerberGrowTolerance(tolerance) / 5);
    const double outer = arc.r + p, inner = arc.r - p;
    double step = 2 * std::acos(std::max(-1.0, 1.0 - tolerance / (4 * outer)));
    // The tangents' corners must stay within the outer circle.
    if (inner > 0.0)
        step = std::min(step, 2 * std::acos(inner / outer));
    const double sweep = std::fabs(arc.sweep);
    const size_t steps = static_cast<size_t>(
        std::clamp(std::ceil(sweep / std::max(step, 1e-9)), std::ceil(sweep / (M_PI / 3)), 1024.0));
    const double s = arc.sweep / static_cast<double>(std::max<size_t>(steps, 1));
    GerberPointList ring;
    for (size_t k = 0; k <= steps; ++k) {
        const double a = arc.a0 + static_cast<double>(k) * s;
        ring.push_back(Vec3{arc.cx + outer * std::cos(a), arc.cy + outer * std::sin(a), 0.0});
    }
    if (inner > 0.0) {
        const double a1 = arc.a0 + arc.sweep;
        ring.push_back(Vec3{arc.cx + inner * std::cos(a1), arc.cy + inner * std::sin(a1), 0.0});
        const double reach = inner / std::cos(s / 2);
        for (size_t k = steps; k >= 1; --k) {
            const double a = arc.a0 + (static_cast<double>(k) - 0.5) * s;
            ring.push_back(Vec3{arc.cx + reach * std::cos(a), arc.cy + reach * std::sin(a), 0.0});
        }
        ring.push_back(Vec3{arc.cx + inner * std::cos(arc.a0), arc.cy + inner * std::sin(arc.a0), 0.0});
    } else {
        ring.push_back(Vec3{arc.cx, arc.cy, 0.0});
    }
    Path path = GerberToPath(ring, 0.0, 0.0);
    if (!ClipperLib::Orientation(path))
        ClipperLib::ReversePath(path);
    return path;
}

// The hull of a convex pen (counter-clockwise) at a and at b, the copper it
// sweeps along a -> b, into `hull` (its storage reused): the pen's vertices
// that face backwards at a, those that face forwards at b, in the pen's
// order. Made in one walk round the pen, with no sorting.
void SweepConvex(const Path& pen, const IntPoint& a, const IntPoint& b, Path& hull)
{
    hull.clear();
    const size_t n = pen.size();
    if (n == 0)
        return;
    const cInt vx = b.X - a.X, vy = b.Y - a.Y;
    auto at = [&hull](const IntPoint& p, const IntPoint& by) { hull.emplace_back(p.X + by.X, p.Y + by.Y); };
    if (vx == 0 && vy == 0) {
        for (const IntPoint& p : pen)
            at(p, a);
        return;
    }
    // Which way each side faces: +1 forwards (its outward normal along
    // b - a), -1 backwards, 0 along the sweep.
    auto facing = [&](size_t i) {
        const IntPoint& p = pen[i];
        const IntPoint& q = pen[i + 1 < n ? i + 1 : 0];
        const __int128 c = static_cast<__int128>(vx) * (q.Y - p.Y) - static_cast<__int128>(vy) * (q.X - p.X);
        return c > 0 ? 1 : c < 0 ? -1 : 0;
    };
    int before = facing(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const int after = facing(i);
        const bool forwards = before > 0 || after > 0, backwards = before < 0 || after < 0;
        // Where the sides turn from backwards to forwards the hull runs
        // from the copy at a to the copy at b, and back where they turn back.
        if (backwards && (!forwards || before < 0))
            at(pen[i], a);
        if (forwards)
            at(pen[i], b);
        if (backwards && forwards && before > 0)
            at(pen[i], a);
        before = after;
    }
}

// The round pen of a dark track grown by the offset, radius r: the circle's
// chord polygon, as the pads' (AppendGerberCircle), and the copper it sweeps
// along runs of straight segments.
class GrownRoundPen {
public:
    // Covering, the polygon whose sides touch the circle (for grown copper).
    GrownRoundPen(double radius, double tolerance, bool cover)
        : r(radius), covering(cover), reach(GerberGrowTolerance(tolerance) * kGerberIntScale)
    {
        GerberPointList circle;
        if (cover)
            AppendGerberCoveringCircle(circle, radius + kRoundingReserve / kGerberIntScale, GerberGrowTolerance(tolerance));
        else
            AppendGerberCircle(circle, radius, tolerance, 0.0, 0.0, 0.0);
        pen = GerberToPath(circle, 0.0, 0.0);
    }

    // The pen's chord polygon about (0, 0), counter-clockwise.
    const Path& Pen() const { return pen; }
    // Whether it is drawn for grown copper (CoveringChain).
    bool Covering() const { return covering; }
    // The circle about `at`.
    Path At(const Vec3& at) const
    {
        const cInt x = GerberToInt(at.x), y = GerberToInt(at.y);
        Path circle(pen.size());
        for (size_t i = 0; i < pen.size(); ++i)
            circle[i] = IntPoint(pen[i].X + x, pen[i].Y + y);
        return circle;
    }

    // The copper the pen sweeps along the chain q[0] -> q[1] -> ... (at
    // least two points, no two neighbours equal), as counter-clockwise
    // outlines appended to `out`: along the right side forwards, round the
    // end, back along the left side and round the start, every round part
    // on the pen's own vertices, so that a single segment gives the hull of
    // the pen at its two ends and the pens of neighbouring segments meet
    // vertex on vertex. The outer side of a bend runs round the pen at the
    // bend's point, the inner side cuts the corner where the two sides meet.
    // That needs each segment long enough for the cuts at both its ends; at
    // a bend where it is not (a sharp turn, a short segment) the chain ends
    // and a new one begins. An outline of several segments may overlap
    // itself where the chain comes back near itself: every point of the
    // swept copper lies inside it once or more, every other point not at
    // all, as a non-zero fill counts. `oneSegment` tells of each outline
    // whether it is a single segment's, which is convex.
    void Chains(const Path& q, std::vector<Path>& out, std::vector<bool>& oneSegment)
    {
        const size_t m = q.size() - 1;
        sides.resize(m);
        for (size_t j = 0; j < m; ++j)
            sides[j] = SidesAlong(q[j], q[j + 1]);
        // Bend i (1 <= i < m) at q[i]: its turn (positive to the left) and
        // how far its inner corner cuts back along both segments at most.
        turn.assign(m + 1, 0.0);
        cut.assign(m + 1, 0.0);
        joined.assign(m + 1, false);
        for (size_t i = 1; i < m; ++i) {
            const Sides& u = sides[i - 1];
            const Sides& w = sides[i];
            turn[i] = std::atan2(u.ux * w.uy - u.uy * w.ux, u.ux * w.ux + u.uy * w.uy);
            joined[i] = std::fabs(turn[i]) < M_PI * (1.0 - 1e-6);
            cut[i] = joined[i] ? r * std::tan(std::fabs(turn[i]) / 2) : 0.0;
        }
        for (size_t j = 0; j < m; ++j) {
            for (const int side : {-1, 1}) {
                auto cutAt = [&](size_t i) {
                    const int inner = turn[i] > 0.0 ? 1 : turn[i] < 0.0 ? -1 : 0;
                    return i >= 1 && i < m && joined[i] && inner == side ? cut[i] : 0.0;
                };
                while (cutAt(j) + cutAt(j + 1) > sides[j].length)
                    joined[cutAt(j + 1) >= cutAt(j) && cutAt(j + 1) > 0.0 ? j + 1 : j] = false;
            }
        }
        size_t first = 0;
        for (size_t i = 1; i <= m; ++i) {
            if (i < m && joined[i])
                continue;
            out.emplace_back();
            if (covering)
                CoveringChain(q, first, i, out.back());
            else
                Chain(q, first, i, out.back());
            oneSegment.push_back(i == first + 1);
            first = i;
        }
    }

private:
    // A segment's direction and the pen's vertices where its sides stop
    // facing backwards and start facing forwards along it (the right side
    // runs from the first at the start to the second at the end), and where
    // they stop facing forwards and start facing backwards (the left side).
    struct Sides {
        cInt dx, dy;
        double ux, uy, length;
        size_t rightAtStart, rightAtEnd, leftAtEnd, leftAtStart;
    };

    Sides SidesAlong(const IntPoint& a, const IntPoint& b) const
    {
        Sides s{};
        s.dx = b.X - a.X;
        s.dy = b.Y - a.Y;
        s.length = std::hypot(static_cast<double>(s.dx), static_cast<double>(s.dy)) / kGerberIntScale;
        s.ux = static_cast<double>(s.dx) / (s.length * kGerberIntScale);
        s.uy = static_cast<double>(s.dy) / (s.length * kGerberIntScale);
        const size_t n = pen.size();
        auto facing = [&](size_t k) {
            const IntPoint& p = pen[k];
            const IntPoint& q = pen[k + 1 < n ? k + 1 : 0];
            const __int128 c = static_cast<__int128>(s.dx) * (q.Y - p.Y) - static_cast<__int128>(s.dy) * (q.X - p.X);
            return c > 0 ? 1 : c < 0 ? -1 : 0;
        };
        int before = facing(n - 1);
        for (size_t k = 0; k < n; ++k) {
            const int after = facing(k);
            if (before < 0 && after >= 0)
                s.rightAtStart = k;
            if (before <= 0 && after > 0)
                s.rightAtEnd = k;
            if (before > 0 && after <= 0)
                s.leftAtEnd = k;
            if (before >= 0 && after < 0)
                s.leftAtStart = k;
            before = after;
        }
        return s;
    }

    // The outline of the run q[s] to q[e] whose bends are all joined.
    void Chain(const Path& q, size_t s, size_t e, Path& ring) const
    {
        auto vertex = [&](const IntPoint& at, size_t k) { ring.emplace_back(at.X + pen[k].X, at.Y + pen[k].Y); };
        // The pen's vertices from `from` on to `to` (counter-clockwise).
        auto round = [&](const IntPoint& at, size_t from, size_t to, bool withLast) {
            for (size_t k = from; k != to; k = k + 1 < pen.size() ? k + 1 : 0)
                vertex(at, k);
            if (withLast)
                vertex(at, to);
        };
        // Where the side through pen vertex k1 along segment j1 meets the side
        // through vertex k2 along segment j2 (the inner corner of a bend).
        auto corner = [&](size_t j1, size_t k1, size_t j2, size_t k2) {
            const Sides& a = sides[j1];
            const Sides& b = sides[j2];
            const double ax = static_cast<double>(q[j1].X + pen[k1].X), ay = static_cast<double>(q[j1].Y + pen[k1].Y);
            const double bx = static_cast<double>(q[j2].X + pen[k2].X), by = static_cast<double>(q[j2].Y + pen[k2].Y);
            const double cross = a.ux * b.uy - a.uy * b.ux;
            const double t = ((bx - ax) * b.uy - (by - ay) * b.ux) / cross;
            ring.emplace_back(static_cast<cInt>(std::llround(ax + t * a.ux)), static_cast<cInt>(std::llround(ay + t * a.uy)));
        };
        vertex(q[s], sides[s].rightAtStart);
        for (size_t i = s + 1; i < e; ++i) {
            if (turn[i] > 0.0)
                round(q[i], sides[i - 1].rightAtEnd, sides[i].rightAtStart, true);
            else if (turn[i] < 0.0)
                corner(i - 1, sides[i - 1].rightAtStart, i, sides[i].rightAtStart);
        }
        round(q[e], sides[e - 1].rightAtEnd, sides[e - 1].leftAtEnd, true);
        for (size_t i = e - 1; i > s; --i) {
            if (turn[i] < 0.0)
                round(q[i], sides[i].leftAtStart, sides[i - 1].leftAtEnd, true);
            else if (turn[i] > 0.0)
                corner(i, sides[i].leftAtStart, i - 1, sides[i - 1].leftAtStart);
        }
        round(q[s], sides[s].leftAtStart, sides[s].rightAtStart, false);
    }

    // The same outline for grown copper: its sides at the radius from the
    // segments, every round part the corners of tangents to the circle, at
    // most `reach` beyond it, so that the outline holds the true swept
    // copper whichever way the segments run.
    void CoveringChain(const Path& q, size_t s, size_t e, Path& ring) const
    {
        const double radius = r * kGerberIntScale + kGrowReserve;
        const double grid = 2 * M_PI / GerberCoverVertexCount(radius, reach);
        // The angle of a segment's normal to the right of its way.
        auto normal = [&](size_t j) { return std::atan2(-sides[j].ux, sides[j].uy); };
        auto point = [&ring](const IntPoint& c, double distance, double a) {
            ring.emplace_back(static_cast<cInt>(std::llround(static_cast<double>(c.X) + distance * std::cos(a))),
                              static_cast<cInt>(std::llround(static_cast<double>(c.Y) + distance * std::sin(a))));
        };
        // Round about c from the touching point at angle a on by `sweep`,
        // touching the circle at the pen's own angles (those of its polygon,
        // AppendGerberCoveringCircle) in between, and an end's half circle
        // straight ahead too. On the pen's angles the round parts of many
        // tracks of one pen have sides of the same directions, which cross
        // one another far less often where they lie over one another.
        auto round = [&](const IntPoint& c, double a, double sweep, bool withLast) {
            point(c, radius, a);
            const double end = a + sweep;
            touching.clear();
            for (double g = (std::floor(a / grid) + 1) * grid; g < end - 1e-9; g += grid)
                touching.push_back(g);
            if (sweep == M_PI) {
                const double ahead = a + M_PI / 2;
                touching.insert(std::lower_bound(touching.begin(), touching.end(), ahead), ahead);
            }
            touching.push_back(end);
            double from = a;
            for (const double to : touching) {
                if (to - from > 1e-9) {
                    const double half = (to - from) / 2;
                    point(c, radius / std::cos(half), from + half);
                }
                from = to;
            }
            if (withLast)
                point(c, radius, end);
        };
        // Where the sides at the radius on one side of bend i meet.
        auto corner = [&](size_t i, double side) {
            const double ax = side * sides[i - 1].uy, ay = -side * sides[i - 1].ux;
            const double bx = side * sides[i].uy, by = -side * sides[i].ux;
            const double scale = radius / (1.0 + ax * bx + ay * by);
            ring.emplace_back(static_cast<cInt>(std::llround(static_cast<double>(q[i].X) + scale * (ax + bx))),
                              static_cast<cInt>(std::llround(static_cast<double>(q[i].Y) + scale * (ay + by))));
        };
        point(q[s], radius, normal(s));
        for (size_t i = s + 1; i < e; ++i) {
            if (turn[i] > 0.0)
                round(q[i], normal(i - 1), turn[i], true);
            else if (turn[i] < 0.0)
                corner(i, 1.0);
        }
        round(q[e], normal(e - 1), M_PI, true);
        for (size_t i = e - 1; i > s; --i) {
            if (turn[i] < 0.0)
                round(q[i], normal(i) + M_PI, -turn[i], true);
            else if (turn[i] > 0.0)
                corner(i, -1.0);
        }
        round(q[s], normal(s) + M_PI, M_PI, false);
    }

    double r;
    bool covering;
    double reach;
    mutable std::vector<double> touching;
    Path pen;
    std::vector<Sides> sides;
    std::vector<double> turn, cut;
    std::vector<bool> joined;
};

// The pens of the apertures that draw tracks, made once for all tracks
// of one copper shape (one chord tolerance, one offset).
class TrackPenCache {
public:
    // The aperture's pen outline; nullptr when it draws no tracks.
    const GerberPointList* Outline(const GerberAperture& aperture, double tolerance)
    {
        Entry& entry = EntryOf(aperture);
        if (!entry.outlineMade) {
            entry.outlineMade = true;
            entry.hasOutline = aperture.GetStrokeOutline(entry.outline, tolerance) && !entry.outline.empty();
        }
        return entry.hasOutline ? &entry.outline : nullptr;
    }

    // Where the aperture's pen for straight segments of dark (or clear)
    // tracks is kept (TrackPens), and whether it is made.
    Path& StraightPen(const GerberAperture& aperture, bool clear, bool*& made)
    {
        Entry& entry = EntryOf(aperture);
        made = &entry.straightMade[clear ? 1 : 0];
        return entry.straight[clear ? 1 : 0];
    }

    // The round pen of the given radius that sweeps the aperture's
    // straight segments.
    GrownRoundPen& Grown(const GerberAperture& aperture, double radius, double tolerance, bool cover)
    {
        Entry& entry = EntryOf(aperture);
        if (!entry.grown || entry.grownRadius != radius) {
            entry.grown = std::make_unique<GrownRoundPen>(radius, tolerance, cover);
            entry.grownRadius = radius;
        }
        return *entry.grown;
    }

private:
    struct Entry {
        bool outlineMade = false;
        bool hasOutline = false;
        GerberPointList outline;
        double grownRadius = 0.0;
        std::unique_ptr<GrownRoundPen> grown;
        Path straight[2];
        bool straightMade[2] = {false, false};
    };

    Entry& EntryOf(const GerberAperture& aperture) { return entries[&aperture]; }

    std::map<const GerberAperture*, Entry> entries;
};

} // namespace

namespace {
Paths UniteParts(PartList parts, double cleanDistance);
} // namespace

void GetTrackPolygons(const GerberObject& object, double offset, double tolerance, Paths& out)
{
    TrackPenCache cache;
    PartList parts;
    const bool swept = TrackParts(object, offset, tolerance, parts, cache);
    // United as the copper of a board unites them.
    if (!swept && parts.parts.size() > kMostLooseTrackParts)
        UnitePairwise(parts.parts, out);
    else
        out = UniteParts(std::move(parts), CleanDistance(tolerance));
}

namespace {

// The track's pieces, grown, outer rings counter-clockwise; true when a
// grown round pen swept them.
bool TrackParts(const GerberObject& object, double offset, double tolerance, PartList& parts,
                TrackPenCache& cache)
{
    parts.Clear();
    const GerberPointList* pen = object.aperture != nullptr ? cache.Outline(*object.aperture, tolerance) : nullptr;
    if (pen == nullptr)
        return false;
    bool* straightMade = nullptr;
    Path& straightPen = cache.StraightPen(*object.aperture, object.clear, straightMade);
    TrackPens pens(object, *pen, offset, tolerance, straightPen, *straightMade);
    // Arcs of a dark track with a round pen are swept whole: chords of the
    // centre line would bring the copper inside the arc's inner edge or
    // take far more off its outer one.
    const double penRadius = object.clear ? 0.0 : RoundPenRadius(*object.aperture);
    // The straight segments, arcs and arc caps of a dark round pen, grown as
    // they are made: the sector that the grown pen sweeps is the sector
    // grown (where the grown pen reaches over the arc's centre, the caps
    // hold what lies beyond it), and needs no offset of its own.
    GrownRoundPen* grownPen = nullptr;
    // (Every round pen grown: an oval's or polygon's pen is the circle too.)
    if (penRadius > 0.0 && offset >= 0.0 && (object.aperture->GetType() == GerberAperture::Circle || offset > 0.0))
        grownPen = &cache.Grown(*object.aperture, penRadius + offset, tolerance, offset > 0.0);
    const bool carried = grownPen != nullptr || pens.CarriesOffset();
    // Pieces made with the offset, and pieces still to be grown by it.
    Paths grown, toGrow;
    std::vector<std::pair<size_t, size_t>> swept;
    if (penRadius > 0.0) {
        for (const GerberArc& arc : object.arcs) {
            if (arc.last >= object.points.size() || arc.last <= arc.first || !(arc.r > 0.0))
                continue;
            if (carried)
                grown.push_back(ArcSector(arc, penRadius + offset, tolerance, offset > 0.0));
            else
                toGrow.push_back(ArcSector(arc, penRadius, tolerance, offset > 0.0));
            swept.emplace_back(arc.first, arc.last);
        }
    }
    // The straight segments of a grown round pen in runs, each swept as one
    // outline; a run ends where a segment is left out.
    Path run, hull;
    std::vector<Path> chains;
    std::vector<bool> oneSegment;
    auto endRun = [&] {
        if (run.size() == 1) {
            grown.push_back(grownPen->At(Vec3{run[0].X / kGerberIntScale, run[0].Y / kGerberIntScale, 0.0}));
        } else if (run.size() == 2 && !grownPen->Covering()) {
            SweepConvex(grownPen->Pen(), run[0], run[1], hull);
            grown.push_back(hull);
        } else if (run.size() >= 2) {
            grownPen->Chains(run, chains, oneSegment);
        }
        run.clear();
    };
    size_t span = 0;
    // A segment drawn again (either way round) gives the same hull again:
    // it adds nothing to the union but its cost.
    std::set<SegmentKey> drawn;
    for (size_t i = 1; i < object.points.size(); ++i) {
        const Vec3& a = object.points[i - 1];
        const Vec3& b = object.points[i];
        while (span < swept.size() && swept[span].second < i)
            ++span;
        const bool inSector = span < swept.size() && swept[span].first < i && i <= swept[span].second;
        const bool again = (!inSector || i == swept[span].first + 1 || i == swept[span].second) &&
                           !drawn.insert(KeyOf(a, b)).second;
        if (grownPen != nullptr && (inSector || again)) {
            endRun();
        } else if (grownPen != nullptr) {
            if (run.empty())
                run.emplace_back(GerberToInt(a.x), GerberToInt(a.y));
            const IntPoint end(GerberToInt(b.x), GerberToInt(b.y));
            if (!(end == run.back()))
                run.push_back(end);
            continue;
        }
        // The sector's ends get the pen's round caps.
        if (again || (inSector && i != swept[span].first + 1 && i != swept[span].second))
            continue;
        if (inSector) {
            // Only the pen at the sector's end point: its round cap.
            auto cap = [&](const Vec3& end) {
                if (grownPen != nullptr)
                    grown.push_back(grownPen->At(end));
                else
                    (carried ? grown : toGrow)
                        .push_back(GerberTranslate(Paths{pens.Straight()}, GerberToInt(end.x), GerberToInt(end.y))[0]);
            };
            cap(i == swept[span].first + 1 ? a : b);
            if (i == swept[span].first + 1 && i == swept[span].second)
                cap(b);
            continue;
        }
        const Path& tip = pens.Of(i);
        if (tip.empty())
            continue;
        SweepConvex(tip, IntPoint(GerberToInt(a.x), GerberToInt(a.y)), IntPoint(GerberToInt(b.x), GerberToInt(b.y)),
                    hull);
        if (!hull.empty())
            (carried ? grown : toGrow).push_back(hull);
    }
    if (grownPen != nullptr)
        endRun();
    for (Path& piece : toGrow) {
        Paths grownPiece{std::move(piece)};
        GerberOffsetPolygons(grownPiece, offset, tolerance);
        OrientPositive(grownPiece);
        parts.Add(std::move(grownPiece), true);
    }
    for (Path& piece : grown) {
        Paths part{std::move(piece)};
        OrientPositive(part);
        parts.Add(std::move(part), true);
    }
    // An outline along several segments may overlap itself.
    for (size_t k = 0; k < chains.size(); ++k) {
        Paths part{std::move(chains[k])};
        OrientPositive(part);
        parts.Add(std::move(part), oneSegment[k]);
    }
    return grownPen != nullptr;
}

// The union of a track's parts: neighbours united pairwise, round by round.
// One union of all parts at once gives the same region but is slow when
// the pen is large against its steps (a fine arc): every overlapping part
// lengthens the polygon library's list of active edges.
void UnitePairwise(std::vector<Paths>& parts, Paths& out)
{
    out.clear();
    if (parts.empty())
        return;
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

} // namespace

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

namespace {

// Andrew's monotone chain over n sorted points into `chain` (its storage
// reused), the hull's points in chain[0] to chain[count - 1]; the count.
size_t MonotoneChain(const IntPoint* sorted, size_t n, Path& chain)
{
    if (n < 3) {
        chain.assign(sorted, sorted + n);
        return n;
    }
    chain.resize(2 * n);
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
    return k > 1 ? k - 1 : k;
}

} // namespace

bool ConvexHullMonotoneChain(const Path& sorted, Path& hull)
{
    Path chain;
    chain.resize(MonotoneChain(sorted.data(), sorted.size(), chain));
    hull.swap(chain);
    return !hull.empty();
}

namespace {

// Calls pair(i, j) once for every two boxes that overlap. The boxes lie in
// the cells of a grid, cells about as large as the middle box and at most
// as many as the boxes; each pair is found in the one cell where both boxes
// begin. A box over many cells is tested against every other box instead.
template <typename Pair>
void ForEachOverlap(const std::vector<Box>& boxes, Pair&& pair)
{
    Box all;
    for (const Box& box : boxes)
        all.Add(box);
    if (all.Empty() || boxes.size() < 2)
        return;
    const double width = static_cast<double>(all.maxX - all.minX) + 1.0;
    const double height = static_cast<double>(all.maxY - all.minY) + 1.0;
    std::vector<double> sides;
    sides.reserve(boxes.size());
    for (const Box& box : boxes)
        if (!box.Empty())
            sides.push_back(static_cast<double>(std::max(box.maxX - box.minX, box.maxY - box.minY)));
    std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2), sides.end());
    const double cellsWanted = std::min(static_cast<double>(boxes.size()), 1e6);
    const double side = std::max({1.0, sides[sides.size() / 2], std::sqrt(width * height / cellsWanted)});
    const cInt columns = static_cast<cInt>(std::clamp(std::ceil(width / side), 1.0, 2048.0));
    const cInt rows = static_cast<cInt>(std::clamp(std::ceil(height / side), 1.0, 2048.0));
    const double cellWidth = width / static_cast<double>(columns), cellHeight = height / static_cast<double>(rows);
    auto column = [&](cInt x) {
        return std::clamp<cInt>(static_cast<cInt>(static_cast<double>(x - all.minX) / cellWidth), 0, columns - 1);
    };
    auto row = [&](cInt y) {
        return std::clamp<cInt>(static_cast<cInt>(static_cast<double>(y - all.minY) / cellHeight), 0, rows - 1);
    };
    constexpr cInt kMostCellsOfABox = 256;
    // The boxes of each cell one after another (cellStart[c] to
    // cellStart[c + 1] - 1 in cellBoxes), in ascending order: counted, then
    // placed.
    const size_t cellCount = static_cast<size_t>(columns * rows);
    std::vector<size_t> cellStart(cellCount + 1, 0);
    std::vector<size_t> large;
    // The cells a box covers, as {x0, x1, y0, y1}; false for one too large
    // to be placed in them.
    auto cellsOf = [&](const Box& b, cInt (&span)[4]) {
        span[0] = column(b.minX);
        span[1] = column(b.maxX);
        span[2] = row(b.minY);
        span[3] = row(b.maxY);
        return (span[1] - span[0] + 1) * (span[3] - span[2] + 1) <= kMostCellsOfABox;
    };
    auto forEachCell = [&](auto&& visit) {
        cInt span[4];
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].Empty() || !cellsOf(boxes[i], span))
                continue;
            for (cInt y = span[2]; y <= span[3]; ++y)
                for (cInt x = span[0]; x <= span[1]; ++x)
                    visit(static_cast<size_t>(y * columns + x), i);
        }
    };
    forEachCell([&](size_t cell, size_t) { ++cellStart[cell + 1]; });
    for (size_t c = 0; c < cellCount; ++c)
        cellStart[c + 1] += cellStart[c];
    std::vector<size_t> cellBoxes(cellStart[cellCount]);
    {
        std::vector<size_t> next(cellStart.begin(), cellStart.end() - 1);
        forEachCell([&](size_t cell, size_t i) { cellBoxes[next[cell]++] = i; });
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        cInt span[4];
        if (!boxes[i].Empty() && !cellsOf(boxes[i], span))
            large.push_back(i);
    }
    for (cInt y = 0; y < rows; ++y) {
        for (cInt x = 0; x < columns; ++x) {
            const size_t c = static_cast<size_t>(y * columns + x);
            const size_t* cell = cellBoxes.data() + cellStart[c];
            const size_t size = cellStart[c + 1] - cellStart[c];
            for (size_t a = 0; a < size; ++a) {
                const Box& p = boxes[cell[a]];
                for (size_t b = a + 1; b < size; ++b) {
                    const Box& q = boxes[cell[b]];
                    // The pair belongs to the cell of the corner where
                    // both boxes begin.
                    if (p.Overlaps(q) && column(std::max(p.minX, q.minX)) == x && row(std::max(p.minY, q.minY)) == y)
                        pair(cell[a], cell[b]);
                }
            }
        }
    }
    // A large box meets every later large box once, and every other box.
    std::vector<size_t> largeRank(boxes.size(), SIZE_MAX);
    for (size_t k = 0; k < large.size(); ++k)
        largeRank[large[k]] = k;
    for (size_t k = 0; k < large.size(); ++k)
        for (size_t i = 0; i < boxes.size(); ++i)
            if ((largeRank[i] == SIZE_MAX || largeRank[i] > k) && boxes[large[k]].Overlaps(boxes[i]))
                pair(large[k], i);
}

// The members of one group: a range of indices.
class Group {
public:
    Group(const size_t* first, const size_t* last) : from(first), to(last) {}
    const size_t* begin() const { return from; }
    const size_t* end() const { return to; }
    size_t size() const { return static_cast<size_t>(to - from); }
    size_t operator[](size_t k) const { return from[k]; }

private:
    const size_t* from;
    const size_t* to;
};

// Groups held one after another in one list, so that a great many small
// groups cost no allocation each.
struct GroupList {
    std::vector<size_t> members;
    std::vector<size_t> starts{0}; // group g: members[starts[g]] to members[starts[g + 1] - 1]

    size_t size() const { return starts.size() - 1; }
    Group operator[](size_t g) const
    {
        return Group(members.data() + starts[g], members.data() + starts[g + 1]);
    }

    class Iterator {
    public:
        Iterator(const GroupList& list, size_t at) : groups(list), g(at) {}
        Group operator*() const { return groups[g]; }
        Iterator& operator++()
        {
            ++g;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return g != other.g; }

    private:
        const GroupList& groups;
        size_t g;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }
};

// Sets of pieces joined pair by pair.
class JoinedSets {
public:
    explicit JoinedSets(size_t count) : parent(count)
    {
        for (size_t i = 0; i < count; ++i)
            parent[i] = i;
    }

    size_t Root(size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    bool Same(size_t a, size_t b) { return Root(a) == Root(b); }
    void Join(size_t a, size_t b) { parent[Root(a)] = Root(b); }

    // The members of each set, in ascending order; the sets in the order of
    // their first members.
    GroupList Groups()
    {
        GroupList groups;
        const size_t count = parent.size();
        std::vector<size_t> groupOf(count);
        std::vector<size_t> groupOfRoot(count, SIZE_MAX);
        std::vector<size_t> sizes;
        for (size_t i = 0; i < count; ++i) {
            size_t& g = groupOfRoot[Root(i)];
            if (g == SIZE_MAX) {
                g = sizes.size();
                sizes.push_back(0);
            }
            groupOf[i] = g;
            ++sizes[g];
        }
        groups.starts.resize(sizes.size() + 1, 0);
        for (size_t g = 0; g < sizes.size(); ++g)
            groups.starts[g + 1] = groups.starts[g] + sizes[g];
        groups.members.resize(count);
        std::vector<size_t> next(groups.starts.begin(), groups.starts.end() - 1);
        for (size_t i = 0; i < count; ++i)
            groups.members[next[groupOf[i]]++] = i;
        return groups;
    }

private:
    std::vector<size_t> parent;
};

// Results of neighbouring runs united at once at each level.
constexpr size_t kFan = 8;

// Above this many vertices a group is united in strips (UniteInStrips).
constexpr size_t kStripUnionVertices = 20000;

size_t VertexCount(const Paths& polygons)
{
    size_t count = 0;
    for (const Path& path : polygons)
        count += path.size();
    return count;
}

// Groups of boxes that overlap, directly or through others.
GroupList OverlapGroups(const std::vector<Box>& boxes)
{
    JoinedSets sets(boxes.size());
    ForEachOverlap(boxes, [&](size_t p, size_t q) { sets.Join(p, q); });
    return sets.Groups();
}

// The union of the clean polygon sets sets[first] to sets[last - 1]. A ring
// whose box meets the box of none of the other sets is taken as it is: no
// other set has copper in the area it encloses, so it bounds the union as it
// bounds its own set. The other rings are united at once.
Paths UniteNeighbours(std::vector<Paths>& sets, size_t first, size_t last)
{
    if (last - first == 1)
        return std::move(sets[first]);
    std::vector<Box> setBoxes;
    setBoxes.reserve(last - first);
    for (size_t j = first; j < last; ++j)
        setBoxes.push_back(BoxOf(sets[j]));
    Paths kept, meeting;
    for (size_t j = first; j < last; ++j) {
        for (Path& ring : sets[j]) {
            Box box;
            for (const IntPoint& p : ring)
                box.Add(p);
            bool meets = false;
            for (size_t k = first; k < last && !meets; ++k)
                meets = k != j && box.Overlaps(setBoxes[k - first]);
            (meets ? meeting : kept).push_back(std::move(ring));
        }
        Paths().swap(sets[j]);
    }
    if (!meeting.empty()) {
        Paths united;
        Combine(meeting, {}, ClipperLib::ctUnion, united, ClipperLib::pftNonZero);
        kept.insert(kept.end(), std::make_move_iterator(united.begin()), std::make_move_iterator(united.end()));
    }
    return kept;
}

// The union of the pieces of one overlap group: in the order of the Z
// curve through the centres of their boxes, united in runs and the runs'
// results kFan at a time, level by level. Each union then meets only the edges of
// one area, and the whole is built once instead of being united again with
// every new piece.
Paths UniteGroup(std::vector<Paths>& pieces, const std::vector<Box>& boxes, const Group& members,
                 double cleanDistance)
{
    Box all;
    for (size_t i : members)
        all.Add(boxes[i]);
    std::vector<std::pair<uint64_t, size_t>> order;
    order.reserve(members.size());
    for (size_t i : members)
        order.emplace_back(ZOrder(boxes[i], all), i);
    std::sort(order.begin(), order.end());

    constexpr size_t kRun = 16;
    std::vector<Paths> level;
    level.reserve(members.size() / kRun + 1);
    for (size_t i = 0; i < order.size(); i += kRun) {
        Paths run;
        for (size_t k = i; k < std::min(order.size(), i + kRun); ++k) {
            Paths& piece = pieces[order[k].second];
            run.insert(run.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
            Paths().swap(piece);
        }
        level.emplace_back();
        Combine(run, {}, ClipperLib::ctUnion, level.back(), ClipperLib::pftNonZero);
        if (cleanDistance > 0 && members.size() > 1)
            ClipperLib::CleanPolygons(level.back(), cleanDistance);
    }
    while (level.size() > 1) {
        std::vector<Paths> next;
        next.reserve(level.size() / kFan + 1);
        for (size_t i = 0; i < level.size(); i += kFan)
            next.push_back(UniteNeighbours(level, i, std::min(level.size(), i + kFan)));
        level.swap(next);
    }
    return std::move(level.front());
}

// The union of a large group in vertical strips: the pieces that reach each
// strip united and cut to it in one call, then the strips joined again
// along the sides between them. Each call meets only the edges of its strip
// and builds only its share of a long outline; one union of everything at
// once walks the whole of an output ring each time two parts of it meet,
// which for a pour joined to the copper of the whole board is most of the
// time the union takes.
constexpr size_t kStripVertices = 16000;
constexpr size_t kMostStrips = 256;
// The polygon library's sweep visits, at each of a strip's scanbeams, every
// edge that crosses it: where many long edges span the board (long tracks
// side by side) that outweighs the vertices, and narrower strips are
// cheaper until each holds about this many edges across, or down to
// kLeastStripVertices vertices.
constexpr double kStripCrossings = 10.0;
constexpr size_t kLeastStripVertices = 2000;

// How many edges of the pieces cross a horizontal line through the box of
// all of them, on average over its height.
double MeanCrossings(const std::vector<Paths>& pieces, const Group& members, const Box& all)
{
    double rise = 0.0;
    for (size_t i : members)
        for (const Path& ring : pieces[i])
            for (size_t k = 0; k < ring.size(); ++k)
                rise += std::abs(double(ring[k].Y) - double(ring[k + 1 < ring.size() ? k + 1 : 0].Y));
    return all.maxY > all.minY ? rise / double(all.maxY - all.minY) : 0.0;
}

// The x at which the strips meet, the first below and the last above every
// piece, the others where the pieces' vertices (counted at the centres of
// their boxes) fall into equal shares.
std::vector<cInt> StripSides(const std::vector<Paths>& pieces, const std::vector<Box>& boxes, const Group& members)
{
    Box all;
    size_t vertices = 0;
    std::vector<std::pair<cInt, size_t>> centres;
    centres.reserve(members.size());
    for (size_t i : members) {
        all.Add(boxes[i]);
        const size_t count = VertexCount(pieces[i]);
        vertices += count;
        centres.emplace_back(boxes[i].minX / 2 + boxes[i].maxX / 2, count);
    }
    std::sort(centres.begin(), centres.end());
    const size_t narrow =
        std::min(static_cast<size_t>(MeanCrossings(pieces, members, all) / kStripCrossings), vertices / kLeastStripVertices);
    const size_t strips = std::clamp<size_t>(std::max(vertices / kStripVertices, narrow), 1, kMostStrips);
    std::vector<cInt> sides{all.minX - 1};
    size_t counted = 0;
    for (const auto& [x, count] : centres) {
        counted += count;
        if (sides.size() < strips && counted * strips >= vertices * sides.size() && x > sides.back())
            sides.push_back(x);
    }
    sides.push_back(all.maxX + 1);
    return sides;
}

// The ring with each run of vertices beyond one side of the strip (x below
// lo or above hi) cut down to the run's first and last vertex. The sides
// that cross the strip stay as they are, so that two strips cut them at the
// same points, and a run's shortcut stays beyond the strip's side, where it
// changes nothing of the area within.
void KeepWithinStrip(const Path& ring, cInt lo, cInt hi, Path& out)
{
    out.clear();
    const size_t n = ring.size();
    auto beyond = [lo, hi](const IntPoint& p) { return p.X < lo ? -1 : p.X > hi ? 1 : 0; };
    for (size_t i = 0; i < n; ++i) {
        const int side = beyond(ring[i]);
        if (side != 0 && beyond(ring[i == 0 ? n - 1 : i - 1]) == side && beyond(ring[i + 1 < n ? i + 1 : 0]) == side)
            continue;
        out.push_back(ring[i]);
    }
}

// The copper of the group within the strip lo <= x <= hi.
Paths UniteStrip(const std::vector<Paths>& pieces, const std::vector<Box>& boxes, const Group& members, cInt lo,
                 cInt hi, const Box& all)
{
    ClipperLib::Clipper clipper;
    Path kept;
    for (size_t i : members) {
        const Box& box = boxes[i];
        if (box.maxX < lo || box.minX > hi)
            continue;
        if (lo <= box.minX && box.maxX <= hi) {
            clipper.AddPaths(pieces[i], ClipperLib::ptSubject, true);
            continue;
        }
        for (const Path& ring : pieces[i]) {
            KeepWithinStrip(ring, lo, hi, kept);
            if (kept.size() >= 3)
                clipper.AddPath(kept, ClipperLib::ptSubject, true);
        }
    }
    const Path strip{{lo, all.minY - 1}, {hi, all.minY - 1}, {hi, all.maxY + 1}, {lo, all.maxY + 1}};
    clipper.AddPath(strip, ClipperLib::ptClip, true);
    Paths united;
    clipper.Execute(ClipperLib::ctIntersection, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return united;
}

// Where a ring of a strip lies along a side it shares with a neighbour.
struct SideEdge {
    cInt from, to; // y
};

// The outline that is left on one side line when the edges of both strips
// along it are added up, each way counted against the other: copper on
// both sides of the line leaves nothing, copper on one side an edge of that
// side's direction. The edges break at every end of the strips' edges, so
// that the chains of the rings can join them there.
void AddLeftOnSide(cInt x, std::vector<SideEdge>& edges, std::vector<Path>& chains)
{
    std::vector<std::pair<cInt, int>> steps;
    steps.reserve(2 * edges.size());
    for (const SideEdge& e : edges) {
        const int up = e.to > e.from ? 1 : -1;
        steps.emplace_back(std::min(e.from, e.to), up);
        steps.emplace_back(std::max(e.from, e.to), -up);
    }
    std::sort(steps.begin(), steps.end());
    int count = 0;
    for (size_t k = 0; k < steps.size();) {
        const cInt y = steps[k].first;
        for (; k < steps.size() && steps[k].first == y; ++k)
            count += steps[k].second;
        if (count == 0 || k == steps.size())
            continue;
        const cInt next = steps[k].first;
        for (int copy = 0; copy < std::abs(count); ++copy)
            chains.push_back(count > 0 ? Path{{x, y}, {x, next}} : Path{{x, next}, {x, y}});
    }
}

// Drops the vertices that lie between their neighbours on one vertical line
// (where a chain met an edge left on a side).
void DropStraightThroughOnSides(Path& ring)
{
    size_t kept = 0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const IntPoint& a = kept > 0 ? ring[kept - 1] : ring[n - 1];
        const IntPoint& b = ring[i];
        const IntPoint& c = ring[i + 1 < n ? i + 1 : 0];
        if (a.X == b.X && b.X == c.X && ((a.Y < b.Y && b.Y < c.Y) || (a.Y > b.Y && b.Y > c.Y)))
            continue;
        ring[kept++] = b;
    }
    ring.resize(kept);
}

// The strips' rings joined along the sides between neighbours
// (sides[1] to sides[size - 2]; strip k lies between sides[k] and
// sides[k + 1]). A ring that has no edge along such a side is taken as it
// is; the others are taken apart into chains from side to side, which are
// linked with what is left on the sides (AddLeftOnSide) into rings again.
// Every point where chains meet has as many chains arriving as leaving, the
// outline being the sum of the strips' outlines; should linking still fail,
// the strips are united at once.
Paths JoinStrips(std::vector<Paths>& strips, const std::vector<cInt>& sides)
{
    Paths joined;
    std::vector<Path> chains;
    std::vector<std::vector<SideEdge>> onSide(sides.size());
    for (size_t k = 0; k < strips.size(); ++k) {
        const cInt left = k >= 1 ? sides[k] : std::numeric_limits<cInt>::min();
        const cInt right = k + 2 < sides.size() ? sides[k + 1] : std::numeric_limits<cInt>::max();
        for (Path& ring : strips[k]) {
            const size_t n = ring.size();
            auto alongSide = [&](size_t e) {
                const IntPoint& a = ring[e];
                const IntPoint& b = ring[e + 1 < n ? e + 1 : 0];
                return a.X == b.X && (a.X == left || a.X == right);
            };
            size_t first = n;
            for (size_t e = 0; e < n && first == n; ++e)
                if (alongSide(e))
                    first = e;
            if (first == n) {
                joined.push_back(std::move(ring));
                continue;
            }
            const size_t start = first + 1 < n ? first + 1 : 0;
            Path chain{ring[start]};
            for (size_t step = 0; step < n; ++step) {
                const size_t e = (start + step) % n;
                const IntPoint& b = ring[e + 1 < n ? e + 1 : 0];
                if (!alongSide(e)) {
                    chain.push_back(b);
                    continue;
                }
                const IntPoint& a = ring[e];
                onSide[a.X == left ? k : k + 1].push_back(SideEdge{a.Y, b.Y});
                if (chain.size() >= 2)
                    chains.push_back(std::move(chain));
                chain = Path{b};
            }
        }
    }
    for (size_t s = 1; s + 1 < sides.size(); ++s)
        AddLeftOnSide(sides[s], onSide[s], chains);
    const size_t whole = joined.size();

    // The chains by their first points; each is taken once.
    std::vector<std::pair<IntPoint, size_t>> starts;
    starts.reserve(chains.size());
    for (size_t c = 0; c < chains.size(); ++c)
        starts.emplace_back(chains[c].front(), c);
    auto before = [](const std::pair<IntPoint, size_t>& a, const std::pair<IntPoint, size_t>& b) {
        return PointLess(a.first, b.first) || (a.first == b.first && a.second < b.second);
    };
    std::sort(starts.begin(), starts.end(), before);
    std::vector<bool> taken(chains.size(), false);
    auto nextFrom = [&](const IntPoint& p) {
        auto at = std::lower_bound(starts.begin(), starts.end(), std::make_pair(p, size_t{0}), before);
        for (; at != starts.end() && at->first == p; ++at)
            if (!taken[at->second])
                return at->second;
        return chains.size();
    };
    for (size_t c = 0; c < chains.size(); ++c) {
        if (taken[c])
            continue;
        taken[c] = true;
        Path ring = std::move(chains[c]);
        while (!(ring.back() == ring.front())) {
            const size_t next = nextFrom(ring.back());
            if (next == chains.size()) {
                joined.resize(whole);
                for (const Paths& strip : strips)
                    for (const Path& unjoined : strip)
                        if (!unjoined.empty())
                            joined.push_back(unjoined);
                Combine(joined, {}, ClipperLib::ctUnion, joined, ClipperLib::pftNonZero);
                return joined;
            }
            taken[next] = true;
            ring.insert(ring.end(), chains[next].begin() + 1, chains[next].end());
        }
        ring.pop_back();
        DropStraightThroughOnSides(ring);
        if (ring.size() >= 3)
            joined.push_back(std::move(ring));
    }
    return joined;
}

// GerberUnite of a large group, strip by strip.
Paths UniteInStrips(const std::vector<Paths>& pieces, const std::vector<Box>& boxes, const Group& members,
                    double cleanDistance)
{
    const std::vector<cInt> sides = StripSides(pieces, boxes, members);
    Box all;
    for (size_t i : members)
        all.Add(boxes[i]);
    std::vector<Paths> strips(sides.size() - 1);
    for (size_t k = 0; k + 1 < sides.size(); ++k)
        strips[k] = UniteStrip(pieces, boxes, members, sides[k], sides[k + 1], all);
    Paths joined = JoinStrips(strips, sides);
    if (cleanDistance > 0)
        ClipperLib::CleanPolygons(joined, cleanDistance);
    return joined;
}

} // namespace

namespace {

// Appends the piece's rings to `into`: a flash's shape moved to its place,
// else its own polygons.
void TakePiece(Piece& piece, Paths& into)
{
    if (piece.shape != nullptr) {
        for (const Path& ring : piece.shape->polygons) {
            into.emplace_back(ring.size());
            Path& to = into.back();
            for (size_t i = 0; i < ring.size(); ++i)
                to[i] = IntPoint(ring[i].X + piece.dx, ring[i].Y + piece.dy);
        }
        piece.shape = nullptr;
        return;
    }
    into.insert(into.end(), std::make_move_iterator(piece.polygons.begin()),
                std::make_move_iterator(piece.polygons.end()));
    Paths().swap(piece.polygons);
}

size_t RingCount(const Piece& piece)
{
    return piece.shape != nullptr ? piece.shape->polygons.size() : piece.polygons.size();
}

// GerberUnite of the pieces, their boxes given; a flash's polygons are made
// only when its box meets another piece's.
Paths UnitePieces(std::vector<Piece>& placed, double cleanDistance)
{
    placed.erase(std::remove_if(placed.begin(), placed.end(), [](const Piece& p) { return RingCount(p) == 0; }),
                 placed.end());
    std::vector<Box> boxes;
    boxes.reserve(placed.size());
    for (const Piece& piece : placed)
        boxes.push_back(piece.box);
    // Groups whose boxes meet no other group's need no union with each
    // other: their polygons are simply put together. Pieces whose boxes meet
    // no other box stand alone.
    Paths united;
    size_t rings = 0;
    for (const Piece& piece : placed)
        rings += RingCount(piece);
    united.reserve(rings);
    auto take = [&united](Paths part) {
        united.insert(united.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    };
    // The polygons of the pieces in groups of several.
    std::vector<Paths> pieces(placed.size());
    for (const Group group : OverlapGroups(boxes)) {
        // A piece that meets no other is already clean: the polygon library
        // made it, or it is one convex outline turned counter-clockwise;
        // only an outline that may cross itself is united on its own.
        if (group.size() == 1) {
            Piece& piece = placed[group[0]];
            if (piece.simple) {
                TakePiece(piece, united);
                continue;
            }
            Paths alone;
            TakePiece(piece, alone);
            Combine(alone, {}, ClipperLib::ctUnion, alone, ClipperLib::pftNonZero);
            take(std::move(alone));
            continue;
        }
        size_t vertices = 0;
        for (size_t i : group) {
            TakePiece(placed[i], pieces[i]);
            vertices += VertexCount(pieces[i]);
        }
        if (vertices <= kStripUnionVertices) {
            take(UniteGroup(pieces, boxes, group, cleanDistance));
            continue;
        }
        take(UniteInStrips(pieces, boxes, group, cleanDistance));
        for (size_t i : group)
            Paths().swap(pieces[i]);
    }
    return united;
}

} // namespace

namespace {

// GerberUnite of the parts, those that may cross themselves among them.
Paths UniteParts(PartList parts, double cleanDistance)
{
    std::vector<Piece> placed(parts.parts.size());
    for (size_t i = 0; i < parts.parts.size(); ++i) {
        placed[i].polygons.swap(parts.parts[i]);
        placed[i].box = BoxOf(placed[i].polygons);
        placed[i].simple = parts.simple[i];
    }
    parts.Clear();
    return UnitePieces(placed, cleanDistance);
}

} // namespace

Paths GerberUnite(std::vector<Paths> pieces, double cleanDistance)
{
    PartList parts;
    parts.parts.swap(pieces);
    parts.simple.assign(parts.parts.size(), true);
    return UniteParts(std::move(parts), cleanDistance);
}

namespace {

// Whether two objects draw the same: kind, polarity, aperture, points and arcs.
bool SameDrawing(const GerberObject& a, const GerberObject& b)
{
    auto samePoint = [](const Vec3& p, const Vec3& q) { return p.x == q.x && p.y == q.y; };
    auto sameArc = [](const GerberArc& p, const GerberArc& q) {
        return p.first == q.first && p.last == q.last && p.cx == q.cx && p.cy == q.cy && p.r == q.r && p.a0 == q.a0 &&
               p.sweep == q.sweep;
    };
    return a.kind == b.kind && a.clear == b.clear && a.aperture == b.aperture &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(), samePoint) &&
           std::equal(a.arcs.begin(), a.arcs.end(), b.arcs.begin(), b.arcs.end(), sameArc);
}

// The dark objects that draw again what a dark object drew since the last
// clear one: they add no copper, and many copies of one outline lying
// exactly over one another cost the polygon library's union without end.
std::vector<bool> RepeatedObjects(const GerberObjectList& objects)
{
    // (hash, clear objects before, index), sorted: equal drawings between
    // the same clear objects end up side by side.
    std::vector<std::array<uint64_t, 3>> keys;
    keys.reserve(objects.size());
    uint64_t clears = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        const GerberObject& object = *objects[i];
        if (object.clear) {
            ++clears;
            continue;
        }
        uint64_t h = static_cast<uint64_t>(object.kind) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object.aperture));
        for (const Vec3& p : object.points)
            h = ((h ^ std::hash<double>()(p.x)) * 0x100000001B3ull ^ std::hash<double>()(p.y)) * 0x9E3779B97F4A7C15ull;
        h ^= object.arcs.size();
        keys.push_back({h, clears, i});
    }
    std::sort(keys.begin(), keys.end());
    std::vector<bool> repeated(objects.size(), false);
    for (size_t k = 0; k < keys.size();) {
        size_t end = k + 1;
        while (end < keys.size() && keys[end][0] == keys[k][0] && keys[end][1] == keys[k][1])
            ++end;
        // Within a run of equal keys (almost always one long), each object
        // against the earlier ones that are kept.
        for (size_t a = k + 1; a < end; ++a)
            for (size_t b = k; b < a; ++b)
                if (!repeated[keys[b][2]] && SameDrawing(*objects[keys[a][2]], *objects[keys[b][2]])) {
                    repeated[keys[a][2]] = true;
                    break;
                }
        k = end;
    }
    return repeated;
}

// The pieces of the objects from `first` to `last` (not included), each
// selected object as clean polygon sets, outer rings counter-clockwise,
// with its place in the file; `report` is called after each object.
class PieceMaker {
public:
    // Objects that draw again what an earlier one drew are left out, but
    // where step and repeat blocks are moved as a whole (their first
    // copy's pieces stand for every copy).
    PieceMaker(const GerberObjectList& objectList, const GerberCopperSelection& chosen, double growBy,
               double chordTolerance, bool leaveOutRepeated)
        : objects(objectList), selection(chosen), offset(growBy), tolerance(chordTolerance),
          shapes(chosen.usePadsWithHoles, growBy, chordTolerance),
          repeated(leaveOutRepeated ? RepeatedObjects(objectList) : std::vector<bool>(objectList.size(), false))
    {
    }

    void Add(size_t first, size_t last, std::vector<Piece>& pieces, const std::function<void()>& report)
    {
        for (size_t i = first; i < last; ++i) {
            if (!repeated[i])
                AddObject(i, pieces);
            report();
        }
    }

private:
    void AddObject(size_t i, std::vector<Piece>& pieces)
    {
        const GerberObject& object = *objects[i];
        // Clear objects shrink where dark ones grow, so that a contour
        // keeps its distance from the copper on both sides of an edge.
        const double objectOffset = object.clear ? -offset : offset;
        if (object.kind == GerberObject::Flash) {
            Piece piece;
            piece.index = i;
            piece.clear = object.clear;
            if (selection.usePads && shapes.Flash(object, piece)) {
                // A clear flash cuts the pieces before it: its polygons
                // are needed.
                if (piece.clear)
                    piece.Place();
                pieces.push_back(std::move(piece));
            }
            return;
        }
        if (!SelectedParts(object, selection, objectOffset, tolerance, parts, pens))
            return;
        for (size_t k = 0; k < parts.parts.size(); ++k) {
            Paths& polygons = parts.parts[k];
            OrientPositive(polygons);
            if (polygons.empty())
                continue;
            Piece piece;
            piece.polygons = std::move(polygons);
            piece.box = BoxOf(piece.polygons);
            piece.index = i;
            piece.clear = object.clear;
            piece.simple = parts.simple[k];
            pieces.push_back(std::move(piece));
        }
    }

    const GerberObjectList& objects;
    const GerberCopperSelection& selection;
    double offset;
    double tolerance;
    ShapeCache shapes; // the pieces of flashes point into it
    TrackPenCache pens;
    PartList parts;
    // Objects that draw again what one drawn since the last clear object drew.
    std::vector<bool> repeated;
};

// How far apart (integer units) the boxes of two copies must stay for their
// copper to be made apart: more than the rounding of their moves.
constexpr cInt kCopyGap = 16;

// A step and repeat block whose copies' copper cannot meet: that of its
// first copy is made once and moved to the others.
struct MovedCopies {
    const GerberRepeat* repeat = nullptr;
    Box first;  // of the first copy's pieces
    Box extent; // of every copy's, grown by kCopyGap

    bool HoldsFirstCopy(const Piece& piece) const
    {
        return piece.index >= repeat->first && piece.index < repeat->first + repeat->count;
    }
    void Offset(int ix, int iy, cInt& dx, cInt& dy) const
    {
        dx = GerberToInt(ix * repeat->dx);
        dy = GerberToInt(iy * repeat->dy);
    }
};

// The blocks worth copying whose objects the list holds, in file order.
std::vector<MovedCopies> RepeatsToMove(const GerberRepeatList& repeats, size_t objectCount)
{
    std::vector<MovedCopies> moved;
    for (const GerberRepeat& repeat : repeats)
        if (repeat.count > 0 && repeat.Copies() > 1 && repeat.End() <= objectCount)
            moved.push_back(MovedCopies{&repeat, {}, {}});
    return moved;
}

// True when, for every block, its copies' boxes lie apart (neighbours in a
// row further apart than a copy is wide, in a column than it is high) and
// the box of all its copies meets no other piece and no other block's
// copies: then no copy's copper meets other copper, and clear objects cut
// only within their own copy.
bool CopiesApart(std::vector<MovedCopies>& moved, const std::vector<Piece>& pieces)
{
    for (MovedCopies& block : moved) {
        for (const Piece& piece : pieces)
            if (block.HoldsFirstCopy(piece))
                block.first.Add(piece.box);
        if (block.first.Empty())
            continue;
        const GerberRepeat& r = *block.repeat;
        cInt dx = 0, dy = 0;
        block.Offset(1, 1, dx, dy);
        const cInt width = block.first.maxX - block.first.minX, height = block.first.maxY - block.first.minY;
        if ((r.nx > 1 && std::abs(dx) <= width + kCopyGap) || (r.ny > 1 && std::abs(dy) <= height + kCopyGap))
            return false;
        block.Offset(r.nx - 1, r.ny - 1, dx, dy);
        block.extent = block.first;
        block.extent.Add(MovedBox(block.first, dx, dy));
        block.extent = Box{block.extent.minX - kCopyGap, block.extent.minY - kCopyGap,
                           block.extent.maxX + kCopyGap, block.extent.maxY + kCopyGap};
        for (const Piece& piece : pieces)
            if (!block.HoldsFirstCopy(piece) && block.extent.Overlaps(piece.box))
                return false;
    }
    for (size_t a = 0; a < moved.size(); ++a)
        for (size_t b = a + 1; b < moved.size(); ++b)
            if (moved[a].extent.Overlaps(moved[b].extent))
                return false;
    return true;
}

// The united copper of the block's first copy, taken out of `pieces`, with
// its moves to every other copy appended.
void UniteAndCopy(const MovedCopies& block, std::vector<Piece>& pieces, double cleanDistance, Paths& copper)
{
    const auto firstCopy = std::stable_partition(pieces.begin(), pieces.end(),
                                                 [&](const Piece& p) { return !block.HoldsFirstCopy(p); });
    std::vector<Piece> own(std::make_move_iterator(firstCopy), std::make_move_iterator(pieces.end()));
    pieces.erase(firstCopy, pieces.end());
    const Paths united = UnitePieces(own, cleanDistance);
    const GerberRepeat& r = *block.repeat;
    for (int iy = 0; iy < r.ny; ++iy) {
        for (int ix = 0; ix < r.nx; ++ix) {
            cInt dx = 0, dy = 0;
            block.Offset(ix, iy, dx, dy);
            for (const Path& ring : united) {
                copper.emplace_back(ring.size());
                for (size_t i = 0; i < ring.size(); ++i)
                    copper.back()[i] = IntPoint(ring[i].X + dx, ring[i].Y + dy);
            }
        }
    }
}

} // namespace

bool BuildGerberCopper(const GerberObjectList& objects, const GerberCopperSelection& selection, double offset,
                       double tolerance, Paths& copper, const GerberProgress& progress)
{
    return BuildGerberCopper(objects, {}, selection, offset, tolerance, copper, progress);
}

bool BuildGerberCopper(const GerberObjectList& objects, const GerberRepeatList& repeats,
                       const GerberCopperSelection& selection, double offset, double tolerance, Paths& copper,
                       const GerberProgress& progress)
{
    copper.clear();
    if (GerberTrackWork(objects, selection, tolerance) > kGerberMaxTrackWork)
        return false;
    // Grown copper is not thinned: dropping its vertices by the distance
    // between them would take chords across its round parts, inside the
    // offset. Its round parts are as fine as its reach asks, no finer.
    const double thinning = offset > 0.0 ? 0.0 : std::trunc(tolerance * kGerberIntScale);
    auto report = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    // The objects made into pieces so far, once each.
    size_t taken = 0;
    auto reportTaken = [&]() {
        ++taken;
        report(0.5 * static_cast<double>(taken) / static_cast<double>(objects.size()));
    };
    try {
        std::vector<Piece> pieces;
        pieces.reserve(objects.size());
        PieceMaker maker(objects, selection, offset, tolerance, repeats.empty());
        // The pieces of every object but the later copies of step and
        // repeat blocks; those are made only where the copies may meet.
        std::vector<MovedCopies> moved = RepeatsToMove(repeats, objects.size());
        size_t next = 0;
        for (const MovedCopies& block : moved) {
            const GerberRepeat& r = *block.repeat;
            maker.Add(next, r.first + r.count, pieces, reportTaken);
            next = r.End();
        }
        maker.Add(next, objects.size(), pieces, reportTaken);
        if (!CopiesApart(moved, pieces)) {
            for (const MovedCopies& block : moved)
                maker.Add(block.repeat->first + block.repeat->count, block.repeat->End(), pieces, reportTaken);
            std::stable_sort(pieces.begin(), pieces.end(),
                             [](const Piece& a, const Piece& b) { return a.index < b.index; });
            moved.clear();
        }
        CutLaterClearPieces(pieces);
        report(0.75);
        pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.clear; }),
                     pieces.end());
        Paths copies;
        for (const MovedCopies& block : moved)
            UniteAndCopy(block, pieces, CleanDistance(tolerance), copies);
        copper = UnitePieces(pieces, CleanDistance(tolerance));
        copper.insert(copper.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
        ThinPaths(copper, thinning);
        report(1.0);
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
