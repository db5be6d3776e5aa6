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

    // ---- Preparation (PathPreparation.cpp)
    // Adds the nine offsets to every vertex (NaN stays NaN).
    void Offset(const AxisVector& offsets);
    // Widens the bounds by every vertex and by the extreme points of every
    // arc segment (bulge above 3.2e-5). A NaN value makes its bound NaN; the
    // next number replaces a NaN bound.
    void GetExtents(AxisVector& minimum, AxisVector& maximum) const;
    // Replaces every arc (bulge above 1e-10) by chords that leave the arc by
    // at most tolerance; at most kMaxChordsPerArc chords per arc.
    void LinearizeArcs(double tolerance);
};

inline constexpr int kMaxChordsPerArc = 100000;
// Most cutting pieces AddTabs may make of one layer; a tab distance too
// small for the paths is refused.
inline constexpr int kMaxTabPieces = 200000;

struct ImportLayer {
    juce::String Name;
    int ToolNumber = 0;
    double ToolDiameter = 0.0;
    std::vector<std::unique_ptr<ImportPath>> Paths;

    // A new empty path at the end; the reference stays valid while the layer
    // lives and its paths are not replaced.
    ImportPath& AddPath();
    int CountPaths() const { return static_cast<int>(Paths.size()); }

    // ---- Preparation (PathPreparation.cpp)
    // Orders the paths by nearest start from the origin, each path starting
    // where the last one ended (reversed when allowReverse and its end is
    // nearer); paths without vertices are dropped. With merge, a path that
    // starts within the window (minDX..maxDX, minDY..maxDY, absolute
    // differences, 1e-5 slack) of the previous path's end is appended to it.
    void SortPaths(bool allowReverse, bool merge = false, double minDX = 0, double maxDX = 0, double minDY = 0,
                   double maxDY = 0);
    // Joins paths whose start lies within tolerance of the previous path's
    // end; an exact duplicate vertex (both bulges 0) at a join is dropped.
    void JoinPaths(double tolerance);
    // Cuts every path into pieces of cutting length distance with tabs of
    // length size left out between them, the first tab beginning after
    // firstOffset; each piece becomes a path. False, with the layer
    // unchanged, when more than kMaxTabPieces pieces would be made.
    bool AddTabs(double distance, double size, double firstOffset);
};

// The end points of a path, for ordering paths that are not (yet) held as
// ImportPath vertices.
struct ImportPathEnds {
    double FirstX = kAxisUnset, FirstY = kAxisUnset, FirstZ = kAxisUnset;
    double LastX = kAxisUnset, LastY = kAxisUnset, LastZ = kAxisUnset;
    bool Empty = true; // a path without vertices: left out of the order
};

// The order in which ImportLayer::SortPaths (without merge) takes paths with
// these ends: path indices, kImportPathReversed set on those taken reversed.
std::vector<size_t> ImportPathOrder(const std::vector<ImportPathEnds>& ends, bool allowReverse);
inline constexpr size_t kImportPathReversed = ~(~size_t(0) >> 1);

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

// A segment from `from` to `to` (from's bulge) cut at a length along it.
struct SegmentSplit {
    ImportVertex Point;       // the point at the length
    double FirstBulge = 0.0;  // bulge of from .. Point
    double SecondBulge = 0.0; // bulge of Point .. to
};
SegmentSplit SplitBulgeSegment(const ImportVertex& from, const ImportVertex& to, double length);
