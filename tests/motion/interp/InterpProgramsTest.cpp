// Small programs through the ring and the interpolator: squares with and
// without blending, arcs, a helix; every point checked against the limits.
#include "InterpTestSupport.h"

using namespace interptest;

namespace {

void ExpectWithinLimits(const Measured& m, const SettingsData& s, double slack = 1.02)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(m.maxSpeed[i], s.motorMaxSpeed[i] * slack) << "axis " << i;
        EXPECT_LE(m.maxAccel[i], std::max(s.motorMaxAcceleration[i], s.motorMaxDeceleration[i]) * slack)
            << "axis " << i;
    }
}

// A 10 x 10 square at 20 units/s, run to its end within the limits.
Measured RunSquare(Harness& h, const Data& mode)
{
    h.Begin();
    h.Write(mode);
    const Axes corners[] = { XYZ(10, 0), XYZ(10, 10), XYZ(0, 10), XYZ(0, 0) };
    for (const Axes& c : corners)
        h.LineTo(c, 20);
    h.End();
    EXPECT_EQ(h.Run(), StateFinished);
    const std::vector<Axes> points = h.MovePoints();
    const Measured m = Measure(points, XYZ(0, 0), h.settings.cycleTime);
    ExpectWithinLimits(m, h.settings);
    EXPECT_FALSE(points.empty());
    if (!points.empty()) {
        EXPECT_EQ(points.back(), XYZ(0, 0));
    }
    return m;
}

} // namespace

TEST(InterpPrograms, SquareWithoutBlendingStopsAtEveryCorner)
{
    Harness h(PlainSettings());
    const Measured m = RunSquare(h, MotionModeRecord(false, 0.0));
    // Each side of 10 at 20/s with 25/s^2 is a triangle up to sqrt(250) = 15.8.
    EXPECT_NEAR(m.maxPathSpeed, std::sqrt(250.0), 0.1);
    const double side = 2 * std::sqrt(10.0 / 25.0) * 1000.0;
    EXPECT_NEAR(static_cast<double>(m.pathSpeed.size()), 4 * side, 6.0);
}

TEST(InterpPrograms, SquareWithBlendingKeepsMovingThroughTheCorners)
{
    Harness h(PlainSettings());
    const Measured m = RunSquare(h, MotionModeRecord(true, 0.5));
    const std::vector<Axes> points = h.MovePoints();
    // Away from the ends the path never stops.
    const size_t n = m.pathSpeed.size();
    double slowest = 1e9;
    for (size_t i = n / 8; i < n - n / 8; ++i)
        slowest = std::min(slowest, m.pathSpeed[i]);
    EXPECT_GT(slowest, 1.0);
    // Faster than the exact-stop square.
    EXPECT_LT(static_cast<double>(points.size()), 4 * 2 * std::sqrt(10.0 / 25.0) * 1000.0);
    // No point strays more than the tolerance outside the square.
    for (const Axes& p : points) {
        EXPECT_GE(p[0], -1e-9);
        EXPECT_LE(p[0], 10 + 1e-9);
        EXPECT_GE(p[1], -1e-9);
        EXPECT_LE(p[1], 10 + 1e-9);
    }
}

TEST(InterpPrograms, FullCircleStaysOnItsCircle)
{
    Harness h(PlainSettings());
    h.Begin(XYZ(10, 0));
    h.Write(ArcRecord(XYZ(0, 0), 10, 0, 2 * kPi, 10));
    h.last = XYZ(10, 0);
    h.End();
    ASSERT_EQ(h.Run(), StateFinished);
    const std::vector<Axes> points = h.MovePoints();
    for (const Axes& p : points)
        ASSERT_NEAR(std::hypot(p[0], p[1]), 10.0, 1e-9);
    EXPECT_NEAR(points.back()[0], 10.0, 1e-12);
    EXPECT_NEAR(points.back()[1], 0.0, 1e-12);
    const Measured m = Measure(points, XYZ(10, 0), h.settings.cycleTime);
    ExpectWithinLimits(m, h.settings);
    EXPECT_NEAR(m.maxPathSpeed, 10.0, 0.05);
    // 20 pi at 10/s plus the ramps, half of each lost. At 10/s the
    // centripetal 10/s^2 leaves sqrt(25^2 - 10^2) of the axes' 25/s^2 to the
    // ramps, at lower speeds more, never more than all of it.
    const double slowest = 10.0 / std::sqrt(25.0 * 25.0 - 10.0 * 10.0);
    const double fastest = 10.0 / 25.0;
    EXPECT_LE(static_cast<double>(points.size()), (2 * kPi + slowest) * 1000.0 + 2.0);
    EXPECT_GE(static_cast<double>(points.size()), (2 * kPi + fastest) * 1000.0 - 2.0);
}

TEST(InterpPrograms, HelixRisesInProportionToItsTurn)
{
    Harness h(PlainSettings());
    h.Begin(XYZ(5, 0));
    h.Write(ArcRecord(XYZ(0, 0), 5, 0, 4 * kPi, 8, 10));
    h.End();
    ASSERT_EQ(h.Run(), StateFinished);
    const std::vector<Axes> points = h.MovePoints();
    for (const Axes& p : points) {
        ASSERT_NEAR(std::hypot(p[0], p[1]), 5.0, 1e-9);
    }
    EXPECT_NEAR(points.back()[2], 10.0, 1e-12);
    EXPECT_NEAR(points.back()[0], 5.0, 1e-12);
    const Measured m = Measure(points, XYZ(5, 0), h.settings.cycleTime);
    ExpectWithinLimits(m, h.settings);
}
