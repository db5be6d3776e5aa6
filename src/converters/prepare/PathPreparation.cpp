// Preparation of the collected geometry before it is written: extents and
// alignment, ordering with reversal, joining, holding tabs, arcs cut into
// chords, the UVW copy and mirroring. Everything works in drawing units,
// before the writer applies its Scale.
#include "converters/writer/ImportGeometry.h"
#include "converters/writer/ImportWriter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// A bulge is the tangent of a quarter of the arc's angle, so an arc rises bulge * chord / 2 above
// its chord: at this threshold 0.0016 over a chord of 100. Flatter arcs are treated as straight.
constexpr double kArcThreshold = 3.2e-5;   // extents, splitting and tab lengths
constexpr double kLinearizeBulge = 1e-10;  // linearisation, as the output
// Not scaled by the drawing's units: 0.0005 is 0.0127 mm in a drawing in inches.
constexpr double kJoinTolerance = 5e-4;
constexpr double kMergeSlack = 1e-5;
constexpr double kTwoPi = 6.283185307179586;

double Sign(double value)
{
    return value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0);
}

// Three-dimensional distance; a missing Z (on either side) counts as level,
// so points of a plan (drill hits) are measured in X and Y, and a distance
// that cannot be known is infinite (never "near").
double Distance3(const ImportVertex& a, const ImportVertex& b)
{
    const double dz = std::isnan(a.Z) || std::isnan(b.Z) ? 0.0 : a.Z - b.Z;
    const double d = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + dz * dz);
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

// A NaN value replaces the bound and a NaN bound takes the next value, so an axis left unset by
// every vertex ends as NaN, not at the starting DBL_MAX. NaN needs its own tests because
// comparisons with it are false.
void WidenMin(double& bound, double value)
{
    if (std::isnan(bound) || std::isnan(value) || value < bound)
        bound = value;
}

void WidenMax(double& bound, double value)
{
    if (std::isnan(bound) || std::isnan(value) || value > bound)
        bound = value;
}


// ---- Ordering by nearest start

// A flag on an index of NearestPathOrder: the path is taken reversed.
constexpr size_t kReversedPath = kImportPathReversed;

// A path's end point as NearestPathOrder measures it.
struct EndPoint {
    double X, Y, Z;
};

// Three-dimensional distance as Distance3.
double EndDistance(const EndPoint& a, const EndPoint& b)
{
    const double dz = std::isnan(a.Z) || std::isnan(b.Z) ? 0.0 : a.Z - b.Z;
    const double d = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + dz * dz);
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

// The ends of ImportPaths.
class VertexEnds {
public:
    explicit VertexEnds(const std::vector<std::unique_ptr<ImportPath>>& layerPaths) : paths(layerPaths) {}
    size_t Count() const { return paths.size(); }
    bool Empty(size_t i) const { return paths[i]->Vertices.empty(); }
    EndPoint First(size_t i) const { return Of(paths[i]->Vertices.front()); }
    EndPoint Last(size_t i) const { return Of(paths[i]->Vertices.back()); }

private:
    static EndPoint Of(const ImportVertex& v) { return {v.X, v.Y, v.Z}; }
    const std::vector<std::unique_ptr<ImportPath>>& paths;
};

// Ends given as they are.
class GivenEnds {
public:
    explicit GivenEnds(const std::vector<ImportPathEnds>& pathEnds) : ends(pathEnds) {}
    size_t Count() const { return ends.size(); }
    bool Empty(size_t i) const { return ends[i].Empty; }
    EndPoint First(size_t i) const { return {ends[i].FirstX, ends[i].FirstY, ends[i].FirstZ}; }
    EndPoint Last(size_t i) const { return {ends[i].LastX, ends[i].LastY, ends[i].LastZ}; }

private:
    const std::vector<ImportPathEnds>& ends;
};

