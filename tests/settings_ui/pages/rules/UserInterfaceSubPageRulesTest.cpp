// The rules of the Position, Geometry and Colors pages: axis rows, angles
// in degrees over radians, the presets, the colour sets and the custom
// swatches.
#include "settings_ui/pages/rules/ColorsPageRules.h"
#include "settings_ui/pages/rules/GeometryPageRules.h"
#include "settings_ui/pages/rules/PositionPageRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace ui_sub_page_rules_test {

// Checks the rules of three pages by planting values in a SettingsData copy, calling a rule, and
// comparing both its result and the keys it left behind. The Position rows and the alpha and
// thickness rows go through the shared Shown and Store functions, while the Geometry rules address
// nine-slot arrays by group and axis. The colour rules choose between four palette columns and
// five custom keys according to the stored set. Helper functions build copies with known contents,
// and many cases start from damaged or out-of-range values to show what is clamped, refused or
// left alone.
constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Rows not given are set to -1, because the zero of a fresh copy would mean X in each of them: {0,
// 1, 2} becomes 0, 1, 2 and six times -1. The list may hold at most nine entries, as the first
// loop does not check the array's end.
SettingsData WithAxisOrder(std::initializer_list<int> order)
{
    SettingsData copy{};
    int i = 0;
    for (int axis : order)
        copy.displayAxisOrder[i++] = axis;
    for (; i < 9; ++i)
        copy.displayAxisOrder[i] = -1;
    return copy;
}

// ---- Position

TEST(PositionPageRules, TheNumericRowsClampAndRound)
{
    using UserInterfacePageRules::Shown;
    using UserInterfacePageRules::Store;
    const struct {
        const UserInterfacePageRules::NumericRow& row;
        int32_t SettingsData::*key;
        int32_t stored;
        double shown;
        double entered;
        int32_t storedAfter;
    } cases[] = {
        {PositionPageRules::RowCountRow(), &SettingsData::displayNumberOfPosRows, 4, 4, 6.4, 6},
        {PositionPageRules::RowCountRow(), &SettingsData::displayNumberOfPosRows, 0, 1, 12, 9},
        {PositionPageRules::RowCountRow(), &SettingsData::displayNumberOfPosRows, 99, 9, -3, 1},
        {PositionPageRules::DecimalsRow(), &SettingsData::displayNumberOfDecimals, 3, 3, 1.5, 2},
        {PositionPageRules::DecimalsRow(), &SettingsData::displayNumberOfDecimals, -8, 1, 5, 4},
    };
    for (const auto& c : cases) {
        // A row count and a number of decimals are not lengths, so the inch mode must not change
        // them.
        for (int units : {0, 1}) {
            SettingsData copy{};
            copy.units = units;
            copy.*c.key = c.stored;
            EXPECT_EQ(Shown(c.row, copy), c.shown) << c.row.caption << " " << c.stored;
            // Edits are rounded and kept in range: 6.4 rows become 6, 12 become 9 and -3 become 1,
            // while 5 decimals become 4.
            ASSERT_TRUE(Store(c.row, copy, c.entered));
            EXPECT_EQ(copy.*c.key, c.storedAfter) << c.row.caption << " " << c.entered;
        }
    }
}

TEST(PositionPageRules, TheItemsOfAnAxisRow)
{
    const auto& items = PositionPageRules::AxisItems();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].text, "---");
    EXPECT_EQ(items[0].id, 1);
    const char* letters = "XYZABCUVW";
    for (int axis = 0; axis < 9; ++axis) {
        EXPECT_EQ(items[static_cast<size_t>(axis) + 1].text, juce::String::charToString(letters[axis]));
        // Position and id follow different offsets: axis 8, W, stands at index 9 and has the id
        // 18.
        EXPECT_EQ(items[static_cast<size_t>(axis) + 1].id, 10 + axis);
    }
}

