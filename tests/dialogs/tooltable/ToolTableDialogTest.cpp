// The tool table dialog over a table of tools 1, 5 and 300.
#include "dialogs/transform/DialogFixture.h"

#include "dialogs/tooltable/ToolTableDialog.h"

#include <cstring>

namespace {

using namespace dialogtest;
using Interpreter::ToolRecord;
using Interpreter::ToolTable;

// The dialog edits the interpreter's one global table, so each test fills that table afresh and
// puts the former contents back afterwards. The saved copy lives on the heap, as a table holds a
// record for every tool number.
class ToolTableDialogTest : public DialogTest {
protected:
    korvtest::TempDir dir;
    ToolTable& table = theInterp.setup.toolTable;
    std::unique_ptr<ToolTable> saved = std::make_unique<ToolTable>();

    void SetUp() override
    {
        DialogTest::SetUp();
        // Has to come before Clear, or the contents to restore would be lost.
        saved->CopyFrom(table);
        table.Clear();
        // Slot zero is filled so the tests can show that the dialog neither lists nor changes it.
        Put(0, 2, "slot zero");
        Put(1, 6, "flat 6");
        Put(5, 3.175, "ball");
        Put(300, 25.4, "face mill");
        table.tools[5].I = 0.5;
        table.tools[5].Q = 3;
        // Sends whatever OK writes into the temporary folder.
        table.SetPath(dir.file("ToolTable.txt").getFullPathName());
    }

    void TearDown() override
    {
        table.CopyFrom(*saved);
        DialogTest::TearDown();
    }

    // Clears the record first, so what is not set here is empty. X depends on the number, which
    // makes tools easy to tell apart: 10 mm for tool 5, 600 mm for tool 300.
    void Put(int number, double d, const char* name)
    {
        ToolRecord& tool = table.tools[number];
        tool.Clear();
        tool.number = number;
        tool.D = d;
        tool.offsets.X = number * 2.0;
        tool.SetComment(name);
    }

    // Notifies at once, so the dialog has already reacted when the next line reads its fields or
    // buttons.
    static void Type(MySlider& field, double value) { field.SetValue(value, MySliderBase::kNotifyNow); }
};

// The typed number decides which buttons work. A listed tool (5) fills the fields and allows
// Update and Delete. A free number (6) empties them and allows Add. Zero allows no Add, although
// it is not in the list.
TEST_F(ToolTableDialogTest, ListsTools1_5And300AndTypingANumberSelectsItsTool)
{
    KORV_REQUIRE_DISPLAY();
    Form_ToolTable dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    ASSERT_EQ(dialog.getNumRows(), 3);
    EXPECT_EQ(dialog.tools.RowText(1), "5 : ball");
    EXPECT_FALSE(dialog.addButton.isEnabled());
    EXPECT_FALSE(dialog.updateButton.isEnabled());

    Type(dialog.numberField, 5);
    EXPECT_EQ(dialog.list.getSelectedRow(), 1);
    EXPECT_EQ(dialog.nameField.getText(), "ball");
    EXPECT_DOUBLE_EQ(dialog.diameterField.GetValue(), 3.175);
    EXPECT_EQ(dialog.offsetRows[0].First().GetValue(), 10.0);
    EXPECT_TRUE(dialog.updateButton.isEnabled() && dialog.deleteButton.isEnabled());
    EXPECT_FALSE(dialog.addButton.isEnabled());

    Type(dialog.numberField, 6);
    EXPECT_EQ(dialog.numberField.GetValue(), 6.0);
    EXPECT_EQ(dialog.nameField.getText(), "");
    EXPECT_EQ(dialog.diameterField.GetValue(), 0.0);
    EXPECT_TRUE(dialog.addButton.isEnabled());
    EXPECT_FALSE(dialog.updateButton.isEnabled());
    Type(dialog.numberField, 0);
    EXPECT_FALSE(dialog.addButton.isEnabled());
    Type(dialog.numberField, 400);
    // The field itself limits the number: 400 becomes 300, the highest tool.
    EXPECT_EQ(dialog.numberField.GetValue(), 300.0);
}

// Passing values through the fields and back must not shift them, so the comparisons are exact and
// not within a tolerance.
TEST_F(ToolTableDialogTest, UpdateOfAToolOnlyViewedKeepsItsValuesExactly)
{
    KORV_REQUIRE_DISPLAY();
    table.tools[5].offsets.Z = -31.7;
    Form_ToolTable dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Type(dialog.numberField, 5);
    Click(dialog.updateButton);
    Click(dialog.okButton);
    EXPECT_EQ(table.tools[5].D, 3.175);
    EXPECT_EQ(table.tools[5].offsets.Z, -31.7);
    EXPECT_EQ(table.tools[5].I, 0.5);
}

// The edits go to the dialog's own list, which keeps the rows in number order. After Add the
// number is taken, so the button goes off again.
TEST_F(ToolTableDialogTest, Add3SortsBetween1And5AndSelectsIt)
{
    KORV_REQUIRE_DISPLAY();
    Form_ToolTable dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Type(dialog.numberField, 3);
    dialog.nameField.setText("drill 3", true);
    Type(dialog.diameterField, 3);
    Click(dialog.addButton);
    ASSERT_EQ(dialog.getNumRows(), 4);
    EXPECT_EQ(dialog.tools.RowText(1), "3 : drill 3");
    EXPECT_EQ(dialog.list.getSelectedRow(), 1);
    EXPECT_FALSE(dialog.addButton.isEnabled());
    // -1 is the number of an empty slot.
    EXPECT_EQ(table.tools[3].number, -1); // nothing reaches the table before OK
}

// Lengths are divided by 25.4 for display: D 25.4 mm shows 1, and X 600 mm shows 23.622. The A
// offset is an angle and stays 90 in both directions. Only X is typed over, with 2 in, which is
// stored as 50.8 mm.
TEST_F(ToolTableDialogTest, InchDisplayShowsOneInchAndOkStoresTheMillimetresBack)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.units = 1;
    table.tools[300].offsets.A = 90;
    Form_ToolTable dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Type(dialog.numberField, 300);
    EXPECT_EQ(dialog.diameterField.GetValue(), 1.0);
    EXPECT_NEAR(dialog.offsetRows[0].First().GetValue(), 23.622, 1e-9); // X 600 mm, to 3 decimals
    EXPECT_EQ(dialog.offsetRows[1].First().GetValue(), 90.0);
    Type(dialog.offsetRows[0].First(), 2.0);
    Click(dialog.updateButton);
    Click(dialog.okButton);
    EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
    EXPECT_EQ(table.tools[300].D, 25.4);
    EXPECT_EQ(table.tools[300].offsets.X, 50.8);
    EXPECT_EQ(table.tools[300].offsets.A, 90.0);
}

