/*
 * Holds the geometry that importers build up, vertices in paths and paths in layers, and turns a
 * bulge segment into centre, radius and tangent directions. The adding methods append at the end
 * of a path, and values a caller does not give keep their unset default. Each bulge belongs to the
 * segment that starts at its vertex, so code that reorders vertices has to move the bulges as
 * well, as Reverse does.
 */
#include "converters/writer/ImportGeometry.h"

#include <algorithm>
#include <cmath>

void ImportVertex::SetAxes(const AxisVector& axes)
{
    X = axes.X;
    Y = axes.Y;
    Z = axes.Z;
    A = axes.A;
    B = axes.B;
    C = axes.C;
    U = axes.U;
    V = axes.V;
    W = axes.W;
}

bool ImportVertex::SameAxes(const ImportVertex& other) const
{
    const AxisVector a = Axes();
    const AxisVector b = other.Axes();
    for (int i = 0; i < kAxisCount; ++i) {
        const double x = a.GetAxis(i);
        const double y = b.GetAxis(i);
        // NaN never equals itself, so two unset axes need their own test. The bulge is not
        // compared.
        if (!(x == y || (std::isnan(x) && std::isnan(y))))
            return false;
    }
    return true;
}

void ImportPath::AddVertexCopy(const AxisVector& axes, double bulge)
{
    ImportVertex vertex;
    vertex.SetAxes(axes);
    vertex.Bulge = bulge;
    Vertices.push_back(vertex);
}

void ImportPath::AddVertex(const Vec3& point, double bulge)
{
    AddXYZ(point.x, point.y, point.z, bulge);
}

void ImportPath::AddPoint(const Vec3* point, double bulge)
{
    if (point != nullptr)
        AddVertex(*point, bulge);
}

void ImportPath::AddXYZ(double x, double y, double z, double bulge)
{
    ImportVertex vertex;
    vertex.X = x;
    vertex.Y = y;
    vertex.Z = z;
    vertex.Bulge = bulge;
    Vertices.push_back(vertex);
}

void ImportPath::Reverse()
{
    std::reverse(Vertices.begin(), Vertices.end());
    const size_t count = Vertices.size();
    // After the swap, the bulge of segment k sits on vertex k + 1. Going upwards reads it before
    // it is overwritten: bulges 0.5, 0.2, 0 become -0.2, -0.5, 0.
    for (size_t k = 0; k < count; ++k)
        Vertices[k].Bulge = k + 1 < count ? -Vertices[k + 1].Bulge : 0.0;
}

ImportPath& ImportLayer::AddPath()
{
    // The vector holds pointers, so its growth moves no path and earlier references stay valid.
    Paths.push_back(std::make_unique<ImportPath>());
    return *Paths.back();
}

BulgeArc BulgeToArc(double x1, double y1, double x2, double y2, double bulge)
{
    constexpr double kHalfPi = 1.5707963267948966;
    BulgeArc arc;
    const double chord = std::hypot(x2 - x1, y2 - y1);
    const double half = 2.0 * std::atan(bulge);
    arc.Angle = 4.0 * std::atan(bulge);
    const double sinHalf = std::sin(half);
    double radius = sinHalf != 0.0 ? std::fabs(chord / (2.0 * sinHalf)) : 0.0;
    const double sagitta = std::fabs(chord / 2.0 * bulge);
    const double direction = std::atan2(y2 - y1, x2 - x1);
    const double sign = bulge > 0.0 ? 1.0 : (bulge < 0.0 ? -1.0 : 0.0);
    // Beyond half a turn the sagitta exceeds the radius and the centre changes sides. From (0,0)
    // to (2,0) with bulge 1, both are 1 and the centre is (1,0).
    const double toCentre = sign * (radius - sagitta);
    arc.CenterX = (x1 + x2) / 2.0 - std::sin(direction) * toCentre;
    arc.CenterY = (y1 + y2) / 2.0 + std::cos(direction) * toCentre;
    // The sign is set after the centre is computed, which needs the positive radius.
    if (std::fabs(half) > kHalfPi)
        radius = -radius;
    arc.Radius = radius;
    arc.StartDirection = AngleOfXY((arc.CenterY - y1) * sign, -(arc.CenterX - x1) * sign);
    arc.EndDirection = AngleOfXY((arc.CenterY - y2) * sign, -(arc.CenterX - x2) * sign);
    return arc;
}
