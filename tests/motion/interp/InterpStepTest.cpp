// The time plan of a region and the stepping through it, against closed-form
// trapezoid and triangle profiles computed here.
#include "InterpTestSupport.h"

#include <random>

using namespace interptest;

namespace {

std::vector<Axes>& Points()
{
    static std::vector<Axes> points;
    return points;
}

bool Record(int, Data*, double* position, bool)
{
    Axes p{};
    for (int i = 0; i < 9; ++i)
        p[i] = position[i];
    Points().push_back(p);
    return true;
}

// One region of a straight move along X set up as the planner leaves it.
struct Region {
    Data cmd;
    Interpolator_v1 ip;

    Region(double length, double v0, double vEnd, double vMax, double acc, double dec, double cycle = 0.001)
    {
        settings = PlainSettings();
        settings.cycleTime = cycle;
        ip.SetSettings(&settings);
        cmd = LineRecord(XYZ(0, 0), XYZ(length, 0), vMax);
        const double ends[7] = { 0, 0, 0, 1, 1, 1, 1 };
        for (int r = 0; r < 7; ++r) {
            cmd.move.regionEnd[r] = ends[r];
            cmd.move.velocityEnd[r] = vEnd;
            cmd.move.velocityMax[r] = vMax;
            cmd.move.accelerationMax[r] = acc;
            cmd.move.decelerationMax[r] = dec;
        }
        ip.interpCmd = &cmd;
        ip.interpPos = { 1, 0 };
        ip.planEnd = { 5, 0 };
        ip.region = 3;
        ip.velocity = v0;
        ip.dt = cycle;
        ip.regionTime = 0.0;
        ip.state = StateInterpolate;
        ip.nextRegion = 0;
        ip.outputCB = &Record;
        ip.CalcRatio(&cmd);
        ip.CalcTimes(&cmd);
    }

    // Steps until the region ends; the points emitted on the way.
    std::vector<Axes> Run()
    {
        Points().clear();
        for (int i = 0; i < 10000000 && ip.nextRegion == 0 && ip.state == StateInterpolate; ++i)
            ip.InterpolateNextRegion();
        return Points();
    }

    SettingsData settings;
};

// The closed-form profile: rise at a to the peak (or the limit), cruise,
// fall at d to the end velocity, over the length.
struct Profile {
    double v0, vEnd, peak, acc, dec, tRise, tCruise, tFall, length;

    Profile(double length_, double v0_, double vEndWanted, double vMax, double a, double d)
        : v0(v0_), acc(a), dec(d), length(length_)
    {
        // The end velocity that can be reached at all.
        vEnd = std::min(vEndWanted, std::sqrt(v0 * v0 + 2 * a * length));
        vEnd = std::max(vEnd, std::sqrt(std::max(0.0, v0 * v0 - 2 * d * length)));
        const double top = std::sqrt((2 * a * d * length + d * v0 * v0 + a * vEnd * vEnd) / (a + d));
        peak = std::min(vMax, top);
        tRise = (peak - v0) / a;
        tFall = (peak - vEnd) / d;
        const double rise = (peak * peak - v0 * v0) / (2 * a);
        const double fall = (peak * peak - vEnd * vEnd) / (2 * d);
        tCruise = std::max(0.0, (length - rise - fall) / peak);
    }
    double Total() const { return tRise + tCruise + tFall; }
    double At(double t) const
    {
        if (t <= tRise)
            return v0 * t + acc * t * t / 2;
        const double s1 = v0 * tRise + acc * tRise * tRise / 2;
        if (t <= tRise + tCruise)
            return s1 + peak * (t - tRise);
        const double s2 = s1 + peak * tCruise;
        const double u = std::min(t - tRise - tCruise, tFall);
        return s2 + peak * u - dec * u * u / 2;
    }
};

} // namespace