// In inch display the fields round to 0.001 in: Update on a tool only viewed
// stores it unchanged (D 6 mm stays 6 mm, X 600 mm stays 600 mm), and the
// one field typed over is taken.
TEST_F(ToolTableDialogTest, InInchDisplayUpdateStoresWhatWasNotEditedUnchanged)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.units = 1;
    // The order is X, Y, Z, A, B, C, U, V, W. Most of these lengths do not survive three decimals
    // of an inch: 0.3 mm shows as 0.012 in, which would come back as 0.3048 mm.
    table.tools[1].offsets = {600, -31.7, 0, 45, 0, 0, 0, 0, 0.3};
    Form_ToolTable dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Type(dialog.numberField, 1);
    // 6 / 25.4 is 0.23622, shown as 0.236; converted back it would be 5.9944 mm, which the exact
    // check on D below would catch.
    EXPECT_NEAR(dialog.diameterField.GetValue(), 0.236, 1e-9);
    Click(dialog.updateButton);
    // A second tool is edited in the same session, so the values remembered as shown must now be
    // those of tool 5.
    Type(dialog.numberField, 5);
    // Field counts from 0, so this is the third field of the third row; 0.5 in is stored as 12.7
    // mm.
    Type(dialog.offsetRows[2].Field(2), 0.5); // W of tool 5
    Click(dialog.updateButton);
    Click(dialog.okButton);
    ASSERT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
    EXPECT_EQ(table.tools[1].D, 6.0);
    EXPECT_EQ(table.tools[1].offsets.X, 600.0);
    EXPECT_EQ(table.tools[1].offsets.Y, -31.7);
    EXPECT_EQ(table.tools[1].offsets.A, 45.0);
    EXPECT_EQ(table.tools[1].offsets.W, 0.3);
    EXPECT_EQ(table.tools[5].D, 3.175);
    EXPECT_EQ(table.tools[5].offsets.X, 10.0);
    EXPECT_EQ(table.tools[5].offsets.W, 12.7);
    EXPECT_EQ(table.tools[5].I, 0.5);
}

