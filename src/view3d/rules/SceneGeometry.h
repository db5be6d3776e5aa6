#pragma once
// The geometry of the 3D view's retained scene objects as plain numbers:
// the vertex formats the graphics card takes unchanged, and the builders of
// dotted lines, boxes, axis lines, grids, work-area boxes and tubes. The GL
// side (view3d/view) uploads what these return; nothing here needs a display.
//
// Every line-like element is a row of single points. A builder never makes
// more than kMaxDotsPerSegment points for one segment (longer segments get
// wider spacing) and makes nothing for a range that is not finite, so a
// stray limit or extent (1e30, NaN) cannot ask for billions of points.
#include "core/LargeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Scene {

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// 16 bytes: position, then the colour bytes red, green, blue, alpha.
struct ColouredVertex {
    float x, y, z;
    uint8_t r, g, b, a;
};
static_assert(sizeof(ColouredVertex) == 16, "the stride of coloured vertex buffers");
static_assert(offsetof(ColouredVertex, r) == 12, "colour bytes at 12");

// 24 bytes: position, then the normal.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(LitVertex) == 24, "the stride of lit vertex buffers");

inline constexpr int kMaxDotsPerSegment = 100000;

// An ARGB colour (alpha in the top byte) as a vertex at p.
ColouredVertex MakeVertex(const Vec3f& p, uint32_t argb);
// The four colour floats red, green, blue, alpha (each byte / 255).
void ArgbToFloats(uint32_t argb, float (&rgba)[4]);
// Red, green and blue times factor (truncated), alpha unchanged.
uint32_t ScaleArgb(uint32_t argb, float factor);

// Points of one dotted segment, with indices 0, 1, 2 ...
struct DottedSegment {
    std::vector<ColouredVertex> vertices;
    std::vector<uint32_t> indices;
};

// n = |to - from| / spacing rounded; n >= 2 gives the points from + i x step
// for i < n (accent colour where i % 10 == accentPhase), then the end point
// in the base colour. Empty for a zero length or a range that is not finite;
// n is capped at kMaxDotsPerSegment.
DottedSegment BuildDottedLine(const Vec3f& from, const Vec3f& to, float spacing, uint32_t baseColour,
                              uint32_t accentColour, int accentPhase);

using SegmentList = std::vector<DottedSegment>;

// The 12 edges of a box (bottom, top, verticals), phase 0, one colour; empty
// when x and y ranges are all zero, reversed, or anything is not finite.
SegmentList BuildBoxLines(uint32_t colour, float spacing, float xFrom, float xTo, float yFrom, float yTo,
                          float zFrom, float zTo);

// One 501-point segment from the origin to 500 along each axis shown.
SegmentList BuildAxisLines(bool showX, bool showY, bool showZ, uint32_t colour);

// What the grid and the work-area box are built from (the settings' values).
struct SceneLimits {
    double limitNeg[9] = {};
    double limitPos[9] = {};
    double origin[9] = {};
    uint32_t gridColour = 0xffa9a9a9u;
    uint32_t limitsColour = 0xffff8c00u;
    uint32_t axesColour = 0xff8b0000u;
    // theSettings' motionLimitNeg/Pos, displayAxisOrigin and the colours.
    static SceneLimits FromSettings();
};

// The x and y ranges of a group's plane with the origin shift: soft limits of
// the group's first two axes, -501 .. 501 where all four are zero or a pair is
// reversed or not finite.
struct PlaneRange {
    double xFrom, xTo, yFrom, yTo;
};
PlaneRange GroupPlaneRange(const SceneLimits& limits, int group);

// The grid step for a plane extent: 10 up to 1000, 20 up to 2000, 50 up to
// 20000, 500 above; for extents beyond a real machine (above 200000) the step
// grows so that a side holds at most 400 columns.
double GridStep(double extent);

// The floor grid of group 0, 1 or 2.
SegmentList BuildGrid(const SceneLimits& limits, int group);
// The work-area box of group 0, 1 or 2: the dim rectangle at the origin plane,
// then the 12 edges from the lower to the higher limit of the third axis.
SegmentList BuildWorkAreaBox(const SceneLimits& limits, int group);

// A placed user mesh may hold millions of vertices: its lists are mapped in
// huge pages from a few megabytes on (core/LargeBlocks.h).
struct Mesh {
    std::vector<LitVertex, LargeBlockAllocator<LitVertex>> vertices;
    std::vector<uint32_t, LargeBlockAllocator<uint32_t>> indices;
};

// A frustum mantle (or a disc when length is 0) about axis 0 X, 1 Y or 2 Z:
// per segment the far vertex then the base vertex; two triangles per segment,
// counter-clockwise seen from the side the normals point to. The normals are
// the surface's own (a cone's lean along the axis, a ring faces along it);
// a disc with a cap direction faces along the axis times that direction.
Mesh BuildTubeMesh(int segments, const Vec3f& base, float length, float baseRadius, float farRadius, int axis,
                   int capDirection);

// The parts SolidObject::Build makes: the mantle (when length is not 0 or a
// radius is above 0), the base cap and the far cap.
std::vector<Mesh> BuildSolidParts(int segments, const Vec3f& base, float length, bool baseCap, float baseRadius,
                                  bool farCap, float farRadius, int axis);

} // namespace Scene
