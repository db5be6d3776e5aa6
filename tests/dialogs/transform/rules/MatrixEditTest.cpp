// The matrix dialog's rules: the six values, Apply with its checks, the
// G10 L3 line (read back by the interpreter) and the two switches.
#include "dialogs/transform/rules/MatrixEdit.h"
#include "dialogs/transform/rules/TransformSteps.h"
#include "interpreter/Interp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using MatrixEdit::PlanarValues;

// The six values are the X row and then the Y row, each as two factors and an offset. A turn by 90
// degrees gives X = -Y and Y = X, hence 0, -1, 0 and 1, 0, 0. The small tolerance is for the
// cosine, which is not exactly zero.
TEST(MatrixEdit, ShowsTheMatrixOfARotationBy90Degrees)
{
    Interpreter::Transformation t;
    TransformSteps::Rotate(t, 90.0);
    const PlanarValues v = MatrixEdit::FromMatrix(t.matrix);
    const PlanarValues want = {0, -1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(v[i], want[i], 1e-15) << i;
}

TEST(MatrixEdit, TheG10L3LineHasFourDecimalsWhateverTheLocale)
{
    EXPECT_EQ(MatrixEdit::G10L3Text(MatrixEdit::Identity()), "G10 L3 D1.0000 E0.0000 F0.0000 I0.0000 J1.0000 K0.0000");
    korvtest::CommaLocale comma;
    comma.Enter();
    // The values are rounded and not cut: 12.34567 gives 12.3457 and -1.99999 gives -2.0000. A
    // tiny negative value keeps its sign as -0.0000. Under the comma locale the decimal point must
    // stay a point, or the line would be no valid G-code.
    EXPECT_EQ(MatrixEdit::G10L3Text({0.5, -0.00001, 12.34567, -1.99999, 1e5, -100000}),
              "G10 L3 D0.5000 E-0.0000 F12.3457 I-2.0000 J100000.0000 K-100000.0000");
}

TEST(MatrixEdit, TheInterpreterReadsTheCopiedLineAsTheSameMatrix)
{
    // No value has more than four decimals, so the text loses nothing and the values can be
    // compared as equal after the trip through the interpreter.
    const PlanarValues values = {0.866, -0.5, 12.5, 0.5, 0.866, -3.2525};
    const std::string program = MatrixEdit::G10L3Text(values).toStdString() + "\nM2\n";
    Interpreter::LineListCls text;
    text.SetText(program.data(), program.size());
    text.BuildLineIndex();
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(&text, &theInterp.setup, nullptr);
    interp->setup.PrepareOffMachineRun();
    interp->setup.machinePositions = 0;
    // -1 is the result of a run that ended without an error; otherwise the error text is shown.
    ASSERT_EQ(interp->RunToEnd(), -1) << interp->GetErrorText();
    const PlanarValues read = MatrixEdit::FromMatrix(interp->transformation.matrix);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(read[i], values[i]) << i;
}

TEST(MatrixEdit, ApplyReplacesTheMatrixAndEmptiesTheUndoList)
{
    Interpreter::Transformation t;
    TransformSteps::Rotate(t, 30);
    TransformSteps::Shift(t, 1, 2, 3);
    // The third and sixth values are offsets and go to the fourth column of the 4x4 matrix. The Z
    // row stays that of the identity.
    const TransformSteps::Outcome outcome = MatrixEdit::Apply(t, {2, 0, 5, 0, 3, -1});
    EXPECT_TRUE(outcome.changed);
    EXPECT_TRUE(t.undoList.empty());
    const Matrix4 want = {2, 0, 0, 5, 0, 3, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(t.matrix, want);
    // The inverse must follow the new matrix: a factor of 2 in X gives 0.5.
    EXPECT_NEAR(t.inverse[0], 0.5, 1e-15);
}

TEST(MatrixEdit, SingularOrNotANumberValuesAreReportedAndKeepTheMatrixAndItsUndoSteps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second row fails because 1 * 4 - 2 * 2 = 0. In the last row the determinant is about
    // 1e-120, which is not zero but too small to invert.
    const PlanarValues refused[] = {
        {0, 0, 1, 0, 0, 2},                 // every point onto one
        {1, 2, 0, 2, 4, 0},                 // onto a line
        {nan, 0, 0, 0, 1, 0},
        {1, 0, std::numeric_limits<double>::infinity(), 0, 1, 0},
        {1e-60, 0, 0, 0, 1e-60, 0},         // a determinant below the inversion's limit
    };
    for (const PlanarValues& values : refused) {
        Interpreter::Transformation t;
        // Two steps are recorded first, so a refused Apply that emptied the undo list would be
        // caught.
        TransformSteps::Rotate(t, 45);
        TransformSteps::Mirror(t, true, false, false);
        const Matrix4 matrix = t.matrix;
        const TransformSteps::Outcome outcome = MatrixEdit::Apply(t, values);
        EXPECT_TRUE(outcome.Refused());
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(t.undoList.size(), 2u);
        EXPECT_EQ(t.matrix, matrix);
    }
}

TEST(MatrixEdit, TheSwitchesFlipThroughTheExecutorAndBack)
{
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(nullptr, nullptr, nullptr);
    const int transformation = interp->runtime.modal.transformationEnabled;
    const int warp = interp->runtime.modal.warpEnabled;
    // The toggle returns the new state. Any value but 1 counts as off, so the first flip turns it
    // to 1 and the second to 0.
    EXPECT_EQ(MatrixEdit::ToggleTransformationSwitch(*interp), transformation == 1 ? 0 : 1);
    EXPECT_EQ(MatrixEdit::ToggleTransformationSwitch(*interp), transformation == 1 ? 1 : 0);
    EXPECT_EQ(MatrixEdit::ToggleWarpSwitch(*interp), warp == 1 ? 0 : 1);
    EXPECT_EQ(interp->runtime.modal.warpEnabled, warp == 1 ? 0 : 1);
    // Flipping the warp switch leaves the transformation switch as its own two flips left it.
    EXPECT_EQ(interp->runtime.modal.transformationEnabled, transformation == 1 ? 1 : 0);
}

} // namespace
