// Motion handlers: arcs in their centre and radius forms and all their
// checks, chords under transformations, circles and pockets, rapids, probes,
// synchronised moves and the home positions. Expected geometry is worked out
// by hand in the comments (circle through the points, atan2 of the radii).
#include "interpreter/HandlerFixture.h"
#include "interpreter/exec/ArcSegments.h"

#include <cmath>
#include <string>

using namespace handlertest;
using namespace Interpreter;

namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3 NoIJK()
{
    return {Nan(), Nan(), Nan()};
}

class Motion : public HandlerTest {
protected:
    void Fresh() override
    {
        HandlerTest::Fresh();
        modal().mergeTolerance = 0; // every line its own record
    }

    int Arc(bool clockwise, const AxisVector& words, const Vec3& ijk, double R = Nan(), int turns = 1)
    {
        return exec().Cmd_MoveArc(7, 20, clockwise ? 1 : 0, words, Nan(), Nan(), ijk, R, turns, 0, Nan());
    }

    int MoveTo(const AxisVector& words)
    {
        return exec().Cmd_MoveLine(1, 10, words, Nan(), Nan(), 0, Nan(), Nan());
    }

    const MotionCmd::Data& LastArc()
    {
        Flush();
        const auto arcs = OfType(MotionCmd::MoveArc);
        static MotionCmd::Data none;
        if (arcs.empty()) {
            ADD_FAILURE() << "no arc";
            return none;
        }
        lastArc = arcs.back();
        return lastArc;
    }

    MotionCmd::Data lastArc;

    // An arc chords callback (the segment callback's user is the test) that
    // walks the chords into the segments (kind 4), or refuses the arc.
    void WalkArcs(bool refuse)
    {
        CollectSegments();
        interp->arcChordsCallback = &Motion::WalkArc;
        refuseArcs = refuse;
        arcsWalked = 0;
    }
    static bool WalkArc(void* user, int line, const ArcSegmenter& chords, double feed)
    {
        auto* self = static_cast<Motion*>(static_cast<HandlerTest*>(user));
        ++self->arcsWalked;
        self->arcFeed = feed;
        ArcSegmenter rest = chords;
        for (bool last = false; !last;) {
            Segment s{line, {}, 4};
            last = rest.Next(s.point);
            self->segments.push_back(s);
        }
        return !self->refuseArcs;
    }
    bool refuseArcs = false;
    int arcsWalked = 0;
    double arcFeed = 0;
};

AxisVector Axes(std::initializer_list<std::pair<char, double>> values)
{
    AxisVector v = Words();
    const char* const letters = "XYZABCUVW";
    for (const auto& [letter, value] : values)
        *v.AxisPtr(int(std::string(letters).find(letter))) = value;
    return v;
}

} // namespace

