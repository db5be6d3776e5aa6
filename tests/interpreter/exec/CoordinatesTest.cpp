// Work and machine coordinates, move targets and polar words.
#include "interpreter/Interp.h"

#include "interpreter/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

using namespace Interpreter;
using interptest::NewInterp;

namespace {

// Axes left out become real zeros, not unset ones, so a position built here has a value on all
// nine axes. Words of a program line must start from Unset() instead, where an axis without a word
// can be told from one with the value 0.
AxisVector Vec(double x, double y, double z, double a = 0, double b = 0, double c = 0, double u = 0, double v = 0,
               double w = 0)
{
    return {x, y, z, a, b, c, u, v, w};
}

AxisVector Unset()
{
    AxisVector v;
    v.SetUnset();
    return v;
}

void ExpectNear(const AxisVector& actual, const AxisVector& expected, double tolerance)
{
    for (int axis = 0; axis < kAxisCount; ++axis) {
        SCOPED_TRACE(std::string("axis ") + GetAxisLetter(axis));
        if (std::isnan(expected.GetAxis(axis)))
            EXPECT_TRUE(std::isnan(actual.GetAxis(axis))) << actual.GetAxis(axis);
        else
            EXPECT_NEAR(actual.GetAxis(axis), expected.GetAxis(axis), tolerance);
    }
}

} // namespace

