// The command table's rows: paths, hidden and unused ids, parents, starting
// ticks, script names and display texts.
#include "commands/table/CommandIds.h"
#include "commands/table/CommandTable.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <set>

namespace {

CommandTableSources NoSources() { return {}; }

std::unique_ptr<CommandEntry> Row(int id, const CommandTableSources& sources = NoSources())
{
    return CreateCommand(id, sources);
}

// Plays the translator by returning the text after the last slash, so "View/Show/Show Grid"
// becomes "Show Grid"; a key without a slash comes back whole.
juce::String English(const juce::String& key)
{
    const int slash = key.lastIndexOfChar('/');
    return slash < 0 ? key : key.substring(slash + 1);
}

} // namespace

// Walks ids 0 to 1204 and then tries one step beyond either end, where no row may be made.
TEST(CommandTable, EveryIdHasARowAndNoOther)
{
    for (int id = 0; id < CommandId::kCount; ++id) {
        const auto entry = Row(id);
        // Must be an ASSERT, because the lines below dereference the entry and a null would crash
        // the whole test program.
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->id, id);
        EXPECT_FALSE(entry->path.isEmpty()) << id;
        EXPECT_EQ(entry->keyCode, 0);
        EXPECT_TRUE(entry->mdiText.isEmpty());
        EXPECT_EQ(entry->pin, 0);
        EXPECT_FALSE(entry->enabled);
    }
    EXPECT_EQ(Row(-1), nullptr);
    EXPECT_EQ(Row(1205), nullptr);
    // The literal pins the table's size: adding or removing an id has to be a deliberate change
    // here as well.
    EXPECT_EQ(CommandId::kCount, 1205);
}

TEST(CommandTable, IdsWithoutACommandAreNotImplemented)
{
    // Together with the two loops this makes 101 ids: 13 single ones and two blocks of 44. The
    // blocks fill the gaps between the last tool change slot (534) and the select header (579),
    // and between the last select slot (835) and 880.
    std::set<int> unused = {0, 155, 185, 227, 257, 1134, 1138, 1139, 1140, 1144, 1201, 1202, 1204};
    for (int id = 535; id <= 578; ++id)
        unused.insert(id);
    for (int id = 836; id <= 879; ++id)
        unused.insert(id);
    for (int id = 0; id < CommandId::kCount; ++id) {
        const auto entry = Row(id);
        // Comparing two truth values checks both directions: an unused id with a real path fails,
        // and so does a used id that has lost its path.
        EXPECT_EQ(entry->path == "/Not Implemented", unused.count(id) == 1) << id << " " << entry->path;
        if (unused.count(id) == 1)
            EXPECT_EQ(entry->parentId, 0) << id;
    }
}

