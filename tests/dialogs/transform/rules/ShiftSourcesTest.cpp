// The shift dialog's "Copy From" choices.
#include "dialogs/transform/rules/ShiftSources.h"
#include "ProgramRun.h"
#include "dialogs/transform/rules/TransformSteps.h"
#include "interpreter/Interp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ShiftSources;

// The six axes after Z are 0, which counts as known; kAxisUnset is what marks an axis as missing.
AxisVector At(double x, double y, double z)
{
    return {x, y, z, 0, 0, 0, 0, 0, 0};
}

struct ShiftSourcesTest : ::testing::Test {
    std::unique_ptr<Interpreter::InterpCls> interp = std::make_unique<Interpreter::InterpCls>();
    Inputs machine;

    void SetUp() override
    {
        interp->Init(nullptr, nullptr, nullptr);
        machine.hasExtents = true;
        // These extents have their centre at (20, 0, -1) and their minimum corner at (10, -5, -2),
        // the two points the expected shifts below are worked out from.
        machine.extentMin = At(10, -5, -2);
        machine.extentMax = At(30, 5, 0);
        machine.hasPosition = true;
        machine.position = At(100, 50, 20);
        machine.hasLine = true;
        machine.line = At(1, 2, 3);
    }
    void TearDown() override { interp->transformation.Reset(); }
};

TEST_F(ShiftSourcesTest, CentreToZeroOnX10To30Gives20Back)
{
    // The shift is the target minus the chosen point. With the centre at (20, 0, -1) and the work
    // zero at the origin that gives (-20, 0, 1).
    const auto shift = ShiftFor(kCenterToZero, machine);
    ASSERT_TRUE(shift.has_value());
    EXPECT_DOUBLE_EQ(shift->x, -20.0);
    EXPECT_DOUBLE_EQ(shift->y, 0.0);
    EXPECT_DOUBLE_EQ(shift->z, 1.0);
}

TEST_F(ShiftSourcesTest, EveryChoiceFromItsInputs)
{
    // Position minus corner is (100 - 10, 50 + 5, 20 + 2) = (90, 55, 22), and line minus centre is
    // (1 - 20, 2 - 0, 3 + 1) = (-19, 2, 4). kZero is the plain zero shift.
    const struct {
        int choice;
        Vec3 want;
    } cases[] = {
        {kZero, {0, 0, 0}},
        {kExtentsToZero, {-10, 5, 2}},
        {kExtentsToPosition, {90, 55, 22}},
        {kExtentsToLine, {-9, 7, 5}},
        {kCenterToZero, {-20, 0, 1}},
        {kCenterToPosition, {80, 50, 21}},
        {kCenterToLine, {-19, 2, 4}},
    };
    for (const auto& c : cases) {
        const auto shift = ShiftFor(c.choice, machine);
        ASSERT_TRUE(shift.has_value()) << c.choice;
        EXPECT_DOUBLE_EQ(shift->x, c.want.x) << c.choice;
        EXPECT_DOUBLE_EQ(shift->y, c.want.y) << c.choice;
        EXPECT_DOUBLE_EQ(shift->z, c.want.z) << c.choice;
        EXPECT_NE(ItemKey(c.choice), nullptr);
    }
    // 0 and 8 name no choice and must give an empty result, which is different from the zero shift
    // of kZero.
    EXPECT_FALSE(ShiftFor(0, machine).has_value());
    EXPECT_FALSE(ShiftFor(8, machine).has_value());
    EXPECT_EQ(ItemKey(8), nullptr);
}

TEST_F(ShiftSourcesTest, ZeroIsTheWorkOriginWithItsOffsetsAndWithoutTheTransformation)
{
    // The two offsets add up axis by axis: 100 + 1, 200 + 2 and -50 + 3 give the zero (101, 202,
    // -47).
    interp->runtime.modal.coordinateSystemOffsets = At(100, 200, -50);
    interp->runtime.modal.workOffsets = At(1, 2, 3);
    interp->runtime.modal.transformationEnabled = 1;
    // The transformation is enabled and far from identity on purpose: if WorkZero passed the
    // origin through it, the 1000 in X would show in the result.
    TransformSteps::Rotate(interp->transformation, 90);
    TransformSteps::Shift(interp->transformation, 1000, 0, 0);
    const AxisVector zero = WorkZero(interp->utils);
    EXPECT_DOUBLE_EQ(zero.X, 101.0);
    EXPECT_DOUBLE_EQ(zero.Y, 202.0);
    EXPECT_DOUBLE_EQ(zero.Z, -47.0);
    machine.workZero = zero;
    // Again target minus corner: 101 - 10 = 91, 202 + 5 = 207 and -47 + 2 = -45.
    const auto shift = ShiftFor(kExtentsToZero, machine);
    ASSERT_TRUE(shift.has_value());
    EXPECT_DOUBLE_EQ(shift->x, 91.0);
    EXPECT_DOUBLE_EQ(shift->y, 207.0);
    EXPECT_DOUBLE_EQ(shift->z, -45.0);
}