TEST_F(Motion, ArcRecordsMatchTheCircleThroughTheirPoints)
{
    struct Case {
        const char* name;
        int plane;
        int units;
        bool clockwise;
        AxisVector words;
        Vec3 ijk;
        double R;
        int turns;
        Vec3 centre;     // machine coordinates, mm
        Vec3 normal;
        double radius;
        double start, end, sweep; // radians
    };
    const double a126 = std::atan2(4.0, -3.0); // start angle from centre (3,-4) to (0,0)
    const double a53 = std::atan2(4.0, 3.0);   // to (6,0)
    const Case cases[] = {
        // Half circle of radius 5 about (5,0), clockwise from angle pi down to 0.
        {"G2 X10 I5", 0, 0, true, XY(10, 0), {5, 0, Nan()}, Nan(), 1, {5, 0, 0}, {0, 0, 1}, 5, kPi, 0, -kPi},
        // P2 adds one whole turn.
        {"G2 X10 I5 P2", 0, 0, true, XY(10, 0), {5, 0, Nan()}, Nan(), 2, {5, 0, 0}, {0, 0, 1}, 5, kPi, 0, -3 * kPi},
        // Start equal to end: one full turn.
        {"G2 I5", 0, 0, true, Words(), {5, 0, Nan()}, Nan(), 1, {5, 0, 0}, {0, 0, 1}, 5, kPi, -kPi, -2 * kPi},
        {"G3 X10 I5", 0, 0, false, XY(10, 0), {5, 0, Nan()}, Nan(), 1, {5, 0, 0}, {0, 0, 1}, 5, kPi, 2 * kPi, kPi},
        // R5 to (6,0): centre 4 below the chord's middle (3^2 + 4^2 = 5^2).
        {"G2 X6 R5", 0, 0, true, XY(6, 0), NoIJK(), 5, 1, {3, -4, 0}, {0, 0, 1}, 5, a126, a53, a53 - a126},
        // R-5: the long way round the centre above the chord.
        {"G2 X6 R-5", 0, 0, true, XY(6, 0), NoIJK(), -5, 1, {3, 4, 0}, {0, 0, 1}, 5, -a126, -a53 - 2 * kPi,
         -a53 - 2 * kPi + a126},
        {"G3 X6 R5", 0, 0, false, XY(6, 0), NoIJK(), 5, 1, {3, 4, 0}, {0, 0, 1}, 5, -a126, -a53, a126 - a53},
        // An end 1e-4 beyond the diameter: centre on the chord.
        {"G2 X10.0001 R5", 0, 0, true, XY(10.0001, 0), NoIJK(), 5, 1, {5.00005, 0, 0}, {0, 0, 1}, 5.00005, kPi, 0,
         -kPi},
        // Inch words: radius 0.5 in = 12.7 mm.
        {"G20 G2 X1 I0.5", 0, 1, true, XY(1, 0), {0.5, 0, Nan()}, Nan(), 1, {12.7, 0, 0}, {0, 0, 1}, 12.7, kPi, 0,
         -kPi},
        // YZ plane: Y is the first axis, Z the second, the axis points along X.
        {"G19 G2 Y10 J5", 1, 0, true, Axes({{'Y', 10}, {'Z', 0}}), {Nan(), 5, 0}, Nan(), 1, {0, 5, 0}, {1, 0, 0}, 5,
         kPi, 0, -kPi},
        {"G19 G3 Y6 R5", 1, 0, false, Axes({{'Y', 6}}), NoIJK(), 5, 1, {0, 3, 4}, {1, 0, 0}, 5, -a126, -a53,
         a126 - a53},
        // ZX plane: Z first, X second, the axis along Y.
        {"G18 G2 Z10 K5", 2, 0, true, Axes({{'Z', 10}}), {0, Nan(), 5}, Nan(), 1, {0, 0, 5}, {0, 1, 0}, 5, kPi, 0,
         -kPi},
        {"G18 G3 X4 Z4 K2 I2", 2, 0, false, Axes({{'X', 4}, {'Z', 4}}), {2, Nan(), 2}, Nan(), 1, {2, 0, 2},
         {0, 1, 0}, std::sqrt(8.0), -3 * kPi / 4, kPi / 4, kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        modal().plane = c.plane;
        modal().units = c.units;
        ASSERT_EQ(Arc(c.clockwise, c.words, c.ijk, c.R, c.turns), 0) << Message();
        const MotionCmd::Data& r = LastArc();
        EXPECT_EQ(r.line, 7);
        EXPECT_EQ(r.move.plane, -c.plane);
        EXPECT_NEAR(r.move.center[0], c.centre.x, 1e-9);
        EXPECT_NEAR(r.move.center[1], c.centre.y, 1e-9);
        EXPECT_NEAR(r.move.center[2], c.centre.z, 1e-9);
        EXPECT_NEAR(r.move.normal[0], c.normal.x, 1e-12);
        EXPECT_NEAR(r.move.normal[1], c.normal.y, 1e-12);
        EXPECT_NEAR(r.move.normal[2], c.normal.z, 1e-12);
        EXPECT_NEAR(r.move.radius, c.radius, 1e-9);
        EXPECT_NEAR(r.move.angleStart, c.start, 1e-9);
        EXPECT_NEAR(r.move.angleEnd, c.end, 1e-9);
        EXPECT_NEAR(r.move.angle, c.sweep, 1e-9);
        EXPECT_NEAR(r.move.arcLength, std::fabs(c.sweep) * c.radius, 1e-9);
        EXPECT_EQ(modal().motionMode, 20);
    }
}

TEST_F(Motion, RadiusFormSweepsOfTheSpecialCases)
{
    // From (0,0) to (6,0): the short clockwise arc of R5 is 2 asin(3/5) =
    // 73.74 degrees, the long one 360 - 73.74.
    ASSERT_EQ(Arc(true, XY(6, 0), NoIJK(), 5), 0);
    EXPECT_NEAR(LastArc().move.angle * 180 / kPi, -73.7397952917, 1e-9);
    Fresh();
    ASSERT_EQ(Arc(true, XY(6, 0), NoIJK(), -5), 0);
    EXPECT_NEAR(LastArc().move.angle * 180 / kPi, -286.2602047083, 1e-9);
}

TEST_F(Motion, HelixAdvancesAlongTheAxis)
{
    // Full turn of radius 5 rising 5: length sqrt((10 pi)^2 + 25).
    AxisVector words = Words();
    words.Z = 5;
    ASSERT_EQ(Arc(false, words, {5, 0, Nan()}), 0);
    const MotionCmd::Data& r = LastArc();
    EXPECT_NEAR(r.move.angle, 2 * kPi, 1e-12);
    EXPECT_NEAR(r.move.helix[2], 5.0, 1e-12);
    EXPECT_NEAR(r.move.arcLength, std::hypot(10 * kPi, 5.0), 1e-9);
    EXPECT_NEAR(r.move.end[2], 5.0, 1e-12);
    EXPECT_NEAR(runtime().workPosition.Z, 5.0, 1e-12);
}

TEST_F(Motion, ArcPositionsAndStartAreTheMachinePosition)
{
    ASSERT_EQ(MoveTo(XY(1, 1)), 0);
    ASSERT_EQ(Arc(true, XY(11, 1), {5, 0, Nan()}), 0);
    const MotionCmd::Data& r = LastArc();
    EXPECT_EQ(r.move.start[0], 1.0);
    EXPECT_EQ(r.move.start[1], 1.0);
    EXPECT_EQ(r.move.end[0], 11.0);
    EXPECT_DOUBLE_EQ(runtime().machinePosition.X, 11.0);
    EXPECT_DOUBLE_EQ(runtime().syncPosition.X, 11.0);
    EXPECT_DOUBLE_EQ(runtime().workPosition.X, 11.0);
    EXPECT_EQ(runtime().motionCount, 2);
}

TEST_F(Motion, ArcWordAndGeometryErrors)
{
    struct Case {
        const char* name;
        int plane;
        int arcDistanceMode;
        AxisVector words;
        Vec3 ijk;
        double R;
        const char* message;
    };
    const Case cases[] = {
        {"IJK and R", 0, 1, XY(10, 0), {5, Nan(), Nan()}, 5, "Arc with IJK and R at same time is not valid"},
        {"neither", 0, 1, XY(10, 0), NoIJK(), Nan(), "Arc without IJK or R is not valid"},
        {"K in XY", 0, 1, XY(10, 0), {5, 0, 1}, Nan(), "Arc with K word is invalid in XY plane"},
        {"I in YZ", 1, 1, Axes({{'Y', 10}}), {1, 5, Nan()}, Nan(), "Arc with I word is invalid in YZ plane"},
        {"J in ZX", 2, 1, Axes({{'Z', 10}}), {Nan(), 1, 5}, Nan(), "Arc with J word is invalid in ZX plane"},
        {"no J absolute", 0, 0, XY(10, 0), {5, Nan(), Nan()}, Nan(), "Arc without J is not valid in absolute mode"},
        {"no K absolute ZX", 2, 0, Axes({{'Z', 10}}), {5, Nan(), Nan()}, Nan(),
         "Arc without K is not valid in absolute mode"},
        {"R without plane words", 0, 1, Axes({{'Z', 5}}), NoIJK(), 5,
         "Arc with R and without words X or Y is not valid in XY plane"},
        {"R same point", 0, 1, XY(0, 0), NoIJK(), 5, "Arc with same start and end position is not valid"},
        {"R too small", 0, 1, XY(10, 0), NoIJK(), 4, "Arc radius is too small to reach end position"},
        // Radius 10 to the start, 9.5 to the end: 0.5 is over 2.8 % of 9.5.
        {"radii differ", 0, 1, XY(0.5, 0), {10, 0, Nan()}, Nan(),
         "Arc radius to end point and arc radius to start point are different"},
        {"zero radius", 0, 1, XY(0.00002, 0), {0.00001, 0, Nan()}, Nan(), "Arc with zero radius is invalid"},
        {"zero R", 0, 1, XY(0.00001, 0), NoIJK(), 0, "Arc with zero radius is invalid"},
        {"infinite centre", 0, 0, XY(10, 0), {std::numeric_limits<double>::infinity(), 0, Nan()}, Nan(),
         "Arc without I is not valid in absolute mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        modal().plane = c.plane;
        modal().arcDistanceMode = c.arcDistanceMode;
        EXPECT_EQ(Arc(true, c.words, c.ijk, c.R), 1);
        EXPECT_EQ(Message(), c.message);
        Flush();
        EXPECT_TRUE(OfType(MotionCmd::MoveArc).empty());
        EXPECT_EQ(interp->error.GetTrace().front().functionName, std::string("Interpreter::LineExecCls::Cmd_MoveArc"));
    }
}

TEST_F(Motion, RadiusMismatchToleranceGrowsWithTheArc)
{
    // Radius 100 to the start, 98 to the end: 2 is within 2.83 and 2 % of 98.
    ASSERT_EQ(Arc(false, XY(2, 0), {100, 0, Nan()}), 0) << Message();
    Fresh();
    // Incremental centre words: a missing J counts as 0.
    modal().arcDistanceMode = 1;
    ASSERT_EQ(Arc(true, XY(10, 0), {5, Nan(), Nan()}), 0) << Message();
    EXPECT_NEAR(LastArc().move.center[1], 0.0, 1e-12);
}

TEST_F(Motion, InverseTimeArcNeedsF)
{
    modal().feedMode = 1;
    EXPECT_EQ(Arc(true, XY(10, 0), {5, 0, Nan()}), 1);
    EXPECT_EQ(Message(), "Inverse time move without F word is not valid");
    ASSERT_EQ(exec().Cmd_MoveArc(1, 20, 1, XY(10, 0), Nan(), Nan(), {5, 0, Nan()}, Nan(), 1, 0, 2.0), 0);
    // Inverse time: the whole arc (length 5 pi) in 1/2 minute.
    EXPECT_NEAR(LastArc().move.speed, 5 * kPi * 2.0 / 60.0, 1e-9);
    EXPECT_EQ(LastArc().move.speedMode, 1);
}

// Under a coordinate-system rotation (R of G10 L2) or G68 the arc record's
// start and end angles point, from its centre in the plane's machine axes,
// at the record's own start and end: the motion places the arc's points by
// those angles. The rotation turns the sweep's direction not at all.
TEST_F(Motion, RotatedArcsStartAndEndWhereTheirAnglesPointInTheMachinesPlane)
{
    struct Case {
        const char* name;
        int plane;
        double systemRotation; // degrees about Z
        double g68;            // degrees in the plane
        bool clockwise;
        AxisVector words;
        Vec3 ijk;
        double sweep; // radians, as without the rotation
    };
    const Case cases[] = {
        // A quarter turn clockwise about work (3, 0) from work (3, 4) to (7, 0).
        {"R90 G2", 0, 90, 0, true, XY(7, 0), {0, -4, Nan()}, -kPi / 2},
        {"R20.2 G2", 0, 20.2, 0, true, XY(7, 0), {0, -4, Nan()}, -kPi / 2},
        {"R-135 G3", 0, -135, 0, false, XY(7, 0), {0, -4, Nan()}, 3 * kPi / 2},
        {"G68 R30 G2", 0, 0, 30, true, XY(7, 0), {0, -4, Nan()}, -kPi / 2},
        {"R90 and G68 R45 G2", 0, 90, 45, true, XY(7, 0), {0, -4, Nan()}, -kPi / 2},
        // G19: Y first, Z second; from work (0, 3, 4) round (0, 3, 0).
        {"G19 G68 R60 G2", 1, 0, 60, true, Axes({{'Y', 7}, {'Z', 0}}), {Nan(), 0, -4}, -kPi / 2},
        // G18: Z first, X second; from work (x 4, z 3) round (x 0, z 3).
        {"G18 G68 R-20 G3", 2, 0, -20, false, Axes({{'Z', 7}, {'X', 0}}), {-4, Nan(), 0}, 3 * kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        modal().plane = c.plane;
        modal().arcDistanceMode = 1; // I J K from the start
        const int first = c.plane;
        const int second = (c.plane + 1) % 3;
        AxisVector start = Words();
        *start.AxisPtr(first) = 3;
        *start.AxisPtr(second) = 4;
        modal().coordinateSystemRotation = c.systemRotation;
        modal().rotationAngle = c.g68;
        ASSERT_EQ(MoveTo(start), 0) << Message();
        ASSERT_EQ(Arc(c.clockwise, c.words, c.ijk), 0) << Message();
        const MotionCmd::Data& r = LastArc();
        const double* centre = r.move.center;
        const auto at = [&](double angle, int axis) {
            return centre[axis] + r.move.radius * (axis == first ? std::cos(angle) : std::sin(angle));
        };
        EXPECT_NEAR(r.move.radius, 4.0, 1e-9);
        EXPECT_NEAR(r.move.angle, c.sweep, 1e-9);
        for (int axis : {first, second}) {
            EXPECT_NEAR(at(r.move.angleStart, axis), r.move.start[axis], 1e-9) << "axis " << axis;
            EXPECT_NEAR(at(r.move.angleEnd, axis), r.move.end[axis], 1e-9) << "axis " << axis;
        }
        EXPECT_NEAR(r.move.normal[(c.plane + 2) % 3], 1.0, 1e-12);
    }
}

// The coordinate-system rotation turns about Z: it tilts a G18 or G19 arc
// out of its machine plane, so the arc leaves as chords on the turned
// circle.
TEST_F(Motion, ASystemRotationTiltingTheArcsPlaneSendsItAsChords)
{
    theSettings.displayResolution = 0.05;
    modal().plane = 1; // YZ
    modal().coordinateSystemRotation = 30;
    ASSERT_EQ(exec().Cmd_StopAndSync(1), 0) << Message();
    ASSERT_EQ(Arc(true, Axes({{'Y', 10}, {'Z', 0}}), {Nan(), 5, 0}), 0) << Message();
    Flush();
    EXPECT_TRUE(OfType(MotionCmd::MoveArc).empty());
    const auto lines = OfType(MotionCmd::MoveLine);
    ASSERT_EQ(int(lines.size()), int(std::ceil(kPi / std::acos(1 - 0.05 / 5))));
    const double c = std::cos(30 * kPi / 180);
    const double s = std::sin(30 * kPi / 180);
    for (const auto& line : lines) {
        // Back into work coordinates: turn X and Y by -30 degrees.
        const double* m = line.move.end;
        const double wx = m[0] * c + m[1] * s;
        const double wy = -m[0] * s + m[1] * c;
        EXPECT_NEAR(wx, 0.0, 1e-9);
        EXPECT_NEAR(std::hypot(wy - 5, m[2]), 5.0, 1e-9);
        EXPECT_GE(m[2], -1e-9); // clockwise about +X from (y 0, z 0) goes up
    }
    EXPECT_NEAR(lines.back().move.end[0], -10 * s, 1e-12);
    EXPECT_NEAR(lines.back().move.end[1], 10 * c, 1e-12);
}

TEST_F(Motion, UnevenScalingSendsTheArcAsChordsOnTheScaledCurve)
{
    ASSERT_EQ(exec().Cmd_AxisScale(1, {0, 0, 0}, {2, 1, 1}), 0);
    records.clear();
    theSettings.displayResolution = 0.01;
    ASSERT_EQ(Arc(false, XY(10, 0), {5, 0, Nan()}), 0) << Message();
    Flush();
    EXPECT_TRUE(OfType(MotionCmd::MoveArc).empty());
    const auto lines = OfType(MotionCmd::MoveLine);
    // Half circle of radius 5 in work coordinates, chord step acos(1 - 0.01/5).
    const int expected = int(std::ceil(kPi / std::acos(1 - 0.01 / 5)));
    ASSERT_EQ(int(lines.size()), expected);
    for (const auto& line : lines) {
        // Work point (x/2, y) lies on the circle about (5, 0); counter-clockwise from (0,0) goes below.
        const double wx = line.move.end[0] / 2.0;
        const double wy = line.move.end[1];
        EXPECT_NEAR(std::hypot(wx - 5, wy), 5.0, 1e-9);
        EXPECT_LE(wy, 1e-9);
    }
    EXPECT_DOUBLE_EQ(lines.back().move.end[0], 20.0);
    EXPECT_NEAR(lines.back().move.end[1], 0.0, 1e-12);
    EXPECT_EQ(runtime().motionCount, expected);
}

TEST_F(Motion, TransformedArcBecomesChordsThroughTheMatrix)
{
    // Turn by 90 degrees: x' = -y, y' = x.
    ASSERT_TRUE(interp->transformation.SetMatrix(0, -1, 0, 1, 0, 0));
    theSettings.displayResolution = 0.05;
    ASSERT_EQ(Arc(true, XY(10, 0), {5, 0, Nan()}), 0) << Message();
    Flush();
    const auto lines = OfType(MotionCmd::MoveLine);
    ASSERT_EQ(int(lines.size()), int(std::ceil(kPi / std::acos(1 - 0.05 / 5))));
    for (const auto& line : lines) {
        // Machine (mx, my) is work (my, -mx): on the circle about work (5, 0), above it (clockwise).
        const double wx = line.move.end[1];
        const double wy = -line.move.end[0];
        EXPECT_NEAR(std::hypot(wx - 5, wy), 5.0, 1e-9);
        EXPECT_GE(wy, -1e-9);
    }
    EXPECT_NEAR(lines.back().move.end[1], 10.0, 1e-12);
    EXPECT_NEAR(runtime().workPosition.X, 10.0, 1e-12);
}

TEST_F(Motion, ArcSettingForcesChordsAndTinyArcsBecomeLines)
{
    theSettings.arcInterpolation = 1;
    theSettings.displayResolution = 0.1;
    ASSERT_EQ(Arc(true, XY(0.1, 0), {0.05, 0, Nan()}), 0);
    Flush();
    // Radius 0.05 is not above the tolerance: a single line.
    ASSERT_EQ(OfType(MotionCmd::MoveLine).size(), 1u);
    EXPECT_DOUBLE_EQ(OfType(MotionCmd::MoveLine)[0].move.end[0], 0.1);
}

TEST_F(Motion, ArcChordsReachTheSegmentCallbackWithinTheTolerance)
{
    CollectSegments();
    interp->chordTolerance = 0.01;
    ASSERT_EQ(Arc(false, XY(10, 0), {5, 0, Nan()}), 0);
    Flush();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().kind, 4);
    EXPECT_DOUBLE_EQ(segments.back().point.X, 10.0);
    for (const Segment& s : segments)
        EXPECT_NEAR(std::hypot(s.point.X - 5, s.point.Y), 5.0, 1e-9);
}

TEST_F(Motion, AnArcChordsCallbackGetsTheArcWholeInPlaceOfItsChords)
{
    // A helix quarter in XY with an A move, and a full circle in ZX.
    const auto run = [&] {
        EXPECT_EQ(Arc(false, Axes({{'X', 0}, {'Y', 10}, {'Z', 2}, {'A', 30}}), {-10, 0, Nan()}), 0);
        modal().plane = 2;
        EXPECT_EQ(Arc(true, Axes({{'X', 0}, {'Y', 10}, {'Z', 2}}), {0, Nan(), 4}), 0) << Message();
        Flush();
    };
    ASSERT_EQ(MoveTo(XY(10, 0)), 0);
    CollectSegments();
    interp->chordTolerance = 0.01;
    run();
    const std::vector<Segment> oneByOne = segments;
    ASSERT_GT(oneByOne.size(), 10u);

    Fresh();
    ASSERT_EQ(MoveTo(XY(10, 0)), 0);
    WalkArcs(false);
    interp->chordTolerance = 0.01;
    modal().feedPerMinute = 750;
    run();
    EXPECT_EQ(arcsWalked, 2);
    EXPECT_EQ(arcFeed, 750);
    ASSERT_EQ(segments.size(), oneByOne.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].line, oneByOne[i].line) << i;
        EXPECT_EQ(segments[i].kind, oneByOne[i].kind) << i;
        for (int a = 0; a < kAxisCount; ++a)
            ASSERT_EQ(segments[i].point.GetAxis(a), oneByOne[i].point.GetAxis(a)) << i << " axis " << a;
    }

    // Refused, the arc stops the run as a refused chord would.
    Fresh();
    WalkArcs(true);
    EXPECT_NE(Arc(false, XY(10, 0), {5, 0, Nan()}), 0);
    EXPECT_EQ(arcsWalked, 1);
}

