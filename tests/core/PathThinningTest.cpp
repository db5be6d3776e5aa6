/*
 * Checks that ThinPaths edits a set of paths in place, keeping the end points of each path and an
 * inner point only once a running sum of distances exceeds the given minimum. A table tries the
 * rule on single paths, and a second test passes three paths in one call.
 */
#include "core/PathThinning.h"

#include <gtest/gtest.h>

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

TEST(ThinPaths, Table)
{
    struct Case { Path in; double d; Path out; };
    // Distances run from the last kept point and the sum restarts there: in the first row 4 + 8 =
    // 12 exceeds 10, so (8,0) stays.
    const Case cases[] = {
        {{{0, 0}, {4, 0}, {8, 0}, {20, 0}, {21, 0}}, 10, {{0, 0}, {8, 0}, {20, 0}, {21, 0}}},
        {{{0, 0}, {1, 0}}, 10, {{0, 0}, {1, 0}}},
        {{{0, 0}}, 10, {{0, 0}}},
        {{}, 10, {}},
        {{{0, 0}, {1, 0}, {2, 0}}, 10, {{0, 0}, {2, 0}}},
        // The sum must exceed the minimum; reaching it is not enough.
        {{{0, 0}, {7, 0}, {8, 0}}, 7, {{0, 0}, {8, 0}}},
        // Removed points count: 3 + 7 keeps (7,0); then 3 + sqrt(34) keeps (10,5).
        {{{0, 0}, {3, 0}, {7, 0}, {10, 0}, {10, 5}, {10, 6}}, 7, {{0, 0}, {7, 0}, {10, 5}, {10, 6}}},
        // Distances are Euclidean; duplicates never survive a minimum of 0.
        {{{0, 0}, {3, 4}, {3, 4}, {6, 8}, {0, 0}}, 0, {{0, 0}, {3, 4}, {6, 8}, {0, 0}}},
        {{{0, 0}, {3, 4}, {6, 8}, {9, 12}}, 4.9, {{0, 0}, {3, 4}, {6, 8}, {9, 12}}},
    };
    for (const Case& c : cases) {
        Paths paths{c.in};
        ThinPaths(paths, c.d);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0], c.out) << "path of " << c.in.size() << " points, d " << c.d;
    }
}

TEST(ThinPaths, EveryPathThinnedAndHugeCoordinatesSafe)
{
    // Twice this value still fits a signed 64-bit integer, but its square does not.
    const ClipperLib::cInt big = 4000000000000000000LL;
    Paths paths{
        {{0, 0}, {4, 0}, {8, 0}, {20, 0}, {21, 0}},
        {{-big, -big}, {0, 0}, {big, big}, {big, -big}},
        {{5, 5}, {6, 6}},
    };
    ThinPaths(paths, 10);
    EXPECT_EQ(paths[0], (Path{{0, 0}, {8, 0}, {20, 0}, {21, 0}}));
    EXPECT_EQ(paths[1], (Path{{-big, -big}, {0, 0}, {big, big}, {big, -big}}));
    EXPECT_EQ(paths[2], (Path{{5, 5}, {6, 6}}));
}
