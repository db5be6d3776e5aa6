#pragma once
// The geometry an importer collects for ImportWriter: named layers of paths,
// each path a list of nine-axis vertices with arc bulges.
//
// A vertex's bulge describes the segment from it to the next vertex: 0 for a
// straight segment, otherwise the tangent of a quarter of the arc's included
// angle, positive for counter-clockwise (the DXF convention). The last
// vertex's bulge is not used. Coordinates are in drawing units until the
// writer multiplies them by its Scale; NaN means "not given".
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

struct ImportVertex {
    double X = kAxisUnset, Y = kAxisUnset, Z = kAxisUnset;
    double A = kAxisUnset, B = kAxisUnset, C = kAxisUnset;
    double U = kAxisUnset, V = kAxisUnset, W = kAxisUnset;
    double Bulge = 0.0;

    AxisVector Axes() const { return {X, Y, Z, A, B, C, U, V, W}; }
    void SetAxes(const AxisVector& axes);
    // Axis 0 to 8 (X to W); any other index reads 0 and writes nowhere.
    double Axis(int index) const { return Axes().GetAxis(index); }
    // The nine values equal (two NaN count as equal).
    bool SameAxes(const ImportVertex& other) const;
};

struct ImportPath {
    int Mark = 0; // ordering mark of ImportLayer::SortPaths
    std::vector<ImportVertex> Vertices;

    // Appends the nine values with the bulge.
    void AddVertexCopy(const AxisVector& axes, double bulge);
    void AddVertexCopy(const ImportVertex& vertex) { Vertices.push_back(vertex); }
    // Appends x, y, z of the point with the bulge; A to W not given.
    void AddVertex(const Vec3& point, double bulge);
    // As AddVertex; nothing for a missing point.
    void AddPoint(const Vec3* point, double bulge);
    void AddXYZ(double x, double y, double z, double bulge);

    int Count() const { return static_cast<int>(Vertices.size()); }
    bool IsEmpty() const { return Vertices.empty(); }

    // Reverses the vertex order; every bulge moves to the vertex that now
    // starts its segment and changes sign, so each arc keeps its geometry.
    void Reverse();
};

struct ImportLayer {
    juce::String Name;
    int ToolNumber = 0;
    double ToolDiameter = 0.0;
    std::vector<std::unique_ptr<ImportPath>> Paths;

    // A new empty path at the end; the reference stays valid while the layer
    // lives and its paths are not replaced.
    ImportPath& AddPath();
    int CountPaths() const { return static_cast<int>(Paths.size()); }
};

// An arc given by its end points and bulge.
struct BulgeArc {
    double Radius = 0.0;     // negative for arcs of more than half a turn
    double CenterX = 0.0;
    double CenterY = 0.0;
    double Angle = 0.0;      // included angle, radians, signed as the bulge
    double StartDirection = 0.0; // tangent direction at the start, radians in [0, 2 pi)
    double EndDirection = 0.0;   // tangent direction at the end
};

BulgeArc BulgeToArc(double x1, double y1, double x2, double y2, double bulge);