TEST_F(Motion, RapidSpeedByTheAxesThatMove)
{
    theSettings.speedTraverse = 6000;
    theSettings.speedTraverseABC = 1200;
    ASSERT_EQ(exec().Cmd_MoveRapid(1, 0, Axes({{'A', 90}}), Nan(), Nan(), 0), 0);
    ASSERT_EQ(exec().Cmd_MoveRapid(2, 0, Axes({{'A', 0}, {'X', 5}}), Nan(), Nan(), 0), 0);
    ASSERT_EQ(exec().Cmd_MoveRapid(3, 0, Words(), Nan(), Nan(), 0), 0);
    const auto rapids = OfType(MotionCmd::MoveTraverse);
    ASSERT_EQ(rapids.size(), 3u);
    EXPECT_DOUBLE_EQ(rapids[0].move.speed, 20.0);
    EXPECT_DOUBLE_EQ(rapids[1].move.speed, 100.0);
    EXPECT_DOUBLE_EQ(rapids[2].move.speed, 100.0) << "nothing moves: the linear speed";
    EXPECT_EQ(rapids[1].move.speedMode, 0);
    EXPECT_EQ(modal().motionMode, 0);
}

TEST_F(Motion, ProbeSearchAndProbeTo)
{
    CollectSegments();
    ASSERT_EQ(exec().Cmd_MoveProbe(1, 381, Axes({{'X', -1}}), 1, 0, 0, Nan()), 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, MotionCmd::Probe);
    EXPECT_EQ(records[0].probe.probeKind, 1);
    const MotionCmd::Data& search = records[1];
    EXPECT_EQ(search.type, MotionCmd::MoveLine);
    EXPECT_EQ(search.move.end[0], -100000.0);
    EXPECT_EQ(search.move.end[1], 0.0);
    EXPECT_EQ(search.signalExpected, 1);
    EXPECT_EQ(search.move.stopAtEnd, 1);
    EXPECT_EQ(search.move.segmentKind, 1);
    EXPECT_EQ(search.move.limitMode, 3);
    EXPECT_EQ(records[2].type, MotionCmd::Synchronize);
    EXPECT_EQ(runtime().machinePosition.X, 0.0) << "the machine finds the contact";

    records.clear();
    segments.clear();
    ASSERT_EQ(exec().Cmd_MoveProbe(2, 382, Axes({{'X', -10}}), 2, 0, 0, Nan()), 0);
    EXPECT_EQ(records.at(1).move.end[0], -10.0);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].kind, 6);
    EXPECT_EQ(segments[0].point.X, -25.0);
    EXPECT_EQ(segments[0].point.Y, 0.0);
    EXPECT_EQ(segments[1].point.X, 0.0);

    ASSERT_EQ(exec().Cmd_MoveProbe(3, 310, Axes({{'Z', -5}}), 2, 3, 0, Nan()), 0);
    EXPECT_EQ(OfType(MotionCmd::Probe).back().probe.probeInput, 3);
    modal().feedMode = 1;
    EXPECT_EQ(exec().Cmd_MoveProbe(3, 382, Axes({{'Z', -5}}), 2, 0, 0, Nan()), 1);
}