// Only 0 to 8 map to an axis item, as 10 plus the axis. Anything else, including the smallest
// int32_t, shows the "---" item with id 1.
TEST(PositionPageRules, TheItemARowShows)
{
    const struct {
        int stored, id;
    } cases[] = {{0, 10}, {2, 12}, {8, 18}, {-1, 1}, {-5, 1}, {9, 1}, {1000, 1}, {-2147483647 - 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PositionPageRules::SelectedIdFor(c.stored), c.id) << c.stored;
}

// An axis may stand in one row only, so choosing it empties every other row that held it, and the
// call returns those rows. With {1, 1, 2}, putting Y into row 2 clears rows 0 and 1 and leaves
// {-1, -1, 1}. The row that was edited is not in the returned list, and an unknown id or row
// changes nothing.
TEST(PositionPageRules, ChoosingAnAxisTakesItFromTheRowThatShowedIt)
{
    const struct {
        const char* what;
        std::initializer_list<int> before;
        int row, id;
        std::initializer_list<int> after;
        std::vector<int> cleared;
    } cases[] = {
        {"X moves from row 1 to row 4", {0, 1, 2, -1}, 3, 10, {-1, 1, 2, 0}, {0}},
        {"--- clears only its row", {0, 1, 2, -1}, 1, 1, {0, -1, 2, -1}, {}},
        {"the axis the row shows already", {0, 1, 2}, 0, 10, {0, 1, 2}, {}},
        {"W into an empty row", {0, 1, 2}, 8, 18, {0, 1, 2, -1, -1, -1, -1, -1, 8}, {}},
        {"two rows held Y (a damaged copy)", {1, 1, 2}, 2, 11, {-1, -1, 1}, {0, 1}},
        {"a row holding -9 stays when --- is chosen", {-9, 1}, 1, 1, {-9, -1}, {}},
        {"an id that names no item", {0, 1}, 1, 19, {0, 1}, {}},
        {"id 0 (nothing selected)", {0, 1}, 1, 0, {0, 1}, {}},
        {"a row beyond the nine", {0, 1}, 9, 10, {0, 1}, {}},
    };
    for (const auto& c : cases) {
        // Both copies come from the same helper, so rows that a case leaves out are expected to
        // stay -1.
        SettingsData copy = WithAxisOrder(c.before);
        const SettingsData expected = WithAxisOrder(c.after);
        EXPECT_EQ(PositionPageRules::ChooseAxis(copy, c.row, c.id), c.cleared) << c.what;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(copy.displayAxisOrder[i], expected.displayAxisOrder[i]) << c.what << " row " << i;
    }
}

TEST(PositionPageRules, TheButtonModes)
{
    for (const auto* row : {&PositionPageRules::WorkButtonsRow(), &PositionPageRules::MachineButtonsRow()}) {
        ASSERT_EQ(row->options.size(), 2u);
        EXPECT_EQ(UserInterfacePageRules::OptionText(row->options[0]), "Disable");
        SettingsData copy{};
        copy.*row->key = 0;
        EXPECT_TRUE(UserInterfacePageRules::OptionOn(*row, copy, 0));
        EXPECT_TRUE(UserInterfacePageRules::Apply(*row, copy, 1, true));
        EXPECT_EQ(copy.*row->key, 1);
        EXPECT_FALSE(UserInterfacePageRules::Apply(*row, copy, 1, false));
        EXPECT_EQ(copy.*row->key, 1);
        // A value without an option leaves both buttons off; neither is picked as a substitute.
        copy.*row->key = 2; // in the stored range, no option of the page
        EXPECT_FALSE(UserInterfacePageRules::OptionOn(*row, copy, 0));
        EXPECT_FALSE(UserInterfacePageRules::OptionOn(*row, copy, 1));
    }
    EXPECT_EQ(UserInterfacePageRules::OptionText(PositionPageRules::WorkButtonsRow().options[1]), "WorkPosition");
    EXPECT_EQ(UserInterfacePageRules::OptionText(PositionPageRules::MachineButtonsRow().options[1]), "AbsPosition");
}

// ---- Geometry

TEST(GeometryPageRules, RotationsAreShownInDegreesAndStoredInRadians)
{
    using namespace GeometryPageRules;
    // stored and storedAfter are radians, shown and entered are degrees. NaN shows 0, but infinity
    // counts as too large and shows 360.
    const struct {
        double stored, shown, entered, storedAfter;
    } cases[] = {
        {0, 0, 90, kPi / 2},
        {kPi, 180, -45, -kPi / 4},
        {-kPi / 2, -90, 360, 2 * kPi},
        {7, 360, 400, 2 * kPi},     // about 401 degrees: shown clamped
        {-7, -360, -1000, -2 * kPi},
        {kNaN, 0, 12, 12 * kPi / 180},
        {kInf, 360, 0, 0},
    };
    for (int axis = 0; axis < 3; ++axis)
        for (const auto& c : cases) {
            SettingsData copy{};
            copy.units = 1; // angles never convert
            // The pointers lead into this round's copy, so the array has to be built again for
            // each case.
            double* keys[3] = {&copy.displayCameraRotationX, &copy.displayCameraRotationY,
                               &copy.displayCameraRotationZ};
            *keys[axis] = c.stored;
            EXPECT_NEAR(ShownRotation(copy, axis), c.shown, 1e-9) << axis << " " << c.stored;
            // Clamping happens in degrees and still counts as stored: 400 becomes 360 and is kept
            // as 2 * pi.
            ASSERT_TRUE(StoreRotation(copy, axis, c.entered));
            EXPECT_NEAR(*keys[axis], c.storedAfter, 1e-12) << axis << " " << c.entered;
        }
    SettingsData copy{};
    copy.displayCameraRotationY = 1;
    EXPECT_FALSE(StoreRotation(copy, 1, kNaN));
    EXPECT_EQ(copy.displayCameraRotationY, 1);
    EXPECT_DOUBLE_EQ(ToDegrees(kPi / 2), 90);
    EXPECT_DOUBLE_EQ(ToRadians(180), kPi);
}

TEST(GeometryPageRules, MirrorsAreNegativeScales)
{
    using namespace GeometryPageRules;
    // Only a scale below zero counts as mirrored; zero and NaN do not.
    const struct {
        double scale;
        bool mirrored;
    } cases[] = {{1, false}, {-1, true}, {-0.5, true}, {0, false}, {10, false}, {-10, true}, {kNaN, false}};
    for (int axis = 0; axis < 3; ++axis)
        for (const auto& c : cases) {
            SettingsData copy{};
            double* keys[3] = {&copy.displayCameraScaleX, &copy.displayCameraScaleY, &copy.displayCameraScaleZ};
            *keys[axis] = c.scale;
            EXPECT_EQ(Mirrored(copy, axis), c.mirrored) << axis << " " << c.scale;
            // Storing a mirror writes exactly 1 or -1, so the old magnitude is lost: a scale of
            // -10 becomes 1 and then -1.
            StoreMirror(copy, axis, false);
            EXPECT_EQ(*keys[axis], 1);
            StoreMirror(copy, axis, true);
            EXPECT_EQ(*keys[axis], -1);
        }
}

TEST(GeometryPageRules, EveryGroupsOriginOrientationAndAxes)
{
    using namespace GeometryPageRules;
    for (int g = 0; g < kGroups; ++g)
        for (int k = 0; k < 3; ++k) {
            // The nine slots are three groups of three, so group 1 with axis 2 is slot 5, the C
            // axis.
            const int i = 3 * g + k;
            SCOPED_TRACE(std::to_string(g) + "/" + std::to_string(k));
            SettingsData copy{};
            copy.units = 1; // origins and angles are never converted, A B C included
            copy.displayAxisOrigin[i] = 12.5;
            EXPECT_EQ(ShownOrigin(copy, g, k), 12.5); // the field snaps it, the copy keeps it
            // Origins are limited to one million either way when shown and when stored, and NaN
            // shows 0. Showing does not repair the key.
            copy.displayAxisOrigin[i] = 2e6;
            EXPECT_EQ(ShownOrigin(copy, g, k), 1000000);
            copy.displayAxisOrigin[i] = kNaN;
            EXPECT_EQ(ShownOrigin(copy, g, k), 0);
            ASSERT_TRUE(StoreOrigin(copy, g, k, -250));
            EXPECT_EQ(copy.displayAxisOrigin[i], -250);
            ASSERT_TRUE(StoreOrigin(copy, g, k, -5e6));
            EXPECT_EQ(copy.displayAxisOrigin[i], -1000000);
            EXPECT_FALSE(StoreOrigin(copy, g, k, kNaN));

            copy.displayAxisOrientation[i] = kPi / 2;
            EXPECT_NEAR(ShownOrientation(copy, g, k), 90, 1e-12);
            // 100 radians are about 5730 degrees, so the field shows its bound of 360.
            copy.displayAxisOrientation[i] = 100; // radians: far beyond a turn
            EXPECT_EQ(ShownOrientation(copy, g, k), 360);
            ASSERT_TRUE(StoreOrientation(copy, g, k, 180));
            EXPECT_DOUBLE_EQ(copy.displayAxisOrientation[i], kPi);
            EXPECT_FALSE(StoreOrientation(copy, g, k, kInf));
            EXPECT_DOUBLE_EQ(copy.displayAxisOrientation[i], kPi);

            // Any nonzero value counts as enabled here, unlike the tick boxes of the User
            // Interface page, where only 1 does. Enabling an axis stores 1.
            for (int stored : {1, 7, -1}) {
                copy.displayAxisEnabled[i] = stored;
                EXPECT_TRUE(AxisEnabled(copy, g, k)) << stored;
            }
            copy.displayAxisEnabled[i] = 0;
            EXPECT_FALSE(AxisEnabled(copy, g, k));
            StoreAxisEnabled(copy, g, k, true);
            EXPECT_EQ(copy.displayAxisEnabled[i], 1);
            // The copy is new for each axis and the other slots are still 0, so a wrong slot
            // calculation would show up as a second enabled axis.
            for (int j = 0; j < 9; ++j)
                EXPECT_EQ(copy.displayAxisEnabled[j], j == i ? 1 : 0) << j;
        }
    SettingsData copy{};
    // The group and the axis have to be checked separately. Group 0 with axis 3 would otherwise
    // land in slot 3, which belongs to A, and group 3 with axis 0 would be slot 9, past the end of
    // the array.
    StoreAxisEnabled(copy, 0, 3, true); // no fourth axis in a group
    StoreAxisEnabled(copy, 3, 0, true);
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ(copy.displayAxisEnabled[j], 0);
    EXPECT_STREQ(GroupName(1), "ABC");
    EXPECT_EQ(AxisLetter(2, 1), "V");
}

TEST(GeometryPageRules, ThePresets)
{
    using namespace GeometryPageRules;
    struct Expected {
        int id;
        double rotation[3]; // radians
        double scale[3];
        int link;
        int enabled[9];
        double origin[9];
        double orientation[9]; // radians
    };
    // Empty braces stand for nine zeros, so presets 1 to 3 must clear old origins as well. In
    // preset 4 the enabled slots 0, 1, 6 and 7 are X, Y, U and V; slots 2 and 8 move Z to 300 and
    // W to -300, and slot 7 turns V by half a turn.
    const Expected cases[] = {
        {1, {0, 0, 0}, {1, 1, 1}, 0, {1, 1, 1, 0, 0, 0, 0, 0, 0}, {}, {}},
        {2, {0, 0, 0}, {-1, -1, 1}, 0, {1, 1, 1, 0, 0, 0, 0, 0, 0}, {}, {}},
        {3, {kPi / 2, kPi, kPi / 2}, {1, 1, 1}, 0, {1, 0, 1, 0, 0, 0, 0, 0, 0}, {}, {0, kPi / 2, 0, 0, 0, 0, 0, 0, 0}},
        {4, {0, 0, 0}, {1, 1, 1}, 1, {1, 1, 0, 0, 0, 0, 1, 1, 0}, {0, 0, 300, 0, 0, 0, 0, 0, -300},
         {0, 0, 0, 0, 0, 0, 0, kPi, 0}},
    };
    for (const Expected& e : cases) {
        SettingsData copy{};
        // Everything the preset writes starts elsewhere.
        copy.displayCameraRotationX = copy.displayCameraRotationY = copy.displayCameraRotationZ = 3;
        copy.displayCameraScaleX = copy.displayCameraScaleY = copy.displayCameraScaleZ = -0.5;
        copy.displayAxisLink = 5;
        // These starting values match none of the expected ones, so a slot that the preset forgets
        // to write fails the check.
        for (int i = 0; i < 9; ++i) {
            copy.displayAxisEnabled[i] = 3;
            copy.displayAxisOrigin[i] = 77;
            copy.displayAxisOrientation[i] = 1;
        }
        const Preset* preset = PresetOf(e.id);
        // A missing preset must end the test here, since the pointer is dereferenced in the next
        // call.
        ASSERT_NE(preset, nullptr);
        ApplyPreset(copy, *preset);
        EXPECT_DOUBLE_EQ(copy.displayCameraRotationX, e.rotation[0]) << e.id;
        EXPECT_DOUBLE_EQ(copy.displayCameraRotationY, e.rotation[1]) << e.id;
        EXPECT_DOUBLE_EQ(copy.displayCameraRotationZ, e.rotation[2]) << e.id;
        EXPECT_EQ(copy.displayCameraScaleX, e.scale[0]) << e.id;
        EXPECT_EQ(copy.displayCameraScaleY, e.scale[1]) << e.id;
        EXPECT_EQ(copy.displayCameraScaleZ, e.scale[2]) << e.id;
        EXPECT_EQ(copy.displayAxisLink, e.link) << e.id;
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(copy.displayAxisEnabled[i], e.enabled[i]) << e.id << " " << i;
            EXPECT_EQ(copy.displayAxisOrigin[i], e.origin[i]) << e.id << " " << i;
            EXPECT_DOUBLE_EQ(copy.displayAxisOrientation[i], e.orientation[i]) << e.id << " " << i;
        }
    }
    // The ids run from 1 to 4; the neighbours on both sides give a null pointer, which a caller
    // has to check for.
    EXPECT_EQ(PresetOf(0), nullptr);
    EXPECT_EQ(PresetOf(5), nullptr);
    EXPECT_STREQ(PresetOf(4)->key, "Set/User Interface:Geometry/Foam Cutter");
}

