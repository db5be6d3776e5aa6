// The User Interface and Position pages: every row's widget over the copy
// (millimetre and inch display), what typing into a field and clicking an
// option store, and the axis rows that give an axis to one row only.
#include "UserInterfacePagesFixture.h"

#include "settings_ui/pages/Form_Settings_02UserInterface.h"
#include "settings_ui/pages/Form_Settings_02UserInterfacePosition.h"
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

#include <string>

using namespace settingsuitest;
using namespace uipagestest;

namespace ui_page_test {

using UserInterfacePageRules::ChoiceRows;
using UserInterfacePageRules::NumericRows;

// Tests the User Interface page, which is built from the tables NumericRows and ChoiceRows, and
// the Position page with its nine axis rows. Numeric rows are looked up by caption and run through
// a case table of stored, shown, typed and stored again; choice rows are clicked option by option
// and compared with the rule that says which option is on. The settings copy is the shared state:
// a test fills it, builds dialog and page over it, acts on a widget and reads it back.
int NumericIndexOf(const std::string& caption)
{
    for (size_t i = 0; i < NumericRows().size(); ++i)
        if (caption == NumericRows()[i].caption)
            return static_cast<int>(i);
    // Reports the unknown caption but lets the test run on; index 0 keeps the caller's table
    // access valid.
    ADD_FAILURE() << "no row " << caption;
    return 0;
}

// A row is backed by an integer or a real field of the settings, named by a member pointer.
// Exactly one is expected to be set: when intKey is null, realKey is used unchecked.
void SetKey(const UserInterfacePageRules::NumericRow& row, SettingsData& copy, double value)
{
    if (row.intKey != nullptr)
        copy.*row.intKey = static_cast<int32_t>(value);
    else
        copy.*row.realKey = value;
}

double KeyOf(const UserInterfacePageRules::NumericRow& row, const SettingsData& copy)
{
    // Integer fields are widened to double, so both kinds can be compared in the same way.
    return row.intKey != nullptr ? copy.*row.intKey : copy.*row.realKey;
}

// A stored value, what its field shows with which unit, a text typed into
// the field and what the copy then holds.
struct FieldCase {
    const char* caption;
    // 0 shows millimetres and 1 inches. Only Display Resolution changes with it; times, counts and
    // point sizes show the same in both.
    int units;
    double stored;
    double shown;
    const char* unit;
    const char* typed;
    // In the unit of the settings, not of the field: an inch text comes back as millimetres.
    double storedAfter;
};

// In inches 0.254 shows as 0.254 / 25.4 = 0.01, and typing "0.02" stores 0.02 * 25.4 = 0.508.
// Limits apply in both directions: a stored 1000 shows as 100 / 25.4 = 3.937, and "99" inches is
// stored as 100. Line Limit works in thousands, so "12.6" becomes 13 and is stored as 13000. Text
// that is no number leaves the stored value alone.
const FieldCase kFieldCases[] = {
    {"Display Resolution", 0, 0.1, 0.1, "mm", "0.25", 0.25},
    {"Display Resolution", 1, 0.254, 0.01, "in", "0.02", 0.508},
    {"Display Resolution", 1, 1000, 3.937, "in", "99", 100},
    {"Display Resolution", 0, 0.3, 0.3, "mm", "abc", 0.3}, // no number: kept
    {"Display Refresh", 0, 150, 150, "ms", "200", 200},
    {"Display Refresh", 1, 150, 150, "ms", "5000", 1000},
    {"Display 3D Refresh", 0, 250, 250, "ms", "-4", 50},
    {"Line Limit", 0, 2500, 2, "x1000", "3", 3000},
    {"Line Limit", 1, 2500000, 2500, "x1000", "12.6", 13000},
    {"Time Limit", 0, 60, 60, "s", "  +120", 120},
    {"Loop Limit", 0, 100, 100, "", "7,4", 7}, // ',' reads as '.'; whole numbers
    {"Menu Size", 0, 24, 24, "pt", "30", 30},
    {"Toolbar Size", 0, 42, 42, "pt", "300", 250},
    {"Position Size", 1, 42, 42, "pt", "37", 37},
    {"Speed Size", 0, 42, 42, "pt", "x", 42},
    {"Spindle Size", 0, 30, 36, "pt", "99", 99},
    {"Jog Size", 0, 42, 42, "pt", "60", 60},
    {"G-Code Text Size", 0, 15, 15, "pt", "16", 16},
    {"Handle Size", 0, 1, 1, "", "4.4", 4},     // the field snaps to whole numbers
    {"Run Time Correction", 0, 1.3, 1.3, "", "2.44", 2.4},
};

class UserInterfacePage : public SettingsUiFixture {};

} // namespace ui_page_test