TEST_F(Motion, RigidTapReturnsAndLeavesThePositions)
{
    CollectSegments();
    modal().spindleSpeed = 600;
    ASSERT_EQ(exec().Cmd_MoveSynch(1, 331, Axes({{'Z', -10}}), 1.5, 1, 0), 0);
    const MotionCmd::Data& tap = records.at(0);
    EXPECT_EQ(tap.move.speedMode, 4);
    EXPECT_DOUBLE_EQ(tap.move.speedValue, 1.5);
    EXPECT_DOUBLE_EQ(tap.move.speed, 1.5 * 600 / 60);
    EXPECT_EQ(runtime().machinePosition.Z, 0.0);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].kind, 5);
    EXPECT_EQ(segments[0].point.Z, -10.0);
    EXPECT_EQ(segments[1].point.Z, 0.0);

    modal().units = 1;
    ASSERT_EQ(exec().Cmd_MoveSynch(2, 330, Axes({{'Z', -1}}), 0.1, 0, 0), 0);
    const MotionCmd::Data& thread = records.back();
    EXPECT_EQ(thread.move.speedMode, 3);
    EXPECT_DOUBLE_EQ(thread.move.speedValue, 2.54);
    EXPECT_DOUBLE_EQ(runtime().machinePosition.Z, -25.4);
    EXPECT_EQ(exec().Cmd_MoveSynch(3, 330, Axes({{'Z', -1}}), Nan(), 0, 0), 1);
    EXPECT_EQ(Message(), "Synchronized move without pitch value is not valid");
}

