#pragma once
// Exact signs of the two tests a Delaunay triangulation rests on, for any
// finite double coordinates. A quick floating-point evaluation with a proven
// error bound answers almost every call; only when the result lies within
// that bound is the determinant worked out exactly with floating-point
// expansions (sums of non-overlapping doubles), so collinear and co-circular
// points get the true answer 0 instead of a rounding accident.

namespace RobustPredicates {

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 collinear.
int Orient(double ax, double ay, double bx, double by, double cx, double cy);

// +1 when d lies inside the circle through a, b, c, -1 outside, 0 on it, for
// a, b, c in counter-clockwise order; clockwise order flips the sign.
int InCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

} // namespace RobustPredicates
