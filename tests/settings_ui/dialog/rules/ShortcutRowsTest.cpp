// The Shortcuts page's rows: what is listed, how edits mark duplicates, what
// OK hands the command layer.
#include "settings_ui/dialog/rules/ShortcutRows.h"

#include "commands/table/CommandIds.h"

#include <gtest/gtest.h>

namespace {

// Checks ShortcutRows without any window. Build filters a command table into rows, SetKey,
// SetMdiText, SetPin and ClearBindings edit one row by index and renew its duplicate marks, and
// ToSavedRows turns the result into what BuildSavedBindings writes. The Build tests start from
// Table(), where an entry's index equals its id, so entries[961] is command 961. The editing tests
// make short lists with Row and Rows instead. Key codes are 64 bits wide with the modifier above
// the low 32, so kCtrl + 'F' and 'F' differ only in the upper half.
constexpr int64_t kCtrl = int64_t(2) << 32;

// A table of every id with a plain path, then the given changes.
CommandEntries Table()
{
    CommandEntries entries;
    for (int id = 0; id < CommandId::kCount; ++id) {
        auto entry = std::make_unique<CommandEntry>();
        entry->id = id;
        entry->path = "Menu/Command " + juce::String(id);
        entry->displayName = "Command " + juce::String(id);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Searches by id because Build leaves entries out, so a row's position in the list says nothing
// about its id.
bool Listed(const SettingsShortcutRows& rows, int id)
{
    for (const SettingsShortcutRow& row : rows)
        if (row.id == id)
            return true;
    return false;
}

SettingsShortcutRows Rows(std::initializer_list<SettingsShortcutRow> rows) { return rows; }

// The defaults describe an ordinary command with nothing bound: key 0, empty text, pin 0, menu
// level 0. The id is not set, so tests address these rows by index.
SettingsShortcutRow Row(const char* path, int64_t key = 0, const char* mdi = "", int pin = 0, int menuLevel = 0)
{
    SettingsShortcutRow row;
    row.path = path;
    row.keyCode = key;
    row.mdiText = mdi;
    row.pin = pin;
    row.menuLevel = menuLevel;
    return row;
}

} // namespace

TEST(ShortcutRows, TheExcludedHiddenAndLaterCommandsAreNotListed)
{
    CommandEntries entries = Table();
    entries[700]->path = "/Hidden/Thing";
    entries[701]->path = {};
    entries[1050]->path = "Machine/UserDefined_UD29";
    entries[1050]->displayName = "UserDefined_UD29";
    entries[1051]->path = "Machine/UserDefined_UD30";
    entries[1051]->displayName = "Drill cycle"; // given a name: listed
    // A null entry in the table has to be stepped over, not dereferenced; id 3 is therefore
    // expected among the excluded ones.
    entries[3].reset();
    const SettingsShortcutRows rows = ShortcutRows::Build(entries);

    // Apart from 3, 700, 701 and 1050, changed above, these entries still have the plain
    // "Menu/Command N" path, so it is their id that keeps them out.
    const int excluded[] = {5,   50,  105, 120, 140, 153, 239, 244, 250, 279, 400, 534,  580,  700, 701,
                            835, 884, 907, 928, 948, 964, 993, 1126, 1130, 1133, 1198, 1202, 1204, 1050, 3, 0};
    for (int id : excluded)
        EXPECT_FALSE(Listed(rows, id)) << id;
    // Many of these are direct neighbours of an excluded id, such as 4 and 5, 105 and 106, or 1125
    // and 1126, so a range that is one too wide fails here.
    const int listed[] = {1, 2, 4, 106, 119, 154, 238, 240, 278, 535, 579, 836, 883, 885, 1051, 1125, 1134, 1197, 1199, 1201};
    for (int id : listed)
        EXPECT_TRUE(Listed(rows, id)) << id;
    // Comparing neighbours with a strict "less than" proves ascending order and also that no id is
    // listed twice.
    for (size_t i = 1; i < rows.size(); ++i)
        ASSERT_LT(rows[i - 1].id, rows[i].id);
}

TEST(ShortcutRows, ARowCopiesTheBindingsAndCountsItsDepth)
{
    CommandEntries entries = Table();
    entries[961]->path = "@Machine/Tool Offset";
    entries[961]->menuLevel = 1;
    entries[2]->path = "@@File";
    entries[2]->menuLevel = 2;
    entries[230]->path = "Machine/Start";
    entries[230]->keyCode = 0x10074;
    entries[230]->mdiText = "start";
    entries[230]->pin = 0x101;
    const SettingsShortcutRows rows = ShortcutRows::Build(entries);
    for (const SettingsShortcutRow& row : rows) {
        if (row.id == 961) {
            EXPECT_TRUE(row.IsMenu());
            // The depth counts the parts of the path: "Machine" and "Tool Offset" make 2, and the
            // leading '@' adds none.
            EXPECT_EQ(row.depth, 2);
        } else if (row.id == 2) {
            // One part gives depth 1 although menuLevel is 2; the two numbers are independent.
            EXPECT_EQ(row.depth, 1);
            EXPECT_EQ(row.menuLevel, 2);
        } else if (row.id == 230) {
            EXPECT_EQ(row.keyCode, 0x10074);
            EXPECT_EQ(row.mdiText, "start");
            EXPECT_EQ(row.pin, 0x101);
            EXPECT_FALSE(row.IsMarked());
        }
    }
    EXPECT_EQ(ShortcutRows::PathDepth("File/Close"), 2);
    EXPECT_EQ(ShortcutRows::PathDepth("Machine/Move/To Zero"), 3);
    // The parts are "Machine", "Input/Output" and "On".
    EXPECT_EQ(ShortcutRows::PathDepth("Machine/Input//Output/On"), 3); // "//" is one literal slash
}

TEST(ShortcutRows, AKeyAnotherRowHasMarksTheEditedRowOnly)
{
    SettingsShortcutRows rows = Rows({Row("View/Fit", kCtrl + 'F'), Row("Machine/Home", 0, "home", 0x102)});
    ShortcutRows::SetKey(rows, 1, kCtrl + 'F');
    EXPECT_TRUE(rows[1].keyDuplicate);
    EXPECT_EQ(rows[1].keyCode, kCtrl + 'F'); // kept, only marked
    // The mark is one-sided. The row that already had the key stays unmarked, so its binding
    // survives when the marked one is dropped on saving.
    EXPECT_FALSE(rows[0].keyDuplicate);
    // Each edit works the mark out again, so a key no other row has clears it.
    ShortcutRows::SetKey(rows, 1, kCtrl + 'G');
    EXPECT_FALSE(rows[1].keyDuplicate);
    // Same key, other modifiers: no duplicate.
    ShortcutRows::SetKey(rows, 1, 'F');
    EXPECT_FALSE(rows[1].keyDuplicate);
}

TEST(ShortcutRows, AnMdiTextInAnotherCaseIsADuplicate)
{
    SettingsShortcutRows rows = Rows({Row("Machine/Home", 0, "Home"), Row("Machine/Start"), Row("Machine/Stop")});
    ShortcutRows::SetMdiText(rows, 1, "hOME");
    EXPECT_TRUE(rows[1].mdiDuplicate);
    ShortcutRows::SetMdiText(rows, 1, "go");
    EXPECT_FALSE(rows[1].mdiDuplicate);
    ShortcutRows::SetMdiText(rows, 2, ""); // an empty text is never a duplicate
    EXPECT_FALSE(rows[2].mdiDuplicate);
}

TEST(ShortcutRows, PinsAndTheirDuplicates)
{
    SettingsShortcutRows rows = Rows({Row("A/One", 0, "", 0x101), Row("A/Two")});
    ShortcutRows::SetPin(rows, 1, 0x101);
    EXPECT_TRUE(rows[1].pinDuplicate);
    // A pin of -1 is stored as 0, the value for "no pin", and takes the mark away with it.
    ShortcutRows::SetPin(rows, 1, -1); // "---"
    EXPECT_EQ(rows[1].pin, 0);
    EXPECT_FALSE(rows[1].pinDuplicate);
    ShortcutRows::SetPin(rows, 1, 0x102);
    EXPECT_EQ(rows[1].pin, 0x102);
    EXPECT_FALSE(rows[1].pinDuplicate);
}

TEST(ShortcutRows, ClearingTakesKeyTextPinAndMarks)
{
    SettingsShortcutRows rows = Rows({Row("A/One", kCtrl + 'F'), Row("A/Two", kCtrl + 'F', "x", 0x103)});
    // The marks are set by hand so that clearing has all three to reset, whatever the other row
    // holds.
    rows[1].keyDuplicate = rows[1].mdiDuplicate = rows[1].pinDuplicate = true;
    ShortcutRows::ClearBindings(rows, 1);
    EXPECT_EQ(rows[1].keyCode, 0);
    EXPECT_EQ(rows[1].mdiText, "");
    EXPECT_EQ(rows[1].pin, 0);
    EXPECT_FALSE(rows[1].IsMarked());
    EXPECT_EQ(rows[0].keyCode, kCtrl + 'F');
}

TEST(ShortcutRows, MenuRowsAndRowsOutsideTheListTakeNoBinding)
{
    // Menu level 1 makes this a menu row, and each of the three setters must leave it as it is.
    SettingsShortcutRows rows = Rows({Row("@Machine/Tool Offset", 0, "", 0, 1)});
    ShortcutRows::SetKey(rows, 0, 'K');
    ShortcutRows::SetMdiText(rows, 0, "tool");
    ShortcutRows::SetPin(rows, 0, 0x101);
    EXPECT_EQ(rows[0].keyCode, 0);
    EXPECT_EQ(rows[0].mdiText, "");
    EXPECT_EQ(rows[0].pin, 0);
    // Index 1 is one past the end and -1 lies before the start; both have to be turned away before
    // a row is touched.
    ShortcutRows::SetKey(rows, 1, 'K');
    ShortcutRows::SetKey(rows, -1, 'K');
    EXPECT_EQ(rows.size(), 1u);
}

TEST(ShortcutRows, TextsTheFileCannotHoldAreRefused)
{
    // An empty result means the text is acceptable; otherwise the result describes the problem.
    EXPECT_EQ(ShortcutRows::MdiTextProblem("home"), "");
    EXPECT_EQ(ShortcutRows::MdiTextProblem("g0 x=1/2"), ""); // the writer's quotes keep '=' and '/'
    // The file puts the text between quotes, and each row on its own line, so a quote or a line
    // break inside it would break the format.
    EXPECT_NE(ShortcutRows::MdiTextProblem("say \"hi\""), "");
    EXPECT_NE(ShortcutRows::MdiTextProblem("\""), "");
    EXPECT_NE(ShortcutRows::MdiTextProblem("two\r\nlines"), "");
    EXPECT_NE(ShortcutRows::MdiTextProblem("tab\there"), "");
}

TEST(ShortcutRows, WhatOkSavesKeepsTheRowsAndTheirMarks)
{
    SettingsShortcutRows rows = Rows({Row("A/One", kCtrl + 'F', "one", 0x101), Row("A/Two", 'T')});
    rows[0].keyDuplicate = true;
    const std::vector<ShortcutRow> saved = ShortcutRows::ToSavedRows(rows);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].path, "A/One");
    EXPECT_EQ(saved[0].keyCode, kCtrl + 'F');
    EXPECT_TRUE(saved[0].keyConflict);
    EXPECT_FALSE(saved[0].textConflict);
    EXPECT_FALSE(saved[0].pinConflict);
    EXPECT_EQ(saved[0].mdiText, "one");
    EXPECT_EQ(saved[0].pin, 0x101);
    EXPECT_EQ(saved[1].keyCode, 'T');

    // What the command layer writes of them: the duplicated key alone dropped.
    const SavedBindings file = BuildSavedBindings(saved, {});
    // The marked key is written as 0, the text goes in quotes and pin 0x101 appears in hex without
    // a prefix. The second row's 'T' is decimal 84, and its empty text and pin are left off.
    EXPECT_EQ(file.fileText, "A/One=0/\"one\"/101\r\nA/Two=84\r\n");
}
