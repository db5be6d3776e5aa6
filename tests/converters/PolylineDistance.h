#pragma once
// Distances between point sets and polylines, for comparing imported paths
// with the geometry an outside reader made of the same file.
#include "converters/writer/ImportGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace convtest {

struct Point2 {
    double x = 0.0, y = 0.0;
};
using Polyline2 = std::vector<Point2>;

inline double SegmentDistance(const Point2& p, const Point2& a, const Point2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// The distance from p to the nearest segment (or lone point) of the lines.
inline double DistanceToLines(const Point2& p, const std::vector<Polyline2>& lines)
{
    double best = HUGE_VAL;
    for (const Polyline2& line : lines) {
        if (line.size() == 1)
            best = std::min(best, std::hypot(line[0].x - p.x, line[0].y - p.y));
        for (size_t k = 1; k < line.size(); ++k)
            best = std::min(best, SegmentDistance(p, line[k - 1], line[k]));
    }
    return best;
}

// The largest distance of a point of `from` to the lines of `to`.
inline double LargestDistance(const std::vector<Polyline2>& from, const std::vector<Polyline2>& to)
{
    double worst = 0.0;
    for (const Polyline2& line : from)
        for (const Point2& p : line)
            worst = std::max(worst, DistanceToLines(p, to));
    return worst;
}

// A path as a polyline in X and Y, its arcs sampled every degree.
inline Polyline2 Sampled(const ImportPath& path, double scale = 1.0)
{
    Polyline2 line;
    for (size_t k = 0; k < path.Vertices.size(); ++k) {
        const ImportVertex& v = path.Vertices[k];
        line.push_back({v.X * scale, v.Y * scale});
        if (k + 1 < path.Vertices.size() && std::fabs(v.Bulge) > 1e-10) {
            const ImportVertex& w = path.Vertices[k + 1];
            const BulgeArc arc = BulgeToArc(v.X, v.Y, w.X, w.Y, v.Bulge);
            const double r = std::fabs(arc.Radius);
            const double a0 = std::atan2(v.Y - arc.CenterY, v.X - arc.CenterX);
            const int steps = std::max(2, static_cast<int>(std::fabs(arc.Angle) * 180 / 3.141592653589793));
            for (int s = 1; s < steps; ++s) {
                const double a = a0 + arc.Angle * s / steps;
                line.push_back({(arc.CenterX + r * std::cos(a)) * scale, (arc.CenterY + r * std::sin(a)) * scale});
            }
        }
    }
    return line;
}

inline Point2 LeastCorner(const std::vector<Polyline2>& lines)
{
    Point2 least{HUGE_VAL, HUGE_VAL};
    for (const Polyline2& line : lines)
        for (const Point2& p : line) {
            least.x = std::min(least.x, p.x);
            least.y = std::min(least.y, p.y);
        }
    return least;
}

inline void Shift(std::vector<Polyline2>& lines, double dx, double dy)
{
    for (Polyline2& line : lines)
        for (Point2& p : line) {
            p.x += dx;
            p.y += dy;
        }
}

} // namespace convtest
