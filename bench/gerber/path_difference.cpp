// path_difference OLD.ngc NEW.ngc [TOOL_DIAMETER]
//
// How far two programs of one Gerber import lie apart: the cutting moves of
// each (G01 in X and Y at the cutting depth, a traverse or a lift ending a
// path) are read as polylines, and it prints
//   - the largest distance from a point of either program's paths to the
//     other program's paths (its vertices and the middles of its segments)
//     and where it is; paths shorter than 0.1 mm are not measured from
//     (only to), left out of the areas below and counted apart: they circle
//     pinholes of the grown copper, spots where the tool just fits between
//     copper, which close or open with a few micrometres of its outline,
//   - the milled area of each (every path swept by the round tool of the
//     given diameter, default 0.2 mm) and the area milled by only one of them,
//   - the keep-out, the copper that each leaves standing inside the box of
//     both programs' paths: the area of the old keep-out that the new
//     program mills, and of the new keep-out that the old one mills, and
//     how wide the widest place of each such area is (the diameter of the
//     largest circle it holds: how far one program cuts into what the other
//     leaves).
// The area milled by one only is also given as the mean shift of the paths
// it stands for (half of it over their length). The areas are made strip
// by strip across the board (kStripWidth), each strip's widest places within
// a margin round it. Built with the polygon
// library the importer uses (libpolyclipping); areas in square millimetres,
// distances in millimetres.
#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kScale = 1e6; // integer units per millimetre

struct Point {
    double x, y;
};
using Polyline = std::vector<Point>;

// The value of the letter's word in a G-code line, if it has one.
bool Word(const std::string& line, char letter, double& value)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != letter)
            continue;
        char* end = nullptr;
        value = std::strtod(line.c_str() + i + 1, &end);
        return end != line.c_str() + i + 1;
    }
    return false;
}

// The cutting paths of a program: runs of G01 moves in X or Y below the
// height the path started from.
std::vector<Polyline> ReadPaths(const char* file)
{
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        std::exit(2);
    }
    std::vector<Polyline> paths;
    Polyline path;
    double x = 0, y = 0, z = 1e9;
    std::string line;
    auto finish = [&] {
        if (path.size() >= 2)
            paths.push_back(path);
        path.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '(' || line[0] == '%')
            continue;
        const bool rapid = line.rfind("G00", 0) == 0 || line.rfind("G0 ", 0) == 0;
        const bool feed = line.rfind("G01", 0) == 0 || line.rfind("G1 ", 0) == 0;
        if (!rapid && !feed)
            continue;
        double nx = x, ny = y, nz = z;
        const bool hasX = Word(line, 'X', nx), hasY = Word(line, 'Y', ny), hasZ = Word(line, 'Z', nz);
        if (rapid || (hasZ && nz > z)) {
            finish();
        } else if (hasX || hasY) {
            if (path.empty())
                path.push_back({x, y});
            path.push_back({nx, ny});
        }
        x = nx;
        y = ny;
        z = nz;
    }
    finish();
    return paths;
}

struct Segment {
    Point a, b;
};

// The segments of a set of paths on a grid, for the nearest distance to them.
class SegmentGrid {
public:
    SegmentGrid(const std::vector<Polyline>& paths, double cellSize) : cell(cellSize)
    {
        for (const Polyline& p : paths)
            for (size_t i = 1; i < p.size(); ++i)
                segments.push_back({p[i - 1], p[i]});
        for (size_t s = 0; s < segments.size(); ++s) {
            const Segment& g = segments[s];
            const long x0 = Cell(std::min(g.a.x, g.b.x)), x1 = Cell(std::max(g.a.x, g.b.x));
            const long y0 = Cell(std::min(g.a.y, g.b.y)), y1 = Cell(std::max(g.a.y, g.b.y));
            for (long cx = x0; cx <= x1; ++cx)
                for (long cy = y0; cy <= y1; ++cy)
                    cells[Key(cx, cy)].push_back(s);
        }
    }

