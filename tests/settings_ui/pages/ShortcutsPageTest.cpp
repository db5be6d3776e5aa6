// The Shortcuts page: key capture as stored codes, duplicates marked, a
// double click clearing a row, the pin box and the MDI cell.
#include "SettingsUiFixture.h"

#include "settings_ui/pages/Form_Settings_UserInterfaceShortcuts.h"

using namespace settingsuitest;

namespace shortcuts_page_test {

using Page = Form_Settings_UserInterfaceShortcuts;

// Tests the Shortcuts page over a dialog whose row list holds the state: the page's cells write
// key, MDI text and pin into those rows, and the tests read them back by command id. Cell fetches
// the live editor from the table, Row the record behind it, so each test acts on one and checks
// the other. Columns are 1 action, 2 key, 3 MDI text and 4 pin. The page is built on the dialog,
// and the dialog on the fixture's copy and command table, which fixes the order of set-up and
// tear-down.
class ShortcutsPage : public SettingsUiFixture {
protected:
    void SetUp() override
    {
        // The base creates the command table that the dialog is given on the next line.
        SettingsUiFixture::SetUp();
        dialog = std::make_unique<Form_Settings>(&copy, noPages, command.get());
        page = std::make_unique<Page>(dialog.get());
        page->setBounds(0, 0, 590, 480);
    }
    void TearDown() override
    {
        // Taken down in reverse of set-up: the page uses the dialog, and the dialog uses the
        // command table that the base releases last.
        page.reset();
        dialog.reset();
        SettingsUiFixture::TearDown();
    }
    // The id must be a listed one: RowOf gives -1 for any other, and the cast would turn that into
    // a huge index.
    SettingsShortcutRow& Row(int commandId) { return dialog->GetShortcutRows()[static_cast<size_t>(RowOf(*dialog, commandId))]; }
    // The editor the table gives a cell.
    template <typename Editor>
    Editor* Cell(int row, int column)
    {
        // The table keeps cell components only for rows on screen, so without the scroll a row
        // further down would give null. Null also comes back when the cell's component is not of
        // the Editor type.
        page->GetTable().scrollToEnsureRowIsOnscreen(row);
        page->GetTable().updateContent();
        return dynamic_cast<Editor*>(page->GetTable().getCellComponent(column, row));
    }

    std::unique_ptr<Form_Settings> dialog;
    std::unique_ptr<Page> page;
};

} // namespace shortcuts_page_test

using namespace shortcuts_page_test;

TEST_F(ShortcutsPage, KeysAreCapturedAsTheirStoredCodes)
{
    KORV_REQUIRE_DISPLAY();
    using KP = juce::KeyPress;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier), shift(juce::ModifierKeys::shiftModifier),
        alt(juce::ModifierKeys::altModifier);
    // The stored codes: the key code low, Shift 1, Ctrl 2, Alt 4 high.
    const struct {
        KP key;
        // Modifiers sit above bit 32, so the code needs 64 bits. Ctrl+F is (2 << 32) | 'F', with
        // the letter in upper case though the key press carries 'f'; Shift and Alt together give 1
        // + 4 = 5.
        int64_t code;
    } cases[] = {
        {KP('f', ctrl, 0), (int64_t(2) << 32) | 'F'},
        {KP(KP::F5Key), 0x10074},
        {KP(KP::F1Key, shift, 0), (int64_t(1) << 32) | 0x10070},
        {KP(KP::escapeKey), 27},
        {KP(KP::tabKey), 9},
        {KP(KP::returnKey), 13},
        {KP(KP::backspaceKey), 8},
        {KP(KP::spaceKey), 32},
        {KP(KP::pageUpKey, juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier), 0),
         (int64_t(5) << 32) | 0x10021},
        {KP(KP::leftKey, ctrl, 0), (int64_t(2) << 32) | 0x10025},
        {KP(KP::homeKey), 0x10024},
        {KP(KP::deleteKey), 0x1002E},
        {KP('7', alt, 0), (int64_t(4) << 32) | '7'},
    };
    const int row = RowOf(*dialog, 230);
    for (const auto& c : cases) {
        // The conversion is checked alone first, then through the cell, so a failure tells whether
        // the mapping or the capture went wrong. Each capture replaces the code left by the one
        // before.
        EXPECT_EQ(Page::StoredKeyOf(c.key), c.code) << c.key.getTextDescription();
        auto* cell = Cell<Page::MyKeyCode>(row, 2);
        ASSERT_NE(cell, nullptr);
        // A true result ends the key's way here; otherwise Escape or Tab would travel on to the
        // parent components instead of being recorded.
        EXPECT_TRUE(cell->keyPressed(c.key, cell)); // every key is taken, Escape and Tab included
        EXPECT_EQ(Row(230).keyCode, c.code) << c.key.getTextDescription();
    }
}

