// The mirror, rotate, scale and shift dialogs driven as the user drives
// them: each applied step changes the loaded program's transformed output
// and Undo restores it; the busy machine and a preview that cannot be held
// off refuse the change.
#include "DialogFixture.h"

#include "app/look/rules/LookMetrics.h"
#include "dialogs/transform/StepDialogs.h"
#include "dialogs/transform/rules/ShiftSources.h"

#include <cmath>

namespace {

using namespace dialogtest;

class StepDialogsTest : public DialogTest {
protected:
    // The step changed the output, and Undo (the command "Program/Undo")
    // followed by a preview restores it.
    void ExpectUndoRestores()
    {
        // Checked first, since a step without effect would make the comparison after Undo pass by
        // itself.
        EXPECT_NE(host.preview, original);
        // A failed ASSERT leaves only this helper and not the calling test, so tests call it as
        // their last step.
        ASSERT_TRUE(theInterp.transformation.Undo());
        host.RestartPreview();
        EXPECT_EQ(host.preview, original);
    }
};

// Tells whether the path passes a point at this X and Y, within 1e-9 to allow for rounding in the
// matrix. Z is not compared, and an empty path has no point.
bool HasPoint(const std::vector<PathPoint>& path, double x, double y)
{
    for (const PathPoint& p : path)
        if (std::fabs(p[0] - x) < 1e-9 && std::fabs(p[1] - y) < 1e-9)
            return true;
    return false;
}

// Both axes go into one step, so there is one undo entry and one reload. The corner (10, 20) comes
// out at (-10, -20). With the Apply option off, as SetUp leaves it, the button also closes the
// dialog.
TEST_F(StepDialogsTest, MirrorXAndYChangesTheOutputAndCloses)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgMirror dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // Each axis on its own: drawn as check boxes, not as one choice of three.
    for (const MyRadioButton& axis : dialog.axes)
        EXPECT_TRUE(axis.GetOption(0)->getProperties()[LookMetrics::kCheckBoxProperty]);
    Click(*dialog.axes[0].GetOption(0));
    Click(*dialog.axes[1].GetOption(0));
    EXPECT_TRUE(dialog.mirror[0] && dialog.mirror[1] && !dialog.mirror[2]);
    Click(dialog.applyButton);
    EXPECT_EQ(theInterp.transformation.matrix[0], -1.0);
    EXPECT_EQ(theInterp.transformation.matrix[5], -1.0);
    EXPECT_EQ(theInterp.transformation.undoList.size(), 1u);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(host.programChanges, 1);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
    EXPECT_TRUE(HasPoint(host.preview, -10, -20));
    ExpectUndoRestores();
}

// With no axis chosen the matrix would not change, so nothing goes on the undo list. Otherwise the
// user would later undo a step that did nothing.
TEST_F(StepDialogsTest, MirrorWithoutAnAxisMakesNoStepButReloads)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgMirror dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Click(dialog.applyButton);
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
}

// The option turns the dialog into one that stays open: Apply makes a step and leaves the close
// result at -1. Each click adds 30 degrees to the matrix as it stands, so three clicks take the
// corner (10, 20) to (-20, 10).
TEST_F(StepDialogsTest, RotateThreeTimes30DegreesWithApplyGives90)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayDialogOptionApply = 1;
    Form_DlgRotate dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    EXPECT_EQ(dialog.applyButton.getButtonText(), "Apply");
    EXPECT_EQ(dialog.closeButton.getButtonText(), "Close");
    dialog.angleField.SetValue(30.0, MySliderBase::kNotifyNow);
    EXPECT_EQ(dialog.angle, 30.0);
    for (int i = 0; i < 3; ++i)
        Click(dialog.applyButton);
    EXPECT_EQ(dialog.GetCloseResult(), -1);
    EXPECT_EQ(theInterp.transformation.undoList.size(), 3u);
    // Entry 1 is minus the sine of the total angle. Three multiplied rotations carry rounding
    // errors, so the value is compared with a tolerance.
    EXPECT_NEAR(theInterp.transformation.matrix[1], -1.0, 1e-15);
    EXPECT_TRUE(HasPoint(host.preview, -20, 10));
    EXPECT_EQ(host.restarts, 3);
    Click(dialog.closeButton);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kCancel);
    EXPECT_EQ(theInterp.transformation.undoList.size(), 3u); // Close undoes nothing
}