// Covers one changed and one deleted tool through the whole path: fields, list, table in memory,
// file, and the file loaded into a second table.
TEST_F(ToolTableDialogTest, OkWritesAFileTheInterpreterReadsBackEqualAndDeleteEmptiesTheSlot)
{
    KORV_REQUIRE_DISPLAY();
    Form_ToolTable dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Type(dialog.numberField, 5);
    dialog.nameField.setText(juce::String::repeatedString("0123456789", 5), true); // 50 characters
    Click(dialog.updateButton);
    dialog.list.selectRow(0);
    Click(dialog.deleteButton);
    EXPECT_EQ(dialog.getNumRows(), 2);
    Click(dialog.okButton);
    ASSERT_EQ(dialog.GetCloseResult(), ProgramDialog::kOk);
    EXPECT_TRUE(table.tools[1].IsEmpty());
    // The 50 characters are cut to the 39 the record keeps.
    EXPECT_EQ(std::strlen(table.tools[5].comment), 39u);
    EXPECT_EQ(table.tools[5].I, 0.5); // kept by Update
    EXPECT_EQ(table.tools[5].Q, 3);
    EXPECT_EQ(table.tools[0].number, 0);
    EXPECT_GE(host.programChanges, 1);

    auto read = std::make_unique<ToolTable>();
    // Tools 0, 5 and 300: slot zero is saved although the dialog never lists it, and the deleted
    // tool 1 is gone.
    ASSERT_EQ(read->Load(table.GetPath()), 3);
    // Runs over the empty slots too, so a tool written under a wrong number would be found.
    for (int n = 0; n <= Interpreter::kMaxToolNumber; ++n) {
        const ToolRecord& a = read->tools[n];
        const ToolRecord& b = table.tools[n];
        EXPECT_TRUE(a.number == b.number && a.D == b.D && a.I == b.I && a.Q == b.Q && a.offsets.IsEqual(b.offsets, 0)
                    && std::strcmp(a.comment, b.comment) == 0)
            << "tool " << n;
    }
}

// The folder does not exist, so the write fails. The table in memory must then stay as it was, or
// it would differ from what is on disk.
TEST_F(ToolTableDialogTest, AFailedSaveIsReportedAndTheDialogStaysOpen)
{
    KORV_REQUIRE_DISPLAY();
    table.SetPath(dir.file("no/such/folder/ToolTable.txt").getFullPathName());
    auto before = std::make_unique<ToolTable>();
    before->CopyFrom(table);
    Form_ToolTable dialog(host);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    dialog.list.selectRow(1);
    Click(dialog.deleteButton);
    Click(dialog.okButton);
    // -1 means the dialog has not been closed.
    EXPECT_EQ(dialog.GetCloseResult(), -1);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_TRUE(ShownMessages()[0].contains("could not be written")) << ShownMessages()[0];
    EXPECT_EQ(std::memcmp(before->tools, table.tools, sizeof table.tools), 0);
    EXPECT_EQ(dialog.getNumRows(), 2); // the edits are still there to be saved elsewhere
}

TEST_F(ToolTableDialogTest, CancelDiscardsAndABusyMachineDisablesOk)
{
    KORV_REQUIRE_DISPLAY();
    auto before = std::make_unique<ToolTable>();
    before->CopyFrom(table);
    {
        // The block ends the first dialog before the machine turns busy and the second one is
        // built.
        Form_ToolTable dialog(host);
        korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
        dialog.list.selectRow(0);
        Click(dialog.deleteButton);
        Click(dialog.cancelButton);
        EXPECT_EQ(dialog.GetCloseResult(), ProgramDialog::kCancel);
    }
    host.busy = true;
    Form_ToolTable dialog(host);
    EXPECT_FALSE(dialog.okButton.isEnabled());
    dialog.list.selectRow(0);
    dialog.buttonClicked(&dialog.deleteButton);
    // Called directly, because a click would not get past the disabled button: the handler must
    // refuse by itself as well.
    dialog.buttonClicked(&dialog.okButton);
    EXPECT_EQ(std::memcmp(before->tools, table.tools, sizeof table.tools), 0);
    EXPECT_FALSE(dir.file("ToolTable.txt").exists());
}

// Needs no window or display, since the bounds are read straight after construction. The setting
// is made first so that it is in force while the dialog is built.
TEST_F(ToolTableDialogTest, LayoutOfTheFields)
{
    theSettings.displayMenuDlgSize = 20;
    Form_ToolTable dialog(host);
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 590, 370 + 26 + 11 + 20));
    EXPECT_EQ(dialog.list.getBounds(), juce::Rectangle<int>(30, 45, 120, 291));
    EXPECT_EQ(dialog.numberField.getBounds(), juce::Rectangle<int>(210, 67, 100, 22));
    EXPECT_EQ(dialog.offsetRows[2].getBounds(), juce::Rectangle<int>(160, 217, 430, 22));
    EXPECT_EQ(dialog.offsetRows[2].Third().captionLabel.getText(), "W:");
    // The list ends at 45 + 291 = 336, and the Add button must end on the same line.
    EXPECT_EQ(dialog.addButton.getBottom(), dialog.list.getBottom());
    EXPECT_EQ(dialog.getName(), "ToolTable");
}

} // namespace