// The order in which ImportLayer::SortPaths takes the paths: from the origin,
// each time the remaining path whose first vertex (or, with allowReverse,
// strictly nearer last vertex) is nearest to the last vertex taken, ties to
// the earlier path; paths without vertices are left out. The end points lie
// in a grid of cells searched ring by ring outwards from the reference
// point, until a ring cannot hold anything nearer than the best found (the
// distance in X and Y never exceeds the three-dimensional one), so each
// choice is the one a scan of all remaining paths would make.
template <typename Ends>
std::vector<size_t> NearestPathOrder(const Ends& paths, bool allowReverse)
{
    struct End {
        size_t path;
        size_t cell = 0;
        bool indexed = false;
    };
    const size_t count = paths.Count();
    std::vector<End> ends;
    ends.reserve(count * 2);
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    size_t remaining = 0;
    for (size_t i = 0; i < count; ++i) {
        if (paths.Empty(i))
            continue;
        ++remaining;
        // With allowReverse a path adds two ends in a row, its first vertex at an even index and
        // its last at the odd index after it. The cell filling and remove(first + 1) below rely on
        // this pairing.
        for (int which = 0; which < (allowReverse ? 2 : 1); ++which) {
            const EndPoint v = which == 0 ? paths.First(i) : paths.Last(i);
            End end{i};
            end.indexed = std::isfinite(v.X) && std::isfinite(v.Y);
            if (end.indexed) {
                minX = std::min(minX, v.X), maxX = std::max(maxX, v.X);
                minY = std::min(minY, v.Y), maxY = std::max(maxY, v.Y);
            }
            ends.push_back(end);
        }
    }
    std::vector<size_t> order;
    order.reserve(remaining);
    if (remaining == 0)
        return order;

    // The grid: about one end point per cell.
    const bool anyIndexed = minX <= maxX;
    const double width = anyIndexed ? maxX - minX : 0.0, height = anyIndexed ? maxY - minY : 0.0;
    // For example, 400 ends over 100 by 100 give sqrt(10000 / 400) = 5, hence floor(100 / 5) + 1 =
    // 21 columns and rows.
    double cell = std::sqrt(std::max(width * height, 0.0) / static_cast<double>(ends.size()));
    // End points along one line (a row of holes): cells along that line.
    if (!(cell > 0.0) || !std::isfinite(cell))
        cell = std::max(width, height) / static_cast<double>(ends.size());
    if (!(cell > 0.0) || !std::isfinite(cell))
        cell = std::max({width, height, 1.0});
    const auto cellsAlong = [&](double extent) {
        const double n = std::floor(extent / cell) + 1.0;
        return static_cast<size_t>(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, 2048.0));
    };
    const size_t columns = cellsAlong(width), rows = cellsAlong(height);
    // Sized again from the counts (100 / 21 = 4.76 in the example), because the limit of 2048
    // cells per axis can leave the first size too small to span the extent. Cells are square, so
    // the ring search can turn a ring number into a distance.
    cell = std::max(width / static_cast<double>(columns), height / static_cast<double>(rows));
    if (!(cell > 0.0))
        cell = 1.0;
    // Clamped so that a reference point outside the box, as the origin may be, maps to a border
    // cell, and an end at maxX falls in the last column instead of one past it.
    auto column = [&](double x) {
        const double c = std::floor((x - minX) / cell);
        return static_cast<size_t>(std::clamp(std::isfinite(c) ? c : 0.0, 0.0, static_cast<double>(columns - 1)));
    };
    auto row = [&](double y) {
        const double r = std::floor((y - minY) / cell);
        return static_cast<size_t>(std::clamp(std::isfinite(r) ? r : 0.0, 0.0, static_cast<double>(rows - 1)));
    };
    const size_t cellCount = anyIndexed ? columns * rows : 0;
    // Each cell lists its end points in path order, the lists one after
    // another in one array: cell c holds cellEntries[cellStart[c]] up to
    // before cellEnd[c]. A taken end stays in its list, marked, until most
    // of the list is taken; the taken ones at its head are skipped for good.
    std::vector<size_t> cellStart(cellCount + 1, 0), cellEnd(cellCount, 0);
    for (size_t e = 0; e < ends.size(); ++e) {
        End& end = ends[e];
        if (!end.indexed)
            continue;
        const bool last = allowReverse && (e % 2) == 1;
        const EndPoint v = last ? paths.Last(end.path) : paths.First(end.path);
        end.cell = row(v.Y) * columns + column(v.X);
        // Counts go one slot late, so the running sum below turns them into starts: cells with 2,
        // 0 and 3 ends give 0, 2, 2, 5.
        ++cellStart[end.cell + 1];
    }
    for (size_t c = 0; c < cellCount; ++c)
        cellStart[c + 1] += cellStart[c];
    std::vector<size_t> cellEntries(cellCount > 0 ? cellStart[cellCount] : 0);
    for (size_t c = 0; c < cellCount; ++c)
        cellEnd[c] = cellStart[c];
    // cellEnd is the write position here and finishes just past each cell's last entry. Taking the
    // ends in index order is what puts each list in path order.
    for (size_t e = 0; e < ends.size(); ++e)
        if (ends[e].indexed)
            cellEntries[cellEnd[ends[e].cell]++] = e;
    std::vector<size_t> cellHead(cellStart.begin(), cellStart.end() - (cellCount > 0 ? 1 : 0));
    std::vector<size_t> cellTaken(cellCount, 0);
    std::vector<bool> endTaken(ends.size(), false);

    std::vector<bool> taken(count, false);
    std::vector<size_t> endOfPath(count, 0); // the first End of each path
    for (size_t e = ends.size(); e-- > 0;)
        endOfPath[ends[e].path] = e;
    size_t lowest = 0; // no path below it remains
    auto remove = [&](size_t e) {
        End& end = ends[e];
        if (!end.indexed)
            return;
        endTaken[e] = true;
        const size_t c = end.cell;
        size_t& head = cellHead[c];
        while (head < cellEnd[c] && endTaken[cellEntries[head]])
            ++head;
        // A list more than half taken is packed: remove_if keeps the order of the rest, cellEnd
        // moves down and the count restarts. Each packing at least halves the list, so the total
        // work stays in proportion to its first length.
        if (++cellTaken[c] * 2 > cellEnd[c] - cellStart[c]) {
            const auto first = cellEntries.begin() + static_cast<std::ptrdiff_t>(cellStart[c]);
            const auto last = cellEntries.begin() + static_cast<std::ptrdiff_t>(cellEnd[c]);
            cellEnd[c] = static_cast<size_t>(std::remove_if(first, last, [&](size_t i) { return endTaken[i]; }) -
                                              cellEntries.begin());
            head = cellStart[c];
            cellTaken[c] = 0;
        }
    };

    EndPoint reference{0.0, 0.0, 0.0};
    while (order.size() < remaining) {
        size_t best = count;
        double bestDistance = HUGE_VAL;
        bool bestReversed = false;
        // Measures both ends of the path, whichever one was found in the cell, so meeting it twice
        // changes nothing. From (20, 0), a path running from (40, 0) to (21, 0) is 20 away at its
        // start and 1 at its end, so it is taken reversed. A closed path has equal distances and
        // keeps its direction.
        auto consider = [&](size_t i) {
            double distance = EndDistance(paths.First(i), reference);
            bool reversed = false;
            if (allowReverse) {
                const double toEnd = EndDistance(paths.Last(i), reference);
                if (toEnd < distance) {
                    distance = toEnd;
                    reversed = true;
                }
            }
            if (distance < bestDistance || (distance == bestDistance && i < best)) {
                best = i;
                bestDistance = distance;
                bestReversed = reversed;
            }
        };
        if (anyIndexed && std::isfinite(reference.X) && std::isfinite(reference.Y)) {
            const long cx = static_cast<long>(column(reference.X)), cy = static_cast<long>(row(reference.Y));
            const long reach = static_cast<long>(std::max(columns, rows));
            // An end on the reference point itself lies in its cell: met in
            // path order there, the first one is the choice.
            const auto scan = [&](size_t c, bool own) {
                for (size_t k = cellHead[c]; k < cellEnd[c]; ++k) {
                    if (endTaken[cellEntries[k]])
                        continue;
                    consider(ends[cellEntries[k]].path);
                    if (own && bestDistance == 0.0)
                        return true;
                }
                return false;
            };
            if (!scan(static_cast<size_t>(cy) * columns + static_cast<size_t>(cx), true)) {
                for (long ring = 1; ring <= reach; ++ring) {
                    // Ends in a ring are at least ring - 1 cells away. With a cell of 5 and a best
                    // distance of 7, rings 1 and 2 are searched and ring 3 (10 away) stops the
                    // loop. The test is strict because at an equal distance the ring may still
                    // hold an earlier path, which wins the tie.
                    if (best < count && static_cast<double>(ring - 1) * cell > bestDistance)
                        break;
                    for (long y = cy - ring; y <= cy + ring; ++y) {
                        if (y < 0 || y >= static_cast<long>(rows))
                            continue;
                        const bool edge = y == cy - ring || y == cy + ring;
                        for (long x = cx - ring; x <= cx + ring; x += edge ? 1 : 2 * ring) {
                            if (x >= 0 && x < static_cast<long>(columns))
                                scan(static_cast<size_t>(y) * columns + static_cast<size_t>(x), false);
                        }
                    }
                }
            }
        }
        // Reached when the last vertex taken has a NaN or infinite X or Y, or when no remaining
        // path has a finite distance. lowest only moves up, so these scans together pass each path
        // once.
        if (best == count || !std::isfinite(bestDistance)) {
            // Nothing at a known distance: the earliest remaining path.
            while (taken[lowest] || paths.Empty(lowest))
                ++lowest;
            best = lowest;
            bestReversed = false;
        }
        taken[best] = true;
        const size_t first = endOfPath[best];
        remove(first);
        if (allowReverse)
            remove(first + 1);
        order.push_back(best | (bestReversed ? kReversedPath : 0));
        reference = bestReversed ? paths.First(best) : paths.Last(best);
    }
    return order;
}

} // namespace

