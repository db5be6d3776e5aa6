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

// How far grown copper may reach beyond the offset (millimetres): grown
// dark copper holds the file's copper grown by the offset and lies within
// it grown by this much more, whichever way its edges run. A path along it
// keeps at least the offset (a tool's radius) from the copper, and copper
// closer than twice the offset joins, so that no gap narrower than the
// tool is cut. The chord tolerance where that is finer.
inline constexpr double kGerberGrowTolerance = 0.001;
double GerberGrowTolerance(double tolerance);

// Grows (or, negative, shrinks) every polygon by `offset` millimetres with
// round corners; the result is the union of the grown polygons. Grown, the
// corners' chords lie between the offset and the offset plus
// GerberGrowTolerance(tolerance), so the result holds the polygons grown by
// the offset; shrunk, they lie at most GerberJoinTolerance(tolerance)
// inside the circle. (Mitred corners reach up to 1.4 times the offset out
// at a right angle, and far more at a sharp one, which joins areas that a
// tool could part.)
void GerberOffsetPolygons(ClipperLib::Paths& polygons, double offset, double tolerance);

// The chord tolerance of the round corners of grown copper (millimetres): a
// quarter of the curve tolerance, about as far as the chords of the round
// pads and pens lie inside their circles.
double GerberJoinTolerance(double tolerance);
// The most by which cleaning an outline of needless vertices may move it
// (millimetres).
inline constexpr double kGerberCleanLimit = 0.0001;

// The polygons each object adds to (or, clear, removes from) the copper,
// grown by `offset` millimetres. Pads and holes need exactly one point and an
// aperture (false otherwise).
bool GetPadPolygons(const GerberObject& object, double offset, double tolerance, ClipperLib::Paths& out);
bool GetHolePolygons(const GerberObject& object, double offset, double tolerance, ClipperLib::Paths& out);
void GetRegionPolygons(const GerberObject& object, double offset, double tolerance, ClipperLib::Paths& out);
// The outline of a region with its arcs drawn so that it lies within the
// region the file draws (cover clear) or holds it whole (cover set): the
// reader's chords where they do, else the corners of tangents to the arc.
GerberPointList GerberRegionOutline(const GerberObject& object, bool cover);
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

// The work of the track polygons: over the selected tracks with an
// aperture, segments (each counted once, however often it is drawn) times
// the vertices of the pen. Each segment is the hull of two copies of the pen,
// united with its neighbours, so the time the copper takes grows with it;
// beyond kGerberMaxTrackWork (about a minute of one desktop core) the copper
// is refused.
double GerberTrackWork(const GerberObjectList& objects, const GerberCopperSelection& selection, double tolerance);
inline constexpr double kGerberMaxTrackWork = 64e6;

// Called with the fraction of the objects taken so far.
using GerberProgress = std::function<void(double fraction)>;

// The copper of all selected objects grown by `offset`, as the file draws
// it in order: dark objects, grown, add copper; clear ones, shrunk by the
// offset, remove the copper drawn before them. The outline is thinned by the
// chord tolerance. Near-linear in the objects: each aperture's shape is made
// once and moved to its flashes, each clear object is cut only from the
// earlier pieces it overlaps, and the pieces are united by area
// (GerberUnite). False when the polygon library refused the input or the
// tracks need more work than kGerberMaxTrackWork.
bool BuildGerberCopper(const GerberObjectList& objects, const GerberCopperSelection& selection, double offset,
                       double tolerance, ClipperLib::Paths& copper, const GerberProgress& progress = nullptr);
// The same with the reader's step and repeat blocks: where a block's copies
// cannot meet each other or any other copper (their grown boxes lie apart),
// the copper of its first copy is made and united once and moved to every
// other copy; otherwise every copy is made as an object of its own.
bool BuildGerberCopper(const GerberObjectList& objects, const GerberRepeatList& repeats,
                       const GerberCopperSelection& selection, double offset, double tolerance,
                       ClipperLib::Paths& copper, const GerberProgress& progress = nullptr);

// The union of clean polygon sets (outer rings counter-clockwise, as the
// polygon library returns them). Sets whose boxes meet no other set's box,
// directly or through others, are united apart (a pad on no track stays as
// it is); within a small group neighbours go first, in runs along a Z
// curve, then the runs' results a few at a time, where only the rings that
// meet another result go to the polygon library; a large group is united
// in vertical strips, each strip's pieces at once, and the strips joined
// along the lines between them. With cleanDistance > 0 each run's (or large
// group's) result loses the vertices that lie closer than that (integer
// units) to the line through their neighbours.
ClipperLib::Paths GerberUnite(std::vector<ClipperLib::Paths> pieces, double cleanDistance = 0.0);

// Polygons moved by (dx, dy) integer units.
ClipperLib::Paths GerberTranslate(const ClipperLib::Paths& polygons, ClipperLib::cInt dx, ClipperLib::cInt dy);

// The pad of an aperture centred on (0, 0), grown by `offset`: a standard
// aperture's outline, or a macro's primitives combined in statement order.
ClipperLib::Paths GerberPadShape(const GerberAperture& aperture, double offset, double tolerance);
// The hole of a standard aperture centred on (0, 0), widened to hold the
// whole true hole, shrunk by `offset`.
ClipperLib::Paths GerberHoleShape(const GerberAperture& aperture, double offset, double tolerance);
// The copper a flash of the aperture adds (dark) or removes (clear), with
// its hole cut out when withHole, at the offset: a dark pad's chord polygon
// lies within the true pad and grows by the offset, a clear pad's holds the
// true pad and shrinks by it, so that the copper made is never more than the
// file's.
ClipperLib::Paths GerberFlashShape(const GerberAperture& aperture, bool clear, double offset, double tolerance,
                                   bool withHole);
// A macro's primitives combined: each run of one exposure united at once,
// dark runs added to the shape and clear runs cut from it in order; vertices
// within a tenth of the chord tolerance of the line through their
// neighbours are dropped.
ClipperLib::Paths GerberMacroPadShape(const GerberApertureMacro& macro, double tolerance);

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