    // The distance from p to the nearest segment, searched in growing rings
    // of cells; infinity when there are none.
    double Nearest(const Point& p) const
    {
        double best = std::numeric_limits<double>::infinity();
        const long cx = Cell(p.x), cy = Cell(p.y);
        for (long ring = 0; ring < 4096; ++ring) {
            for (long dx = -ring; dx <= ring; ++dx)
                for (long dy = -ring; dy <= ring; ++dy) {
                    if (std::max(std::labs(dx), std::labs(dy)) != ring)
                        continue;
                    auto found = cells.find(Key(cx + dx, cy + dy));
                    if (found == cells.end())
                        continue;
                    for (size_t s : found->second)
                        best = std::min(best, Distance(p, segments[s]));
                }
            // Cells beyond this ring lie at least ring * cell away.
            if (best <= static_cast<double>(ring) * cell)
                break;
        }
        return best;
    }

private:
    long Cell(double v) const { return static_cast<long>(std::floor(v / cell)); }
    static long long Key(long x, long y) { return (static_cast<long long>(x) << 32) ^ (y & 0xffffffffLL); }
    static double Distance(const Point& p, const Segment& s)
    {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(s.a.x + t * dx - p.x, s.a.y + t * dy - p.y);
    }

    double cell;
    std::vector<Segment> segments;
    std::unordered_map<long long, std::vector<size_t>> cells;
};

// The length of a polyline (mm).
double LengthOf(const Polyline& p)
{
    double length = 0.0;
    for (size_t i = 1; i < p.size(); ++i)
        length += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return length;
}

// The paths of 0.1 mm or longer; `crumbs` counts the others.
std::vector<Polyline> WithoutCrumbs(const std::vector<Polyline>& paths, size_t& crumbs)
{
    std::vector<Polyline> kept;
    for (const Polyline& p : paths) {
        if (LengthOf(p) < 0.1)
            ++crumbs;
        else
            kept.push_back(p);
    }
    return kept;
}

// The point of `from` farthest from `to`, and its distance.
struct Farthest {
    double distance = 0;
    Point at{0, 0};
};

