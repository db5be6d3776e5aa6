// The target coordinates dialog's answer and its "Copy From" sources.
#include "dialogs/machine/rules/CoordAnswer.h"

#include "interpreter/Interp.h"
#include "interpreter/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reads back by name what Write stored, so the tests check the parameters a program would see.
double Param(Interpreter::InterpCls& interp, const std::string& name)
{
    return interp.runtime.systemParams.Get(name);
}

} // namespace

TEST(CoordAnswer, InchValuesAreWrittenInMillimetresAndAnglesAsShown)
{
    auto interp = interptest::NewInterp();
    // The order is X, Y, Z, A, B, C, U, V, W. With inch on, lengths are multiplied by 25.4, so
    // -0.5 becomes -12.7 and 10 becomes 254, while the three angles at indexes 3 to 5 pass through
    // unchanged.
    CoordAnswer::Values shown{1.0, 2.0, -0.5, 90.0, 45.0, -30.0, 0.1, 0, 10};
    CoordAnswer::Ticks ticks{};
    // Ticks use the same axis index as the values: 0 is X and 3 is A. They set only the enable
    // parameters; Y is unticked, yet its value is still written.
    ticks[0] = true;
    ticks[3] = true;
    CoordAnswer::Write(interp->runtime.systemParams, shown, ticks, true);
    EXPECT_DOUBLE_EQ(25.4, Param(*interp, "_coord_x_dlg"));
    EXPECT_DOUBLE_EQ(50.8, Param(*interp, "_coord_y_dlg"));
    EXPECT_DOUBLE_EQ(-12.7, Param(*interp, "_coord_z_dlg"));
    EXPECT_DOUBLE_EQ(90.0, Param(*interp, "_coord_a_dlg"));
    EXPECT_DOUBLE_EQ(45.0, Param(*interp, "_coord_b_dlg"));
    EXPECT_DOUBLE_EQ(-30.0, Param(*interp, "_coord_c_dlg"));
    EXPECT_DOUBLE_EQ(2.54, Param(*interp, "_coord_u_dlg"));
    EXPECT_DOUBLE_EQ(254.0, Param(*interp, "_coord_w_dlg"));
    EXPECT_EQ(1.0, Param(*interp, "_coord_x_en_dlg"));
    EXPECT_EQ(0.0, Param(*interp, "_coord_y_en_dlg"));
    EXPECT_EQ(1.0, Param(*interp, "_coord_a_en_dlg"));
}

TEST(CoordAnswer, WithoutTicksEveryEnableIsZeroAndMillimetresStayAsShown)
{
    auto interp = interptest::NewInterp();
    CoordAnswer::Write(interp->runtime.systemParams, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, false);
    // Each axis holds its index plus one, so two swapped parameter names would show up as a wrong
    // number.
    for (int axis = 0; axis < 9; ++axis) {
        EXPECT_EQ(axis + 1.0, Param(*interp, CoordAnswer::ValueParameter(axis))) << axis;
        EXPECT_EQ(0.0, Param(*interp, CoordAnswer::EnableParameter(axis))) << axis;
    }
    EXPECT_EQ("_coord_w_en_dlg", CoordAnswer::EnableParameter(8));
}

TEST(CoordAnswer, WithoutAPreviewOnlyTheFirstFourSourcesAreOffered)
{
    CoordAnswer::Inputs inputs;
    // Source ids start at 1, hence the id - 1 when indexing this table.
    const bool expectedWithout[] = {true, true, true, true, false, false, false};
    for (int id = 1; id <= 7; ++id)
        EXPECT_EQ(expectedWithout[id - 1], CoordAnswer::IsOffered(id, inputs)) << id;
    inputs.hasPreview = true;
    EXPECT_TRUE(CoordAnswer::IsOffered(CoordAnswer::kProgramCenter, inputs));
    EXPECT_FALSE(CoordAnswer::IsOffered(CoordAnswer::kProgramLine, inputs)); // the line has no position
    // Zeroed axes count as a position, unlike the unset ones the line starts with, so the source
    // becomes available.
    inputs.line.Zero();
    EXPECT_TRUE(CoordAnswer::IsOffered(CoordAnswer::kProgramLine, inputs));
    // 0 and 8 lie just outside the valid ids 1 to 7 and must be refused even with a preview.
    EXPECT_FALSE(CoordAnswer::IsOffered(0, inputs));
    EXPECT_FALSE(CoordAnswer::IsOffered(8, inputs));
}