using namespace ui_page_test;

TEST_F(UserInterfacePage, EveryFieldShowsItsKeyAndStoresWhatIsTyped)
{
    KORV_REQUIRE_DISPLAY();
    for (const FieldCase& c : kFieldCases) {
        // Many cases share one loop, so every failure message carries caption, units and typed
        // text.
        SCOPED_TRACE(std::string(c.caption) + " units " + std::to_string(c.units) + " typed " + c.typed);
        const int index = NumericIndexOf(c.caption);
        const UserInterfacePageRules::NumericRow& row = NumericRows()[static_cast<size_t>(index)];
        copy.units = c.units;
        // Units and value go into the copy before the page is built, because the field takes its
        // limits, unit label and number from there.
        SetKey(row, copy, c.stored);
        Form_Settings dialog(&copy, noPages, command.get());
        Form_Settings_02UserInterface page(&dialog);
        MySlider& field = page.Field(index);
        EXPECT_EQ(field.captionLabel.getText(), juce::String(c.caption) + ":");
        EXPECT_NEAR(field.GetValue(), c.shown, 1e-9);
        EXPECT_EQ(field.extraLabel.getText(), c.unit);
        EXPECT_EQ(field.width, 150);
        // Compared exactly, with no tolerance: a stored value outside the limits, such as 30 for
        // Spindle Size shown as 36, must survive the mere opening of the page.
        EXPECT_EQ(KeyOf(row, copy), c.stored); // showing writes nothing
        Type(field, c.typed);
        EXPECT_NEAR(KeyOf(row, copy), c.storedAfter, 1e-9);
    }
}

// Guards the case table itself: a numeric row added without a case fails here by its caption. It
// reads only the tables and builds no page.
TEST_F(UserInterfacePage, EveryFieldIsInTheTable)
{
    for (const auto& row : NumericRows()) {
        bool found = false;
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses.
        for (const FieldCase& c : kFieldCases)
            found = found || row.caption == std::string(c.caption);
        EXPECT_TRUE(found) << row.caption;
    }
}

TEST_F(UserInterfacePage, TheLineLimitKeepsItsValueUntilEdited)
{
    KORV_REQUIRE_DISPLAY();
    // Not a multiple of 1000, so the field can only show 2, and writing that back would turn 2500
    // into 2000.
    copy.displayLineLimit = 2500;
    Form_Settings dialog(&copy, noPages, command.get());
    {
        Form_Settings_02UserInterface page(&dialog);
        MySlider& field = page.Field(NumericIndexOf("Line Limit"));
        EXPECT_EQ(field.GetValue(), 2);
        // The page is destroyed right after this, before Accept, so the check below covers typing,
        // closing and accepting together.
        Type(field, "2"); // what it shows already: no edit
    }
    ASSERT_TRUE(dialog.Accept());
    EXPECT_EQ(copy.displayLineLimit, 2500);
    Form_Settings_02UserInterface page(&dialog);
    // A real change does store the field's value: 3 becomes 3000 and the odd 500 is gone.
    Type(page.Field(NumericIndexOf("Line Limit")), "3");
    EXPECT_EQ(copy.displayLineLimit, 3000);
}