TEST(InterpCalcTimes, TrapezoidAndTriangleOfTheRegion)
{
    struct Case {
        double length, v0, vEnd, vMax, acc, dec;
        double tAccel, tCruise, tEnd;
        double speedAfterAccel;
    } cases[] = {
        { 2.0, 0, 0, 10, 100, 100, 0.1, 0.2, 0.3, 10 },
        { 0.5, 0, 0, 10, 100, 100, std::sqrt(50.0) / 100, std::sqrt(50.0) / 100, 2 * std::sqrt(50.0) / 100,
          std::sqrt(50.0) },
        { 2.0, 10, 10, 10, 100, 100, 0.0, 0.2, 0.2, 10 },     // cruise only
        { 1.0, 0, 10, 10, 100, 100, 0.1, 0.15, 0.15, 10 },    // up, then cruise to the end
        { 3.0, 20, 0, 10, 100, 100, 0.1, 0.2, 0.3, 10 },      // starts above its limit
        { 2.0, 20, 0, 10, 100, 100, 0.1, 0.1, 0.2, 10 },      // ... with no room to cruise
    };
    for (const Case& c : cases) {
        Region region(c.length, c.v0, c.vEnd, c.vMax, c.acc, c.dec);
        EXPECT_NEAR(region.ip.tAccelEnd, c.tAccel, 1e-12) << c.length << " " << c.v0;
        EXPECT_NEAR(region.ip.tCruiseEnd, c.tCruise, 1e-12) << c.length << " " << c.v0;
        EXPECT_NEAR(region.ip.tRegionEnd, c.tEnd, 1e-12) << c.length << " " << c.v0;
        region.Run();
        EXPECT_EQ(region.ip.position[0], c.length) << "ends exactly on the region's end";
    }
}

TEST(InterpCalcTimes, LimitsOfZeroMeanNoLimitAndGiveFiniteTimes)
{
    struct Case {
        double acc, dec;
    } cases[] = { { 0, 0 }, { 0, 100 }, { 100, 0 } };
    for (const Case& c : cases) {
        Region region(2.0, 0, 0, 10, c.acc, c.dec);
        EXPECT_TRUE(std::isfinite(region.ip.tAccelEnd));
        EXPECT_TRUE(std::isfinite(region.ip.tCruiseEnd));
        EXPECT_TRUE(std::isfinite(region.ip.tRegionEnd));
        EXPECT_LE(region.ip.tRegionEnd, 0.3 + 1e-12);
        const std::vector<Axes> points = region.Run();
        EXPECT_EQ(region.ip.position[0], 2.0);
        EXPECT_FALSE(points.empty());
    }
}

TEST(InterpStepping, RestOfACycleCarriesIntoTheNextRegion)
{
    // Cruise at 10 units/s over 0.014 units: the region ends 0.4 ms into the
    // second cycle; the next cycle continues 0.6 ms into the next region.
    Region region(0.014, 10, 10, 10, 100, 100);
    const std::vector<Axes> points = region.Run();
    ASSERT_EQ(points.size(), 1u) << "no point at the region boundary itself";
    EXPECT_NEAR(points[0][0], 0.01, 1e-15);
    EXPECT_EQ(region.ip.nextRegion, 1);
    EXPECT_EQ(region.ip.region, 4);
    EXPECT_NEAR(region.ip.dt, 0.0006, 1e-15);
}

