#include "converters/export/RobustPredicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

using Int = __int128;

int SignOf(Int value)
{
    return (value > 0) - (value < 0);
}

// Exact references on integer coordinates.
int OrientReference(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy)
{
    return SignOf(Int(ax - cx) * (by - cy) - Int(ay - cy) * (bx - cx));
}

int InCircleReference(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy, int64_t dx, int64_t dy)
{
    const Int adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
    const Int det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy)
                    + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return SignOf(det);
}

// Integer coordinates up to 2^24 scaled by 2^-20: exact doubles whose
// differences and products the quick evaluation rounds.
constexpr double kScale = 1.0 / 1048576.0;

double D(int64_t v)
{
    return static_cast<double>(v) * kScale;
}

} // namespace

TEST(RobustPredicates, OrientOfPlainCases)
{
    struct Case {
        double ax, ay, bx, by, cx, cy;
        int expected;
    } cases[] = {
        {0, 0, 1, 0, 0, 1, 1},
        {0, 0, 0, 1, 1, 0, -1},
        {0, 0, 1, 1, 2, 2, 0},
        {0, 0, 1, 0, 5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RobustPredicates::Orient(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.expected);
    // 0.1, 0.2, 0.3 as doubles: the three points lie exactly on y = x.
    EXPECT_EQ(RobustPredicates::Orient(0.1, 0.1, 0.2, 0.2, 0.3, 0.3), 0);
}

TEST(RobustPredicates, NearlyCollinearPointsGetTheExactSign)
{
    // Points a hair off the line through (0.5, 0.5) and (12, 12): the naive
    // determinant rounds to the wrong sign or to zero for many of them.
    int wrongNaive = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            const double px = 0.5 + i * std::ldexp(1.0, -53);
            const double py = 0.5 + j * std::ldexp(1.0, -53);
            // exact sign: compare py - px in the binary fraction (all terms exact)
            const int expected = (j > i) - (j < i);
            const int got = RobustPredicates::Orient(px, py, 12, 12, 24, 24);
            EXPECT_EQ(got, expected) << i << " " << j;
            const double naive = (px - 24) * (12 - 24) - (py - 24) * (12 - 24);
            if (((naive > 0) - (naive < 0)) != expected)
                ++wrongNaive;
        }
    }
    EXPECT_GT(wrongNaive, 0) << "the case should defeat plain double arithmetic";
}

TEST(RobustPredicates, RandomAndDegenerateIntegerPointsMatchExactArithmetic)
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int64_t> coordinate(-(int64_t(1) << 24), int64_t(1) << 24);
    std::uniform_int_distribution<int64_t> small(-3, 3);
    for (int n = 0; n < 20000; ++n) {
        int64_t x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = coordinate(random);
            y[k] = coordinate(random);
        }
        if (n % 2 == 0) {
            // c on the line through a and b (or next to it)
            const int64_t t = small(random);
            x[1] = x[0] + small(random) * 1000 + 1;
            y[1] = y[0] + small(random) * 999;
            x[2] = x[0] + t * (x[1] - x[0]) + (n % 4 == 0 ? small(random) : 0);
            y[2] = y[0] + t * (y[1] - y[0]);
        }
        if (n % 3 == 0) {
            // d on the circle through a rectangle's corners: a, b, c, d form
            // a rectangle (co-circular), optionally nudged by one unit
            x[1] = x[0] + 1000 + n;
            y[1] = y[0];
            x[2] = x[1];
            y[2] = y[0] + 777 + n;
            x[3] = x[0] + small(random) * (n % 2);
            y[3] = y[2];
        }
        const double dx[4] = {D(x[0]), D(x[1]), D(x[2]), D(x[3])};
        const double dy[4] = {D(y[0]), D(y[1]), D(y[2]), D(y[3])};
        ASSERT_EQ(RobustPredicates::Orient(dx[0], dy[0], dx[1], dy[1], dx[2], dy[2]),
                  OrientReference(x[0], y[0], x[1], y[1], x[2], y[2]))
            << n;
        ASSERT_EQ(RobustPredicates::InCircle(dx[0], dy[0], dx[1], dy[1], dx[2], dy[2], dx[3], dy[3]),
                  InCircleReference(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]))
            << n;
    }
}

TEST(RobustPredicates, InCircleSignsFollowTheTurnOfTheFirstThreePoints)
{
    // unit circle through (1,0), (0,1), (-1,0), counter-clockwise
    EXPECT_EQ(RobustPredicates::InCircle(1, 0, 0, 1, -1, 0, 0, 0), 1);
    EXPECT_EQ(RobustPredicates::InCircle(1, 0, 0, 1, -1, 0, 0, -1), 0);
    EXPECT_EQ(RobustPredicates::InCircle(1, 0, 0, 1, -1, 0, 3, 3), -1);
    // clockwise order flips the sign
    EXPECT_EQ(RobustPredicates::InCircle(-1, 0, 0, 1, 1, 0, 0, 0), -1);
}

TEST(RobustPredicates, FloatGridPointsOnOneCircleGiveZero)
{
    // A square of a grid with a step that is not a binary fraction, far from
    // the origin, as a tool path in floats gives it.
    const float step = 0.1f;
    const float base = 1234.5f;
    const double x0 = base, x1 = base + step * 7, y0 = base * 2, y1 = y0 + step * 7;
    EXPECT_EQ(RobustPredicates::InCircle(x0, y0, x1, y0, x1, y1, x0, y1), 0);
    EXPECT_EQ(RobustPredicates::Orient(x0, y0, x1, y0, 2 * x1 - x0, y0), 0);
}