// ---- Colors

TEST(ColorsPageRules, TheCustomKeysAndTheTablesTheyFeed)
{
    using namespace ColorsPageRules;
    // The order of these five entries is shared by the swatches, by the index passed to
    // StoreCustom and by the custom rows of the page. Tables are compared by address, so an equal
    // copy of a palette would not pass.
    const auto& colours = CustomColours();
    EXPECT_TRUE(colours[0].key == &SettingsData::displayColorCustom);
    EXPECT_EQ(colours[0].table, &paletteBackground);
    EXPECT_TRUE(colours[1].key == &SettingsData::displayColorCustomWork);
    EXPECT_EQ(colours[1].table, &paletteWork);
    EXPECT_TRUE(colours[2].key == &SettingsData::displayColorCustomMachine);
    EXPECT_EQ(colours[2].table, &paletteMachine);
    EXPECT_TRUE(colours[3].key == &SettingsData::displayColorCustomMotors);
    EXPECT_EQ(colours[3].table, &paletteMotors);
    EXPECT_TRUE(colours[4].key == &SettingsData::displayColorCustomGCode);
    EXPECT_EQ(colours[4].table, &paletteGCode);
}

// Each key gets its own repeated digit, so swapped keys are easy to spot in a failure, and the
// values fit a signed 32-bit key. The set is stored as given, which lets tests plant one outside 0
// to 3.
SettingsData WithCustomKeys(int set)
{
    SettingsData copy{};
    copy.displayColorSet = set;
    copy.displayColorCustom = 0x11111111;
    copy.displayColorCustomWork = 0x22222222;
    copy.displayColorCustomMachine = 0x33333333;
    copy.displayColorCustomMotors = 0x44444444;
    copy.displayColorCustomGCode = 0x55555555;
    return copy;
}