// Paths are compared raw, with their leading '@' and '/' marks. The samples sit mostly at block
// edges, which catches a shifted block: nine axes from 886 (X) end at 894 (W), and the jog pairs
// from 1146 put W- at 1146 + 2 * 8 = 1162.
TEST(CommandTable, PathsOfSampledRows)
{
    const std::pair<int, const char*> rows[] = {
        {1, "@@File"}, {3, "File/Open ..."}, {120, "File/Language"}, {153, "File/Update"}, {154, "File/Exit"},
        {156, "@@View"}, {167, "@View/Show"}, {177, "View/Show/Show DepthTest"}, {183, "View/Panel/G-Code"},
        {199, "Program/Lines/Optional Block Enabled"}, {224, "Program/Swap XYZ<->UVW"},
        {229, "Machine/Emergency Stop"}, {241, "Machine/Override/Traverse/Increase"},
        {256, "Machine/Advanced/Start Loop ..."}, {268, "Machine/Outputs/Output 1"},
        {275, "Machine/Outputs/Output 8"}, {277, "/Machine/Tools/Active"}, {279, "/Machine/Tools/Change_Tool1"},
        {534, "/Machine/Tools/Change_Tool256"}, {580, "/Machine/Tools/Select_Tool1"},
        {835, "/Machine/Tools/Select_Tool256"}, {880, "Machine/Tools/Edit Tool Table ..."},
        {886, "Machine/Move/Axis To Zero/X"}, {894, "Machine/Move/Axis To Zero/W"},
        {895, "Machine/Move/Axis To Zero/XY"}, {909, "Machine/Absolute Position/Axis To Zero/X"},
        {917, "Machine/Absolute Position/Axis To Zero/W"}, {938, "Machine/Work Position/Axis To Zero/W"},
        {958, "Machine/Work Offset/Axis To Zero/W"}, {974, "Machine/Tool Offset/Axis To Zero/W"},
        {982, "Machine/Coordinate System/Select/1"}, {990, "Machine/Coordinate System/Select/9"},
        {1003, "Machine/Coordinate System/Axis To Zero/W"}, {1022, "/Machine/UserDefined_UD1"},
        {1121, "/Machine/UserDefined_UD100"}, {1131, "/Machine/Controller/Advanced/Revert to V2"},
        {1145, "@@Jog"}, {1146, "Jog Axis X-"}, {1147, "Jog Axis X+"}, {1162, "Jog Axis W-"},
        {1163, "Jog Axis W+"}, {1164, "Jog Axis X-Y-"}, {1167, "Jog Axis X+Y+"}, {1168, "Jog Axis U-V-"},
        {1171, "Jog Axis U+V+"}, {1172, "Jog Axis X- Step"}, {1189, "Jog Axis W+ Step"},
        {1197, "Jog Axis U+V+ Step"}, {1198, "Set Jog Speed"}, {1200, "Decrease Jog Speed"}, {1203, "Debug/Test"},
    };
    for (const auto& [id, path] : rows)
        EXPECT_EQ(Row(id)->path, juce::String(path)) << id;
}

TEST(CommandTable, RecentFileAndLanguageSlotsFollowTheirLists)
{
    CommandTableSources sources;
    sources.recentFiles = {"/home/a/one.nc", "/home/a/two.nc", "/home/a/three.nc"};
    sources.languageNames = {"English", "Deutsch"};
    // The double slash is the slot's own leading '/' followed by the absolute path's. Three files
    // fill ids 6 to 8, so id 9 falls back to its numbered placeholder.
    EXPECT_EQ(Row(6, sources)->path, "//home/a/one.nc");
    EXPECT_EQ(Row(8, sources)->path, "//home/a/three.nc");
    EXPECT_EQ(Row(9, sources)->path, "/File/Recent Files/Recent4");
    EXPECT_EQ(Row(105, sources)->path, "/File/Recent Files/Recent100");
    EXPECT_EQ(Row(121, sources)->path, "/English");
    EXPECT_EQ(Row(122, sources)->path, "/Deutsch");
    EXPECT_EQ(Row(123, sources)->path, "/File/Language_ID3");
    EXPECT_EQ(Row(152, sources)->path, "/File/Language_ID32");
    // The parent stays 5 although the path now holds a file name, so it cannot be derived from the
    // path text of a filled slot.
    EXPECT_EQ(Row(6, sources)->parentId, 5);
    EXPECT_EQ(Row(122, sources)->parentId, 120);
}

// Parent 0 means none. Most pairs follow the path, as 168 lies under 167; exceptions include 153,
// "File/Update", which hangs under the language entry 120, and 1203, which has no parent despite
// the slash in "Debug/Test".
TEST(CommandTable, ParentsByPathAndTheExceptions)
{
    const std::pair<int, int> parents[] = {
        {1, 0},      {2, 0},      {156, 0},    {167, 0},    {168, 167},  {153, 120},  {211, 210},
        {212, 210},  {209, 204},  {237, 233},  {238, 237},  {241, 238},  {233, 0},    {265, 264},
        {266, 264},  {268, 267},  {277, 276},  {279, 278},  {580, 579},  {886, 885},  {885, 881},
        {1008, 1007}, {1013, 1012}, {1015, 1014}, {1014, 1012}, {1022, 1021}, {1122, 1021},
        {1131, 1127}, {1132, 1123}, {1133, 1123}, {1128, 1127}, {1146, 0},   {1198, 0},   {1203, 0},
        {6, 5},      {121, 120},  {982, 981},  {980, 979},
    };
    for (const auto& [id, parent] : parents)
        EXPECT_EQ(Row(id)->parentId, parent) << id;
}