TEST_F(ShortcutsPage, CtrlFOnASecondCommandMarksTheRow)
{
    KORV_REQUIRE_DISPLAY();
    // Adding works like the bitwise or used above, because the low 32 bits of kCtrl are zero.
    ASSERT_EQ(Row(196).keyCode, kCtrl + 'F'); // a default binding
    const int row = RowOf(*dialog, 1006);
    auto* cell = Cell<Page::MyKeyCode>(row, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->IsKeyMode());
    EXPECT_TRUE(cell->isReadOnly());
    cell->keyPressed(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 0), cell);
    EXPECT_EQ(Row(1006).keyCode, kCtrl + 'F');
    // Only the row that received the key last is marked; command 196, which had it first, stays
    // unmarked.
    EXPECT_TRUE(Row(1006).keyDuplicate);
    EXPECT_FALSE(Row(196).keyDuplicate);

    // Drawn light salmon.
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    // The last argument says the row is not selected, so the colour read below comes from the
    // duplicate mark and not from a selection.
    page->paintRowBackground(g, row, 10, 10, false);
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0xFFFFA07Au);
}

TEST_F(ShortcutsPage, ADoubleClickInAKeyCellClearsKeyTextAndPin)
{
    KORV_REQUIRE_DISPLAY();
    // The double click is sent through a window, so the page has to be shown in one before the
    // cell can receive it.
    korvtest::gui::TestWindow window(*page, 590, 480);
    const int row = RowOf(*dialog, 1146); // Jog Axis X-: a key and a pin by default
    ASSERT_NE(Row(1146).keyCode, 0);
    ASSERT_NE(Row(1146).pin, 0);
    // The row has a key and a pin by default but is given its MDI text here, so that all three
    // have something to lose.
    page->MdiTextEdited(row, "left");
    ASSERT_EQ(Row(1146).mdiText, "left");
    page->GetTable().scrollToEnsureRowIsOnscreen(row);
    korvtest::gui::DrainMessages();
    juce::Component* cell = page->GetTable().getCellComponent(2, row);
    ASSERT_NE(cell, nullptr);
    window.DoubleClick(*cell, {10, 8});
    EXPECT_EQ(Row(1146).keyCode, 0);
    EXPECT_EQ(Row(1146).mdiText, "");
    EXPECT_EQ(Row(1146).pin, 0);
    EXPECT_FALSE(Row(1146).IsMarked());
    EXPECT_EQ(page->GetTable().getSelectedRow(), row);
}

TEST_F(ShortcutsPage, ThePinBoxOfferedItemsAndTheNoneChoice)
{
    KORV_REQUIRE_DISPLAY();
    const int jog = RowOf(*dialog, 1146);
    auto* box = Cell<Page::MyInputCombo>(jog, 4);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getSelectedId(), 0x1001);
    // The list depends on the command: this jog row offers 33 items, the row of command 230
    // further down only 9.
    EXPECT_EQ(box->getNumItems(), 33);
    EXPECT_FALSE(box->getWantsKeyboardFocus());
    box->setSelectedId(-1, juce::sendNotificationSync); // "---"
    EXPECT_EQ(Row(1146).pin, 0);
    EXPECT_FALSE(Row(1146).pinDuplicate);
    // The editor is fetched again, so the check sees what the table now shows for pin 0. A combo
    // box reports id 0 when nothing is selected.
    box = Cell<Page::MyInputCombo>(jog, 4);
    EXPECT_EQ(box->getSelectedId(), 0); // no item shown

    const int start = RowOf(*dialog, 230);
    auto* startBox = Cell<Page::MyInputCombo>(start, 4);
    ASSERT_NE(startBox, nullptr);
    EXPECT_EQ(startBox->getNumItems(), 9);
    startBox->setSelectedId(0x101, juce::sendNotificationSync);
    const int stop = RowOf(*dialog, 231);
    auto* stopBox = Cell<Page::MyInputCombo>(stop, 4);
    // Both rows now name pin 0x101. As with keys, the row that chose it second carries the mark.
    stopBox->setSelectedId(0x101, juce::sendNotificationSync);
    EXPECT_TRUE(Row(231).pinDuplicate);
    EXPECT_FALSE(Row(230).pinDuplicate);
}