// Reads one column from the five palettes in the order of the custom keys. The set is clamped
// first, so -4 reads column 0 and 9 reads column 3.
ColorsPageRules::Swatches TableColours(int set)
{
    ColorsPageRules::Swatches swatches{};
    const ColorTable* tables[5] = {&paletteBackground, &paletteWork, &paletteMachine, &paletteMotors, &paletteGCode};
    for (int k = 0; k < 5; ++k)
        swatches[static_cast<size_t>(k)] = tables[k]->colours[std::clamp(set, 0, 3)];
    return swatches;
}

// The same values that WithCustomKeys stores, in swatch order; the two must be changed together.
const ColorsPageRules::Swatches kKeys = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555};

TEST(ColorsPageRules, WhatTheCustomSwatchesShowForEachSet)
{
    using namespace ColorsPageRules;
    for (int set = 0; set < 4; ++set) {
        const SettingsData copy = WithCustomKeys(set);
        Swatches opening{};
        ASSERT_TRUE(OpeningSwatches(copy, opening)) << set;
        // Sets 0 to 2 show their palette column. Set 3 shows the user's own keys and not column 3
        // of the palettes.
        const Swatches expected = set == 3 ? kKeys : TableColours(set);
        EXPECT_EQ(opening, expected) << set;
        EXPECT_EQ(SwatchesOf(copy), expected) << set;
        EXPECT_EQ(CustomPickersEnabled(copy), set == 3);
        EXPECT_EQ(SelectedSetId(copy), set + 1);
    }
    // Reading the swatches for opening fails for an unknown set instead of falling back to the
    // nearest one, and the selected id is 0, which lies outside the set ids 1 to 4.
    for (int set : {-1, 4, 1000}) {
        const SettingsData copy = WithCustomKeys(set);
        Swatches opening{};
        EXPECT_FALSE(OpeningSwatches(copy, opening)) << set;
        EXPECT_FALSE(CustomPickersEnabled(copy)) << set;
        EXPECT_EQ(SelectedSetId(copy), 0) << set;
    }
    // The four sets' colours differ, so the table above tells them apart.
    EXPECT_NE(TableColours(0), TableColours(1));
    EXPECT_NE(TableColours(1), TableColours(2));
}