TEST(Coordinates, HandComputedConversions)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything; all they
        // need has to come through the interpreter argument.
        void (*setUp)(InterpCls&);
        AxisVector work;
        AxisVector machine;
    };
    const Case cases[] = {
        {"no offsets", [](InterpCls&) {}, Vec(1, 2, 3, 4, 5, 6, 7, 8, 9), Vec(1, 2, 3, 4, 5, 6, 7, 8, 9)},
        {"G92 X10", [](InterpCls& i) { i.runtime.modal.workOffsets.X = 10; }, Vec(0, 0, 0), Vec(10, 0, 0)},
        {"tool Z-5 and system X100",
         [](InterpCls& i) {
             // Offsets simply add, each on its own axis: X is 1 + 100 = 101 and Z is 3 - 5 = -2.
             i.runtime.modal.toolOffsets.Z = -5;
             i.runtime.modal.coordinateSystemOffsets.X = 100;
         },
         Vec(1, 2, 3), Vec(101, 2, -2)},
        {"system rotation 90 about its origin",
         [](InterpCls& i) {
             // The point turns before the system offset is added: (1,0) becomes (0,1), then X10
             // gives (10,1). Adding the offset first would give (0,11).
             i.runtime.modal.coordinateSystemRotation = 90;
             i.runtime.modal.coordinateSystemOffsets.X = 10;
         },
         Vec(1, 0, 0), Vec(10, 1, 0)},
        {"G51 X2 about X1",
         [](InterpCls& i) {
             // The distance from the centre is scaled, not the coordinate: 1 + (3 - 1) * 2 = 5.
             i.runtime.modal.scaleFactors.x = 2;
             i.runtime.modal.scaleCentre.x = 1;
         },
         Vec(3, 0, 0), Vec(5, 0, 0)},
        {"unset scale factor counts as 1",
         [](InterpCls& i) { i.runtime.modal.scaleFactors.y = kAxisUnset; }, Vec(0, 3, 0), Vec(0, 3, 0)},
        {"G68 90 in XY about (1,1)",
         [](InterpCls& i) {
             // Seen from the centre the point is at (1,0), which turns to (0,1); adding the centre
             // back gives (1,2).
             i.runtime.modal.rotationAngle = 90;
             i.runtime.modal.rotationCentre = {1, 1, 0};
         },
         Vec(2, 1, 0), Vec(1, 2, 0)},
        {"G68 90 in YZ",
         [](InterpCls& i) {
             i.runtime.modal.plane = 1;
             i.runtime.modal.rotationAngle = 90;
         },
         Vec(0, 1, 0), Vec(0, 0, 1)},
        {"G92 and G52 shift the scale centre",
         [](InterpCls& i) {
             // The scale acts before the offsets: X1 times 2 is 2, plus 1 and 2 gives 5. If the
             // centre stayed at machine zero while the point moved, the result would be (1 + 3) *
             // 2 = 8.
             i.runtime.modal.workOffsets.X = 1;
             i.runtime.modal.axisOffsets.X = 2;
             i.runtime.modal.scaleFactors.x = 2;
         },
         Vec(1, 0, 0), Vec(5, 0, 0)},
        {"rotation of 1e-14 is none",
         [](InterpCls& i) {
             i.runtime.modal.rotationAngle = 1e-14;
             i.runtime.modal.coordinateSystemRotation = -1e-14;
         },
         Vec(1, 0, 0), Vec(1, 0, 0)},
        {"program transformation",
         [](InterpCls& i) { ASSERT_TRUE(i.transformation.SetMatrix(0, -1, 10, 1, 0, 0)); }, Vec(1, 0, 0),
         Vec(10, 1, 0)},
        {"program transformation off (M55 P0)",
         [](InterpCls& i) {
             // The matrix stays loaded and the modal flag alone bypasses it. In the case before,
             // the same matrix gives X = 0*1 - 1*0 + 10 = 10 and Y = 1*1 + 0*0 + 0 = 1, so its
             // third and sixth arguments are the shifts.
             i.transformation.SetMatrix(0, -1, 10, 1, 0, 0);
             i.runtime.modal.transformationEnabled = 0;
         },
         Vec(1, 0, 0), Vec(1, 0, 0)},
        {"unset components stay unset",
         [](InterpCls& i) { i.runtime.modal.workOffsets.X = 10; },
         Vec(kAxisUnset, 1, 0), Vec(kAxisUnset, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new interpreter for each case, since the set-up functions write only the fields they
        // need and would otherwise inherit those of the case before.
        auto interp = NewInterp();
        c.setUp(*interp);
        AxisVector machine;
        AxisVector work;
        ASSERT_EQ(interp->utils.ToMachine(c.work, machine, true), 0);
        ExpectNear(machine, c.machine, 1e-12);
        // Starts from the tabulated machine position, not from the one just computed, so that a
        // mistake in ToMachine can't be cancelled by the matching mistake in ToWork.
        ASSERT_EQ(interp->utils.ToWork(c.machine, work, true), 0);
        ExpectNear(work, c.work, 1e-12);
    }
}

// Checks that ToWork and ToMachine undo each other whatever the modal state holds. It can't tell
// whether the order of the steps is right, because a wrong order inverted correctly also passes;
// the hand-computed cases cover that.
TEST(Coordinates, RoundTripUnderRandomOffsetsRotationsAndScales)
{
    // The fixed seed makes a failing round repeatable with the same standard library. Adding,
    // removing or reordering a draw changes all the rounds after it.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> offset(-500.0, 500.0);
    std::uniform_real_distribution<double> angle(-360.0, 360.0);
    // Kept away from zero because ToWork has to divide by the scale; a factor of 0 would have no
    // inverse.
    std::uniform_real_distribution<double> factor(0.2, 5.0);
    std::uniform_int_distribution<int> choice(0, 2);
    auto randomVector = [&] {
        AxisVector v;
        for (int axis = 0; axis < kAxisCount; ++axis)
            *v.AxisPtr(axis) = offset(random);
        return v;
    };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        auto interp = NewInterp();
        ModalState& m = interp->runtime.modal;
        m.coordinateSystemOffsets = randomVector();
        // A third of the rounds use exactly 0, so the path without rotation is tested along with
        // the rotated one.
        m.coordinateSystemRotation = choice(random) == 0 ? 0.0 : angle(random);
        m.workOffsets = randomVector();
        m.toolOffsets = randomVector();
        m.axisOffsets = randomVector();
        // In about a third of the rounds X is mirrored, which also reverses the sense of any
        // rotation that involves X.
        const double sign = choice(random) == 0 ? -1.0 : 1.0;
        m.scaleFactors = {sign * factor(random), factor(random), factor(random)};
        m.scaleCentre = {offset(random), offset(random), offset(random)};
        m.rotationCentre = {offset(random), offset(random), offset(random)};
        m.rotationAngle = choice(random) == 0 ? 0.0 : angle(random);
        m.plane = choice(random);
        if (choice(random) != 0) {
            const double a = angle(random) * 3.14159265358979323846 / 180.0;
            // A pure rotation plus a shift, so the matrix can always be inverted. The order in
            // which the two shifts are drawn is up to the compiler, as these are function
            // arguments; the braced lists above are evaluated from left to right.
            ASSERT_TRUE(interp->transformation.SetMatrix(std::cos(a), -std::sin(a), offset(random), std::sin(a),
                                                         std::cos(a), offset(random)));
            ASSERT_TRUE(interp->transformation.AddScale(factor(random), factor(random), 1.0));
        }
        // Both directions of a round trip must get the same flag, or the transformation would be
        // applied one way and not taken back the other.
        const bool apply = choice(random) != 0;

        const AxisVector p = randomVector();
        AxisVector work;
        AxisVector back;
        // The same numbers serve first as a machine position and then, below, as a work position,
        // so each function is tested both as the first and as the second step.
        interp->utils.ToWork(p, work, apply);
        interp->utils.ToMachine(work, back, apply);
        ExpectNear(back, p, 1e-9);
        interp->utils.ToMachine(p, work, apply);
        interp->utils.ToWork(work, back, apply);
        ExpectNear(back, p, 1e-9);
    }
}