TEST_F(ShortcutsPage, TheMdiCellRefusesWhatTheFileCouldNotHold)
{
    KORV_REQUIRE_DISPLAY();
    const int row = RowOf(*dialog, 230);
    auto* cell = Cell<Page::MyKeyCode>(row, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->IsKeyMode());
    EXPECT_FALSE(cell->isReadOnly());
    EXPECT_FALSE(cell->keyPressed(juce::KeyPress('a'), cell)); // typing goes to the editor
    cell->setText({}, false);
    cell->insertTextAtCaret("go");
    // The insertion is refused as a whole: the text stays "go" and does not become "gox" with the
    // quotes filtered out.
    cell->insertTextAtCaret("\"x\"");
    EXPECT_EQ(cell->getText(), "go");
    EXPECT_TRUE(page->GetMessage().contains("double quote"));
    page->MdiTextEdited(row, cell->getText()); // what losing the focus does
    EXPECT_EQ(Row(230).mdiText, "go");
    // The page checks the text again when it is stored, so a quote that never passed through the
    // editor is refused too and the earlier "go" remains.
    page->MdiTextEdited(row, "bad\"text");
    EXPECT_EQ(Row(230).mdiText, "go");
    // "GO" counts as the same text as the "go" of command 230, so the comparison ignores case.
    page->MdiTextEdited(RowOf(*dialog, 231), "GO");
    EXPECT_TRUE(Row(231).mdiDuplicate);
}

TEST_F(ShortcutsPage, MenuRowsAreListedButTakeNoEditor)
{
    KORV_REQUIRE_DISPLAY();
    const int menu = RowOf(*dialog, 961); // "@Machine/Tool Offset"
    ASSERT_GE(menu, 0);
    EXPECT_TRUE(Row(961).IsMenu());
    EXPECT_EQ(Row(961).depth, 2);
    for (int column = 1; column <= 4; ++column)
        EXPECT_EQ(page->refreshComponentForCell(menu, column, false, nullptr), nullptr) << column;
    // Calling the page directly goes round the missing editor: a menu row must ignore the key even
    // then.
    page->KeyCaptured(menu, juce::KeyPress('k'));
    EXPECT_EQ(Row(961).keyCode, 0);
    // No editor for the action column of a command either.
    EXPECT_EQ(page->refreshComponentForCell(RowOf(*dialog, 230), 1, false, nullptr), nullptr);
}

TEST_F(ShortcutsPage, ItsOwnLayout)
{
    KORV_REQUIRE_DISPLAY();
    EXPECT_EQ(page->getHeight(), 480); // keeps the height it was given
    EXPECT_EQ(page->GetTitleLabel().getBounds(), juce::Rectangle<int>(150, 15, 420, 22));
    // The table starts at 48 and is 68 less than the page's height: 480 gives 412, so it ends at
    // 460 with 20 left below. The columns add up to 215 + 95 + 95 + 75 = 480 of its 500.
    EXPECT_EQ(page->GetTable().getBounds(), juce::Rectangle<int>(50, 48, 500, 480 - 68));
    const juce::TableHeaderComponent& header = page->GetTable().getHeader();
    EXPECT_EQ(header.getNumColumns(true), 4);
    EXPECT_EQ(header.getColumnName(1), "Action");
    EXPECT_EQ(header.getColumnWidth(1), 215);
    EXPECT_EQ(header.getColumnWidth(2), 95);
    EXPECT_EQ(header.getColumnWidth(3), 95);
    EXPECT_EQ(header.getColumnWidth(4), 75);
    // Menu rows count as well, so a table row number is also the index into the dialog's rows,
    // which RowOf relies on.
    EXPECT_EQ(page->getNumRows(), static_cast<int>(dialog->GetShortcutRows().size()));
}