// Each entry is an index into ends, with kImportPathReversed set for a reversed path; mask the
// flag before indexing. Empty entries are left out, so the result can be shorter than ends.
std::vector<size_t> ImportPathOrder(const std::vector<ImportPathEnds>& ends, bool allowReverse)
{
    return NearestPathOrder(GivenEnds(ends), allowReverse);
}

// ---- Paths

void ImportPath::Offset(const AxisVector& offsets)
{
    // An axis that is NaN stays NaN after the addition, so a shift does not turn an unset axis
    // into a coordinate.
    for (ImportVertex& vertex : Vertices) {
        AxisVector axes = vertex.Axes();
        for (int axis = 0; axis < kAxisCount; ++axis)
            *axes.AxisPtr(axis) += offsets.GetAxis(axis);
        vertex.SetAxes(axes);
    }
}

void ImportPath::GetExtents(AxisVector& minimum, AxisVector& maximum) const
{
    for (size_t k = 0; k < Vertices.size(); ++k) {
        const ImportVertex& s = Vertices[k];
        // A bulge belongs to the vertex where its arc starts, so the arc ending at vertex k is
        // described by vertex k - 1.
        if (k > 0 && std::fabs(Vertices[k - 1].Bulge) > kArcThreshold) {
            const ImportVertex& p = Vertices[k - 1];
            const BulgeArc arc = BulgeToArc(p.X, p.Y, s.X, s.Y, p.Bulge);
            const double cx = arc.CenterX, cy = arc.CenterY, r = std::fabs(arc.Radius);
            // A side of the box takes the circle's extreme point when the arc
            // sweeps over its direction (0, 90, 180 or 270 degrees), which
            // also holds for arcs of more than half a turn.
            const double start = std::atan2(p.Y - cy, p.X - cx);
            // Measures how far the arc travels in its own sense before it meets the direction; the
            // second fmod lifts negative results into one turn. A half circle from (10, 0) over
            // (0, 10) to (-10, 0) has only 90 degrees strictly inside, so its box is -10 to 10 in
            // X and 0 to 10 in Y. Directions exactly at an end are covered by the vertices
            // themselves.
            auto sweeps = [&](double direction) {
                double along = (direction - start) * Sign(arc.Angle);
                along = std::fmod(std::fmod(along, kTwoPi) + kTwoPi, kTwoPi);
                return along > 0.0 && along < std::fabs(arc.Angle);
            };
            WidenMax(maximum.X, sweeps(0.0) ? cx + r : std::max(p.X, s.X));
            WidenMax(maximum.Y, sweeps(kTwoPi / 4) ? cy + r : std::max(p.Y, s.Y));
            WidenMin(minimum.X, sweeps(kTwoPi / 2) ? cx - r : std::min(p.X, s.X));
            WidenMin(minimum.Y, sweeps(3 * kTwoPi / 4) ? cy - r : std::min(p.Y, s.Y));
            WidenMin(minimum.Z, s.Z);
            WidenMax(maximum.Z, s.Z);
        } else {
            WidenMin(minimum.X, s.X);
            WidenMin(minimum.Y, s.Y);
            WidenMin(minimum.Z, s.Z);
            WidenMax(maximum.X, s.X);
            WidenMax(maximum.Y, s.Y);
            WidenMax(maximum.Z, s.Z);
        }
        for (int axis = 3; axis < kAxisCount; ++axis) {
            WidenMin(*minimum.AxisPtr(axis), s.Axis(axis));
            WidenMax(*maximum.AxisPtr(axis), s.Axis(axis));
        }
    }
}

