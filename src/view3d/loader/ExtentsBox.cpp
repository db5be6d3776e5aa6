/*
 * Turns the extents of one axis group into a box in scene coordinates and counts the dots its
 * edges take. MakeExtentsBox checks the values and picks the spacing, which DotsOfBox then applies
 * to each edge through DotsOnEdge. The box may be partly written when MakeExtentsBox returns
 * false, so use it only after true.
 */
#include "view3d/loader/ExtentsBox.h"

#include <algorithm>
#include <cmath>

namespace {

bool Showable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kDisplayRange;
}

} // namespace

bool MakeExtentsBox(const AxisVector& low, const AxisVector& high, int group, const double (&origin)[9],
                    ExtentsBox& box)
{
    if (group < 0 || group > 2)
        return false;
    for (int i = 0; i < 3; ++i) {
        // Group 1 holds axes 3 to 5.
        const int axis = 3 * group + i;
        const double from = low.GetAxis(axis);
        const double to = high.GetAxis(axis);
        if (!Showable(from) || !Showable(to) || !Showable(origin[axis]) || from > to)
            return false;
        box.from[i] = from + origin[axis];
        box.to[i] = to + origin[axis];
        // Two values in range can add up to one outside: 900000 + 200000.
        if (!Showable(box.from[i]) || !Showable(box.to[i]))
            return false;
    }
    // Tested on the extents without the origin, so a shifted display does not hide an empty range;
    // z does not count.
    if (low.GetAxis(3 * group) == 0.0 && high.GetAxis(3 * group) == 0.0 && low.GetAxis(3 * group + 1) == 0.0 &&
        high.GetAxis(3 * group + 1) == 0.0)
        return false;
    double longest = 0.0;
    for (int i = 0; i < 3; ++i)
        longest = std::max(longest, box.to[i] - box.from[i]);
    // Edges up to 10000 keep a spacing of 2; a longest edge of 20000 gives 4 for the whole box.
    box.spacing = std::max(kExtentsDotSpacing, longest / kMaxDotsPerEdge);
    return true;
}

int64_t DotsOnEdge(const double (&from)[3], const double (&to)[3], double spacing)
{
    const double d = std::sqrt((to[0] - from[0]) * (to[0] - from[0]) + (to[1] - from[1]) * (to[1] - from[1]) +
                               (to[2] - from[2]) * (to[2] - from[2]));
    if (d == 0.0 || !(spacing > 0.0))
        return 0;
    // A length of 10 at spacing 2 gives 5 + 1 = 6 dots.
    return static_cast<int64_t>(std::llround(d / spacing)) + 1;
}

int64_t DotsOfBox(const ExtentsBox& b)
{
    // The corners go round the rectangle, so each k gives a bottom, a top and an upright edge.
    // Shared corners count once per edge: a cube of side 10 at spacing 2 has 12 * 6 = 72 dots.
    const double corners[4][2] = {{b.from[0], b.from[1]}, {b.to[0], b.from[1]}, {b.to[0], b.to[1]}, {b.from[0], b.to[1]}};
    int64_t dots = 0;
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        for (const double z : {b.from[2], b.to[2]}) {
            const double from[3] = {corners[k][0], corners[k][1], z};
            const double to[3] = {corners[next][0], corners[next][1], z};
            dots += DotsOnEdge(from, to, b.spacing);
        }
        const double bottom[3] = {corners[k][0], corners[k][1], b.from[2]};
        const double top[3] = {corners[k][0], corners[k][1], b.to[2]};
        dots += DotsOnEdge(bottom, top, b.spacing);
    }
    return dots;
}
