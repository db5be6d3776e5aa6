#pragma once
// Copper geometry of a Gerber board with ClipperLib: the polygons of pads,
// holes, regions and tracks, their union (clear objects cut away), grown by
// an offset for isolation contours, and the zig-zag rows that clear the
// copper-free area. Integer coordinates are millimetres times 1 000 000.
#include "converters/gerber/GerberReader.h"

#include <clipper.hpp>

#include <functional>
#include <vector>

inline constexpr double kGerberIntScale = 1000000.0;

// Millimetres to integer units, truncated toward zero.
ClipperLib::cInt GerberToInt(double millimetres);

// The points of a list, moved by (dx, dy), as an integer polygon.
ClipperLib::Path GerberToPath(const GerberPointList& points, double dx, double dy);

// Grows (or, negative, shrinks) every polygon by `offset` millimetres with
// mitred corners (limit 10); the result is the union of the grown polygons.
void GerberOffsetPolygons(ClipperLib::Paths& polygons, double offset, double tolerance);

// The polygons each object adds to (or, clear, removes from) the copper,
// grown by `offset` millimetres. Pads and holes need exactly one point and an
// aperture (false otherwise).
bool GetPadPolygons(const GerberObject& object, double offset, double tolerance, ClipperLib::Paths& out);
bool GetHolePolygons(const GerberObject& object, double offset, double tolerance, ClipperLib::Paths& out);
void GetRegionPolygons(const GerberObject& object, double offset, double tolerance, ClipperLib::Paths& out);
void GetTrackPolygons(const GerberObject& object, double offset, double tolerance, ClipperLib::Paths& out);

// Convex hulls of points sorted by x, then y; the hull in counter-clockwise
// order. Melkman's algorithm answers false for fewer than three points (or
// all on one line); the monotone chain takes any count.
bool ConvexHullMelkman(const ClipperLib::Path& sorted, ClipperLib::Path& hull);
bool ConvexHullMonotoneChain(const ClipperLib::Path& sorted, ClipperLib::Path& hull);

// Which objects make up the copper shape.
struct GerberCopperSelection {
    bool usePolygons = true;
    bool useTracks = true;
    bool usePads = true;
    bool usePadsWithHoles = true;
};

// Called with the fraction of the objects taken so far.
using GerberProgress = std::function<void(double fraction)>;

// The copper of all selected objects grown by `offset`, built object after
// object in file order: dark objects, grown, are united; clear ones, shrunk
// by the offset, are cut away; and the
// outline is thinned by the chord tolerance after each step. Runs of up to
// `batchSize` consecutive dark objects are united in one step (1 unites each
// object on its own). False when the polygon library refused the input.
bool BuildGerberCopper(const GerberObjectList& objects, const GerberCopperSelection& selection, double offset,
                       double tolerance, ClipperLib::Paths& copper, const GerberProgress& progress = nullptr,
                       size_t batchSize = 256);

// The copper polygons as closed point lists in millimetres (the first vertex
// repeated at the end).
std::vector<GerberPointList> GerberPolygonsToPaths(const ClipperLib::Paths& polygons);

// Rows of the copper clearing; beyond this many the clearing is refused.
inline constexpr long kGerberMaxClearRows = 200000;

struct GerberClearingResult {
    bool made = false;       // false: nothing to clear
    bool tooManyRows = false;
    std::vector<GerberPointList> paths;  // cuts, rows linked into zig-zags
};

// The zig-zag fill of the area around the closed outlines (millimetres) with a
// tool of diameter d: rows 0.4 d apart over the outlines' extents plus
// `border`, each cut kept 0.4 d from every outline, spans shorter than 0.1 d
// dropped. `progress` receives the fraction of the rows done.
GerberClearingResult GerberClearCopperRows(const std::vector<GerberPointList>& outlines, double toolDiameter,
                                           double border, const GerberProgress& progress = nullptr);