// Builds a new list with extra points on each arc. The existing vertices keep their coordinates,
// and every bulge is 0 afterwards, so a second call changes nothing.
void ImportPath::LinearizeArcs(double tolerance)
{
    if (Vertices.empty())
        return;
    std::vector<ImportVertex> result;
    result.reserve(Vertices.size());
    result.push_back(Vertices[0]);
    for (size_t k = 1; k < Vertices.size(); ++k) {
        const ImportVertex& from = Vertices[k - 1];
        const ImportVertex& to = Vertices[k];
        if (std::fabs(from.Bulge) > kLinearizeBulge) {
            const BulgeArc arc = BulgeToArc(from.X, from.Y, to.X, to.Y, from.Bulge);
            const double r = std::fabs(arc.Radius);
            const double sweep = std::fabs(arc.Angle);
            // A tolerance too large for the radius leaves one straight segment.
            const double step = r > 0.0 && tolerance < 2.0 * r ? std::acos(1.0 - tolerance / r) : 0.0;
            // step is half the angle of the widest chord that stays within the tolerance. Radius
            // 10 and tolerance 0.01 give acos(0.999) = 0.0447, so a quarter circle (1.571) has m =
            // 36 and becomes 35 chords. Up to m = 2 a single chord is close enough.
            double m = step > 0.0 ? std::ceil(sweep / step) : 0.0;
            // The negated comparison also catches NaN; the result is at most kMaxChordsPerArc
            // chords.
            if (!(m <= kMaxChordsPerArc + 1))
                m = kMaxChordsPerArc + 1;
            if (m > 2) {
                const int chords = static_cast<int>(m) - 1;
                const double h0 = AngleOfXY(from.X - arc.CenterX, from.Y - arc.CenterY);
                const double sign = Sign(from.Bulge);
                for (int l = 1; l < chords; ++l) {
                    const double fraction = static_cast<double>(l) / chords;
                    const double angle = h0 + l * sign * sweep / chords;
                    ImportVertex point;
                    point.X = arc.CenterX + r * std::cos(angle);
                    point.Y = arc.CenterY + r * std::sin(angle);
                    // The other axes advance by the same share per chord, which makes a helix of
                    // an arc with a change in Z. An axis that is NaN at either end is NaN at the
                    // points between.
                    for (int axis = 2; axis < kAxisCount; ++axis) {
                        const double a = from.Axis(axis), b = to.Axis(axis);
                        const double value = a + (b - a) * fraction;
                        switch (axis) {
                        case 2: point.Z = value; break;
                        case 3: point.A = value; break;
                        case 4: point.B = value; break;
                        case 5: point.C = value; break;
                        case 6: point.U = value; break;
                        case 7: point.V = value; break;
                        default: point.W = value; break;
                        }
                    }
                    result.push_back(point);
                }
            }
        }
        result.push_back(to);
    }
    for (ImportVertex& vertex : result)
        vertex.Bulge = 0.0;
    Vertices.swap(result);
}