TEST(ColorsPageRules, ChoosingASet)
{
    using namespace ColorsPageRules;
    // The id is the set plus 1. The copies start with set 2, so a refused id has to leave 2
    // behind; id 3 also ends at 2, and there only the return value shows that it was taken.
    const struct {
        int id;
        bool taken;
        int set;
    } cases[] = {{1, true, 0}, {2, true, 1}, {3, true, 2}, {4, true, 3}, {0, false, 2}, {5, false, 2}, {-1, false, 2}};
    for (const auto& c : cases) {
        SettingsData copy = WithCustomKeys(2);
        EXPECT_EQ(ChooseSet(copy, c.id), c.taken) << c.id;
        EXPECT_EQ(copy.displayColorSet, c.set) << c.id;
        EXPECT_EQ(copy.displayColorCustomWork, 0x22222222); // the custom keys keep their values
    }
}

TEST(ColorsPageRules, ACustomColourIsStoredOnlyWithTheCustomSet)
{
    using namespace ColorsPageRules;
    for (int set = -1; set <= 4; ++set)
        for (int k = 0; k < kCustomKeys; ++k) {
            SettingsData copy = WithCustomKeys(set);
            // The index k is valid throughout this loop, so the stored set alone decides: the call
            // succeeds only for set 3.
            EXPECT_EQ(StoreCustom(copy, k, 0xFF0000FFu), set == 3);
            // The keys are signed, and 0xFF0000FF does not fit a positive int32_t. Casting back to
            // unsigned restores the same bits for the comparison.
            const Swatches now = {static_cast<uint32_t>(copy.displayColorCustom),
                                  static_cast<uint32_t>(copy.displayColorCustomWork),
                                  static_cast<uint32_t>(copy.displayColorCustomMachine),
                                  static_cast<uint32_t>(copy.displayColorCustomMotors),
                                  static_cast<uint32_t>(copy.displayColorCustomGCode)};
            for (int j = 0; j < kCustomKeys; ++j)
                EXPECT_EQ(now[static_cast<size_t>(j)], set == 3 && j == k ? 0xFF0000FFu : kKeys[static_cast<size_t>(j)])
                    << set << " " << k << " " << j;
        }
    SettingsData copy = WithCustomKeys(3);
    // Even with the custom set active, index 5 is refused, because the five keys end at 4.
    EXPECT_FALSE(StoreCustom(copy, 5, 0));
}

