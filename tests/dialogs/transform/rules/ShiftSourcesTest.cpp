// The shift dialog's "Copy From" choices.
#include "dialogs/transform/rules/ShiftSources.h"
#include "dialogs/transform/rules/TransformSteps.h"
#include "interpreter/Interp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ShiftSources;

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
        machine.extentMin = At(10, -5, -2);
        machine.extentMax = At(30, 5, 0);
        machine.hasPosition = true;
        machine.position = At(100, 50, 20);
        machine.hasLine = true;
        machine.line = At(1, 2, 3);
    }
};

TEST_F(ShiftSourcesTest, CentreToZeroOnX10To30Gives20Back)
{
    const Inputs work = ToWork(machine, interp->utils);
    const auto shift = ShiftFor(kCenterToZero, work);
    ASSERT_TRUE(shift.has_value());
    EXPECT_DOUBLE_EQ(shift->x, -20.0);
    EXPECT_DOUBLE_EQ(shift->y, 0.0);
    EXPECT_DOUBLE_EQ(shift->z, 1.0);
}

TEST_F(ShiftSourcesTest, EveryChoiceFromItsInputs)
{
    const Inputs work = ToWork(machine, interp->utils);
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
        const auto shift = ShiftFor(c.choice, work);
        ASSERT_TRUE(shift.has_value()) << c.choice;
        EXPECT_DOUBLE_EQ(shift->x, c.want.x) << c.choice;
        EXPECT_DOUBLE_EQ(shift->y, c.want.y) << c.choice;
        EXPECT_DOUBLE_EQ(shift->z, c.want.z) << c.choice;
        EXPECT_NE(ItemKey(c.choice), nullptr);
    }
    EXPECT_FALSE(ShiftFor(0, work).has_value());
    EXPECT_FALSE(ShiftFor(8, work).has_value());
    EXPECT_EQ(ItemKey(8), nullptr);
}

TEST_F(ShiftSourcesTest, ExtentsAndPositionGoThroughTheInverseTransformation)
{
    TransformSteps::Shift(interp->transformation, 100, 0, 0);
    interp->runtime.modal.transformationEnabled = 1;
    const Inputs work = ToWork(machine, interp->utils);
    EXPECT_DOUBLE_EQ(work.extentMin.X, -90.0);
    EXPECT_DOUBLE_EQ(work.position.X, 0.0);
    EXPECT_DOUBLE_EQ(work.line.X, 1.0); // the line's position is taken as it is
}

TEST_F(ShiftSourcesTest, MissingOrIncompleteInputsLeaveTheChoiceWithoutAShift)
{
    Inputs noPreview = machine;
    noPreview.hasExtents = false;
    Inputs noMachine = machine;
    noMachine.hasPosition = false;
    Inputs unsetLine = machine;
    unsetLine.line.Y = kAxisUnset;
    Inputs unsetExtent = machine;
    unsetExtent.extentMax.W = kAxisUnset;
    for (int choice = kExtentsToZero; choice <= kLastChoice; ++choice)
        EXPECT_FALSE(ShiftFor(choice, noPreview).has_value()) << choice;
    EXPECT_FALSE(ShiftFor(kCenterToPosition, noMachine).has_value());
    EXPECT_TRUE(ShiftFor(kCenterToLine, noMachine).has_value());
    EXPECT_FALSE(ShiftFor(kExtentsToLine, unsetLine).has_value());
    EXPECT_FALSE(ShiftFor(kCenterToZero, unsetExtent).has_value());
    EXPECT_TRUE(ShiftFor(kZero, noPreview).has_value());
}

} // namespace