// Finds the point at length along the segment and the bulges of the two parts. The length is not
// limited here; AddTabs passes one between 0 and the segment's own length.
SegmentSplit SplitBulgeSegment(const ImportVertex& from, const ImportVertex& to, double length)
{
    SegmentSplit split;
    split.Point = from;
    split.Point.Bulge = 0.0;
    const double b = from.Bulge;
    if (std::fabs(b) > kArcThreshold) {
        const BulgeArc arc = BulgeToArc(from.X, from.Y, to.X, to.Y, b);
        const double r = std::fabs(arc.Radius);
        if (r > 0.0 && std::isfinite(r)) {
            const double a0 = std::atan2(from.Y - arc.CenterY, from.X - arc.CenterX);
            const double a1 = std::atan2(to.Y - arc.CenterY, to.X - arc.CenterX);
            // Arc length over radius is the angle travelled. On a half circle from (10, 0) to
            // (-10, 0) with bulge 1, a length of 15.708 gives 90 degrees: the point is (0, 10) and
            // both parts get the bulge tan(22.5 degrees) = 0.4142.
            const double a = a0 + Sign(b) * length / r;
            split.Point.X = arc.CenterX + r * std::cos(a);
            split.Point.Y = arc.CenterY + r * std::sin(a);
            double first = b > 0.0 ? a - a0 : a0 - a;
            double second = b > 0.0 ? a1 - a : a - a1;
            // atan2 answers within half a turn of 0, so for an arc that crosses 180 degrees the
            // difference comes out one turn too low.
            if (first < 0.0)
                first += kTwoPi;
            if (second < 0.0)
                second += kTwoPi;
            split.FirstBulge = Sign(b) * std::fabs(std::tan(first / 4.0));
            split.SecondBulge = Sign(b) * std::fabs(std::tan(second / 4.0));
            // The other axes follow the arc in proportion to the angle.
            const double whole = first + second;
            const double fraction = whole > 0.0 ? first / whole : 0.0;
            for (int axis = 2; axis < kAxisCount; ++axis) {
                const double value = from.Axis(axis) + (to.Axis(axis) - from.Axis(axis)) * fraction;
                AxisVector axes = split.Point.Axes();
                *axes.AxisPtr(axis) = value;
                split.Point.SetAxes(axes);
            }
            return split;
        }
    }
    // Arcs with a zero or non-finite radius are split here as straight segments too. When the ends
    // coincide or their distance is unknown, the point stays at from.
    const double total = Distance3(from, to);
    if (total > 0.0 && std::isfinite(total)) {
        const double fraction = length / total;
        AxisVector axes = from.Axes();
        for (int axis = 0; axis < kAxisCount; ++axis)
            *axes.AxisPtr(axis) = from.Axis(axis) + (to.Axis(axis) - from.Axis(axis)) * fraction;
        split.Point.SetAxes(axes);
    }
    return split;
}