// The factors 2 and 0.5 are powers of two, so their product is exactly 1 and the matrix and output
// can be compared without a tolerance. The two steps cancel out but stay separate entries: one
// Undo takes back only the halving, and the corner (10, 20) is again at (20, 40).
TEST_F(StepDialogsTest, ScaleTwoThenHalfRestoresTheOutputWithTwoUndoEntries)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayDialogOptionApply = 1;
    Form_DlgScale dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    for (double factor : {2.0, 0.5}) {
        for (MySlider& field : dialog.factorFields)
            field.SetValue(factor, MySliderBase::kNotifyNow);
        Click(dialog.applyButton);
        if (factor == 2.0) {
            EXPECT_TRUE(HasPoint(host.preview, 20, 40));
        }
    }
    EXPECT_EQ(theInterp.transformation.undoList.size(), 2u);
    EXPECT_EQ(theInterp.transformation.matrix, IdentityMatrix4());
    EXPECT_EQ(host.preview, original);
    ASSERT_TRUE(theInterp.transformation.Undo());
    host.RestartPreview();
    EXPECT_TRUE(HasPoint(host.preview, 20, 40));
}

// The field holds inches, while shift and the matrix hold millimetres. Typing 1.0 stores 25.4, and
// the corner at X 10 moves to 35.4.
TEST_F(StepDialogsTest, ShiftOfOneInchIs25Point4MillimetresAndUndoRestoresIt)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.units = 1;
    Form_DlgShift dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    EXPECT_EQ(dialog.shiftFields[0].extraLabel.getText(), "in");
    dialog.shiftFields[0].SetValue(1.0, MySliderBase::kNotifyNow);
    EXPECT_EQ(dialog.shift[0], 25.4);
    Click(dialog.applyButton);
    EXPECT_EQ(theInterp.transformation.matrix[3], 25.4);
    EXPECT_TRUE(HasPoint(host.preview, 35.4, 20));
    ExpectUndoRestores();
}

TEST_F(StepDialogsTest, CentreToZeroShowsMinus20AndAHandEditClearsTheChoice)
{
    KORV_REQUIRE_DISPLAY();
    host.hasExtents = true;
    // X runs from 10 to 30, so its centre is 20 and the shift to zero is -20. Y runs from -5 to 5
    // and is already centred, which gives 0.
    host.extentMin = {10, -5, -1, 0, 0, 0, 0, 0, 0};
    host.extentMax = {30, 5, -1, 0, 0, 0, 0, 0, 0};
    Form_DlgShift dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.copyFrom.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(dialog.shiftFields[0].GetValue(), -20.0);
    EXPECT_EQ(dialog.shiftFields[1].GetValue(), 0.0);
    // Filling the fields from the choice must not count as an edit by hand, or the choice would
    // clear itself.
    EXPECT_EQ(dialog.copyFrom.getSelectedId(), 5);
    // The machine position is not known: the choice changes nothing.
    dialog.copyFrom.setSelectedId(6, juce::sendNotificationSync);
    // SetUp leaves the machine position unset, so there is nothing to compute from and the earlier
    // shift stays.
    EXPECT_EQ(dialog.shift[0], -20.0);
    dialog.shiftFields[1].SetValue(2.5, MySliderBase::kNotifyNow);
    // Id 0 is a ComboBox with nothing selected. The fields no longer match a single source once Y
    // is typed over, though X keeps the -20 taken from it.
    EXPECT_EQ(dialog.copyFrom.getSelectedId(), 0);
    Click(dialog.applyButton);
    EXPECT_EQ(theInterp.transformation.matrix[3], -20.0);
    EXPECT_EQ(theInterp.transformation.matrix[7], 2.5);
}

