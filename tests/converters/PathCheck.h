#pragma once
// Checks that the tool path an interpreter took from written G-code follows
// the paths given to the writer: every cutting point lies on a segment or an
// arc of the input (within a tolerance, in drawing X/Y after Scale), and
// every input vertex is reached.
#include "ConverterTestSupport.h"
#include "converters/writer/ImportWriter.h"

#include <cmath>
#include <string>

namespace convtest {

// Machine axes back to the drawing's X, Y, Z for a writer's Plane.
inline Vec3 DrawingPoint(const AxisVector& machine, int plane)
{
    switch (plane) {
    case 1: return {machine.Z, machine.X, machine.Y};
    case 2: return {machine.Y, machine.Z, machine.X};
    default: return {machine.X, machine.Y, machine.Z};
    }
}

inline double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

inline double DistanceToArc(double px, double py, double ax, double ay, double bx, double by, double bulge)
{
    const BulgeArc arc = BulgeToArc(ax, ay, bx, by, bulge);
    const double twoPi = 6.283185307179586;
    const double a0 = std::atan2(ay - arc.CenterY, ax - arc.CenterX);
    const double aq = std::atan2(py - arc.CenterY, px - arc.CenterX);
    double along = (aq - a0) * (arc.Angle >= 0.0 ? 1.0 : -1.0);
    along = std::fmod(std::fmod(along, twoPi) + twoPi, twoPi);
    const double toEnds = std::min(std::hypot(px - ax, py - ay), std::hypot(px - bx, py - by));
    if (along <= std::fabs(arc.Angle) + 1e-9)
        return std::min(toEnds, std::fabs(std::hypot(px - arc.CenterX, py - arc.CenterY) - std::fabs(arc.Radius)));
    return toEnds;
}

// Distance of a drawing point from the nearest segment of any path.
inline double DistanceToPaths(const ImportWriter& writer, double px, double py)
{
    double best = 1e300;
    for (const ImportLayer* layer : writer.Layers())
        for (const auto& path : layer->Paths) {
            const auto& v = path->Vertices;
            const double s = writer.Scale;
            if (v.size() == 1)
                best = std::min(best, std::hypot(px - v[0].X * s, py - v[0].Y * s));
            for (size_t k = 0; k + 1 < v.size(); ++k) {
                const double ax = v[k].X * s, ay = v[k].Y * s, bx = v[k + 1].X * s, by = v[k + 1].Y * s;
                const double d = std::fabs(v[k].Bulge) > 1e-10 ? DistanceToArc(px, py, ax, ay, bx, by, v[k].Bulge)
                                                               : DistanceToSegment(px, py, ax, ay, bx, by);
                best = std::min(best, d);
            }
        }
    return best;
}

// The interpreter ran the program to its end and its cutting points (kinds
// 3 and 4) follow the writer's paths; every vertex is reached by some point
// (the interpreter passes over moves shorter than about a micrometre).
inline void ExpectPathFollowsInput(const ImportWriter& writer, const InterpretedProgram& run, double tolerance,
                                   double vertexTolerance, const std::string& name)
{
    EXPECT_EQ(-1, run.result) << name << ": " << run.errorText;
    EXPECT_TRUE(run.errorText.isEmpty()) << name << ": " << run.errorText;
    int cutting = 0;
    for (const PathPoint& point : run.points) {
        if (point.kind != 3 && point.kind != 4)
            continue;
        ++cutting;
        const Vec3 p = DrawingPoint(point.position, writer.Plane);
        EXPECT_LE(DistanceToPaths(writer, p.x, p.y), tolerance)
            << name << ": program line " << point.line + 1 << " at " << p.x << ", " << p.y;
    }
    EXPECT_GT(cutting, 0) << name;
    for (const ImportLayer* layer : writer.Layers())
        for (const auto& path : layer->Paths)
            for (const ImportVertex& vertex : path->Vertices) {
                double nearest = 1e300;
                for (const PathPoint& point : run.points) {
                    const Vec3 p = DrawingPoint(point.position, writer.Plane);
                    nearest = std::min(nearest, std::hypot(p.x - vertex.X * writer.Scale, p.y - vertex.Y * writer.Scale));
                }
                EXPECT_LE(nearest, vertexTolerance) << name << ": vertex " << vertex.X << ", " << vertex.Y << " not reached";
            }
}

} // namespace convtest