TEST(Coordinates, RotateInPlane)
{
    AxisVector p = Vec(0, 1, 0);
    // In plane 1 a positive angle turns Y towards Z. In plane 2 it turns Z towards X, which is why
    // X1 below ends at Z-1 and not at Z1. The small tolerance is there because the cosine of 90
    // degrees is not exactly 0 in floating point.
    RotateInPlane(1, p, {0, 0, 0}, 90);
    ExpectNear(p, Vec(0, 0, 1), 1e-15);
    p = Vec(1, 0, 0);
    RotateInPlane(2, p, {0, 0, 0}, 90);
    ExpectNear(p, Vec(0, 0, -1), 1e-15);
    p = Vec(3, 1, 0);
    RotateInPlane(0, p, {2, 1, 0}, 180);
    ExpectNear(p, Vec(1, 1, 0), 1e-15);
    p = Vec(1, 2, 3);
    // A plane number outside 0 to 2 leaves the point as it was.
    RotateInPlane(3, p, {0, 0, 0}, 90);
    ExpectNear(p, Vec(1, 2, 3), 0.0);
}

namespace {

// The target of a line's words from a start, as the move handlers compute it.
struct Target {
    int result;
    // The words after units, diameter and distance modes have been resolved; an axis without a
    // word stays unset here, while the two positions below have a value for it.
    AxisVector words;
    AxisVector machine;
    AxisVector work;
};

// Takes the start to work coordinates, lets CheckPolarWords split the words into axis words and
// polar values, and passes these on to CalcTargetPosition. An angle or radius of kAxisUnset means
// that the line has no such word. If the check refuses the words, the positions are never
// computed, so callers have to look at the result before using them.
Target CalcTarget(InterpCls& interp, const AxisVector& start, const AxisVector& words, double angle, double radius,
                  bool machineCoordinates = false)
{
    AxisVector startWork;
    interp.utils.ToWork(start, startWork, true);
    AxisVector checked;
    double a = 0.0;
    double r = 0.0;
    Target t{};
    t.result = interp.utils.CheckPolarWords(words, angle, radius, checked, a, r);
    if (t.result != 0)
        return t;
    t.result = interp.utils.CalcTargetPosition(start, startWork, checked, a, r, t.words, t.machine, t.work,
                                               machineCoordinates, true);
    return t;
}

} // namespace

