// Whole runs of the kinematic interpolator on a stand-in engine: programs go
// from their Begin to their End through the motor queue.
#include "KinRunSupport.h"

using namespace kintest;

namespace {

// Per-step speeds and speed changes of the motion points of one motor.
void ExpectWithinMotorLimits(const std::vector<SentPoint>& points, int motor, double speed, double accel, double cycle)
{
    for (size_t n = 1; n + 1 < points.size(); ++n) {
        const double v = (points[n].position[motor] - points[n - 1].position[motor]) / cycle;
        EXPECT_LE(std::fabs(v), speed * 1.0001 + 1e-9) << "point " << n;
        if (n >= 2 && n + 2 < points.size()) {
            const double before = (points[n - 1].position[motor] - points[n - 2].position[motor]) / cycle;
            EXPECT_LE(std::fabs(v - before), accel * cycle * 1.05 + 1e-9) << "point " << n;
        }
    }
}

TEST(KinRuns, StraightLineRunsToItsEnd)
{
    // The motors are slower than the path plan: the queue holds them to
    // their own limits.
    SettingsData s = RunSettings();
    s.motorMaxSpeed[0] = 8.0;
    s.motorMaxAcceleration[0] = 20.0;
    s.motorMaxDeceleration[0] = 20.0;
    KinRun run(s);
    run.Program({ Line(XYZ(0, 0), XYZ(10, 0), 10.0) });
    EXPECT_EQ(run.Steps(), StateFinished);
    const std::vector<SentPoint> points = run.engine.Motion();
    ASSERT_GT(points.size(), 1000u); // about a second at 10 per second
    EXPECT_EQ(points.front().type, MotionCmd::Begin);
    EXPECT_EQ(points.back().type, MotionCmd::End);
    EXPECT_NEAR(points.back().position[0], 10.0, 1e-9);
    for (size_t n = 1; n < points.size(); ++n) {
        EXPECT_GE(points[n].position[0], points[n - 1].position[0] - 1e-12) << n;
        EXPECT_EQ(points[n].position[1], 0.0) << n;
    }
    ExpectWithinMotorLimits(points, 0, 8.0, 20.0, 0.001);
    EXPECT_DOUBLE_EQ(run.interp->position[0], run.interp->motorPosition[0]);
}

// A machine that cannot reach beyond X 5: Inverse refuses there.
class ReachOfFive : public Kinematics_Trivial {
public:
    bool Inverse(const double axis[9], double motor[9]) override
    {
        Kinematics_Trivial::Inverse(axis, motor);
        return axis[0] <= 5.0;
    }
};

TEST(KinRuns, APointTheKinematicsCannotPlaceMidRunEndsItAtTheLastGoodPoint)
{
    KinRun run;
    run.interp->SetKinematics(std::make_shared<ReachOfFive>());
    run.Program({ Line(XYZ(0, 0), XYZ(10, 0), 10.0) });
    EXPECT_EQ(run.Steps(), StateLimit);
    const std::vector<SentPoint> points = run.engine.Motion();
    ASSERT_GT(points.size(), 1u);
    for (const SentPoint& p : points) {
        EXPECT_TRUE(std::isfinite(p.position[0]));
        EXPECT_LE(p.position[0], 5.0 + 1e-9);
    }
    EXPECT_GT(points.back().position[0], 4.0); // it went as far as it could
    // and stopped there within the motors' deceleration (1000 per second squared)
    ExpectWithinMotorLimits(points, 0, 100.0, 1000.0, 0.001);
}

TEST(KinRuns, FirstCommandOtherThanBeginIsRefused)
{
    KinRun run;
    run.engine.Write(Line(XYZ(0, 0), XYZ(1, 0)));
    run.engine.Write(Of(MotionCmd::End));
    EXPECT_EQ(run.interp->SwitchState(), StateNoBegin);
    EXPECT_TRUE(run.engine.points.empty());
}

TEST(KinRuns, SquareReturnsToItsStart)
{
    KinRun run;
    run.Program({ Line(XYZ(0, 0), XYZ(2, 0)), Line(XYZ(2, 0), XYZ(2, 2)), Line(XYZ(2, 2), XYZ(0, 2)),
                  Line(XYZ(0, 2), XYZ(0, 0)) });
    EXPECT_EQ(run.Steps(), StateFinished);
    const std::vector<SentPoint> points = run.engine.Motion();
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points.back().position[0], 0.0, 1e-9);
    EXPECT_NEAR(points.back().position[1], 0.0, 1e-9);
    for (const SentPoint& p : points) {
        EXPECT_GE(p.position[0], -0.01);
        EXPECT_LE(p.position[0], 2.01);
    }
    ExpectWithinMotorLimits(points, 0, 100.0, 1000.0, 0.001);
    ExpectWithinMotorLimits(points, 1, 100.0, 1000.0, 0.001);
}

} // namespace