TEST_F(Motion, HomeMovesThroughTheIntermediatePoint)
{
    modal().home1 = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(MoveTo(XY(50, 50)), 0);
    records.clear();
    ASSERT_EQ(exec().Cmd_Home_GoTo(2, 1, Axes({{'X', 0}}), 0), 0);
    const auto rapids = OfType(MotionCmd::MoveTraverse);
    ASSERT_EQ(rapids.size(), 2u);
    EXPECT_EQ(rapids[0].move.end[0], 0.0);
    EXPECT_EQ(rapids[0].move.end[1], 50.0);
    EXPECT_EQ(rapids[1].move.end[0], 1.0) << "X alone goes home";
    EXPECT_EQ(rapids[1].move.end[1], 50.0);
    EXPECT_EQ(rapids[1].move.end[2], 0.0);

    records.clear();
    modal().units = 1; // home positions are millimetres whatever the units
    ASSERT_EQ(exec().Cmd_Home_GoTo(3, 1, Words(), 0), 0);
    const MotionCmd::Data& all = records.at(0);
    for (int i = 0; i < kAxisCount; ++i)
        EXPECT_NEAR(all.move.end[i], i + 1.0, 1e-12);
    EXPECT_NEAR(runtime().machinePosition.W, 9.0, 1e-12);

    records.clear();
    ASSERT_EQ(exec().Cmd_Home_GoTo(4, 3, Words(), 0), 0);
    EXPECT_NEAR(records.at(0).move.end[0], 1.0, 1e-12) << "no home 3: nothing moves";
}

