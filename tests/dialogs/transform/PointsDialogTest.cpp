// The point-pair dialog: collecting pairs, typed cells, files, and OK's fit.
#include "DialogFixture.h"

#include "dialogs/transform/PointsDialog.h"
#include "dialogs/transform/rules/PointPairFit.h"

namespace {

using namespace dialogtest;
using PointFiles::PointPair;

// GoogleTest builds a new fixture object for each test, so files written through dir belong to one
// test only.
class PointsDialogTest : public DialogTest {
protected:
    korvtest::TempDir dir;
};

// Add and Update both build a pair from the two choices and the host's positions at the moment of
// the click. The choices can thus be set without a notification, and pairs already in the list
// keep their numbers when the machine moves on.
TEST_F(PointsDialogTest, AddUpdateAndDeleteFollowTheChoicesAndTheSelection)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgPoints dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.sourceChoice.setSelectedId(PointPairFit::kZero, juce::dontSendNotification);
    Click(dialog.addButton);
    ASSERT_EQ(dialog.pairs.size(), 1u);
    EXPECT_EQ(dialog.pairs[0], (PointPair{0, 0, 0, 0}));
    host.machine = {12, 34, 0, 0, 0, 0, 0, 0, 0};
    dialog.destinationChoice.setSelectedId(PointPairFit::kPosition, juce::dontSendNotification);
    Click(dialog.addButton);
    Click(dialog.addButton);
    EXPECT_EQ(dialog.pairs[2], (PointPair{0, 0, 12, 34}));
    // Add selects the row it appended, here the third.
    EXPECT_EQ(dialog.table.getSelectedRow(), 2);

    // Only X changes, so the updated row must read 99 and 34, with the 34 taken afresh from the
    // machine.
    host.machine.X = 99;
    dialog.table.selectRow(0);
    Click(dialog.updateButton);
    EXPECT_EQ(dialog.pairs[0], (PointPair{0, 0, 99, 34}));

    dialog.table.selectRow(2);
    Click(dialog.deleteButton);
    EXPECT_EQ(dialog.pairs.size(), 2u);
    // Deleting the last row moves the selection to the new last row. That is why the next two
    // clicks can empty the list without selecting again; with no row left the selection is -1.
    EXPECT_EQ(dialog.table.getSelectedRow(), 1);
    Click(dialog.deleteButton);
    Click(dialog.deleteButton);
    EXPECT_TRUE(dialog.pairs.empty());
    EXPECT_EQ(dialog.table.getSelectedRow(), -1);
    Click(dialog.updateButton); // nothing selected: nothing happens
    EXPECT_TRUE(dialog.pairs.empty());
}

// Column ids start at 1 in the order source X, source Y, destination X, destination Y, so column 2
// of row 0 is sourceY and column 3 is destinationX.
TEST_F(PointsDialogTest, TypedCellsTakeACommaAndRefuseText)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgPoints dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.pairs = {{1, 2, 3, 4}};
    // The list was filled behind the table's back, so the table has to be told to read its row
    // count again.
    dialog.table.updateContent();
    dialog.SetCellText(0, 2, "12,5");
    EXPECT_EQ(dialog.pairs[0].sourceY, 12.5);
    // Each text fails in its own way: letters, nothing at all, a number too large for a double,
    // and a number with something after it. Each one gives a message and leaves the 3 in place.
    for (const char* text : {"abc", "", "1e999", "12.5mm"})
        dialog.SetCellText(0, 3, text);
    EXPECT_EQ(dialog.pairs[0].destinationX, 3.0);
    EXPECT_EQ(ShownMessages().size(), 4u);
    theSettings.displayNumberOfDecimals = 2;
    EXPECT_EQ(dialog.CellText(0, 2), "12.50");
    // Row 1 does not exist, as the list holds one pair. Asking for it gives an empty text.
    EXPECT_EQ(dialog.CellText(1, 2), "");
}