// ---- Layers

void ImportLayer::SortPaths(bool allowReverse, bool merge, double minDX, double maxDX, double minDY, double maxDY)
{
    std::vector<std::unique_ptr<ImportPath>> ordered;
    ordered.reserve(Paths.size());
    // The order must be complete before the first path is moved out, since it is worked out from
    // the vertices in Paths and the moved entries are null afterwards.
    const std::vector<size_t> order = NearestPathOrder(VertexEnds(Paths), allowReverse);
    for (const size_t entry : order) {
        const size_t index = entry & ~kReversedPath;
        std::unique_ptr<ImportPath> taken = std::move(Paths[index]);
        if (entry & kReversedPath)
            taken->Reverse();
        taken->Mark = 2;
        ordered.push_back(std::move(taken));
    }

    if (merge && !ordered.empty()) {
        std::vector<std::unique_ptr<ImportPath>> merged;
        merged.push_back(std::move(ordered[0]));
        for (size_t i = 1; i < ordered.size(); ++i) {
            ImportPath& current = *merged.back();
            const ImportVertex& end = current.Vertices.back();
            const ImportVertex& start = ordered[i]->Vertices.front();
            const double dx = std::fabs(start.X - end.X);
            const double dy = std::fabs(start.Y - end.Y);
            // The gap must fit the window in X and in Y; Z is not compared. With 0 to 2 in X and 0
            // to 0 in Y, a gap of (1.5, 0) is bridged by a segment and one of (1.5, 0.1) is not.
            // The next path is measured from the end of the merged one.
            if (dx >= minDX - kMergeSlack && dx <= maxDX + kMergeSlack && dy >= minDY - kMergeSlack &&
                dy <= maxDY + kMergeSlack) {
                for (const ImportVertex& vertex : ordered[i]->Vertices)
                    current.Vertices.push_back(vertex);
            } else {
                merged.push_back(std::move(ordered[i]));
            }
        }
        ordered.swap(merged);
    }
    Paths.swap(ordered);
}