TEST(CommandTable, HiddenRowsAreTheSlotsAndTheFewListed)
{
    std::set<int> visibleHidden;
    for (int id = 0; id < CommandId::kCount; ++id) {
        const auto entry = Row(id);
        // Unused ids have a leading '/' too and would otherwise flood the result.
        if (!entry->IsHidden() || entry->path == "/Not Implemented")
            continue;
        const bool slot = CommandId::kRecentFiles.Contains(id) || CommandId::kLanguages.Contains(id)
                          || CommandId::kToolChange.Contains(id) || CommandId::kToolSelect.Contains(id)
                          || CommandId::kUserDefined.Contains(id);
        if (!slot)
            visibleHidden.insert(id);
    }
    // What is left are hidden rows outside the five slot ranges; a new one has to be listed here.
    EXPECT_EQ(visibleHidden, (std::set<int>{277, 1131, 1132, 1133}));
}

TEST(CommandTable, MenuLevelsAndStartingTicks)
{
    EXPECT_EQ(Row(1)->menuLevel, 2);
    EXPECT_EQ(Row(167)->menuLevel, 1);
    EXPECT_EQ(Row(168)->menuLevel, 0);

    // Value initialisation zeroes the other settings, which is why rows 169 and 230 are expected
    // unticked below.
    SettingsData settings{};
    settings.displayGrid = 1;
    settings.displayGauges = -2; // negative: gauges hidden
    // 3 here and 5 for the G-code panel show that a tick needs a nonzero value, not exactly 1. The
    // gauges differ: their sign decides, so -2 is unticked and 2 ticked.
    settings.ignoreLimits = 3;
    settings.gcodeOptionalBlock = 1;
    settings.displayPanelGCode = 5;
    CommandTableSources sources;
    sources.settings = &settings;
    EXPECT_TRUE(Row(168, sources)->ticked);
    EXPECT_FALSE(Row(174, sources)->ticked);
    EXPECT_TRUE(Row(236, sources)->ticked);
    EXPECT_TRUE(Row(199, sources)->ticked);
    EXPECT_TRUE(Row(183, sources)->ticked);
    EXPECT_FALSE(Row(169, sources)->ticked);
    EXPECT_FALSE(Row(230, sources)->ticked);
    // The sources hold a pointer to the settings, so the change is seen without refilling them,
    // but only by a newly built row.
    settings.displayGauges = 2;
    EXPECT_TRUE(Row(174, sources)->ticked);
}