// All three destinations lie 10 and 5 further than their sources, so the fit is a pure shift: 10
// in entry 3 and 5 in entry 7. The whole fit is one undo entry, however many pairs went into it.
TEST_F(PointsDialogTest, OkFitsAShiftChangesTheOutputAndUndoRestoresIt)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgPoints dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.pairs = {{0, 0, 10, 5}, {1, 0, 11, 5}, {0, 1, 10, 6}};
    Click(dialog.okButton);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
    EXPECT_NEAR(theInterp.transformation.matrix[3], 10.0, 1e-12);
    EXPECT_NEAR(theInterp.transformation.matrix[7], 5.0, 1e-12);
    EXPECT_EQ(theInterp.transformation.undoList.size(), 1u);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_NE(host.preview, original);
    theInterp.transformation.Undo();
    // Undo changes only the matrix. The fake host keeps its old output until the program is run
    // again.
    host.RestartPreview();
    EXPECT_EQ(host.preview, original);
}

// After a rotation the preview and the listing show the rotated program:
// pairs from "G-Code Line" (where the preview has a corner) to "Position"
// (where it really is, 10 and 5 further) give a fit that moves exactly
// those corners there.
TEST_F(PointsDialogTest, GCodeLineSourcesAfterAnEarlierStepAreThePreviewedPoints)
{
    KORV_REQUIRE_DISPLAY();
    ASSERT_TRUE(TransformSteps::Rotate(theInterp.transformation, 30).changed);
    // Without this run the preview would still hold the unrotated corners, and the pairs below
    // would start from the wrong points.
    host.RestartPreview();
    const std::vector<PathPoint> rotated = host.preview;
    ASSERT_GE(rotated.size(), 7u);
    Form_DlgPoints dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.sourceChoice.setSelectedId(PointPairFit::kLine, juce::dontSendNotification);
    dialog.destinationChoice.setSelectedId(PointPairFit::kPosition, juce::dontSendNotification);
    const std::size_t corners[] = {3, 4, 5}; // (10, 0), (10, 20), (0, 20) rotated
    // The corner (10, 0) turned by 30 degrees is previewed at about (8.66, 5), so its pair leads
    // from there to (18.66, 10).
    for (const std::size_t i : corners) {
        host.line = {rotated[i][0], rotated[i][1], rotated[i][2], 0, 0, 0, 0, 0, 0};
        host.machine = {rotated[i][0] + 10, rotated[i][1] + 5, 0, 0, 0, 0, 0, 0, 0};
        Click(dialog.addButton);
    }
    ASSERT_EQ(dialog.pairs.size(), 3u);
    // The source is taken as previewed, 8.66, and not turned back to the 10 written in the
    // program.
    EXPECT_DOUBLE_EQ(dialog.pairs[0].sourceX, rotated[3][0]);
    Click(dialog.okButton);
    ASSERT_EQ(theInterp.transformation.undoList.size(), 2u);
    ASSERT_EQ(host.preview.size(), rotated.size());
    // Every point is checked, not just the three used for the fit. The fit has to act after the
    // rotation: placed before it, the shift of (10, 5) would itself be turned and move the output
    // by about (6.16, 9.33).
    for (std::size_t i = 0; i < rotated.size(); ++i) {
        EXPECT_NEAR(host.preview[i][0], rotated[i][0] + 10, 1e-9) << i;
        EXPECT_NEAR(host.preview[i][1], rotated[i][1] + 5, 1e-9) << i;
    }
}

// The pairs are read in the displayed unit, but the matrix works in millimetres, so 1 inch becomes
// 25.4 in entry 3. The turning and scaling part is a ratio of lengths and stays 1 in either unit.
TEST_F(PointsDialogTest, InInchDisplayTheFitIsInMillimetres)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.units = 1;
    Form_DlgPoints dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.pairs = {{0, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 1}}; // a shift of 1 inch in X
    Click(dialog.okButton);
    EXPECT_NEAR(theInterp.transformation.matrix[3], 25.4, 1e-12);
    EXPECT_NEAR(theInterp.transformation.matrix[0], 1.0, 1e-12);
}