// Appends a path to the one before it when the gap is at most tolerance. Only neighbours in Paths
// are compared, so what gets joined depends on the order SortPaths made. The results are new paths
// that receive the vertices alone, not Mark.
void ImportLayer::JoinPaths(double tolerance)
{
    std::vector<std::unique_ptr<ImportPath>> joined;
    bool havePrevious = false;
    ImportVertex previous;
    for (const auto& path : Paths) {
        if (path->Vertices.empty())
            continue;
        if (joined.empty() || Distance3(joined.back()->Vertices.back(), path->Vertices.front()) > tolerance)
            joined.push_back(std::make_unique<ImportPath>());
        ImportPath& out = *joined.back();
        for (const ImportVertex& vertex : path->Vertices) {
            // Drops the repeated point where two paths meet: (0, 0)-(10, 0) and (10, 0)-(10, 5)
            // become three vertices. If either vertex has a bulge both are kept, because dropping
            // one could lose an arc. The first vertex of a result path is kept in any case.
            if (havePrevious && vertex.SameAxes(previous) && vertex.Bulge == 0.0 && previous.Bulge == 0.0 &&
                !out.Vertices.empty())
                continue;
            out.Vertices.push_back(vertex);
            previous = vertex;
            havePrevious = true;
        }
    }
    Paths.swap(joined);
}

// Alternates along each path between cutting for distance and skipping size. A straight path of
// 100 with distance 40, size 4 and firstOffset 10 becomes 0-10, 14-54 and 58-98, and its end lies
// within a tab. Paths is replaced only at the very end, so a false result leaves this layer as it
// was. A distance that is not positive and finite means no tabs, which is not a failure.
bool ImportLayer::AddTabs(double distance, double size, double firstOffset)
{
    if (!(distance > 0.0) || !std::isfinite(distance))
        return true;
    std::vector<std::unique_ptr<ImportPath>> pieces;
    for (const auto& path : Paths) {
        const std::vector<ImportVertex>& v = path->Vertices;
        if (v.empty())
            continue;
        if (v.size() < 2) {
            pieces.push_back(std::make_unique<ImportPath>());
            pieces.back()->Vertices.push_back(v[0]);
            continue;
        }
        auto piece = std::make_unique<ImportPath>();
        piece->Vertices.push_back(v[0]);
        bool cutting = true;
        // used is the length already spent in the current stretch; 40 - 10 = 30 leaves 10 for the
        // first cut.
        double used = distance - firstOffset;
        ImportVertex u = v[0];
        size_t k = 1;
        while (k < v.size()) {
            const ImportVertex& b = v[k];
            double length;
            if (std::fabs(u.Bulge) > kArcThreshold) {
                const BulgeArc arc = BulgeToArc(u.X, u.Y, b.X, b.Y, u.Bulge);
                length = std::fabs(arc.Angle) * std::fabs(arc.Radius);
            } else {
                length = Distance3(u, b);
            }
            const double budget = (cutting ? distance : size) - used;
            // The segment ends inside the current stretch, so the walk moves on to b. A segment of
            // unknown length is passed whole and counts as 0.
            if (!std::isfinite(length) || length < budget) {
                used += std::isfinite(length) ? length : 0.0;
                if (cutting)
                    piece->Vertices.push_back(b);
                u = b;
                ++k;
                continue;
            }
            const SegmentSplit split = SplitBulgeSegment(u, b, std::max(budget, 0.0));
            ImportVertex n = split.Point;
            // n becomes the start of the remaining segment, so it must carry the bulge of the
            // remaining arc; otherwise the next round would measure and split a different curve.
            n.Bulge = split.SecondBulge;
            if (cutting) {
                // This vertex started the whole arc and now starts only the part up to n.
                piece->Vertices.back().Bulge = split.FirstBulge;
                piece->Vertices.push_back(n);
                pieces.push_back(std::move(piece));
                piece = std::make_unique<ImportPath>();
                if (size > 0.0)
                    cutting = false;
                else
                    piece->Vertices.push_back(n); // the next piece starts where this one ended
            } else {
                piece->Vertices.push_back(n);
                cutting = true;
            }
            // Tested inside the walk so that a tiny distance on a long path stops at the limit
            // instead of filling memory first.
            if (pieces.size() > static_cast<size_t>(kMaxTabPieces))
                return false;
            // k is not advanced: the rest of the same segment is examined again, so one long
            // segment can hold several tabs.
            u = n;
            used = 0.0;
        }
        if (cutting && !piece->Vertices.empty())
            pieces.push_back(std::move(piece));
        if (pieces.size() > static_cast<size_t>(kMaxTabPieces))
            return false;
    }
    Paths.swap(pieces);
    return true;
}

