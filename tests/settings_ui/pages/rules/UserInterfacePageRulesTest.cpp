// The rows of the User Interface page as rules: what each numeric row shows
// of a stored value (millimetre and inch display), what an edit stores, the
// clamps, and what each choice row shows and stores.
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ui_page_rules_test {

using namespace UserInterfacePageRules;

// Runs the page's row rules against SettingsData copies: a test plants a value in the key a row
// points to, asks what the row shows, applies an edit and reads the key back. Rows are looked up
// by caption, and their member pointers let one loop serve keys of different names and types. The
// expected values stand in tables of their own, so a change to a rule row needs the matching
// change here. Further tests tie those tables to the full rule lists and the rule lists to the
// order of rows on the page.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A caption without a row records a failure but does not stop the test: the first row is returned
// so that the reference stays valid, and the checks that follow then run against that wrong row.
const NumericRow& NumericRowOf(const std::string& caption)
{
    for (const NumericRow& row : NumericRows())
        if (caption == row.caption)
            return row;
    ADD_FAILURE() << "no numeric row " << caption;
    return NumericRows().front();
}

// nth counts only rows with the same caption, because the right side of && runs only after a
// match. With an empty caption and nth 1, the first match compares 1 with 0 and lowers nth to 0,
// and the second match is returned.
const ChoiceRow& ChoiceRowOf(const std::string& caption, int nth = 0)
{
    for (const ChoiceRow& row : ChoiceRows())
        if (caption == row.caption && nth-- == 0)
            return row;
    ADD_FAILURE() << "no choice row " << caption;
    return ChoiceRows().front();
}

// Writes the key directly instead of through Store, so that values outside the row's range can be
// planted. An integer key truncates, and NaN or infinity may be planted only in a row with a real
// key, as converting them to int32_t is undefined.
void SetKey(const NumericRow& row, SettingsData& copy, double value)
{
    if (row.intKey != nullptr)
        copy.*row.intKey = static_cast<int32_t>(value);
    else
        copy.*row.realKey = value;
}

// Both branches become double, which holds an int32_t exactly, so integer keys can be compared
// without a tolerance.
double KeyOf(const NumericRow& row, const SettingsData& copy)
{
    return row.intKey != nullptr ? copy.*row.intKey : copy.*row.realKey;
}

// One stored value shown, then one shown value stored.
struct NumericCase {
    const char* caption;
    // 1 selects inches. It matters only to the length row; the others must give the same results
    // in both modes.
    int units;
    double stored;
    double shown;
    const char* unit;
    // The edit is typed in the unit on display, while storedAfter is in the unit of the key: 0.02
    // in inch mode is stored as 0.508 mm.
    double entered;
    double storedAfter;
};

// Every numeric row of the page, in both unit modes for the length and in
// inch mode for some others (which must not convert), inside and beyond the
// range.
const NumericCase kNumericCases[] = {
    {"Display Resolution", 0, 0.1, 0.1, "mm", 0.5, 0.5},
    {"Display Resolution", 1, 0.254, 0.01, "in", 0.02, 0.508},
    {"Display Resolution", 0, 150, 100, "mm", 250, 100},
    {"Display Resolution", 1, 150, 100 / 25.4, "in", 5, 100},
    {"Display Resolution", 1, -3, 0, "in", -1, 0},
    {"Display Refresh", 0, 150, 150, "ms", 200.4, 200},
    {"Display Refresh", 1, 150, 150, "ms", 200.6, 201},
    {"Display Refresh", 0, 20, 50, "ms", 5000, 1000},
    {"Display 3D Refresh", 0, 250, 250, "ms", 49, 50},
    {"Display 3D Refresh", 1, 3000, 2500, "ms", 2500, 2500},
    {"Line Limit", 0, 2500, 2, "x1000", 3, 3000},
    {"Line Limit", 1, 2500000, 2500, "x1000", 2500, 2500000},
    {"Line Limit", 0, -5, 0, "x1000", -5, 0},
    {"Line Limit", 0, 2147483647, 2000000, "x1000", 1e12, 2000000000},
    {"Time Limit", 0, 60, 60, "s", 61.5, 62},
    {"Time Limit", 1, 4000, 3600, "s", -7, 0},
    {"Loop Limit", 0, 100, 100, "", 10, 10},
    {"Loop Limit", 0, 2000000, 1000000, "", 2e6, 1000000},
    {"Menu Size", 0, 30, 30, "pt", 40, 40},
    {"Menu Size", 0, 100, 64, "pt", 10, 16},
    {"Toolbar Size", 0, 42, 42, "pt", 251, 250},
    {"Toolbar Size", 1, 15, 16, "pt", 100, 100},
    {"Position Size", 0, 42, 42, "pt", 50, 50},
    {"Position Size", 0, 35, 36, "pt", 101, 100},
    {"Speed Size", 0, 99, 99, "pt", 0, 36},
    {"Spindle Size", 1, 101, 100, "pt", 37.4, 37},
    {"Jog Size", 0, 42, 42, "pt", 36, 36},
    {"G-Code Text Size", 0, 14, 15, "pt", 20, 20},
    {"Handle Size", 0, 3, 3, "", 5.5, 5.5},
    {"Handle Size", 1, 25, 20, "", 0, 1},
    {"Run Time Correction", 0, 1.3, 1.3, "", 2.25, 2.25},
    {"Run Time Correction", 0, -1, 0, "", 21, 20},
    {"Run Time Correction", 1, kNaN, 1.3, "", 1.3, 1.3},
    {"Run Time Correction", 0, kInf, 20, "", -5, 0},
};

// Each case plants a value, checks what is shown, then edits the same copy. A stored 0.254 mm in
// inch mode shows 0.254 / 25.4 = 0.01, and an entered 0.02 is stored as 0.02 * 25.4 = 0.508.
TEST(UserInterfacePageRules, EveryNumericRowShowsAndStoresItsKey)
{
    for (const NumericCase& c : kNumericCases) {
        SCOPED_TRACE(std::string(c.caption) + " units " + std::to_string(c.units) + " stored "
                     + std::to_string(c.stored));
        const NumericRow& row = NumericRowOf(c.caption);
        SettingsData copy{};
        // The unit has to be set before Shown, UnitOf and Store run, since all three take it from
        // the copy.
        copy.units = c.units;
        SetKey(row, copy, c.stored);
        // Showing clamps without touching the key. For the Line Limit, a stored 2147483647 would
        // be 2147483 thousands and shows the upper bound 2000000.
        EXPECT_NEAR(Shown(row, copy), c.shown, 1e-12);
        EXPECT_EQ(UnitOf(row, copy), c.unit);
        // An edit outside the range still counts as stored; it is clamped, not refused. A Line
        // Limit of 1e12 becomes 2000000 and then 2000000000 in the key, which still fits an
        // int32_t. Integer keys are rounded, so a Time Limit of 61.5 becomes 62.
        EXPECT_TRUE(Store(row, copy, c.entered));
        EXPECT_NEAR(KeyOf(row, copy), c.storedAfter, 1e-9);
    }
}

// The test above walks the cases, so a new row without a case would go unnoticed there. This one
// walks the rows and fails for a row that has no case.
TEST(UserInterfacePageRules, EveryNumericRowIsCoveredByTheTable)
{
    for (const NumericRow& row : NumericRows()) {
        bool covered = false;
        for (const NumericCase& c : kNumericCases)
            covered = covered || std::string(c.caption) == row.caption;
        EXPECT_TRUE(covered) << row.caption;
    }
    EXPECT_EQ(NumericRows().size(), 15u);
}

TEST(UserInterfacePageRules, AnEditThatIsNoNumberStoresNothing)
{
    for (const NumericRow& row : NumericRows()) {
        SettingsData copy{};
        // 77 is exact as an integer and as a double, and it goes in without a range check. Finding
        // it unchanged shows that a refused edit neither writes nor clamps.
        SetKey(row, copy, 77);
        // Infinity is treated differently in the two directions: as an edit it is refused, while
        // as a stored value it shows the nearest bound.
        for (double bad : {kNaN, kInf, -kInf}) {
            EXPECT_FALSE(Store(row, copy, bad)) << row.caption;
            EXPECT_EQ(KeyOf(row, copy), 77) << row.caption;
        }
    }
}

// NaN has no place in an order, so clamping cannot settle it and the row falls back to its default
// of 0.1 mm. The infinities do have a nearest bound, 100 mm or 0. In inch mode the default and the
// upper bound are divided by 25.4.
TEST(UserInterfacePageRules, ANonFiniteStoredValueShowsTheDefaultOrTheBound)
{
    const NumericRow& resolution = NumericRowOf("Display Resolution");
    SettingsData copy{};
    copy.displayResolution = kNaN;
    EXPECT_DOUBLE_EQ(Shown(resolution, copy), 0.1);
    copy.units = 1;
    EXPECT_DOUBLE_EQ(Shown(resolution, copy), 0.1 / 25.4);
    copy.displayResolution = kInf;
    EXPECT_DOUBLE_EQ(Shown(resolution, copy), 100 / 25.4);
    copy.displayResolution = -kInf;
    EXPECT_DOUBLE_EQ(Shown(resolution, copy), 0);
}

TEST(UserInterfacePageRules, TheRangesOfTheResolutionInBothUnits)
{
    const NumericRow& row = NumericRowOf("Display Resolution");
    SettingsData copy{};
    const FieldRange& mm = RangeOf(row, copy);
    EXPECT_EQ(mm.max, 100);
    EXPECT_EQ(mm.interval, 0.01);
    EXPECT_EQ(mm.step, 0.1);
    EXPECT_EQ(mm.span, 2);
    // RangeOf chooses by the unit in the copy at the time of the call, so the inch range has to be
    // asked for again after this change.
    copy.units = 1;
    const FieldRange& in = RangeOf(row, copy);
    // The bound and the default are exact conversions of the millimetre values, but interval, step
    // and span are round inch values of their own: 0.01 mm would convert to about 0.0004 in, and
    // the field uses 0.001.
    EXPECT_DOUBLE_EQ(in.max, 100 / 25.4);
    EXPECT_EQ(in.interval, 0.001);
    EXPECT_EQ(in.step, 0.01);
    EXPECT_EQ(in.span, 0.2);
    EXPECT_DOUBLE_EQ(in.defaultValue, 0.1 / 25.4);
    copy.units = 2; // only 1 is inch
    EXPECT_EQ(UnitOf(row, copy), "mm");
}

// One edit writes two keys here. The expected dialog sizes fit the menu size less 4, capped at 32:
// 30 gives 26, while 40 would give 36 and gives 32. An entry of 3 is first raised to the smallest
// menu size, 16, and so gives 12.
TEST(UserInterfacePageRules, TheMenuSizeSetsTheDialogsMenuSize)
{
    const NumericRow& row = NumericRowOf("Menu Size");
    const struct {
        double entered;
        int32_t menu, dialogs;
    } cases[] = {{30, 30, 26}, {40, 40, 32}, {16, 16, 12}, {64, 64, 32}, {3, 16, 12}};
    for (const auto& c : cases) {
        SettingsData copy{};
        ASSERT_TRUE(Store(row, copy, c.entered));
        EXPECT_EQ(copy.displayMenuSize, c.menu) << c.entered;
        EXPECT_EQ(copy.displayMenuDlgSize, c.dialogs) << c.entered;
    }
    // No other numeric row writes a second key.
    for (const NumericRow& other : NumericRows()) {
        // Comparing addresses works because the lookup returns a reference into the same list that
        // this loop walks.
        if (&other == &row)
            continue;
        SettingsData copy{};
        // -1 differs from the zero the copy starts with and from the dialog sizes expected above,
        // so a stray write of one of those shows up.
        copy.displayMenuDlgSize = -1;
        Store(other, copy, 50);
        EXPECT_EQ(copy.displayMenuDlgSize, -1) << other.caption;
    }
}

// Each choice row: its caption, colon, kind, options and keys.
struct ExpectedChoice {
    const char* caption;
    bool colon;
    // The kind decides what the keys hold. An Exclusive row keeps the index of the chosen option
    // in one key, a Single row keeps 0 or 1 in one key, and an Independent row has a 0 or 1 key
    // for each option.
    ChoiceKind kind;
    int columnWidth;
    std::vector<const char*> texts; // without a translation: the text after the key's last '/'
    std::vector<int32_t SettingsData::*> keys; // one for exclusive and single rows, one per option else
};

// The order matters, because the rows are compared with ChoiceRows() index by index. Two rows have
// an empty caption, so a caption alone does not identify a row.
std::vector<ExpectedChoice> ExpectedChoices()
{
    using S = SettingsData;
    using K = ChoiceKind;
    const std::vector<const char*> hideShow{"Hide", "Show"};
    return {
        {"Toolbar Buttons", true, K::Exclusive, 110, hideShow, {&S::displayToolbarButtons}},
        {"Toolbar Hints", true, K::Exclusive, 110, hideShow, {&S::displayToolbarHints}},
        {"Main State", false, K::Exclusive, 110, hideShow, {&S::displayMainState}},
        {"Speed Panel", false, K::Exclusive, 110, hideShow, {&S::displaySpeedPanel}},
        {"Spindle Panel", false, K::Exclusive, 110, hideShow, {&S::displaySpindlePanel}},
        {"Spindle RPM", true, K::Exclusive, 110, {"As Set", "From Index", "From Encoder"}, {&S::displaySpindleRPM}},
        {"Active", true, K::Independent, 110, {"G-Codes", "M-Codes", "Other"},
         {&S::displayStateGCodes, &S::displayStateMCodes, &S::displayStateOtherCodes}},
        {"Jog Panel", true, K::Exclusive, 110, {"Hide", "Show", "Fixed"}, {&S::displayJogPanel}},
        {"", false, K::Independent, 110, {"XY Cross", "UV Cross"}, {&S::displayJogCrossXY, &S::displayJogCrossUV}},
        {"IO State", false, K::Exclusive, 110, hideShow, {&S::displayIOState}},
        {"Native File Dialogs", true, K::Single, 110, {"Enable"}, {&S::displayDialogNative}},
        {"Dialog Options", true, K::Exclusive, 110, {"OK/Cancel", "Apply/Close"}, {&S::displayDialogOptionApply}},
        {"", false, K::Exclusive, 110, {"Non Modal", "Modal"}, {&S::displayDialogOptionModal}},
        {"Spindle Command", true, K::Exclusive, 110, {"Native", "Uses M-Code"}, {&S::displaySpindleCmd}},
        {"Coolant Command", true, K::Exclusive, 110, {"Native", "Uses M-Code"}, {&S::displayCoolantCmd}},
        {"Command History", true, K::Single, 110, {"Enable"}, {&S::displayCommandHistory}},
        {"Auto Reload", true, K::Independent, 40, {"", "Enable"}, {&S::displayAutoReload1, &S::displayAutoReload2}},
    };
}

TEST(UserInterfacePageRules, TheChoiceRowsAreTheRowsOfThePage)
{
    const std::vector<ExpectedChoice> expectedRows = ExpectedChoices();
    // The sizes must agree before the loop indexes both lists; a plain EXPECT would carry on and
    // could read past the end of the shorter one. The option counts below are asserted for the
    // same reason.
    ASSERT_EQ(ChoiceRows().size(), expectedRows.size());
    for (size_t i = 0; i < expectedRows.size(); ++i) {
        const ChoiceRow& row = ChoiceRows()[i];
        const ExpectedChoice& want = expectedRows[i];
        SCOPED_TRACE(std::to_string(i) + " " + want.caption);
        EXPECT_STREQ(row.caption, want.caption);
        EXPECT_EQ(row.colon, want.colon);
        EXPECT_EQ(row.kind, want.kind);
        EXPECT_EQ(row.columnWidth, want.columnWidth);
        ASSERT_EQ(row.options.size(), want.texts.size());
        for (size_t k = 0; k < want.texts.size(); ++k)
            EXPECT_EQ(OptionText(row.options[k]), want.texts[k]) << k;
        // Independent rows keep their keys in the options, while the other two kinds have a single
        // key in the row itself.
        if (want.kind == ChoiceKind::Independent) {
            for (size_t k = 0; k < want.keys.size(); ++k)
                EXPECT_TRUE(row.options[k].key1 == want.keys[k]) << k;
        } else {
            EXPECT_TRUE(row.key == want.keys[0]);
        }
    }
    EXPECT_EQ(ChoiceRowOf("Auto Reload").preferredWidth, 200);
}

// Drives each row through its member pointers: first what it shows for planted values, then what
// Apply writes, and last that indexes outside the options have no effect. The branches differ
// because an Independent row has several keys and the other kinds have one.
TEST(UserInterfacePageRules, EveryChoiceRowShowsAndStoresItsKeys)
{
    for (const ExpectedChoice& want : ExpectedChoices()) {
        // The comparison yields 0 or 1. The jog cross row is the first with an empty caption, the
        // dialog row with the Modal option is the second, and only its key tells it apart.
        const int nth = std::string(want.caption).empty() && want.keys[0] == &SettingsData::displayDialogOptionModal;
        const ChoiceRow& row = ChoiceRowOf(want.caption, nth);
        const int count = static_cast<int>(row.options.size());
        // The caption can be empty, and so can the first option's text, as in Auto Reload; the
        // last text is filled in for every row.
        SCOPED_TRACE(want.texts[count - 1]);
        SettingsData copy{};
        if (want.kind == ChoiceKind::Independent) {
            for (int k = 0; k < count; ++k) {
                copy.*want.keys[static_cast<size_t>(k)] = 1;
                EXPECT_TRUE(OptionOn(row, copy, k));
                copy.*want.keys[static_cast<size_t>(k)] = 7; // only 1 is on
                EXPECT_FALSE(OptionOn(row, copy, k));
                // The key still holds 7 here, so ticking has to write exactly 1 and may not treat
                // a nonzero value as already on.
                EXPECT_TRUE(Apply(row, copy, k, true));
                EXPECT_EQ(copy.*want.keys[static_cast<size_t>(k)], 1);
                EXPECT_TRUE(Apply(row, copy, k, false));
                EXPECT_EQ(copy.*want.keys[static_cast<size_t>(k)], 0);
            }
            // Ticking one option leaves the others' keys alone.
            for (auto key : want.keys)
                copy.*key = 0;
            // All keys of the row were just set to 0, so a write that reached a neighbour's key
            // would be seen in the loop below.
            Apply(row, copy, 0, true);
            for (size_t k = 1; k < want.keys.size(); ++k)
                EXPECT_EQ(copy.*want.keys[k], 0);
        } else {
            auto key = want.keys[0];
            // The values run from one below to one past the option indexes. In an Exclusive row
            // with three options, 2 turns on only the last one, and -1 and 3 turn on none.
            for (int value = -1; value <= count; ++value) {
                copy.*key = value;
                for (int k = 0; k < count; ++k) {
                    const bool expected = want.kind == ChoiceKind::Single ? value == 1 : value == k;
                    EXPECT_EQ(OptionOn(row, copy, k), expected) << value << " " << k;
                }
            }
            for (int k = 0; k < count; ++k) {
                // No row has more than three options, so 5 is never the right answer and a call
                // that wrote nothing would fail.
                copy.*key = 5;
                EXPECT_TRUE(Apply(row, copy, k, true));
                EXPECT_EQ(copy.*key, want.kind == ChoiceKind::Single ? 1 : k);
            }
            // When another option is chosen, the old one reports that it went off. If an Exclusive
            // row stored that report, it could overwrite the choice, so it is ignored and Apply
            // returns false. A lone tick box has no partner to take over, so there the off report
            // is stored as 0.
            if (want.kind == ChoiceKind::Exclusive) {
                copy.*key = 1;
                EXPECT_FALSE(Apply(row, copy, 0, false)); // the report of the option turned off
                EXPECT_EQ(copy.*key, 1);
            } else {
                EXPECT_TRUE(Apply(row, copy, 0, false));
                EXPECT_EQ(copy.*key, 0);
            }
        }
        // An index naming no option changes nothing.
        std::vector<int32_t> before;
        // The snapshot is taken after the edits above, whatever values they left, and is compared
        // after the calls with count (one past the last option) and -1.
        for (auto key : want.keys)
            before.push_back(copy.*key);
        EXPECT_FALSE(Apply(row, copy, count, true));
        EXPECT_FALSE(Apply(row, copy, -1, true));
        EXPECT_FALSE(OptionOn(row, copy, count));
        for (size_t k = 0; k < want.keys.size(); ++k)
            EXPECT_EQ(copy.*want.keys[k], before[k]);
    }
}

// Plays the reports of two clicks in order. The off report for Show leaves the key at 1, then the
// on report for Fixed stores 2; the way back works the same. Storing the off report would not be
// noticed at the end, since the on report overwrites it; the test of all choice rows checks that
// part.
TEST(UserInterfacePageRules, JogPanelFixedAndBack)
{
    const ChoiceRow& row = ChoiceRowOf("Jog Panel");
    SettingsData copy{};
    copy.displayJogPanel = 1;
    Apply(row, copy, 1, false); // Show turns off when Fixed is clicked
    Apply(row, copy, 2, true);
    EXPECT_EQ(copy.displayJogPanel, 2);
    Apply(row, copy, 2, false);
    Apply(row, copy, 1, true);
    EXPECT_EQ(copy.displayJogPanel, 1);
}

TEST(UserInterfacePageRules, TheFortyRowsInTheirOrder)
{
    // N numeric, C choice, - separator.
    const std::string expected = "NNNNNN-NNCC-N-CCNCN-CCCNC-C-CCC-NNN-CCCC";
    std::string kinds;
    int numeric = 0, choice = 0;
    for (const PageRow& row : Rows()) {
        switch (row.kind) {
        case PageRow::Kind::Numeric:
            kinds += 'N';
            // The running count is compared and then raised, so the indexes must be 0, 1, 2 and so
            // on without a gap or a repeat.
            EXPECT_EQ(row.index, numeric++); // the page's fields follow the rule lists' order
            break;
        case PageRow::Kind::Choice:
            kinds += 'C';
            EXPECT_EQ(row.index, choice++);
            break;
        case PageRow::Kind::Separator:
            kinds += '-';
            break;
        }
    }
    EXPECT_EQ(kinds, expected);
    // Together with the index checks this proves that each rule row stands on the page exactly
    // once: 15 numeric and 17 choice rows, which with 8 separators make the forty.
    EXPECT_EQ(numeric, static_cast<int>(NumericRows().size()));
    EXPECT_EQ(choice, static_cast<int>(ChoiceRows().size()));
}

} // namespace ui_page_rules_test