TEST_F(UserInterfacePage, TheMenuSizeSetsTheDialogsSize)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterface page(&dialog);
    MySlider& field = page.Field(NumericIndexOf("Menu Size"));
    const struct {
        const char* typed;
        int menu, dialogs;
    } cases[] = {{"30", 30, 26}, {"40", 40, 32}, {"16", 16, 12}};
    for (const auto& c : cases) {
        Type(field, c.typed);
        EXPECT_EQ(copy.displayMenuSize, c.menu);
        EXPECT_EQ(copy.displayMenuDlgSize, c.dialogs);
    }
}

// Every option of every choice row: clicked, the copy's keys say what all the
// row's options show.
TEST_F(UserInterfacePage, EveryOptionClickedStoresWhatTheRowShows)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterface page(&dialog);
    // Page and table must have equally many rows, since the loop uses one index for both.
    ASSERT_EQ(page.ChoiceCount(), static_cast<int>(ChoiceRows().size()));
    for (int r = 0; r < page.ChoiceCount(); ++r) {
        const UserInterfacePageRules::ChoiceRow& rule = ChoiceRows()[static_cast<size_t>(r)];
        MyRadioButton& choice = page.Choice(r);
        ASSERT_EQ(choice.GetOptionCount(), static_cast<int>(rule.options.size())) << r;
        // The second round starts from the state the first one left, so a switch that went on is
        // also clicked off, and a row of exclusive options is entered again from its last one.
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < choice.GetOptionCount(); ++k) {
                choice.GetOption(k)->triggerClick();
                korvtest::gui::DrainMessages();
                // All options of the row are compared after each click, not just the clicked one,
                // so an option that should have gone off is noticed too.
                for (int j = 0; j < choice.GetOptionCount(); ++j)
                    EXPECT_EQ(choice.GetOption(j)->getToggleState(), UserInterfacePageRules::OptionOn(rule, copy, j))
                        << "row " << r << " clicked " << k << " option " << j;
            }
    }
}

TEST_F(UserInterfacePage, ChoiceRowsShowTheCopyAndNamedEdits)
{
    KORV_REQUIRE_DISPLAY();
    // Each of these is read back below from a button's state or changed by a click; they have to
    // be in place before the page is built.
    copy.displayJogPanel = 1;
    copy.displayAutoReload1 = 0;
    copy.displayAutoReload2 = 0;
    copy.displayDialogOptionApply = 1;
    copy.displaySpindleRPM = 2;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterface page(&dialog);

    // The numbers given to Choice are positions in ChoiceRows, so inserting or moving a row there
    // means renumbering this test.
    MyRadioButton& jog = page.Choice(7);
    EXPECT_EQ(jog.captionLabel.getText(), "Jog Panel:");
    EXPECT_TRUE(jog.GetOption(1)->getToggleState());
    jog.GetOption(2)->triggerClick(); // Fixed
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.displayJogPanel, 2);
    jog.GetOption(1)->triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.displayJogPanel, 1);

    MyRadioButton& reload = page.Choice(16);
    EXPECT_EQ(reload.GetOption(0)->getButtonText(), "");
    EXPECT_EQ(reload.GetOption(1)->getButtonText(), "Enable");
    EXPECT_EQ(reload.width, 200);
    // The two options of this row have a field each: clicking the first sets displayAutoReload1
    // and must leave displayAutoReload2 at 0, where the jog row above keeps one number for three
    // options.
    reload.GetOption(0)->triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.displayAutoReload1, 1);
    EXPECT_EQ(copy.displayAutoReload2, 0);

    EXPECT_EQ(page.Choice(11).GetOption(0)->getButtonText(), "OK/Cancel");
    EXPECT_TRUE(page.Choice(11).GetOption(1)->getToggleState());
    // displaySpindleRPM was set to 2, and option 2 of its row is the one that is on.
    EXPECT_TRUE(page.Choice(5).GetOption(2)->getToggleState());
    EXPECT_EQ(page.Choice(5).GetOption(2)->getButtonText(), "From Encoder");
    // Captions without ":" and the two empty ones.
    EXPECT_EQ(page.Choice(2).captionLabel.getText(), "Main State");
    EXPECT_EQ(page.Choice(3).captionLabel.getText(), "Speed Panel");
    EXPECT_EQ(page.Choice(4).captionLabel.getText(), "Spindle Panel");
    EXPECT_EQ(page.Choice(9).captionLabel.getText(), "IO State");
    EXPECT_EQ(page.Choice(8).captionLabel.getText(), "");
    EXPECT_EQ(page.Choice(12).captionLabel.getText(), "");
    EXPECT_EQ(page.Choice(0).captionLabel.getText(), "Toolbar Buttons:");
}