TEST(CoordAnswer, SourcesInDisplayUnitsAndUnsetAxesChangeNothing)
{
    auto interp = interptest::NewInterp();
    CoordAnswer::Inputs inputs;
    // Inputs are in millimetres. Asked for in inches, 25.4 and 50.8 come back as 1 and 2, while
    // the A angle stays 90.
    inputs.machine = {25.4, 50.8, 0, 90, 0, 0, 0, 0, 0};
    inputs.hasPreview = true;
    // The centre is the midpoint of each axis: (0 + 100) / 2 = 50 for X, (0 + 50) / 2 = 25 for Y
    // and (-10 + 0) / 2 = -5 for Z.
    inputs.extentMin = {0, 0, -10, 0, 0, 0, 0, 0, 0};
    inputs.extentMax = {100, 50, 0, 0, 0, 0, 0, 0, 0};
    inputs.line = {1, 2, 3, 4, 5, 6, 7, 8, 9};

    auto zero = CoordAnswer::ValuesOf(CoordAnswer::kZero, inputs, interp->utils, true);
    ASSERT_TRUE(zero);
    EXPECT_EQ(0.0, (*zero)[4]);
    auto absolute = CoordAnswer::ValuesOf(CoordAnswer::kAbsolutePosition, inputs, interp->utils, true);
    ASSERT_TRUE(absolute);
    EXPECT_DOUBLE_EQ(1.0, (*absolute)[0]);
    EXPECT_DOUBLE_EQ(2.0, (*absolute)[1]);
    EXPECT_DOUBLE_EQ(90.0, (*absolute)[3]);
    auto center = CoordAnswer::ValuesOf(CoordAnswer::kProgramCenter, inputs, interp->utils, false);
    ASSERT_TRUE(center);
    EXPECT_DOUBLE_EQ(50.0, (*center)[0]);
    EXPECT_DOUBLE_EQ(25.0, (*center)[1]);
    EXPECT_DOUBLE_EQ(-5.0, (*center)[2]);
    auto line = CoordAnswer::ValuesOf(CoordAnswer::kProgramLine, inputs, interp->utils, false);
    ASSERT_TRUE(line);
    EXPECT_EQ(9.0, (*line)[8]);

    // The G92 offset of a fresh interpreter is unset: nothing is copied.
    EXPECT_FALSE(CoordAnswer::ValuesOf(CoordAnswer::kWorkOffset, inputs, interp->utils, false));
    // NaN marks an axis as unset. One such axis is enough to refuse the whole source, although X
    // still holds a usable 25.4, so a dialog never receives half a position.
    inputs.machine.Y = std::nan("");
    EXPECT_FALSE(CoordAnswer::ValuesOf(CoordAnswer::kAbsolutePosition, inputs, interp->utils, false));
    EXPECT_FALSE(CoordAnswer::ValuesOf(CoordAnswer::kWorkPosition, inputs, interp->utils, false));
    // The extents are still filled in, but without a preview they must not be handed out. The
    // unknown id 99 likewise gives an empty result.
    inputs.hasPreview = false;
    EXPECT_FALSE(CoordAnswer::ValuesOf(CoordAnswer::kProgramExtents, inputs, interp->utils, false));
    EXPECT_FALSE(CoordAnswer::ValuesOf(99, inputs, interp->utils, false));
}