TEST(ColorsPageRules, ResetStoresTheColoursTheActiveSetShows)
{
    using namespace ColorsPageRules;
    for (int set : {0, 1, 2, 3, -4, 9}) {
        SettingsData copy = WithCustomKeys(set);
        // Reset returns the new swatches and also writes them to the keys. With set 3 the user's
        // colours are replaced by column 3 of the palettes, so the expected values come from the
        // tables and not from kKeys.
        const Swatches shown = Reset(copy);
        const Swatches expected = TableColours(set); // a set outside 0..3 reads as the nearest
        EXPECT_EQ(shown, expected) << set;
        const Swatches keys = {static_cast<uint32_t>(copy.displayColorCustom),
                               static_cast<uint32_t>(copy.displayColorCustomWork),
                               static_cast<uint32_t>(copy.displayColorCustomMachine),
                               static_cast<uint32_t>(copy.displayColorCustomMotors),
                               static_cast<uint32_t>(copy.displayColorCustomGCode)};
        EXPECT_EQ(keys, expected) << set;
        // The set itself is not corrected: -4 takes its colours from column 0 but stays -4 in the
        // copy.
        EXPECT_EQ(copy.displayColorSet, set);
    }
}

TEST(ColorsPageRules, TheFiftyThreeRows)
{
    using namespace ColorsPageRules;
    using K = PageRow::Kind;
    const auto& rows = Rows();
    ASSERT_EQ(rows.size(), 53u);
    EXPECT_EQ(rows[0].kind, K::ColourSet);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(rows[static_cast<size_t>(k) + 1].kind, K::Custom);
        EXPECT_EQ(rows[static_cast<size_t>(k) + 1].index, k);
        EXPECT_STREQ(rows[static_cast<size_t>(k) + 1].caption, CustomColours()[static_cast<size_t>(k)].caption);
    }
    EXPECT_EQ(rows[6].kind, K::ResetButton);
    // These separators frame the blocks of colour rows: rows 9 to 15, rows 19 to 27 after alpha
    // and thickness, and rows 29 to 34. The rows after the second heading, 37 to 52, form the last
    // block.
    for (size_t i : {7u, 16u, 28u, 35u})
        EXPECT_EQ(rows[i].kind, K::Separator) << i;
    EXPECT_EQ(rows[8].kind, K::Heading);
    EXPECT_STREQ(rows[8].caption, "3D Colors");
    EXPECT_EQ(rows[36].kind, K::Heading);
    EXPECT_STREQ(rows[36].caption, "G-Code Colors");
    EXPECT_EQ(rows[17].kind, K::Alpha);
    EXPECT_EQ(rows[18].kind, K::Thickness);
    // Rows 25 and 26 are the two that are easy to swap.
    EXPECT_STREQ(rows[25].caption, "Hover");
    EXPECT_TRUE(rows[25].colourKey == &SettingsData::color3DToolpathHover);
    EXPECT_STREQ(rows[26].caption, "Completed");
    EXPECT_TRUE(rows[26].colourKey == &SettingsData::color3DToolpathCompleted);
    EXPECT_STREQ(rows[52].caption, "Other");
    EXPECT_TRUE(rows[52].colourKey == &SettingsData::colorGCodeOther);
    int colours = 0;
    // The comparison adds 1 for a colour row and 0 for another kind.
    for (const PageRow& row : rows)
        colours += row.kind == K::Colour;
    // The four terms are the blocks between the separators and headings. Their 38 rows and the 15
    // others, which are the set, five custom rows, the button, four separators, two headings,
    // alpha and thickness, make the 53.
    EXPECT_EQ(colours, 7 + 9 + 6 + 16);
}