Farthest FarthestFrom(const std::vector<Polyline>& from, const SegmentGrid& to)
{
    Farthest farthest;
    auto consider = [&](const Point& q) {
        const double d = to.Nearest(q);
        if (d > farthest.distance)
            farthest = {d, q};
    };
    for (const Polyline& p : from)
        for (size_t i = 0; i < p.size(); ++i) {
            consider(p[i]);
            if (i + 1 < p.size())
                consider({(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2});
        }
    return farthest;
}

ClipperLib::IntPoint ToInt(const Point& q)
{
    return {static_cast<ClipperLib::cInt>(std::llround(q.x * kScale)), static_cast<ClipperLib::cInt>(std::llround(q.y * kScale))};
}

// The area every path sweeps with the round tool, made only from the parts
// of the paths whose segments reach between x0 and x1: a part ends outside
// that range, so its round cap there reaches no further in than the tool's
// radius, and the area is exact from x0 + radius to x1 - radius.
ClipperLib::Paths Milled(const std::vector<Polyline>& paths, double toolRadius, double x0, double x1)
{
    ClipperLib::ClipperOffset tool(2.0, 0.0005 * kScale);
    for (const Polyline& p : paths) {
        ClipperLib::Path part;
        for (size_t i = 1; i < p.size(); ++i) {
            if (std::max(p[i - 1].x, p[i].x) < x0 || std::min(p[i - 1].x, p[i].x) > x1) {
                if (!part.empty())
                    tool.AddPath(part, ClipperLib::jtRound, ClipperLib::etOpenRound);
                part.clear();
                continue;
            }
            if (part.empty())
                part.push_back(ToInt(p[i - 1]));
            part.push_back(ToInt(p[i]));
        }
        if (!part.empty())
            tool.AddPath(part, ClipperLib::jtRound, ClipperLib::etOpenRound);
    }
    ClipperLib::Paths milled;
    tool.Execute(milled, toolRadius * kScale);
    return milled;
}

ClipperLib::Paths Rectangle(double x0, double y0, double x1, double y1)
{
    return {{ToInt({x0, y0}), ToInt({x1, y0}), ToInt({x1, y1}), ToInt({x0, y1})}};
}

double AreaOf(const ClipperLib::Paths& polygons)
{
    double area = 0;
    for (const auto& p : polygons)
        area += ClipperLib::Area(p);
    return area / (kScale * kScale);
}

ClipperLib::Paths Combine(const ClipperLib::Paths& a, const ClipperLib::Paths& b, ClipperLib::ClipType type)
{
    ClipperLib::Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

// The diameter of the largest circle within the polygons, to half a
// micrometre (the largest shrink that leaves anything of them, doubled),
// and a point near its centre.
struct Widest {
    double diameter = 0;
    Point at{0, 0};
};

Widest WidestPlace(const ClipperLib::Paths& polygons)
{
    Widest widest;
    auto anyLeft = [&polygons, &widest](double r) {
        ClipperLib::ClipperOffset shrink(2.0, 0.0005 * kScale);
        shrink.AddPaths(polygons, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths left;
        shrink.Execute(left, -r * kScale);
        if (!left.empty() && !left[0].empty())
            widest.at = {left[0][0].X / kScale, left[0][0].Y / kScale};
        return !left.empty();
    };
    double inside = 0.0, outside = 1.0;
    if (polygons.empty() || !anyLeft(0.00025))
        return widest;
    while (anyLeft(outside))
        outside *= 2;
    while (outside - inside > 0.00025) {
        const double r = (inside + outside) / 2;
        (anyLeft(r) ? inside : outside) = r;
    }
    anyLeft(inside);
    widest.diameter = 2 * inside;
    return widest;
}

// The areas of the comparison (mm2) and the widest places of the cuts
// into each program's keep-out.
struct Areas {
    double oldMilled = 0, newMilled = 0, milledOnce = 0, oldKept = 0, newKept = 0, newInOld = 0, oldInNew = 0;
    Widest newIntoOld, oldIntoNew;
};

// Strips of the board this wide (mm) are compared one at a time: the
// polygon library's sweep over a whole board's milled area visits every
// edge across it at every step, and takes hours on the largest boards.
constexpr double kStripWidth = 4.0;
// Each strip's areas are made within this much more on both sides (mm), so
// that the widest places are measured whole up to twice as wide.
constexpr double kStripMargin = 0.5;

Areas AreasInStrips(const std::vector<Polyline>& oldPaths, const std::vector<Polyline>& newPaths, double toolRadius)
{
    Areas areas;
    // The keep-out: what the tool leaves inside the box of all milled area.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const auto* set : {&oldPaths, &newPaths})
        for (const Polyline& p : *set)
            for (const Point& q : p) {
                minX = std::min(minX, q.x - toolRadius);
                maxX = std::max(maxX, q.x + toolRadius);
                minY = std::min(minY, q.y - toolRadius);
                maxY = std::max(maxY, q.y + toolRadius);
            }
    if (!(minX < maxX))
        return areas;
    auto wider = [](Widest& widest, const Widest& other) {
        if (other.diameter > widest.diameter)
            widest = other;
    };
    for (double x0 = minX; x0 < maxX; x0 += kStripWidth) {
        const double x1 = std::min(x0 + kStripWidth, maxX);
        const double w0 = std::max(x0 - kStripMargin, minX), w1 = std::min(x1 + kStripMargin, maxX);
        const ClipperLib::Paths window = Rectangle(w0, minY, w1, maxY), strip = Rectangle(x0, minY, x1, maxY);
        // Parts of the paths out to a tool's radius beyond the window
        // (and a little for rounding) mill the window exactly.
        const double reach = toolRadius + 0.01;
        const ClipperLib::Paths oldMilled =
            Combine(Milled(oldPaths, toolRadius, w0 - reach, w1 + reach), window, ClipperLib::ctIntersection);
        const ClipperLib::Paths newMilled =
            Combine(Milled(newPaths, toolRadius, w0 - reach, w1 + reach), window, ClipperLib::ctIntersection);
        const ClipperLib::Paths oldKept = Combine(window, oldMilled, ClipperLib::ctDifference);
        const ClipperLib::Paths newKept = Combine(window, newMilled, ClipperLib::ctDifference);
        const ClipperLib::Paths newCutsOldKept = Combine(oldKept, newMilled, ClipperLib::ctIntersection);
        const ClipperLib::Paths oldCutsNewKept = Combine(newKept, oldMilled, ClipperLib::ctIntersection);
        auto inStrip = [&strip](const ClipperLib::Paths& polygons) {
            return AreaOf(Combine(polygons, strip, ClipperLib::ctIntersection));
        };
        areas.oldMilled += inStrip(oldMilled);
        areas.newMilled += inStrip(newMilled);
        areas.milledOnce += inStrip(Combine(oldMilled, newMilled, ClipperLib::ctXor));
        areas.oldKept += inStrip(oldKept);
        areas.newKept += inStrip(newKept);
        areas.newInOld += inStrip(newCutsOldKept);
        areas.oldInNew += inStrip(oldCutsNewKept);
        wider(areas.newIntoOld, WidestPlace(newCutsOldKept));
        wider(areas.oldIntoNew, WidestPlace(oldCutsNewKept));
    }
    return areas;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: path_difference OLD.ngc NEW.ngc [TOOL_DIAMETER]\n";
        return 2;
    }
    const double toolRadius = (argc > 3 ? std::atof(argv[3]) : 0.2) / 2;
    const std::vector<Polyline> oldPaths = ReadPaths(argv[1]), newPaths = ReadPaths(argv[2]);
    size_t oldCrumbs = 0, newCrumbs = 0;
    const std::vector<Polyline> oldLong = WithoutCrumbs(oldPaths, oldCrumbs), newLong = WithoutCrumbs(newPaths, newCrumbs);
    const SegmentGrid oldGrid(oldPaths, 1.0), newGrid(newPaths, 1.0);
    const Farthest oldToNew = FarthestFrom(oldLong, newGrid), newToOld = FarthestFrom(newLong, oldGrid);

    const Areas areas = AreasInStrips(oldLong, newLong, toolRadius);
    size_t oldVertices = 0, newVertices = 0;
    double oldLength = 0.0;
    for (const Polyline& p : oldPaths) {
        oldVertices += p.size();
        oldLength += LengthOf(p);
    }
    for (const Polyline& p : newPaths)
        newVertices += p.size();

    std::printf("paths: old %zu (%zu points, %.1f mm long, %zu under 0.1 mm), new %zu (%zu points, %zu under 0.1 mm)\n",
                oldPaths.size(), oldVertices, oldLength, oldCrumbs, newPaths.size(), newVertices, newCrumbs);
    std::printf("largest distance: old to new %.6f mm, new to old %.6f mm (at %.4f %.4f and %.4f %.4f)\n",
                oldToNew.distance, newToOld.distance, oldToNew.at.x, oldToNew.at.y, newToOld.at.x, newToOld.at.y);
    // A path moved sideways by d changes the milled area along both its
    // sides: about twice its length times d.
    std::printf("milled area: old %.4f mm2, new %.4f mm2, milled by one only %.4f mm2 (a mean shift of %.6f mm)\n",
                areas.oldMilled, areas.newMilled, areas.milledOnce, oldLength > 0 ? areas.milledOnce / (2 * oldLength) : 0.0);
    std::printf("keep-out: old %.4f mm2, new %.4f mm2; milled by new in old's %.4f mm2, by old in new's %.4f mm2\n",
                areas.oldKept, areas.newKept, areas.newInOld, areas.oldInNew);
    const Widest& newIntoOld = areas.newIntoOld;
    const Widest& oldIntoNew = areas.oldIntoNew;
    std::printf("widest cut into the other's keep-out: new into old's %.4f mm, old into new's %.4f mm (at %.4f %.4f "
                "and %.4f %.4f)\n",
                newIntoOld.diameter, oldIntoNew.diameter, newIntoOld.at.x, newIntoOld.at.y, oldIntoNew.at.x,
                oldIntoNew.at.y);
    return 0;
}