TEST_F(Motion, HomeSetStoresGivenAxesOrTheWholePosition)
{
    ASSERT_EQ(MoveTo(XY(3, 4)), 0);
    ASSERT_EQ(exec().Cmd_Home_Set(2, Words()), 0);
    EXPECT_EQ(modal().home2.X, 3.0);
    EXPECT_EQ(modal().home2.Y, 4.0);
    modal().units = 1;
    ASSERT_EQ(exec().Cmd_Home_Set(2, Axes({{'Z', 1}})), 0);
    EXPECT_EQ(modal().home2.X, 3.0);
    EXPECT_DOUBLE_EQ(modal().home2.Z, 25.4);
}

TEST_F(Motion, PocketCutsRingsOutToTheFinalRadius)
{
    // G12 I10 P2 Q4: rings of radius 4, 6, 8, 10 about the start, stepping
    // out along X by lines, and back to the centre.
    ASSERT_EQ(exec().Cmd_MoveCircle(1, 1, 10, 0, 2, 4, 0, 0), 0) << Message();
    Flush();
    std::vector<double> radii;
    std::vector<double> lineEnds;
    for (const auto& r : records) {
        if (r.type == MotionCmd::MoveArc) {
            radii.push_back(r.move.radius);
            EXPECT_NEAR(r.move.angle, -2 * kPi, 1e-9);
        } else if (r.type == MotionCmd::MoveLine) {
            lineEnds.push_back(r.move.end[0]);
        }
    }
    ASSERT_EQ(radii.size(), 4u);
    for (size_t i = 0; i < radii.size(); ++i)
        EXPECT_NEAR(radii[i], 4.0 + 2.0 * i, 1e-9);
    const std::vector<double> expectedLines = {4, 6, 8, 10, 0};
    ASSERT_EQ(lineEnds.size(), expectedLines.size());
    for (size_t i = 0; i < lineEnds.size(); ++i)
        EXPECT_NEAR(lineEnds[i], expectedLines[i], 1e-9);
    EXPECT_EQ(modal().motionMode, 120);
}