// In incremental G16 the radius and angle are measured from the current position, not from the
// origin: from (5,5), 10 at 90 degrees leads to (5,15).
TEST(Coordinates, PolarWordsInIncrementalG16)
{
    auto interp = NewInterp();
    interp->runtime.modal.distanceMode = 1;
    interp->runtime.modal.polarMode = 1;
    AxisVector words = Unset();
    words.X = 10; // radius
    words.Y = 90; // angle
    const Target t = CalcTarget(*interp, Vec(5, 5, 0), words, kAxisUnset, kAxisUnset);
    ASSERT_EQ(t.result, 0);
    EXPECT_NEAR(t.work.X, 5.0, 1e-12);
    EXPECT_NEAR(t.work.Y, 15.0, 1e-12);
    EXPECT_EQ(t.work.Z, 0.0);
    // Z has no word, so the word stays unset although the target above has a Z value.
    EXPECT_TRUE(std::isnan(t.words.Z));

    // Both polar words are required in incremental G16.
    words.Y = kAxisUnset;
    Target missing = CalcTarget(*interp, Vec(5, 5, 0), words, kAxisUnset, kAxisUnset);
    EXPECT_EQ(missing.result, 1);
    EXPECT_STREQ(interp->error.message, "Polar angle is required if at origin");
    // Starts the interpreter again on the same setup and runtime before the second refusal. The
    // modes have to survive this: the start is away from the origin, where an angle alone is
    // accepted in absolute mode, so the refusal below rests on incremental G16 still being active.
    interp->Init(nullptr, &interp->setup, &interp->runtime);
    missing = CalcTarget(*interp, Vec(5, 5, 0), Unset(), 45, kAxisUnset);
    EXPECT_EQ(missing.result, 1);
    EXPECT_STREQ(interp->error.message, "Polar distance is required if at origin");
}

TEST(Coordinates, PolarRadiusAloneInAbsoluteMode)
{
    auto interp = NewInterp();
    // A radius without an angle keeps the direction of the start, and a start at the origin has
    // none, so the line is refused.
    Target t = CalcTarget(*interp, Vec(0, 0, 0), Unset(), kAxisUnset, 10);
    EXPECT_EQ(t.result, 1);
    EXPECT_STREQ(interp->error.message, "Polar angle is required if at origin");
    // The first entry of the trace tells which function refused: the words passed CheckPolarWords,
    // and the missing direction was noticed when the target was computed.
    EXPECT_EQ(interp->error.GetTrace().front().functionName, std::string("Interpreter::UtilsCls::CalcTargetPosition"));

    t = CalcTarget(*interp, Vec(3, 4, 0), Unset(), kAxisUnset, 10);
    ASSERT_EQ(t.result, 0);
    // The start (3,4) has length 5 and direction (0.6, 0.8); times the radius 10 that is (6,8).
    EXPECT_NEAR(t.work.X, 6.0, 1e-12);
    EXPECT_NEAR(t.work.Y, 8.0, 1e-12);

    // Angle alone keeps the distance from the origin.
    t = CalcTarget(*interp, Vec(3, 4, 0), Unset(), 90, kAxisUnset);
    ASSERT_EQ(t.result, 0);
    EXPECT_NEAR(t.work.X, 0.0, 1e-12);
    EXPECT_NEAR(t.work.Y, 5.0, 1e-12);
}