// ---- Writer

void ImportWriter::GetExtents(AxisVector& minimum, AxisVector& maximum) const
{
    // These starting values, minimum above maximum, remain when there are no vertices;
    // PreparePaths recognises an empty drawing by them.
    for (int axis = 0; axis < kAxisCount; ++axis) {
        *minimum.AxisPtr(axis) = DBL_MAX;
        *maximum.AxisPtr(axis) = -DBL_MAX;
    }
    for (const auto& layer : layerStore)
        for (const auto& path : layer->Paths)
            path->GetExtents(minimum, maximum);
}

void ImportWriter::SortPaths(bool allowReverse)
{
    for (const auto& layer : layerStore)
        layer->SortPaths(allowReverse, false);
}

void ImportWriter::LinearizeArcs()
{
    for (const auto& layer : layerStore)
        for (const auto& path : layer->Paths)
            path->LinearizeArcs(CurveTolerance);
}

void ImportWriter::CopyXYZToUVW()
{
    // The values are copied as they stand now. MirrorX changes X alone, so a mirror after this
    // call does not reach U.
    for (const auto& layer : layerStore)
        for (const auto& path : layer->Paths)
            for (ImportVertex& vertex : path->Vertices) {
                vertex.U = vertex.X;
                vertex.V = vertex.Y;
                vertex.W = vertex.Z;
            }
}

void ImportWriter::MirrorX(double width)
{
    for (const auto& layer : layerStore)
        for (const auto& path : layer->Paths)
            for (ImportVertex& vertex : path->Vertices)
                vertex.X = width - vertex.X;
}

// The order of the steps matters. Alignment comes first because the sorting starts from the
// origin, and joining needs the sorted neighbours. Tabs come last: JoinPaths would close gaps
// within its tolerance again, and the tab spacing starts anew on each path. Only too many tabs
// make this return false; layers handled before the failing one are then already divided.
bool ImportWriter::PreparePaths()
{
    Offset.Zero();
    if (Extents != 0) {
        AxisVector minimum, maximum;
        GetExtents(minimum, maximum);
        // Imported vertices leave A to W unset, so the alignment depends on
        // the X and Y extents alone.
        const bool known = std::isfinite(minimum.X) && std::isfinite(maximum.X) && std::isfinite(minimum.Y) &&
                           std::isfinite(maximum.Y) && minimum.X <= maximum.X && minimum.Y <= maximum.Y;
        if (known) {
            // Moves the chosen corner, or for 3 the centre, of the box to the origin. With X from
            // 20 to 60 and Y from 10 to 30, 4 gives the offset (-20, -10) and 3 gives (-40, -20).
            // Other values leave the offset at 0.
            switch (Extents) {
            case 1: Offset.X = -minimum.X; Offset.Y = -maximum.Y; break;
            case 2: Offset.X = -maximum.X; Offset.Y = -maximum.Y; break;
            case 3:
                Offset.X = -(minimum.X + maximum.X) / 2.0;
                Offset.Y = -(minimum.Y + maximum.Y) / 2.0;
                break;
            case 4: Offset.X = -minimum.X; Offset.Y = -minimum.Y; break;
            case 5: Offset.X = -maximum.X; Offset.Y = -minimum.Y; break;
            default: break;
            }
            for (const auto& layer : layerStore)
                for (const auto& path : layer->Paths)
                    path->Offset(Offset);
        }
    }
    SortPaths(true);
    for (const auto& layer : layerStore)
        layer->JoinPaths(kJoinTolerance);
    if (Mode == 0 && TabEnabled && TabDistance > 0.0) {
        // The first tab starts after a quarter of the distance, so with TabDistance 40 a path of
        // only 30 still gets one, at 10.
        const double first = TabSize > 0.0 ? TabDistance * 0.25 : 0.0;
        for (const auto& layer : layerStore)
            if (!layer->AddTabs(TabDistance, TabSize, first)) {
                Fail("Too many holding tabs in layer \"" + layer->Name + "\": a tab distance of " +
                     juce::String(TabDistance) + " makes more than " + juce::String(kMaxTabPieces) + " pieces");
                return false;
            }
    }
    return true;
}