TEST_F(Motion, CircleWithArcLeadInAndOut)
{
    ASSERT_EQ(MoveTo(XY(1, 1)), 0);
    records.clear();
    // G13 I5 H1 from (1,1): lead-in half circle of radius 2.5, the circle as
    // two halves of radius 5, lead-out of radius 2.5, all counter-clockwise.
    ASSERT_EQ(exec().Cmd_MoveCircle(1, 0, 5, 0, Nan(), Nan(), 1, 0), 0) << Message();
    const auto arcs = OfType(MotionCmd::MoveArc);
    ASSERT_EQ(arcs.size(), 4u);
    const double radii[] = {2.5, 5, 5, 2.5};
    const double ends[][2] = {{6, 1}, {-4, 1}, {6, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(arcs[i].move.radius, radii[i], 1e-9) << i;
        EXPECT_NEAR(arcs[i].move.angle, kPi, 1e-9) << i;
        EXPECT_NEAR(arcs[i].move.end[0], ends[i][0], 1e-9) << i;
        EXPECT_NEAR(arcs[i].move.end[1], ends[i][1], 1e-9) << i;
    }
}

TEST_F(Motion, CircleUnderIncrementalModesStaysAboutTheStart)
{
    ASSERT_EQ(MoveTo(XY(2, 3)), 0);
    modal().distanceMode = 1;
    modal().arcDistanceMode = 1;
    ASSERT_EQ(exec().Cmd_MoveCircle(1, 1, 4, 0, Nan(), Nan(), 0, 0), 0) << Message();
    Flush();
    const auto arcs = OfType(MotionCmd::MoveArc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0].move.center[0], 2.0, 1e-12);
    EXPECT_NEAR(arcs[0].move.center[1], 3.0, 1e-12);
    EXPECT_NEAR(arcs[0].move.radius, 4.0, 1e-12);
    EXPECT_NEAR(runtime().machinePosition.X, 2.0, 1e-12);
    EXPECT_NEAR(runtime().machinePosition.Y, 3.0, 1e-12);
}

