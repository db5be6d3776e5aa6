// The matrix dialog: the values it shows, Apply, the copied G10 L3 line, the
// switch and Reset.
#include "DialogFixture.h"

#include "dialogs/transform/MatrixDialog.h"
#include "dialogs/transform/rules/TransformSteps.h"

namespace {

using namespace dialogtest;

using MatrixDialogTest = DialogTest;

// Field i holds entry 0, 1, 3, 4, 5 or 7 of the 4x4 matrix, that is the two plane rows without
// their Z column. A rotation by 90 has cosine 0 and sine 1, hence 0, -1, 0 and 1, 0, 0. The
// comparison is exact, so not even a rounding residue near 6e-17 may show.
TEST_F(MatrixDialogTest, ShowsTheMatrixOfARotationBy90)
{
    KORV_REQUIRE_DISPLAY();
    TransformSteps::Rotate(theInterp.transformation, 90);
    Form_DlgTrans dialog(host);
    const double want[6] = {0, -1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog.fields[i].GetValue(), want[i]) << i;
    EXPECT_EQ(dialog.getName(), "Trans");
}

// Apply sets the matrix from the fields and does not multiply it onto the old one. After two
// rotations by 10 a product would leave cos 20 = 0.94 in entry 0, but 1.0 is expected. The two
// recorded steps no longer lead to the new matrix, so the list must end empty.
TEST_F(MatrixDialogTest, ApplyReplacesTheMatrixChangesTheOutputAndEmptiesTheUndoList)
{
    KORV_REQUIRE_DISPLAY();
    TransformSteps::Rotate(theInterp.transformation, 10);
    TransformSteps::Rotate(theInterp.transformation, 10);
    Form_DlgTrans dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Click(dialog.resetButton);
    dialog.fields[2].SetValue(5.0, MySliderBase::kNotifyNow);
    Click(dialog.applyButton);
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
    EXPECT_EQ(theInterp.transformation.matrix[3], 5.0);
    EXPECT_EQ(theInterp.transformation.matrix[0], 1.0);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
    // Equal sizes make the index below valid for both paths. Point 3 is the corner at X 10, so it
    // must come out at 15.
    ASSERT_EQ(host.preview.size(), original.size());
    EXPECT_EQ(host.preview[3][0], original[3][0] + 5.0);
}

TEST_F(MatrixDialogTest, ASingularMatrixIsReportedAndTheUndoHistoryKept)
{
    KORV_REQUIRE_DISPLAY();
    TransformSteps::Shift(theInterp.transformation, 1, 0, 0);
    const Matrix4 before = theInterp.transformation.matrix;
    Form_DlgTrans dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // These four fields are the 2x2 part that turns and scales. All zero gives determinant 0,
    // which has no inverse.
    for (int i : {0, 1, 3, 4})
        dialog.fields[i].SetValue(0.0, MySliderBase::kNotifyNow);
    Click(dialog.applyButton);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_TRUE(ShownMessages()[0].contains("cannot be inverted")) << ShownMessages()[0];
    EXPECT_EQ(theInterp.transformation.undoList.size(), 1u);
    EXPECT_EQ(theInterp.transformation.matrix, before);
    // -1 means that no close result was set, so the dialog is still open for a correction.
    EXPECT_EQ(dialog.GetCloseResult(), -1);
    EXPECT_EQ(host.restarts, 0);
}

// D, E, F carry the first row and I, J, K the second, each with four decimals. The line is built
// from the fields and not from the interpreter, so -0.5 appears after F although Apply was never
// clicked.
TEST_F(MatrixDialogTest, CopyPutsTheG10L3LineOfTheShownValuesOnTheClipboard)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgTrans dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Click(dialog.copyButton);
    EXPECT_EQ(host.clipboard, "G10 L3 D1.0000 E0.0000 F0.0000 I0.0000 J1.0000 K0.0000");
    dialog.fields[2].SetValue(-0.5, MySliderBase::kNotifyNow);
    Click(dialog.copyButton);
    EXPECT_EQ(host.clipboard, "G10 L3 D1.0000 E0.0000 F-0.5000 I0.0000 J1.0000 K0.0000");
    EXPECT_EQ(theInterp.transformation.matrix, IdentityMatrix4()); // not applied
}

// The shift is made directly on the interpreter, so the host's preview still holds the
// untransformed output when the dialog opens. The restart count therefore shows that each click
// reloaded, while the final comparison shows that the shift of 7 takes effect once switched on.
TEST_F(MatrixDialogTest, EnableThenDisableLeavesTheSwitchAndReloadsTwice)
{
    KORV_REQUIRE_DISPLAY();
    TransformSteps::Shift(theInterp.transformation, 7, 0, 0);
    Form_DlgTrans dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    EXPECT_EQ(dialog.switchButton.getButtonText(), "Disable");
    Click(dialog.switchButton);
    EXPECT_EQ(theInterp.runtime.modal.transformationEnabled, 0);
    EXPECT_EQ(dialog.switchButton.getButtonText(), "Enable");
    EXPECT_EQ(host.preview, original); // the shift is switched off
    Click(dialog.switchButton);
    EXPECT_EQ(theInterp.runtime.modal.transformationEnabled, 1);
    EXPECT_EQ(host.restarts, 2);
    EXPECT_NE(host.preview, original);
    EXPECT_EQ(dialog.GetCloseResult(), -1);
}

// Reset only fills the fields: entry 0 goes from cos 33 = 0.84 to 1.0 on screen while the
// interpreter keeps its rotation until Apply.
TEST_F(MatrixDialogTest, ResetThenCloseChangesNothingAndABusyMachineDisablesApplyAndTheSwitch)
{
    KORV_REQUIRE_DISPLAY();
    TransformSteps::Rotate(theInterp.transformation, 33);
    const Matrix4 before = theInterp.transformation.matrix;
    Form_DlgTrans dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Click(dialog.resetButton);
    EXPECT_EQ(dialog.fields[0].GetValue(), 1.0);
    Click(dialog.closeButton);
    EXPECT_EQ(theInterp.transformation.matrix, before);

    host.busy = true;
    dialog.RefreshBusyState();
    EXPECT_FALSE(dialog.applyButton.isEnabled());
    EXPECT_FALSE(dialog.switchButton.isEnabled());
    EXPECT_TRUE(dialog.copyButton.isEnabled());
    // A direct call gets past the disabled button, so the handler itself has to check for a busy
    // machine.
    dialog.buttonClicked(&dialog.switchButton);
    EXPECT_EQ(theInterp.runtime.modal.transformationEnabled, 1);
}

} // namespace
