// Whole runs of the built-in interpolator on small command streams: states,
// the emitted points and their timing.
#include "InterpTestSupport.h"

using namespace interptest;

TEST(InterpRun, FirstCommandMustBeBegin)
{
    Harness h(PlainSettings());
    h.Write(LineRecord(XYZ(0, 0), XYZ(1, 0), 10));
    h.End();
    EXPECT_EQ(h.Run(), StateNoBegin);
    EXPECT_EQ(h.ring.GetReadIdx(), 1) << "nothing further is taken";
}

TEST(InterpRun, SingleLineRunsItsTrapezoidAndEndsExactly)
{
    Harness h(PlainSettings()); // 25 units/s^2 both ways, 1 ms cycle
    h.Begin();
    h.LineTo(XYZ(10, 0), 10);
    h.End();
    EXPECT_EQ(h.Run(), StateFinished);
    const std::vector<Axes> points = h.MovePoints();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back()[0], 10.0);
    EXPECT_EQ(points.back()[1], 0.0);
    // 0.4 s up, 0.6 s at 10, 0.4 s down.
    EXPECT_NEAR(static_cast<double>(points.size()), 1400.0, 1.0);
    EXPECT_EQ(h.out.back().type, MotionCmd::End);
}

TEST(InterpRun, CommandsBetweenMovesGoOutWithTheCornerPositionAndTheCycleGoesOn)
{
    Harness h(PlainSettings());
    h.Begin();
    h.LineTo(XYZ(10, 0), 10);
    h.Write(Simple(MotionCmd::Spindle));
    h.LineTo(XYZ(20, 0), 10);
    h.End();
    ASSERT_EQ(h.Run(), StateFinished);
    size_t spindle = 0;
    for (size_t i = 0; i < h.out.size(); ++i)
        if (h.out[i].type == MotionCmd::Spindle)
            spindle = i;
    ASSERT_GT(spindle, 0u);
    ASSERT_LT(spindle + 1, h.out.size());
    const Emitted& before = h.out[spindle - 1];
    const Emitted& at = h.out[spindle];
    const Emitted& after = h.out[spindle + 1];
    EXPECT_EQ(at.pos[0], 10.0);
    EXPECT_LT(before.pos[0], 10.0);
    EXPECT_GT(after.pos[0], 10.0);
    // At full speed through the junction: one whole cycle between the points around it.
    EXPECT_NEAR(after.pos[0] - before.pos[0], 0.01, 1e-12);
    EXPECT_EQ(h.MovePoints().back()[0], 20.0);
}