TEST(Coordinates, PolarWordsInOtherPlanesAndIncrementalG15)
{
    auto interp = NewInterp();
    interp->runtime.modal.plane = 1; // YZ: Y and Z
    // With both words the start doesn't matter. In YZ the angle counts from Y towards Z, so 2 at
    // 90 degrees is Y0 Z2.
    Target t = CalcTarget(*interp, Vec(0, 0, 0), Unset(), 90, 2);
    ASSERT_EQ(t.result, 0);
    EXPECT_NEAR(t.work.Y, 0.0, 1e-12);
    EXPECT_NEAR(t.work.Z, 2.0, 1e-12);

    interp->runtime.modal.plane = 0;
    interp->runtime.modal.distanceMode = 1;
    // A radius moves along the direction of the start.
    t = CalcTarget(*interp, Vec(3, 4, 0), Unset(), kAxisUnset, 5);
    ASSERT_EQ(t.result, 0);
    // The start is 5 from the origin and the radius adds 5 in the same direction, giving a length
    // of 10 along (0.6, 0.8).
    EXPECT_NEAR(t.work.X, 6.0, 1e-12);
    EXPECT_NEAR(t.work.Y, 8.0, 1e-12);
    // An angle turns the start about the origin; with both, the angle wins.
    t = CalcTarget(*interp, Vec(3, 4, 0), Unset(), 90, 5);
    ASSERT_EQ(t.result, 0);
    // (3,4) turned by 90 degrees is (-4,3), still 5 from the origin. Had the radius been added
    // too, the result would be (-8,6).
    EXPECT_NEAR(t.work.X, -4.0, 1e-12);
    EXPECT_NEAR(t.work.Y, 3.0, 1e-12);
}

TEST(Coordinates, PolarAndPlaneAxisWordsConflict)
{
    auto interp = NewInterp();
    interp->runtime.modal.polarMode = 1;
    AxisVector words = Unset();
    words.X = 10;
    words.Y = 30;
    // G16 already reads X and Y as radius and angle, so a separate angle word conflicts with them.
    // Both axis words are in the way, and the message names the first axis of the plane.
    Target t = CalcTarget(*interp, Vec(0, 0, 0), words, 45, kAxisUnset);
    EXPECT_EQ(t.result, 1);
    EXPECT_STREQ(interp->error.message, "Polar coordinates and X word not allowed");
    EXPECT_EQ(interp->error.GetTrace().front().functionName, std::string("Interpreter::UtilsCls::CheckPolarWords"));

    // ZX plane names Z before X.
    auto zx = NewInterp();
    zx->runtime.modal.plane = 2;
    words = Unset();
    words.X = 1;
    words.Z = 2;
    // G16 is off here: a radius word next to axis words of the active plane is enough for the
    // refusal.
    t = CalcTarget(*zx, Vec(0, 0, 0), words, kAxisUnset, 3);
    EXPECT_EQ(t.result, 1);
    EXPECT_STREQ(zx->error.message, "Polar coordinates and Z word not allowed");

    // Without G16 and without polar words nothing is checked.
    auto plain = NewInterp();
    AxisVector out;
    // Starts at 0 so that the NaN checked below proves that the function wrote its output even
    // when there was nothing to check.
    double a = 0.0;
    double r = 0.0;
    EXPECT_EQ(plain->utils.CheckPolarWords(words, kAxisUnset, kAxisUnset, out, a, r), 0);
    EXPECT_EQ(out.X, 1.0);
    EXPECT_TRUE(std::isnan(a));
}