// "Copy From" after earlier steps: the preview shows the transformed
// program, and the choice moves what it shows (Rotate 30 and Mirror X+Y
// before "Center To Zero" leave the centre at zero).
TEST_F(StepDialogsTest, CopyFromMovesThePreviewedPointWhateverStepsCameBefore)
{
    KORV_REQUIRE_DISPLAY();
    // Makes the host measure its latest output, so the shift dialog sees the extents of the
    // program as already turned or mirrored.
    host.extentsOfPreview = true;
    host.machine = {100, 50, 20, 0, 0, 0, 0, 0, 0};
    // An earlier step, made through its own dialog. The lambdas capture nothing and so convert to
    // a plain function pointer; the host comes in as a parameter.
    struct Before {
        const char* name;
        void (*apply)(FakeHost&);
    };
    const Before befores[] = {
        {"rotate 30",
         [](FakeHost& dialogHost) {
             Form_DlgRotate rotate(dialogHost);
             korvtest::gui::TestWindow window(rotate, rotate.getWidth(), rotate.getHeight());
             rotate.angleField.SetValue(30.0, MySliderBase::kNotifyNow);
             Click(rotate.applyButton);
         }},
        {"mirror X and Y",
         [](FakeHost& dialogHost) {
             Form_DlgMirror mirror(dialogHost);
             korvtest::gui::TestWindow window(mirror, mirror.getWidth(), mirror.getHeight());
             Click(*mirror.axes[0].GetOption(0));
             Click(*mirror.axes[1].GetOption(0));
             Click(mirror.applyButton);
         }},
    };
    // The centre flag says which point has to land on x and y: the middle of the extents if true,
    // their lower corner if false.
    const struct {
        int choice;
        bool centre;
        double x, y;
    } choices[] = {
        {ShiftSources::kCenterToZero, true, 0, 0},
        {ShiftSources::kExtentsToZero, false, 0, 0},
        {ShiftSources::kCenterToPosition, true, 100, 50},
    };
    for (const Before& before : befores) {
        for (const auto& c : choices) {
            // Every combination starts from the untransformed program; otherwise the steps of the
            // previous round would pile up.
            theInterp.transformation.Reset();
            host.RestartPreview();
            before.apply(host);
            // Makes sure the earlier step was really applied, as the case would otherwise test a
            // shift on its own.
            ASSERT_EQ(theInterp.transformation.undoList.size(), 1u) << before.name;
            Form_DlgShift dialog(host);
            korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
            dialog.copyFrom.setSelectedId(c.choice, juce::sendNotificationSync);
            Click(dialog.applyButton);
            ASSERT_EQ(theInterp.transformation.undoList.size(), 2u) << before.name << ", choice " << c.choice;
            AxisVector low{}, high{};
            // The extents are measured anew on the output after the shift. The shift has to act
            // after the earlier step: placed before a mirror of X and Y, it would move the output
            // in the opposite direction.
            PathExtents(host.preview, low, high);
            const double x = c.centre ? (low.X + high.X) / 2 : low.X;
            const double y = c.centre ? (low.Y + high.Y) / 2 : low.Y;
            EXPECT_NEAR(x, c.x, 1e-9) << before.name << ", choice " << c.choice;
            EXPECT_NEAR(y, c.y, 1e-9) << before.name << ", choice " << c.choice;
        }
    }
}

// Text that is no number is marked as rejected and the angle keeps its last good value, 15. A
// number outside the range is not rejected but limited, so 1000 becomes 360.
TEST_F(StepDialogsTest, TextThatIsNoNumberKeepsTheValue)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgRotate dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.angleField.SetValue(15.0, MySliderBase::kNotifyNow);
    dialog.angleField.GetValueBox()->setText("ninety", juce::sendNotificationSync);
    korvtest::gui::DrainMessages();
    EXPECT_TRUE(dialog.angleField.IsTextRejected());
    EXPECT_EQ(dialog.angle, 15.0);
    dialog.angleField.GetValueBox()->setText("1000", juce::sendNotificationSync);
    korvtest::gui::DrainMessages();
    EXPECT_EQ(dialog.angle, 360.0); // clamped to the range
}