TEST_F(UserInterfacePage, TheFortyRowsAreStackedInOrder)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterface page(&dialog);
    // The width is kept and the height is not: the forty rows need far more than 400, and the page
    // grows to hold them.
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.GetTitleLabel().getText(), "User Interface");
    int kitRows = 0;
    int lastBottom = 54; // under the base's separator
    // Starts after the first two children, so that only what follows them is measured.
    for (int i = 2; i < page.getNumChildComponents(); ++i) {
        juce::Component* child = page.getChildComponent(i);
        if (dynamic_cast<MyBaseComp*>(child) == nullptr)
            continue; // unit labels
        ++kitRows;
        // Children are visited in the order they were added, so this also proves that the order on
        // screen is the order of creation.
        EXPECT_GE(child->getY(), lastBottom) << i; // no row overlaps the one above
        lastBottom = child->getBottom();
    }
    EXPECT_EQ(kitRows, 40);
    EXPECT_GT(page.getHeight(), lastBottom);
}

// ---- Position

class PositionPage : public SettingsUiFixture {
protected:
    // Fills the axis order from the front and the rest of its nine places with -1, which means no
    // axis. The list must not hold more than nine numbers, as the first loop does not check.
    void SetOrder(std::initializer_list<int> order)
    {
        int i = 0;
        for (int axis : order)
            copy.displayAxisOrder[i++] = axis;
        for (; i < 9; ++i)
            copy.displayAxisOrder[i] = -1;
    }
    // Gives the selected item ids from top to bottom: 1 for no axis, otherwise the axis number
    // plus 10.
    static std::vector<int> Shown(Form_Settings_02UserInterfacePosition& page)
    {
        std::vector<int> ids;
        for (auto& row : page.axisRows)
            ids.push_back(row.getSelectedId());
        return ids;
    }
};

TEST_F(PositionPage, TheRowsShowTheCopy)
{
    KORV_REQUIRE_DISPLAY();
    // Mixes valid axes with three that show as none: -1, the stray -5, and 9, which is one past
    // the last axis, 8. Opening the page must not tidy them up in the copy.
    SetOrder({0, 1, 2, -1, -5, 9});
    copy.displayNumberOfPosRows = 2;
    copy.displayNumberOfDecimals = 3;
    copy.displayWorkPosBtnMode = 1;
    copy.displayMachinePosBtnMode = 0;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterfacePosition page(&dialog);
    EXPECT_EQ(page.GetTitleLabel().getText(), "Position");
    EXPECT_EQ(page.rowCount.captionLabel.getText(), "Number of Rows:");
    EXPECT_EQ(page.rowCount.GetValue(), 2);
    EXPECT_EQ(page.decimals.GetValue(), 3);
    EXPECT_EQ(Shown(page), (std::vector<int>{10, 11, 12, 1, 1, 1, 1, 1, 1})); // nine rows whatever the count
    EXPECT_EQ(page.axisRows[8].captionLabel.getText(), "Row 9:");
    // One item for none plus nine axes. The last, "W", is at index 9 and stands for axis 8, so its
    // id is 18.
    EXPECT_EQ(page.axisRows[0].getNumItems(), 10);
    EXPECT_EQ(page.axisRows[0].getItemText(9), "W");
    EXPECT_TRUE(page.workButtons.GetOption(1)->getToggleState());
    EXPECT_EQ(page.workButtons.GetOption(1)->getButtonText(), "WorkPosition");
    EXPECT_TRUE(page.machineButtons.GetOption(0)->getToggleState());
    EXPECT_EQ(page.machineButtons.GetOption(1)->getButtonText(), "AbsPosition");
    EXPECT_EQ(page.workHeading.getText(), "Work");
    EXPECT_EQ(page.machineHeading.getText(), "Machine");
    EXPECT_EQ(copy.displayAxisOrder[4], -5); // kept until the row is changed
}