TEST(Coordinates, DiameterModeInchUnitsAndIncrementalRotaryAxes)
{
    auto interp = NewInterp();
    interp->runtime.modal.latheDiameterMode = 1;
    AxisVector words = Unset();
    words.X = 20;
    Target t = CalcTarget(*interp, Vec(0, 0, 0), words, kAxisUnset, kAxisUnset);
    // In diameter mode X20 means a radius of 10. Halving is exact in floating point, hence the
    // exact comparison.
    EXPECT_EQ(t.work.X, 10.0);

    auto inch = NewInterp();
    inch->runtime.modal.units = 1;
    inch->runtime.modal.rotaryDistanceMode = 1;
    words = Unset();
    words.X = 1;
    words.A = 90;
    // The radius is passed by reference and comes back in millimetres. CalcTarget keeps that value
    // to itself, so these checks call CalcTargetPosition directly.
    double radius = kAxisUnset;
    AxisVector targetWords;
    AxisVector machine;
    AxisVector work;
    // Only the rotary axes are incremental here: A90 from a start of 10 gives 100, while X1 is
    // converted to 25.4. No offsets are set, so the start position serves as both machine and work
    // start.
    ASSERT_EQ(inch->utils.CalcTargetPosition(Vec(0, 0, 0, 10), Vec(0, 0, 0, 10), words, kAxisUnset, radius,
                                             targetWords, machine, work, false, true),
              0);
    EXPECT_NEAR(targetWords.X, 25.4, 1e-12);
    EXPECT_EQ(targetWords.A, 100.0); // rotary values are never converted
    radius = 2.0;
    ASSERT_EQ(inch->utils.CalcTargetPosition(Vec(0, 0, 0), Vec(0, 0, 0), Unset(), 0.0, radius, targetWords, machine,
                                             work, false, true),
              0);
    EXPECT_NEAR(radius, 50.8, 1e-12); // converted in place
    EXPECT_NEAR(targetWords.X, 50.8, 1e-12);
    EXPECT_EQ(inch->utils.ToMillimeters(2.0), 50.8);
}

// Taking the start to work coordinates and back through these rotations and scales may change the
// last bits. Axes that don't move therefore have to be copied from the start, which is why X, Y
// and U are compared exactly and not with a tolerance.
TEST(Coordinates, AxesWithoutWordsKeepTheirMachinePositionExactly)
{
    auto interp = NewInterp();
    ModalState& m = interp->runtime.modal;
    m.rotationAngle = 33.0;
    m.rotationCentre = {1.5, -2.25, 0};
    m.scaleFactors = {1.7, 0.3, 2.0};
    m.scaleCentre = {4, 5, 6};
    m.axisOffsets = Vec(0.1, 0.2, 0.3, 0, 0, 0, 1, 2, 3);
    m.workOffsets = Vec(-7.7, 3.3, 1.1);
    m.coordinateSystemOffsets = Vec(100.123, -50.456, 10.789);
    m.coordinateSystemRotation = 12.5;
    // A rotation (0.8 and 0.6 squared add up to 1) with a shift. Like the other rotations here it
    // works in XY, so a Z word alone gives X and Y no reason to move.
    ASSERT_TRUE(interp->transformation.SetMatrix(0.8, -0.6, 3.0, 0.6, 0.8, -4.0));

    const AxisVector start = Vec(12.345678, -9.87654321, 4.4, 0, 0, 0, 0.5, 0.25, 0.125);
    AxisVector words = Unset();
    words.Z = -1.0;
    const Target t = CalcTarget(*interp, start, words, kAxisUnset, kAxisUnset);
    ASSERT_EQ(t.result, 0);
    EXPECT_EQ(t.machine.X, start.X);
    EXPECT_EQ(t.machine.Y, start.Y);
    EXPECT_EQ(t.machine.U, start.U);
    // Z-1 scaled by 2 about 6 is -8, and the offsets 0.3, 1.1 and 10.789 bring it to about 4.189,
    // clear of the start's 4.4.
    EXPECT_NE(t.machine.Z, start.Z);
    // The moved axis reaches the work target.
    AxisVector work;
    interp->utils.ToWork(t.machine, work, true);
    EXPECT_NEAR(work.Z, -1.0, 1e-9);
}