// All four dialogs read the busy state when they are built, and only the button that changes the
// program is disabled.
TEST_F(StepDialogsTest, WhileTheMachineRunsNothingChanges)
{
    KORV_REQUIRE_DISPLAY();
    host.busy = true;
    Form_DlgMirror mirror(host);
    Form_DlgRotate rotate(host);
    Form_DlgScale scale(host);
    Form_DlgShift shift(host);
    EXPECT_FALSE(mirror.applyButton.isEnabled());
    EXPECT_FALSE(rotate.applyButton.isEnabled());
    EXPECT_FALSE(scale.applyButton.isEnabled());
    EXPECT_FALSE(shift.applyButton.isEnabled());
    EXPECT_TRUE(rotate.closeButton.isEnabled());
    // A real angle, so that a step getting through would show in the matrix.
    rotate.angle = 45;
    Click(rotate.applyButton); // disabled: no click
    rotate.buttonClicked(&rotate.applyButton); // a click that raced the start of a run
    // The single message comes from the direct call, as the disabled button never reached the
    // handler. The zero change scopes further down show that the refusal comes before the host is
    // asked to hold off the preview.
    EXPECT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(theInterp.transformation.matrix, IdentityMatrix4());
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
    EXPECT_EQ(rotate.GetCloseResult(), -1);
    EXPECT_EQ(host.changeScopes, 0);

    host.busy = false;
    // Clearing the flag alone does not enable the button; the dialog has to ask the host again.
    rotate.RefreshBusyState();
    EXPECT_TRUE(rotate.applyButton.isEnabled());
}

// The host returns false without running the change. The dialog has to take that answer as a
// failure: one message, no reload, and it stays open with the factor still there to try again.
TEST_F(StepDialogsTest, APreviewThatCannotBeHeldOffRefusesTheStep)
{
    KORV_REQUIRE_DISPLAY();
    host.refuseChanges = true;
    Form_DlgScale dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.factorFields[0].SetValue(3.0, MySliderBase::kNotifyNow);
    Click(dialog.applyButton);
    EXPECT_EQ(theInterp.transformation.matrix, IdentityMatrix4());
    EXPECT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(dialog.GetCloseResult(), -1);
    EXPECT_EQ(host.restarts, 0);
}

// The setting comes first because the dialogs take their size when they are built. Each height is
// the dialog's own content plus the same frame of 26 + 11 + 20, so mirror is 141 + 57 = 198 high
// and rotate 84 + 57 = 141.
TEST_F(StepDialogsTest, LayoutAndSizeFollowTheDialogFrame)
{
    theSettings.displayMenuDlgSize = 20;
    Form_DlgMirror mirror(host);
    Form_DlgRotate rotate(host);
    Form_DlgScale scale(host);
    Form_DlgShift shift(host);
    EXPECT_EQ(mirror.getBounds(), juce::Rectangle<int>(0, 0, 220, 141 + 26 + 11 + 20));
    EXPECT_EQ(rotate.getBounds(), juce::Rectangle<int>(0, 0, 260, 84 + 26 + 11 + 20));
    EXPECT_EQ(scale.getBounds(), juce::Rectangle<int>(0, 0, 220, 150 + 26 + 11 + 20));
    EXPECT_EQ(shift.getBounds(), juce::Rectangle<int>(0, 0, 260, 198 + 26 + 11 + 20));
    EXPECT_EQ(mirror.axes[2].getBounds().getY(), 99);
    EXPECT_EQ(scale.factorFields[2].getBounds(), juce::Rectangle<int>(40, 105, 150, 22));
    EXPECT_EQ(shift.copyFrom.getBounds(), juce::Rectangle<int>(80, 149, 150, 26));
    EXPECT_EQ(shift.getName(), "Shift");
    // The bytes are not ASCII, so they are wrapped in CharPointer_UTF8; a juce::String made from a
    // plain char pointer expects ASCII only.
    EXPECT_EQ(rotate.angleField.extraLabel.getText(), juce::String(juce::CharPointer_UTF8("\xc2\xb0")));
}

} // namespace