// Whatever steps came before, the shift a choice gives moves the point it
// names (the extents' centre or their minimum corner, as the preview of the
// transformed program shows them) to where it was asked: the work zero, the
// machine position or a point of the tool path.
TEST_F(ShiftSourcesTest, TheChosenPointEndsWhereAskedAfterEarlierSteps)
{
    using Steps = void (*)(Interpreter::Transformation&);
    // Each row is a state the dialog may be opened in. The lambdas capture nothing, so they
    // convert to the plain function pointer Steps.
    const struct {
        const char* name;
        Steps steps;
        AxisVector offsets;
    } befores[] = {
        {"nothing", [](Interpreter::Transformation&) {}, At(0, 0, 0)},
        {"rotate 30", [](Interpreter::Transformation& t) { TransformSteps::Rotate(t, 30); }, At(0, 0, 0)},
        {"mirror X and Y", [](Interpreter::Transformation& t) { TransformSteps::Mirror(t, true, true, false); },
         At(0, 0, 0)},
        {"scale, shift, rotate",
         [](Interpreter::Transformation& t) {
             // Unequal scale factors followed by a shift and a rotation make the result depend on
             // the order of the steps, so a shift applied before them instead of after would miss
             // its target.
             TransformSteps::Scale(t, 2, 0.5, 1);
             TransformSteps::Shift(t, 7, -3, 1);
             TransformSteps::Rotate(t, 45);
         },
         At(0, 0, 0)},
        {"rotate 30 with work offsets", [](Interpreter::Transformation& t) { TransformSteps::Rotate(t, 30); },
         At(40, -25, 2)},
    };
    const AxisVector position = At(100, 50, 20);
    for (const auto& before : befores) {
        // One interpreter serves all rows, so the steps of the row before must go first. The
        // offsets are written before the program runs because TransformedPath initialises its
        // private interpreter from this one's setup and runtime.
        interp->transformation.Reset();
        interp->runtime.modal.transformationEnabled = 1;
        interp->runtime.modal.coordinateSystemOffsets = before.offsets;
        before.steps(interp->transformation);
        const std::vector<dialogtest::PathPoint> path =
            dialogtest::TransformedPath(dialogtest::kSquareProgram, *interp);
        ASSERT_FALSE(path.empty()) << before.name;
        // The point is taken from the output before the shift, so it stays a fixed target in
        // machine coordinates while the path itself moves.
        const dialogtest::PathPoint& corner = path[4];
        // Both choices that aim at zero expect the row's offsets, as the work zero ignores the
        // transformation.
        const struct {
            int choice;
            bool centre;      // the centre moves, else the minimum corner
            AxisVector target;
        } choices[] = {
            {kCenterToZero, true, before.offsets},
            {kExtentsToZero, false, before.offsets},
            {kCenterToPosition, true, position},
            {kExtentsToPosition, false, position},
            {kCenterToLine, true, At(corner[0], corner[1], corner[2])},
            {kExtentsToLine, false, At(corner[0], corner[1], corner[2])},
        };
        for (const auto& c : choices) {
            Inputs in;
            in.hasExtents = true;
            dialogtest::PathExtents(path, in.extentMin, in.extentMax);
            in.hasPosition = true;
            in.position = position;
            in.hasLine = true;
            in.line = At(corner[0], corner[1], corner[2]);
            in.workZero = WorkZero(interp->utils);
            const auto shift = ShiftFor(c.choice, in);
            ASSERT_TRUE(shift.has_value()) << before.name << ", choice " << c.choice;
            // Saved so that each choice starts from the row's own steps and not from the shift of
            // the choice before it.
            Interpreter::Transformation kept;
            kept.CopyStateFrom(interp->transformation);
            // A shift by (0, 0, 0) reports no change and would fail here, so every pairing of row
            // and choice has to need a real move.
            ASSERT_TRUE(TransformSteps::Shift(interp->transformation, shift->x, shift->y, shift->z).changed);
            AxisVector low{}, high{};
            // Running the program again and measuring its extents checks the effect of the shift
            // without repeating the formula that produced it.
            dialogtest::PathExtents(dialogtest::TransformedPath(dialogtest::kSquareProgram, *interp), low, high);
            interp->transformation.CopyStateFrom(kept);
            const Vec3 moved = c.centre ? Vec3{(low.X + high.X) / 2, (low.Y + high.Y) / 2, (low.Z + high.Z) / 2}
                                        : Vec3{low.X, low.Y, low.Z};
            EXPECT_NEAR(moved.x, c.target.X, 1e-9) << before.name << ", choice " << c.choice;
            EXPECT_NEAR(moved.y, c.target.Y, 1e-9) << before.name << ", choice " << c.choice;
            EXPECT_NEAR(moved.z, c.target.Z, 1e-9) << before.name << ", choice " << c.choice;
        }
    }
}

TEST_F(ShiftSourcesTest, MissingOrIncompleteInputsLeaveTheChoiceWithoutAShift)
{
    // Each copy spoils a single input, so a refusal can be traced to that input alone.
    Inputs noPreview = machine;
    noPreview.hasExtents = false;
    Inputs noMachine = machine;
    noMachine.hasPosition = false;
    Inputs unsetLine = machine;
    unsetLine.line.Y = kAxisUnset;
    Inputs unsetExtent = machine;
    // W plays no part in an X, Y, Z shift, but extents with one unset axis are treated as not
    // known at all.
    unsetExtent.extentMax.W = kAxisUnset;
    // The loop starts after kZero, the one choice that needs no extents; the last line checks that
    // it still works without them.
    for (int choice = kExtentsToZero; choice <= kLastChoice; ++choice)
        EXPECT_FALSE(ShiftFor(choice, noPreview).has_value()) << choice;
    EXPECT_FALSE(ShiftFor(kCenterToPosition, noMachine).has_value());
    // A missing machine position affects only the choices that aim at it.
    EXPECT_TRUE(ShiftFor(kCenterToLine, noMachine).has_value());
    EXPECT_FALSE(ShiftFor(kExtentsToLine, unsetLine).has_value());
    EXPECT_FALSE(ShiftFor(kCenterToZero, unsetExtent).has_value());
    EXPECT_TRUE(ShiftFor(kZero, noPreview).has_value());
}

} // namespace