// The machine and work targets come out of the same call and must describe the same point. Under a
// rotation, an axis without a word may still have to move in machine coordinates: with a turn of
// 90 degrees, an X word alone moves machine Y.
TEST(Coordinates, MachineTargetAgreesWithTheWorkTarget)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::uniform_int_distribution<int> coin(0, 1);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        auto interp = NewInterp();
        ModalState& m = interp->runtime.modal;
        m.coordinateSystemOffsets = Vec(value(random), value(random), value(random));
        m.coordinateSystemRotation = value(random);
        m.workOffsets = Vec(value(random), value(random), value(random));
        m.toolOffsets = Vec(0, 0, value(random));
        m.rotationAngle = value(random);
        // Counted, not drawn, so that each plane gets about a third of the rounds.
        m.plane = round % 3;
        m.scaleFactors = {1.5, 0.5, 2.0};
        m.distanceMode = coin(random);
        AxisVector words = Unset();
        for (int axis = 0; axis < kAxisCount; ++axis) {
            // Each of the nine axes gets a word in about half of the rounds, so lines with few,
            // many or even no words all occur.
            if (coin(random) != 0)
                *words.AxisPtr(axis) = value(random);
        }
        const Target t = CalcTarget(*interp, Vec(value(random), value(random), value(random)), words, kAxisUnset,
                                    kAxisUnset);
        ASSERT_EQ(t.result, 0);
        AxisVector expected;
        interp->utils.ToMachine(t.work, expected, true);
        ExpectNear(t.machine, expected, 1e-9);
    }
}

TEST(Coordinates, MachineCoordinateWords)
{
    auto interp = NewInterp();
    interp->runtime.modal.workOffsets.X = 10;
    interp->runtime.modal.distanceMode = 1; // G53 words are still taken from the machine start
    AxisVector words = Unset();
    words.X = 5;
    const Target t = CalcTarget(*interp, Vec(1, 2, 3), words, kAxisUnset, kAxisUnset, true);
    ASSERT_EQ(t.result, 0);
    // X is the machine start plus the word, 1 + 5 = 6, and the work position follows from it as 6
    // - 10 = -4. Y and Z have no word and keep their start.
    ExpectNear(t.machine, Vec(6, 2, 3), 0.0);
    ExpectNear(t.work, Vec(-4, 2, 3), 0.0);
}

TEST(Coordinates, WorkOriginToolTableAndSpindle)
{
    auto interp = NewInterp();
    ModalState& m = interp->runtime.modal;
    m.workOffsets.X = 10;
    m.toolOffsets.X = 99; // not part of the origin
    m.coordinateSystemOffsets.X = 100;
    m.coordinateSystemRotation = 30;
    m.rotationAngle = 15;
    AxisVector origin;
    double angle = 0.0;
    interp->utils.GetWorkOrigin(origin, angle);
    // The two rotations add up, 30 + 15. Only the system rotation moves the origin itself; the G68
    // angle appears in the returned angle alone.
    EXPECT_EQ(angle, 45.0);
    // G92 X10 turned by R 30 about the machine origin, then the system offset.
    EXPECT_NEAR(origin.X, 100 + 10 * std::cos(30 * M_PI / 180), 1e-12);
    EXPECT_NEAR(origin.Y, 10 * std::sin(30 * M_PI / 180), 1e-12);

    ToolRecord* tool = interp->setup.toolTable.Get(3);
    tool->number = 3;
    tool->D = 6.0;
    tool->offsets.Z = -25.5;
    // Starts at -1 so that the 0 expected for tool 301 must have been written by the call.
    double diameter = -1.0;
    interp->utils.GetToolDiameter(3, diameter);
    EXPECT_EQ(diameter, 6.0);
    interp->utils.GetToolDiameter(301, diameter);
    EXPECT_EQ(diameter, 0.0);
    AxisVector offsets = Vec(7, 7, 7);
    interp->utils.GetToolOffsets(3, offsets);
    EXPECT_EQ(offsets.Z, -25.5);
    offsets = Vec(7, 7, 7);
    // Unlike the diameter, the offsets are left untouched for this number, so the caller's 7 is
    // still there.
    interp->utils.GetToolOffsets(-1, offsets);
    EXPECT_EQ(offsets.Z, 7.0);

    m.spindleSpeed = 1200;
    EXPECT_EQ(interp->utils.GetSyncSpindleSpeed(), 1200.0);
}