// Random regions reproduce the closed-form profile point by point.
TEST(InterpStepping, RandomRegionsFollowTheClosedFormProfile)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (int trial = 0; trial < 400; ++trial) {
        const double length = 0.01 + 20 * uni(rng);
        const double vMax = 1 + 60 * uni(rng);
        const double acc = 5 + 500 * uni(rng);
        const double dec = 5 + 500 * uni(rng);
        const double v0 = (trial % 5 == 0 ? 1.0 : 0.0) * vMax * uni(rng);
        const double vEnd = (trial % 3 == 0 ? 0.0 : 1.0) * vMax * uni(rng);
        const double cycle = trial % 4 == 0 ? 0.0005 + 0.004 * uni(rng) : 0.001;
        const Profile oracle(length, v0, vEnd, vMax, acc, dec);
        Region region(length, v0, vEnd, vMax, acc, dec, cycle);
        const std::vector<Axes> points = region.Run();
        EXPECT_EQ(region.ip.position[0], length) << trial;
        EXPECT_NEAR(region.ip.velocity, oracle.vEnd, 1e-6 * (1 + oracle.vEnd)) << trial;
        const double steps = oracle.Total() / cycle;
        EXPECT_NEAR(static_cast<double>(points.size()), std::floor(steps), 1.0) << trial;
        double previous = 0.0;
        double previousSpeed = v0;
        for (size_t k = 0; k < points.size(); ++k) {
            const double t = (k + 1) * cycle;
            ASSERT_NEAR(points[k][0], oracle.At(t), 1e-9 * (1 + length)) << trial << " point " << k;
            ASSERT_EQ(points[k][1], 0.0);
            const double speed = (points[k][0] - previous) / cycle;
            EXPECT_LE(speed, vMax + 1e-9);
            // Average speeds of neighbouring cycles differ by at most one cycle of the larger limit.
            if (k > 0) {
                EXPECT_LE(std::fabs(speed - previousSpeed), std::max(acc, dec) * cycle * (1 + 1e-9) + 1e-9)
                    << trial << " point " << k;
            }
            previous = points[k][0];
            previousSpeed = speed;
        }
    }
}

TEST(InterpPosition, ArcInTheYZPlaneTurnsYAndZAndMovesXAlong)
{
    Harness h(PlainSettings());
    Axes start = XYZ(0, 5, 0);
    h.Begin(start);
    // About the X axis: Y and Z on the circle, X moving 4 along.
    Data arc = ArcMove(XYZ(0, 0, 0), 5, 0, kPi, 5, -1, 4);
    h.Write(arc);
    h.End();
    ASSERT_EQ(h.Run(), StateFinished);
    const std::vector<Axes> points = h.MovePoints();
    ASSERT_FALSE(points.empty());
    for (const Axes& p : points) {
        ASSERT_NEAR(std::hypot(p[1], p[2]), 5.0, 1e-9);
        const double turned = std::atan2(p[2], p[1]);
        ASSERT_NEAR(p[0], 4.0 * (turned < -1e-9 ? turned + 2 * kPi : turned) / kPi, 1e-6);
    }
    EXPECT_NEAR(points.back()[0], 4.0, 1e-12);
    EXPECT_NEAR(points.back()[1], -5.0, 1e-12);
}

TEST(InterpPosition, MeasuredValuesAndTheBacklashOffsetFollowTheTravel)
{
    SettingsData s = PlainSettings();
    s.motorBacklash[0] = 0.1;
    Interpolator_v1 ip;
    ip.SetSettings(&s);
    ip.dt = 0.001;
    double previous[9] = {};
    // 0.3 back, then 0.05 forward.
    ip.position[0] = -0.3;
    ip.MotionUpdate(previous);
    EXPECT_DOUBLE_EQ(ip.backlashOffset[0], 0.1);
    EXPECT_DOUBLE_EQ(ip.backlashLimit[0], 0.1);
    EXPECT_DOUBLE_EQ(ip.axisVelocity[0], -300.0);
    previous[0] = -0.3;
    ip.position[0] = -0.25;
    ip.MotionUpdate(previous);
    EXPECT_NEAR(ip.backlashOffset[0], 0.05, 1e-15);
    EXPECT_EQ(ip.backlashLimit[0], 0.0);
    // A step without motion clears the measured values and keeps dtPrev.
    const double dtPrev = ip.dtPrev;
    previous[0] = -0.25;
    ip.MotionUpdate(previous);
    EXPECT_EQ(ip.axisVelocity[0], 0.0);
    EXPECT_EQ(ip.axisAcceleration[0], 0.0);
    EXPECT_EQ(ip.dtPrev, dtPrev);
    // Jogging: the planned share is the measured acceleration, no centripetal part.
    ip.phase = PhaseJog;
    ip.axisCentripetal[0] = 3.0;
    ip.position[0] = -0.24;
    ip.MotionUpdate(previous);
    EXPECT_EQ(ip.axisAccelerationPlanned[0], ip.axisAcceleration[0]);
    EXPECT_EQ(ip.axisCentripetal[0], 0.0);
}
