// The warp dialog: Load replaces the set only with a whole file, Cancel
// puts the opening set back, OK rebuilds the preview, and the switch.
#include "DialogFixture.h"

#include "dialogs/transform/WarpDialog.h"

namespace {

using namespace dialogtest;

// Gives the tests a temporary folder for their point files. The dialog under test works on the
// global theInterp and theSettings, so the checks read those globals as well as the widgets.
class WarpDialogTest : public DialogTest {
protected:
    korvtest::TempDir dir;

    juce::File Write(const char* name, const std::string& text)
    {
        const juce::File file = dir.file(name);
        korvtest::writeFile(file, text);
        return file;
    }

    // Appends to the interpreter's set without clearing it. Point i lies at X i, Y 2i, Z 0.5, so
    // five points end at X 4, Y 8. Call it before the dialog is made, because the set found at
    // opening is the one Cancel brings back.
    static void PutPoints(int count)
    {
        for (int i = 0; i < count; ++i)
            theInterp.transformation.warpPoints.Add({i * 1.0, i * 2.0, 0.5, 0, 0, 0, 0, 0, 0});
    }
};

TEST_F(WarpDialogTest, LoadingTheThreeLineExampleShowsCount3)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgWarp dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    EXPECT_EQ(dialog.countLabel.getText(), "Count: 0");
    // The comment line gives no point, so index 1 is the X10 line with Z 0.2. The lines end in CR
    // LF, which must not spoil the last number of a line.
    host.nextFile = Write("warp.pts", ";probed\r\nX0 Y0 Z0\r\nX10 Y0 Z0.2\r\nX0 Y10 Z-0.1\r\n");
    Click(dialog.loadButton);
    // One question was asked, with false for loading rather than saving.
    ASSERT_EQ(host.choices, std::vector<bool>{false});
    EXPECT_EQ(theInterp.transformation.warpPoints.Count(), 3);
    EXPECT_EQ(dialog.countLabel.getText(), "Count: 3");
    EXPECT_EQ(dialog.getNumRows(), 3);
    EXPECT_EQ(theInterp.transformation.warpPoints[1].Z, 0.2);
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(WarpDialogTest, AFileThatCannotBeReadKeepsTheOldSetAndSaysWhy)
{
    KORV_REQUIRE_DISPLAY();
    PutPoints(4);
    Form_DlgWarp dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // Four kinds of failure: no such file, a folder, text without an axis word, and binary data.
    // The explicit length 5 keeps the zero byte and what follows it. Without it the string would
    // end after "X1", which is a valid point.
    const juce::File files[] = {dir.file("missing.pts"), dir.dir(), Write("words.txt", "no points here\n"),
                                Write("binary.pts", std::string("X1\0\x01\x02", 5))};
    for (const juce::File& file : files) {
        host.nextFile = file;
        Click(dialog.loadButton);
        EXPECT_EQ(theInterp.transformation.warpPoints.Count(), 4) << file.getFullPathName();
    }
    // One message for each of the four files, and no undo step for a load that changed nothing.
    EXPECT_EQ(ShownMessages().size(), 4u);
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
    host.nextFile = juce::File(); // the chooser was cancelled
    Click(dialog.loadButton);
    EXPECT_EQ(ShownMessages().size(), 4u);
}

TEST_F(WarpDialogTest, CancelPutsBackTheSetAndTheUndoListOfTheOpening)
{
    KORV_REQUIRE_DISPLAY();
    PutPoints(5);
    Form_DlgWarp dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    host.nextFile = Write("warp.pts", "X0 Y0 Z1\nX1 Y0 Z1\nX0 Y1 Z1\n");
    Click(dialog.loadButton);
    EXPECT_EQ(theInterp.transformation.warpPoints.Count(), 3);
    // A second change on top of the load, so Cancel has to go back to the opening and not just one
    // step.
    Click(dialog.resetButton);
    EXPECT_EQ(theInterp.transformation.warpPoints.Count(), 0);
    EXPECT_EQ(dialog.countLabel.getText(), "Count: 0");
    Click(dialog.cancelButton);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kCancel);
    ASSERT_EQ(theInterp.transformation.warpPoints.Count(), 5);
    // Index 4 is the fifth of the old points, with Y 4 * 2 = 8. This shows that the points
    // themselves came back and not just their number.
    EXPECT_EQ(theInterp.transformation.warpPoints[4].Y, 8.0);
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
    EXPECT_EQ(host.restarts, 0);
}

TEST_F(WarpDialogTest, OkKeepsTheLoadedSetAndTheWarpedPreview)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.transWarpRes = 1;
    Form_DlgWarp dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // The corners of a 100 by 100 square, all at Z 0.5. The surface is flat, so a move inside the
    // square is raised by the same 0.5 wherever it lies.
    host.nextFile = Write("warp.pts", "X-50 Y-50 Z0.5\nX50 Y-50 Z0.5\nX-50 Y50 Z0.5\nX50 Y50 Z0.5\n");
    Click(dialog.loadButton);
    Click(dialog.okButton);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(theInterp.transformation.warpPoints.Count(), 4);
    EXPECT_NE(host.preview, original); // feed moves raised by 0.5 and cut into pieces
}

TEST_F(WarpDialogTest, TheSwitchAndTheResolutionAreChangedAtOnceAndNotWhileTheMachineRuns)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgWarp dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // The button names what a click will do, so it reads "Disable" while the warp is on.
    EXPECT_EQ(dialog.switchButton.getButtonText(), "Disable");
    Click(dialog.switchButton);
    EXPECT_EQ(theInterp.runtime.modal.warpEnabled, 0);
    EXPECT_EQ(dialog.switchButton.getButtonText(), "Enable");
    // The new value must reach the settings without OK being pressed.
    dialog.resolutionField.SetValue(0.5, MySliderBase::kNotifyNow);
    EXPECT_EQ(theSettings.transWarpRes, 0.5);

    host.busy = true;
    // Setting the host busy does not reach the widgets by itself; the dialog asks the host again
    // here.
    dialog.RefreshBusyState();
    for (juce::Component* c : {static_cast<juce::Component*>(&dialog.loadButton), static_cast<juce::Component*>(&dialog.switchButton),
                               static_cast<juce::Component*>(&dialog.resetButton), static_cast<juce::Component*>(&dialog.resolutionField)})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(dialog.okButton.isEnabled());
    // Calls the handler directly, because a disabled button would swallow the click. The handler
    // must refuse by itself: the switch stays at the 0 of the earlier click, and no file is asked
    // for.
    dialog.buttonClicked(&dialog.switchButton);
    dialog.buttonClicked(&dialog.loadButton);
    EXPECT_EQ(theInterp.runtime.modal.warpEnabled, 0);
    EXPECT_TRUE(host.choices.empty());
}

} // namespace
