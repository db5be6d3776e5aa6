#pragma once
// Gerber apertures: the standard shapes C, R, O and P, with their pad, hole
// and pen outlines in millimetres, centred on (0, 0). Macro apertures derive
// from the same base (GerberMacro.h).
#include "core/AxisVector.h"

#include <vector>

// A polygon or point sequence in millimetres. z is 0, except in macro
// primitives where it carries the exposure (1 dark, -1 clear).
using GerberPointList = std::vector<Vec3>;

// Round outlines never get more vertices than this, whatever the radius and
// the chord tolerance: a hostile size must not make a huge polygon.
inline constexpr int kGerberMaxCircleVertices = 1024;
// Regular polygons (macro polygons) are capped likewise.
inline constexpr int kGerberMaxPolygonVertices = 1024;
// The vertices a polygon aperture (P) may have.
inline constexpr int kGerberMinPolygonApertureVertices = 3;
inline constexpr int kGerberMaxPolygonApertureVertices = 12;
// Largest magnitude of a coordinate or size in millimetres (ten kilometres):
// larger values are refused, which keeps the integer polygon coordinates far
// from overflow.
inline constexpr double kGerberMaxLength = 1e7;

// Vertex count of a circle of radius r drawn with the chord tolerance t:
// max(12, ceil(2 pi / acos(1 - t / r))), 12 when that is no finite number,
// at most kGerberMaxCircleVertices.
int GerberCircleVertexCount(double radius, double tolerance);

// Appends the circle polygon of radius r around (cx, cy), counter-clockwise
// from +X, with the given z on every point.
void AppendGerberCircle(GerberPointList& points, double radius, double tolerance,
                        double cx = 0.0, double cy = 0.0, double z = 0.0);

// Vertex count of a polygon whose sides touch a circle of radius r and
// whose corners reach at most `reach` beyond it: a multiple of four, at
// least 12, at most kGerberMaxCoverVertices (beyond which the corners reach
// further: a micrometre's reach holds up to a radius of 13 mm).
int GerberCoverVertexCount(double radius, double reach);
// Many copies of a huge round pen or pad lying over one another cost their
// union the square of their vertices.
inline constexpr int kGerberMaxCoverVertices = 256;

// Appends that polygon around (cx, cy), counter-clockwise; its sides touch
// the circle at +X, +Y, -X and -Y, so it holds the whole circle.
void AppendGerberCoveringCircle(GerberPointList& points, double radius, double reach, double cx = 0.0,
                                double cy = 0.0);

// The same for an oval of sizeX by sizeY about the origin: its straight
// sides on the true ones, its round ends polygons that touch their circles.
void AppendGerberCoveringOval(GerberPointList& points, double sizeX, double sizeY, double reach);

// Vertex count of a polygon with its corners on a circle of radius r and
// its sides at most `depth` inside it (at least 12, at most
// kGerberMaxCircleVertices).
int GerberChordVertexCount(double radius, double depth);

// Turns every point counter-clockwise by `degrees` about (cx, cy); nothing
// when the angle is 0 or there is no list.
void RotatePoints(GerberPointList* points, double degrees, double cx, double cy);

class GerberAperture {
public:
    enum Type { Macro = 1, Circle = 2, Rectangle = 3, Oval = 4, Polygon = 5 };

    virtual ~GerberAperture() = default;
    virtual int GetType() const = 0;
    // Appends the pad outline.
    virtual void GetFlashOutline(GerberPointList& points, double tolerance) const = 0;
    // Appends the outline of the pad's hole; nothing when there is none.
    virtual void GetHoleOutline(GerberPointList& points, double tolerance) const = 0;
    // Appends the outline of the pen that draws tracks; false when the
    // aperture cannot draw.
    virtual bool GetStrokeOutline(GerberPointList& points, double tolerance) const = 0;

    int dCode = -1;
};

// The hole of a standard aperture: none when holeX is not positive; the
// rectangle holeX by holeY when both are positive; else a circle of diameter
// holeX.
struct GerberHole {
    double holeX = 0.0;
    double holeY = 0.0;
    void Append(GerberPointList& points, double tolerance) const;
};

// The standard apertures, each with its optional hole.
class GerberStandardAperture : public GerberAperture {
public:
    void GetHoleOutline(GerberPointList& points, double tolerance) const override { hole.Append(points, tolerance); }

    GerberHole hole;
};

class GerberApertureCircle : public GerberStandardAperture {
public:
    int GetType() const override { return Circle; }
    void GetFlashOutline(GerberPointList& points, double tolerance) const override;
    bool GetStrokeOutline(GerberPointList& points, double tolerance) const override;

    double diameter = 0.0;
};

class GerberApertureRectangle : public GerberStandardAperture {
public:
    int GetType() const override { return Rectangle; }
    void GetFlashOutline(GerberPointList& points, double tolerance) const override;
    bool GetStrokeOutline(GerberPointList& points, double tolerance) const override;

    double sizeX = 0.0;
    double sizeY = 0.0;
};

class GerberApertureOval : public GerberStandardAperture {
public:
    int GetType() const override { return Oval; }
    void GetFlashOutline(GerberPointList& points, double tolerance) const override;
    bool GetStrokeOutline(GerberPointList& points, double tolerance) const override;

    double sizeX = 0.0;
    double sizeY = 0.0;
};

class GerberAperturePoly : public GerberStandardAperture {
public:
    int GetType() const override { return Polygon; }
    void GetFlashOutline(GerberPointList& points, double tolerance) const override;
    void GetHoleOutline(GerberPointList& points, double tolerance) const override;
    bool GetStrokeOutline(GerberPointList& points, double tolerance) const override;

    double outerDiameter = 0.0;
    int vertexCount = 0;
    double rotation = 0.0;  // degrees
};