// Script names turn inner slashes into dots and blanks into underscores, and drop leading marks.
// '-' stays while '<', '>' and '+' go, so "Swap XYZ<->UVW" ends as "Swap_XYZ-UVW".
TEST(CommandTable, ScriptNames)
{
    const std::pair<int, const char*> names[] = {
        {882, "Machine.Move.To_Zero"},
        {880, "Machine.Tools.Edit_Tool_Table_..."},
        {222, "Program.Copy_XYZ-UVW"},
        {224, "Program.Swap_XYZ-UVW"},
        {278, "Machine.Tools.Change"},
        {290, "Machine.Tools.Change_Tool12"},
        {1006, "Machine.Home"},
        {883, "Machine.Move.To_..."},
        {108, "File.Import_PLT,_HPGL_..."},
        {1164, "Jog_Axis_X-Y-"},
        {1165, "Jog_Axis_X-Y"},
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ(Row(id)->GetScriptName(), juce::String(name)) << id;

    CommandEntry entry;
    // Runs the dropped characters through in one go: the two leading slashes vanish, the one
    // between a and b becomes the dot, and the blank before 0 becomes the underscore.
    entry.path = "//a/b\\c:d*e?f\"g<h>i|j[k]l(m)n^o#p%q&r!s@t+u=v{w}x'y~z 0";
    EXPECT_EQ(entry.GetScriptName(), "a.bcdefghijklmnopqrstuvwxyz_0");
}

TEST(CommandTable, UpdateTextsTakesTheTranslationAndKeepsLevels)
{
    auto file = Row(1);
    auto show = Row(167);
    auto grid = Row(168);
    // The second pass starts from rows that already have a display name; the menu level must not
    // be lost or counted again when the texts are refreshed.
    for (int pass = 0; pass < 2; ++pass) {
        CommandEntry::UpdateTexts(file.get(), &English);
        CommandEntry::UpdateTexts(show.get(), &English);
        CommandEntry::UpdateTexts(grid.get(), &English);
    }
    EXPECT_EQ(file->displayName, "File");
    EXPECT_EQ(file->menuLevel, 2);
    EXPECT_EQ(show->displayName, "Show");
    EXPECT_EQ(show->menuLevel, 1);
    EXPECT_EQ(grid->displayName, "Show Grid");

    // An empty translation keeps the old name; a '/' in a translation keeps
    // the text after it.
    CommandEntry::UpdateTexts(grid.get(), [](const juce::String&) { return juce::String(); });
    EXPECT_EQ(grid->displayName, "Show Grid");
    CommandEntry::UpdateTexts(grid.get(), [](const juce::String&) { return juce::String("Raster/Gitter"); });
    EXPECT_EQ(grid->displayName, "Gitter");

    auto hidden = Row(277);
    CommandEntry::UpdateTexts(hidden.get(), &English);
    // A hidden row gets no display name even though the translator offers one.
    EXPECT_TRUE(hidden->displayName.isEmpty());
    // A null entry has to be accepted; the check is simply that the call returns.
    CommandEntry::UpdateTexts(nullptr, &English);
}

TEST(CommandTable, ShortcutTextOfKeyAndAlias)
{
    auto copy = Row(225);
    // The modifiers sit above bit 31 and the key below, so 2 in the upper half with 'C' reads
    // "Ctrl+C". The cast must come before the shift, since shifting a 32-bit int by 32 is
    // undefined.
    copy->keyCode = (int64_t(2) << 32) + 'C';
    copy->mdiText = "copy";
    CommandEntry::UpdateTexts(copy.get(), &English);
    EXPECT_EQ(copy->shortcutText, "Ctrl+C   /copy");

    auto home = Row(1006);
    home->mdiText = "home";
    CommandEntry::UpdateTexts(home.get(), &English);
    // An alias alone stands bare; the blanks and the slash appear only after a key text.
    EXPECT_EQ(home->shortcutText, "home");

    auto top = Row(157);
    top->keyCode = 0x10070;
    CommandEntry::UpdateTexts(top.get(), &English);
    EXPECT_EQ(top->shortcutText, "F1");
}

// Tools count from 1 (278 + n, 579 + n) but languages from 0 (121 + n). Numbers out of range give
// 0, itself an unused id: tool 257 would otherwise land on 535, and language 32 on 153,
// "File/Update".
TEST(CommandTable, ToolAndLanguageCommandIds)
{
    EXPECT_EQ(CommandId::ToolChangeCommand(1), 279);
    EXPECT_EQ(CommandId::ToolChangeCommand(256), 534);
    EXPECT_EQ(CommandId::ToolChangeCommand(257), 0);
    EXPECT_EQ(CommandId::ToolChangeCommand(0), 0);
    EXPECT_EQ(CommandId::ToolSelectCommand(256), 835);
    EXPECT_EQ(CommandId::ToolSelectCommand(300), 0);
    // Slot ids above 256 would run into other commands: the select header and
    // the unused ids after the change and select slots.
    EXPECT_EQ(Row(278 + 301)->path, "@Machine/Tools/Select");
    EXPECT_EQ(CommandId::LanguageCommand(0), 121);
    EXPECT_EQ(CommandId::LanguageCommand(31), 152);
    EXPECT_EQ(CommandId::LanguageCommand(32), 0);
    EXPECT_EQ(Row(153)->path, "File/Update");
    // The toolbar's offset is taken off to get the command id back, while a negative item gives
    // -1, for which no row exists.
    EXPECT_EQ(CommandId::OfToolbarItem(0x40000000 + 230), 230);
    EXPECT_EQ(CommandId::OfToolbarItem(-3), -1);
}
