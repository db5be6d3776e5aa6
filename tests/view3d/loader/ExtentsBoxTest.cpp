// The extents boxes the 3D view draws: only for extents it can show.
#include "view3d/loader/ExtentsBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks which low and high corners MakeExtentsBox accepts, how it shifts them by the display
// origin and how far apart the dots lie. The helper builds corners from three numbers with the
// other axes zero, and kNoOrigin gives no shift. A refusal is the false return; an accepted box is
// read for its corners, spacing and dot count.
AxisVector Vector(double x, double y, double z)
{
    AxisVector v{};
    v.X = x;
    v.Y = y;
    v.Z = z;
    return v;
}

const double kNoOrigin[9] = {};

} // namespace

TEST(ExtentsBox, ABoxOfProgramExtentsWithTheDisplayOriginAndItsDots)
{
    double origin[9] = {};
    origin[0] = 100.0;
    ExtentsBox box;
    ASSERT_TRUE(MakeExtentsBox(Vector(0, 0, -5), Vector(10, 20, 0), 0, origin, box));
    EXPECT_EQ(box.from[0], 100.0);
    EXPECT_EQ(box.to[0], 110.0);
    EXPECT_EQ(box.from[2], -5.0);
    EXPECT_EQ(box.spacing, 2.0);
    // Per rectangle 2 x (10/2 + 1) + 2 x (20/2 + 1) = 34, two of them, and
    // four vertical edges of 5/2 (rounded to 3) + 1.
    EXPECT_EQ(DotsOfBox(box), 2 * 34 + 4 * 4);
}

TEST(ExtentsBox, NoBoxForExtentsTheViewCannotShow)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The pair of largest and lowest doubles is how extents commonly look before a point has
    // widened them: low starts at the top, high at the bottom.
    struct Case {
        AxisVector low, high;
        const char* why;
    } cases[] = {
        {Vector(0, 0, 0), Vector(1e30, 10, 0), "a coordinate of 1e30"},
        {Vector(-2e6, 0, 0), Vector(10, 10, 0), "beyond the display range"},
        {Vector(0, 0, 0), Vector(inf, 10, 0), "infinite"},
        {Vector(0, nan, 0), Vector(10, 10, 0), "not a number"},
        {Vector(1.7976931348623157e308, 0, 0), Vector(-1.7976931348623157e308, 10, 0), "never reached"},
        {Vector(10, 0, 0), Vector(5, 10, 0), "reversed"},
        {Vector(0, 0, -5), Vector(0, 0, 5), "x and y both exactly zero"},
    };
    for (const Case& c : cases) {
        ExtentsBox box;
        EXPECT_FALSE(MakeExtentsBox(c.low, c.high, 0, kNoOrigin, box)) << c.why;
    }
    double farOrigin[9] = {};
    // Y 10 becomes 1000009, past the 1e6 that LongEdgesSpreadTheirDots still accepts, so the range
    // must hold after the shift.
    farOrigin[1] = 999999.0;
    ExtentsBox box;
    EXPECT_FALSE(MakeExtentsBox(Vector(0, 0, 0), Vector(10, 10, 0), 0, farOrigin, box)) << "moved out by the origin";
}

TEST(ExtentsBox, LongEdgesSpreadTheirDots)
{
    ExtentsBox box;
    ASSERT_TRUE(MakeExtentsBox(Vector(-1e6, -1e6, -1e6), Vector(1e6, 1e6, 1e6), 0, kNoOrigin, box));
    // An edge is 2e6 long, so this spacing gives kMaxDotsPerEdge gaps and one dot more on each of
    // the twelve edges.
    EXPECT_EQ(box.spacing, 2e6 / kMaxDotsPerEdge);
    EXPECT_LE(DotsOfBox(box), 12 * (kMaxDotsPerEdge + 1));
}

TEST(ExtentsBox, TheOtherGroupsTakeTheirOwnAxes)
{
    AxisVector low{};
    AxisVector high{};
    high.A = 90.0;
    high.B = 45.0;
    high.W = 3.0;
    // Keeps the first two axes of group 2 from both being zero, which would be refused.
    high.U = 1.0;
    ExtentsBox box;
    ASSERT_TRUE(MakeExtentsBox(low, high, 1, kNoOrigin, box));
    EXPECT_EQ(box.to[0], 90.0);
    EXPECT_EQ(box.to[1], 45.0);
    ASSERT_TRUE(MakeExtentsBox(low, high, 2, kNoOrigin, box));
    EXPECT_EQ(box.to[2], 3.0);
    EXPECT_FALSE(MakeExtentsBox(low, high, 3, kNoOrigin, box));
}