TEST_F(PointsDialogTest, AFailedFitSaysWhyAndKeepsTheDialogAndItsPairs)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgPoints dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // Both lists describe the same consistent shift of (10, 5), so the values do not contradict
    // each other. Two pairs give only four equations for the six values of a plane fit. Four pairs
    // on one line say nothing about what happens beside that line.
    const std::vector<std::vector<PointPair>> failing = {
        {{0, 0, 10, 5}, {1, 0, 11, 5}},
        {{0, 0, 10, 5}, {1, 1, 11, 6}, {2, 2, 12, 7}, {3, 3, 13, 8}},
    };
    for (const auto& pairs : failing) {
        dialog.pairs = pairs;
        Click(dialog.okButton);
        EXPECT_EQ(dialog.GetCloseResult(), -1);
        // The pairs stay as they were, so the user can add or correct one and press OK again.
        EXPECT_EQ(dialog.pairs, pairs);
    }
    EXPECT_EQ(ShownMessages().size(), 2u);
    EXPECT_EQ(theInterp.transformation.matrix, IdentityMatrix4());
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
}

TEST_F(PointsDialogTest, SaveAndLoadThroughTheChooserAndADamagedFileKeepsTheList)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgPoints dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    const std::vector<PointPair> pairs = {{1, 2, 3, 4}, {-0.5, 0, 0, 0}};
    dialog.pairs = pairs;
    // The name has no extension; the dialog adds .txt, as the read below shows. The fake chooser
    // answers at once with nextFile, which must therefore be set before the click.
    host.nextFile = dir.file("pairs");
    Click(dialog.saveButton);
    EXPECT_EQ(korvtest::readFile(dir.file("pairs.txt")),
              "1.000000 2.000000 3.000000 4.000000\r\n-0.500000 0.000000 0.000000 0.000000\r\n");
    dialog.pairs.clear();
    host.nextFile = dir.file("pairs.txt");
    Click(dialog.loadButton);
    EXPECT_EQ(dialog.pairs, pairs);
    EXPECT_EQ(dialog.getNumRows(), 2);

    // The first line is valid and the second is not. The list must not end up with just the first
    // pair, so it may be replaced only after the whole file has been read.
    korvtest::writeFile(dir.file("bad.txt"), "1 2 3 4\n1 2 three 4\n");
    host.nextFile = dir.file("bad.txt");
    Click(dialog.loadButton);
    EXPECT_EQ(dialog.pairs, pairs);
    // The folder does not exist, so writing fails. This accounts for the second message.
    host.nextFile = dir.file("no/folder/pairs.txt");
    Click(dialog.saveButton);
    ASSERT_EQ(ShownMessages().size(), 2u);
    EXPECT_TRUE(ShownMessages()[0].contains("Line 2")) << ShownMessages()[0];
    EXPECT_EQ(host.choices, (std::vector<bool>{true, false, false, true}));
}

// Collecting pairs only reads positions, so Add stays available during a run. The pairs used here
// are those that fit in the OK test above, which leaves the busy machine as the one reason for the
// unchanged matrix.
TEST_F(PointsDialogTest, WhileTheMachineRunsOkIsDisabledButPairsCanBeCollected)
{
    KORV_REQUIRE_DISPLAY();
    host.busy = true;
    Form_DlgPoints dialog(host);
    EXPECT_FALSE(dialog.okButton.isEnabled());
    EXPECT_TRUE(dialog.addButton.isEnabled());
    dialog.pairs = {{0, 0, 10, 5}, {1, 0, 11, 5}, {0, 1, 10, 6}};
    dialog.buttonClicked(&dialog.okButton);
    EXPECT_EQ(theInterp.transformation.matrix, IdentityMatrix4());
    EXPECT_EQ(dialog.GetCloseResult(), -1);
}

} // namespace
