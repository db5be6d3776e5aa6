/*
 * Checks the walk that turns a fraction of the total path length into a program line and an axis
 * position. The helper class fills a small point store and runs SimulatedPositionAt on it, so
 * points have to be added in path order, with lengths that never fall, before a position is asked
 * for. Results are in program coordinates, while the stored points include the display origin.
 */
#include "view3d/sim/rules/SimWalk.h"

#include "view3d/loader/ToolpathPointStore.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PanelRules;

namespace {

// Points on the X axis: (x, line, cumulative length) with the display origin
// added as the preview stores them.
class Path {
public:
    // Only X gets an offset. Add puts it into the stored points and At passes the same array on to
    // have it taken out again, so it must not change in between.
    explicit Path(double originX) { origin[0] = originX; }
    void Add(float x, int line, float length)
    {
        ToolpathPoint* p = store.Append();
        p->position[0] = x + static_cast<float>(origin[0]);
        p->line = line;
        p->length = length;
    }
    SimResult At(double fraction, double total, int loopsCut = 0, int lines = 10)
    {
        SimInput in;
        in.fraction = fraction;
        in.totalLength = total;
        in.loopsCut = loopsCut;
        in.programLines = lines;
        in.displayOrigin = origin;
        return SimulatedPositionAt(StoreSimSource(store), in);
    }

    ToolpathPointStore store;
    double origin[9] = {};
};

TEST(SimWalk, StraightPath)
{
    Path path(50.0);
    path.Add(0, 1, 0);
    path.Add(100, 2, 100);
    // 0.5 x 100 = 50 falls between the two points, and the line is that of the point the segment
    // leads to. Stored X is 100 there.
    const SimResult half = path.At(0.5, 100);
    EXPECT_EQ(half.line, 2);
    // The program position, without the display origin of 50.
    EXPECT_DOUBLE_EQ(half.position.X, 50.0);
    const SimResult start = path.At(0.0, 100);
    EXPECT_EQ(start.line, 1);
    EXPECT_DOUBLE_EQ(start.position.X, 0.0);
    const SimResult end = path.At(1.0, 100);
    EXPECT_EQ(end.line, 2);
    EXPECT_DOUBLE_EQ(end.position.X, 100.0);
}

TEST(SimWalk, PastTheEndLoopsCutAndNothing)
{
    Path path(0.0);
    path.Add(0, 1, 0);
    path.Add(100, 2, 100);
    // 0.9 x 200 = 180 lies past the last point at 100, so there is no position and the line comes
    // from the program's length: 0.9 x 10 = 9.
    const SimResult beyond = path.At(0.9, 200, 0, 10);
    EXPECT_EQ(beyond.line, 9);
    EXPECT_FALSE(beyond.position.AnySet());

    // Length 90 is on the path, yet with a loop cut X is 0 and not 90.
    const SimResult cut = path.At(0.9, 100, 1);
    EXPECT_DOUBLE_EQ(cut.position.X, 0.0);

    Path empty(0.0);
    const SimResult none = empty.At(0.5, 0);
    EXPECT_LE(none.line, 0);
    EXPECT_FALSE(none.position.AnySet());

    Path lineZero(0.0);
    lineZero.Add(0, 0, 0);
    lineZero.Add(10, 0, 10);
    EXPECT_FALSE(lineZero.At(0.5, 10).position.AnySet());
}

TEST(SimWalk, RepeatedPointsAreSteppedOver)
{
    Path path(0.0);
    path.Add(0, 1, 0);
    path.Add(10, 2, 10);
    // This segment has no length, so interpolating over it would divide by zero. The fraction 0.5
    // lands exactly on it.
    path.Add(10, 3, 10);
    path.Add(20, 4, 20);
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const SimResult r = path.At(f, 20);
        ASSERT_TRUE(std::isfinite(r.position.X)) << f;
        EXPECT_NEAR(r.position.X, 20.0 * f, 1e-4) << f;
    }
}

TEST(SimWalk, DisplayPositionsLoseTheOrigin)
{
    double origin[9] = {50, -20, 0, 0, 0, 0, 0, 0, 0};
    origin[2] = std::nan("");
    AxisVector display{};
    display.SetUnset();
    display.X = 150.0;
    display.Y = 30.0;
    display.Z = 4.0;
    const AxisVector program = PanelRules::WithoutDisplayOrigin(display, origin);
    EXPECT_DOUBLE_EQ(program.X, 100.0);
    // The origin is subtracted, so a negative one adds: 30 - (-20) = 50.
    EXPECT_DOUBLE_EQ(program.Y, 50.0);
    EXPECT_DOUBLE_EQ(program.Z, 4.0); // an origin that is not a number counts as 0
    EXPECT_FALSE(AxisVector::IsSet(program.A)); // unset stays unset
    EXPECT_DOUBLE_EQ(PanelRules::WithoutDisplayOrigin(display, nullptr).X, 150.0);
}

} // namespace