TEST(ColorsPageRules, AlphaAndThickness)
{
    using namespace ColorsPageRules;
    using UserInterfacePageRules::Shown;
    using UserInterfacePageRules::Store;
    SettingsData copy{};
    // 1.5 lies above the alpha range and shows 1, while NaN shows the default 0.3. The thickness
    // shows 1 for 0 and 5 for 9, its two bounds.
    copy.color3DAlpha = 1.5;
    copy.color3DThickness = 0;
    EXPECT_EQ(Shown(AlphaRow(), copy), 1);
    EXPECT_EQ(Shown(ThicknessRow(), copy), 1);
    copy.color3DAlpha = kNaN;
    copy.color3DThickness = 9;
    EXPECT_DOUBLE_EQ(Shown(AlphaRow(), copy), 0.3);
    EXPECT_EQ(Shown(ThicknessRow(), copy), 5);
    ASSERT_TRUE(Store(AlphaRow(), copy, 0.7));
    EXPECT_DOUBLE_EQ(copy.color3DAlpha, 0.7);
    ASSERT_TRUE(Store(ThicknessRow(), copy, 3));
    EXPECT_EQ(copy.color3DThickness, 3);
    // The refused edit must leave the 0.7 stored above, not the default that a stored NaN would
    // show.
    EXPECT_FALSE(Store(AlphaRow(), copy, kNaN));
    EXPECT_DOUBLE_EQ(copy.color3DAlpha, 0.7);
}

} // namespace ui_sub_page_rules_test
