#pragma once
// Thinning of polygon outlines (ClipperLib integer paths) before they are
// written as moves, so that dense outlines of circuit-board imports do not
// turn into a flood of tiny segments.
#include <clipper.hpp>

// For each path of three points or more: the first and the last point stay;
// each inner point in turn adds its distance from the last kept point to a
// running sum and is kept (the sum restarting at 0) when the sum exceeds
// minDistance, else removed. Paths of two points or fewer stay unchanged.
void ThinPaths(ClipperLib::Paths& paths, double minDistance);