TEST_F(Motion, CircleChecks)
{
    struct Case {
        const char* name;
        int feedMode, plane, compensation;
        double I, J, P, Q;
        bool clockwise;
        const char* message;
    };
    const Case cases[] = {
        {"G93", 1, 0, 0, 5, 0, Nan(), Nan(), false, "Feed mode G93 in not valid with G13"},
        {"plane", 0, 2, 0, 5, 0, Nan(), Nan(), true, "Circle is invalid in ZX plane"},
        {"compensation", 0, 0, 1, 5, 0, Nan(), Nan(), true, "Circle is invalid with tool compensation"},
        {"I J zero", 0, 0, 0, 0, 0, Nan(), Nan(), true, "Circle with zero value I, J is invalid"},
        {"Q without P", 0, 0, 0, 5, 0, Nan(), 1, true, "Circle with zero value P is invalid"},
        {"P zero", 0, 0, 0, 5, 0, 0, 1, true, "Circle with zero value P is invalid"},
        {"P negative", 0, 0, 0, 5, 0, -1, 1, true, "Spiral pocket with negative value P is invalid"},
        {"Q missing", 0, 0, 0, 5, 0, 1, Nan(), true, "Circle with zero value Q is invalid"},
        {"Q negative", 0, 0, 0, 5, 0, 1, -1, true, "Spiral pocket with negative value Q is invalid"},
        {"endless pocket", 0, 0, 0, 1e6, 0, 0.001, 1, true, "Spiral pocket with too small value P is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        modal().feedMode = c.feedMode;
        modal().plane = c.plane;
        modal().cutterCompensation = c.compensation;
        EXPECT_EQ(exec().Cmd_MoveCircle(1, c.clockwise ? 1 : 0, c.I, c.J, c.P, c.Q, 0, 0), 1);
        EXPECT_EQ(Message(), c.message);
        EXPECT_TRUE(records.empty());
    }
}

TEST_F(Motion, PocketWithAStepOverLostAgainstQEnds)
{
    // Q just below the radius and Q + P == Q in doubles: the pocket must
    // still end, at the final radius.
    ASSERT_EQ(exec().Cmd_MoveCircle(1, 1, 1, 0, 1e-20, 0.9999999999999999, 0, 0), 0) << Message();
    Flush();
    EXPECT_EQ(OfType(MotionCmd::MoveArc).size(), 2u);
}

TEST_F(Motion, InverseTimeLineSpeedAndMissingF)
{
    modal().feedMode = 1;
    EXPECT_EQ(MoveTo(XY(3, 4)), 1);
    EXPECT_EQ(Message(), "Inverse time move without F word is not valid");
    ASSERT_EQ(exec().Cmd_MoveLine(1, 10, XY(3, 4), Nan(), Nan(), 0, Nan(), 2.0), 0);
    Flush();
    // Length 5 in half a minute.
    EXPECT_DOUBLE_EQ(OfType(MotionCmd::MoveLine).at(0).move.speed, 5 * 2.0 / 60);
    // An explicit speed needs no F.
    ASSERT_EQ(exec().Cmd_MoveLine(2, -1, XY(0, 0), Nan(), Nan(), 0, 7.0, Nan()), 0);
    Flush();
    EXPECT_EQ(OfType(MotionCmd::MoveLine).back().move.speed, 7.0);
    EXPECT_EQ(OfType(MotionCmd::MoveLine).back().move.speedMode, 0);
}
