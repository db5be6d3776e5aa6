#pragma once
// The dotted boxes the 3D view draws around the extents of the loaded
// program, one per axis group (XYZ, ABC, UVW), as plain numbers: corners in
// scene coordinates (the display origin added) and the spacing of the dots.
//
// A box is only given for extents the view can show: every value finite and
// within the display range, so that a stray coordinate (1e30, or an extent
// that never received a value) cannot ask for billions of dots. The dots are
// 2 units apart, further on edges so long that they would take more than
// kMaxDotsPerEdge.
#include "core/AxisVector.h"

#include <cstdint>

struct ExtentsBox {
    double from[3] = {};  // lowest corner (x, y, z of the group)
    double to[3] = {};    // highest corner
    double spacing = 2.0; // between two dots along an edge
};

inline constexpr double kDisplayRange = 1000000.0; // scene units either side of zero
inline constexpr double kExtentsDotSpacing = 2.0;
inline constexpr int kMaxDotsPerEdge = 5000;

// The box of axis group 0, 1 or 2 over low .. high with the display origin
// of the nine axes added; false when there is none to draw: a value that is
// not finite or lies beyond kDisplayRange, a reversed range, or x and y
// ranges both exactly zero (the view draws no box then either).
bool MakeExtentsBox(const AxisVector& low, const AxisVector& high, int group, const double (&origin)[9],
                    ExtentsBox& box);

// Dots of one dotted edge between two points: the length over the spacing,
// rounded, plus the end point; 0 for an edge of no length.
int64_t DotsOnEdge(const double (&from)[3], const double (&to)[3], double spacing);
// Dots of the box's 12 edges.
int64_t DotsOfBox(const ExtentsBox& box);