TEST(Coordinates, EnabledIdentityTransformationGivesTheTargetsOfNone)
{
    // The identity is tested once per target; the targets must be those of
    // a run with the transformation off, to the bit (signed zeros, unset
    // axes), with and without the transformation applied to the target.
    struct Case {
        const char* name;
        void (*setUp)(ModalState&);
        AxisVector start;
        AxisVector words;
    };
    AxisVector onlyZ = Unset();
    onlyZ.Z = -1.0;
    AxisVector xy = Unset();
    // An ordinary value and a negative zero: adding 0.0 to -0.0 gives 0.0, so a matrix product
    // that should change nothing would already lose the sign.
    xy.X = 50.992385;
    xy.Y = -0.0;
    // The case with unset start axes matters because 0 times NaN is NaN: sent through an identity
    // matrix, an unset X would make Y unset as well.
    const Case cases[] = {
        {"no offsets", [](ModalState&) {}, Vec(0, 0, 0), xy},
        {"signed zeros", [](ModalState&) {}, Vec(-0.0, 0.0, -0.0), onlyZ},
        {"unset start axes", [](ModalState&) {}, Vec(kAxisUnset, 1, kAxisUnset), xy},
        {"offsets, scale and rotations",
         [](ModalState& m) {
             m.workOffsets = Vec(-7.7, 3.3, 1.1);
             m.axisOffsets = Vec(0.1, 0.2, 0.3, 0, 0, 0, 1, 2, 3);
             m.scaleFactors = {1.7, 0.3, 2.0};
             m.rotationAngle = 33.0;
             m.coordinateSystemRotation = 12.5;
             m.coordinateSystemOffsets = Vec(100.123, -50.456, 10.789);
         },
         Vec(12.345678, -9.87654321, 4.4, 0, 0, 0, 0.5, 0.25, 0.125), xy},
        {"incremental", [](ModalState& m) { m.distanceMode = 1; }, Vec(1, 2, 3), onlyZ},
    };
    // Builds a new interpreter for each run, so the two runs that are compared share nothing. The
    // transformation is never given a matrix and so stays the identity; only the enabled flag
    // differs.
    auto target = [](const Case& c, bool enabled, bool applyTransformation) {
        auto interp = NewInterp();
        c.setUp(interp->runtime.modal);
        interp->runtime.modal.transformationEnabled = enabled ? 1 : 0;
        AxisVector startWork;
        // The start is converted after the modal state and the flag are set, and with the
        // transformation applied even when the target is computed without it.
        interp->utils.ToWork(c.start, startWork, true);
        double radius = kAxisUnset;
        Target t{};
        t.result = interp->utils.CalcTargetPosition(c.start, startWork, c.words, kAxisUnset, radius, t.words,
                                                    t.machine, t.work, false, applyTransformation);
        return t;
    };
    for (const Case& c : cases) {
        for (const bool applyTransformation : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (applyTransformation ? "" : ", not applied"));
            const Target identity = target(c, true, applyTransformation);
            const Target none = target(c, false, applyTransformation);
            ASSERT_EQ(identity.result, 0);
            ASSERT_EQ(none.result, 0);
            // Compares bits because == would not do: it treats 0.0 and -0.0 as equal and NaN as
            // different from itself. This relies on AxisVector holding nothing but its values,
            // since padding bytes would be compared too.
            EXPECT_EQ(std::memcmp(&identity.machine, &none.machine, sizeof(AxisVector)), 0);
            EXPECT_EQ(std::memcmp(&identity.work, &none.work, sizeof(AxisVector)), 0);
        }
    }
}