TEST_F(PositionPage, ChoosingAnAxisTakesItFromItsRow)
{
    KORV_REQUIRE_DISPLAY();
    SetOrder({0, 1, 2});
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterfacePosition page(&dialog);
    // Steps build on each other, so their order matters. The first gives row 3 axis 0 (id 10),
    // which row 0 held, so row 0 falls to none: id 1, stored -1. The second sets row 1 to none,
    // which takes nothing from the other rows that show none. The third moves axis 2 from row 2 to
    // row 8, and the last gives the free axis 8 to row 0.
    const struct {
        int row, id;
        std::vector<int> shown;
        std::vector<int> stored;
    } steps[] = {
        {3, 10, {1, 11, 12, 10, 1, 1, 1, 1, 1}, {-1, 1, 2, 0, -1, -1, -1, -1, -1}},
        {1, 1, {1, 1, 12, 10, 1, 1, 1, 1, 1}, {-1, -1, 2, 0, -1, -1, -1, -1, -1}},
        {8, 12, {1, 1, 1, 10, 1, 1, 1, 1, 12}, {-1, -1, -1, 0, -1, -1, -1, -1, 2}},
        {0, 18, {18, 1, 1, 10, 1, 1, 1, 1, 12}, {8, -1, -1, 0, -1, -1, -1, -1, 2}},
    };
    for (const auto& step : steps) {
        // The synchronous notification runs the page's handler inside the call, so rows and copy
        // can be checked at once without draining messages.
        page.axisRows[step.row].setSelectedId(step.id, juce::sendNotificationSync);
        EXPECT_EQ(Shown(page), step.shown) << step.row << " " << step.id;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(copy.displayAxisOrder[i], step.stored[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(PositionPage, FieldsAndButtonsStore)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 1; // nothing here converts
    copy.displayWorkPosBtnMode = 0;
    copy.displayMachinePosBtnMode = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterfacePosition page(&dialog);
    const struct {
        MySlider& field;
        const char* typed;
        // A reference to the field in the copy, so the comparison in the loop reads the value
        // after typing and not the one from when the table was built.
        const int32_t& key;
        int stored;
    } cases[] = {
        {page.rowCount, "6", copy.displayNumberOfPosRows, 6},
        {page.rowCount, "20", copy.displayNumberOfPosRows, 9},
        {page.rowCount, "zz", copy.displayNumberOfPosRows, 9},
        {page.decimals, "2", copy.displayNumberOfDecimals, 2},
        {page.decimals, "0", copy.displayNumberOfDecimals, 1},
    };
    // The cases run in order on one page: "20" is cut to the limit of 9, and "zz" expects that
    // same 9 because text that is no number keeps the last value. Decimals go no lower than 1.
    for (const auto& c : cases) {
        Type(c.field, c.typed);
        EXPECT_EQ(c.key, c.stored) << c.typed;
    }
    // Both clicks are only posted; the one drain after them delivers the two together.
    page.workButtons.GetOption(1)->triggerClick();
    page.machineButtons.GetOption(0)->triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.displayWorkPosBtnMode, 1);
    EXPECT_EQ(copy.displayMachinePosBtnMode, 0);
}
