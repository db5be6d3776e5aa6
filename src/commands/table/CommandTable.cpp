/*
 * Supplies the rows of the command table: for each id a path, a parent id, a menu level and a
 * starting tick. The paths come from a fixed list merged with rows generated by rule, and the
 * parents are then derived from those paths, so renaming a submenu header also affects where its
 * items land. Both tables are built once, on first use, and only read afterwards. CreateCommand
 * combines them with the caller's sources, which replace the placeholder paths of recent files and
 * languages and give the tick state.
 */
#include "commands/table/CommandTable.h"

#include "commands/table/CommandIds.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"

#include <array>
#include <map>

namespace {

// The leading '/' makes an id without a row of its own, such as 0 or 257, a hidden entry: it is
// skipped by translation, cannot be found as a parent and has parent 0.
constexpr const char* kNotImplemented = "/Not Implemented";
constexpr const char* kAxisLetters[] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};

// The id is used directly as an index into the path array, without a range check, so it has to
// stay below CommandId::kCount.
struct FixedRow {
    int id;
    const char* path;
};

// Every row with a path of its own, in id order. Rows built by rule (outputs,
// the axis submenus, coordinate systems 1 .. 9, the jog commands and the
// slot ranges) are added by BuildPaths.
constexpr FixedRow kRows[] = {
    // File
    {1, "@@File"},
    {2, "File/Close"},
    {3, "File/Open ..."},
    {4, "File/Open Last File"},
    {5, "File/Recent Files"},
    {106, "File/Import G-Code ..."},
    {107, "File/Import DXF ..."},
    {108, "File/Import PLT, HPGL ..."},
    {109, "File/Import Gerber ..."},
    {110, "File/Import NC Drill ..."},
    {111, "File/Import CSV ..."},
    {112, "File/Export G-Code ..."},
    {113, "File/Export DXF ..."},
    {114, "File/Export CSV ..."},
    {115, "File/Export STL ..."},
    {116, "File/Settings ..."},
    {117, "File/Import Settings ..."},
    {118, "File/Export Settings ..."},
    {119, "File/Backup Profile ..."},
    {120, "File/Language"},
    {153, "File/Update"},
    {154, "File/Exit"},
    // View
    {156, "@@View"},
    {157, "View/Top View"},
    {158, "View/Side View"},
    {159, "View/Front View"},
    {160, "View/Perspective View"},
    {161, "View/Zoom In"},
    {162, "View/Zoom Out"},
    {163, "View/Zoom Position"},
    {164, "View/Zoom Part"},
    {165, "View/Follow Position"},
    {166, "View/Center Zero"},
    {167, "@View/Show"},
    {168, "View/Show/Show Grid"},
    {169, "View/Show/Show Axes Lines"},
    {170, "View/Show/Show Axes Center"},
    {171, "View/Show/Show Limits"},
    {172, "View/Show/Show Extents"},
    {173, "View/Show/Show Toolpath History"},
    {174, "View/Show/Show Gauges"},
    {175, "View/Show/Show Hoover"},
    {176, "View/Show/Show Completed"},
    {177, "View/Show/Show DepthTest"},
    {178, "View/Show/Show Multisample"},
    {179, "View/Show/Show Objects"},
    {180, "@View/Panel"},
    {181, "View/Panel/Position"},
    {182, "View/Panel/3D"},
    {183, "View/Panel/G-Code"},
    {184, "View/Reset Windows"},
    // Program
    {186, "@@Program"},
    {187, "Program/Reload"},
    {188, "Program/Edit ..."},
    {189, "@Program/Lines"},
    {190, "Program/Lines/Next"},
    {191, "Program/Lines/Next Page"},
    {192, "Program/Lines/Previous"},
    {193, "Program/Lines/Previous Page"},
    {194, "Program/Lines/Forward"},
    {195, "Program/Lines/Reverse"},
    {196, "Program/Lines/Find Comment"},
    {197, "Program/Lines/Find Toolchange"},
    {198, "Program/Lines/Find Spindle"},
    {199, "Program/Lines/Optional Block Enabled"},
    {200, "@Program/MDI"},
    {201, "Program/MDI/Select"},
    {202, "Program/MDI/Show History"},
    {203, "Program/MDI/Clear History"},
    {204, "@Program/Bookmarks"},
    {205, "Program/Bookmarks/Select Next"},
    {206, "Program/Bookmarks/Select Previous"},
    {207, "Program/Bookmarks/Select All"},
    {208, "Program/Bookmarks/Toggle"},
    {209, "Program/Bookmarks/Clear"},
    {210, "Program/Bookmarks/Set"},
    {211, "Program/Bookmarks/Tool Block"},
    {212, "Program/Bookmarks/Spindle Block"},
    {213, "Program/Transformation ..."},
    {214, "Program/Shift ..."},
    {215, "Program/Scale ..."},
    {216, "Program/Rotate ..."},
    {217, "Program/Mirror ..."},
    {218, "Program/Points ..."},
    {219, "Program/Undo"},
    {220, "Program/Reset"},
    {221, "Program/Warp ..."},
    {222, "Program/Copy XYZ->UVW"},
    {223, "Program/Copy UVW->XYZ"},
    {224, "Program/Swap XYZ<->UVW"},
    {225, "Program/Copy To Clipboard"},
    {226, "Program/Paste From Clipboard"},
    // Machine: run control, options, overrides
    {228, "@@Machine"},
    {229, "Machine/Emergency Stop"},
    {230, "Machine/Start"},
    {231, "Machine/Stop"},
    {232, "Machine/Pause"},
    {233, "@Machine/Options"},
    {234, "Machine/Options/Single Step"},
    {235, "Machine/Options/Optional Pause"},
    {236, "Machine/Options/Ignore Limits"},
    {237, "@Machine/Override"},
    {238, "@Machine/Override/Traverse"},
    {239, "Machine/Override/Traverse/Value"},
    {240, "Machine/Override/Traverse/Reset"},
    {241, "Machine/Override/Traverse/Increase"},
    {242, "Machine/Override/Traverse/Decrease"},
    {243, "@Machine/Override/Feed"},
    {244, "Machine/Override/Feed/Value"},
    {245, "Machine/Override/Feed/Reset"},
    {246, "Machine/Override/Feed/Increase"},
    {247, "Machine/Override/Feed/Decrease"},
    {248, "Machine/Override/Feed/Show"},
    {249, "@Machine/Override/Spindle"},
    {250, "Machine/Override/Spindle/Value"},
    {251, "Machine/Override/Spindle/Reset"},
    {252, "Machine/Override/Spindle/Increase"},
    {253, "Machine/Override/Spindle/Decrease"},
    {254, "Machine/Override/Spindle/Show"},
    {255, "@Machine/Advanced"},
    {256, "Machine/Advanced/Start Loop ..."},
    {258, "Machine/Advanced/Start From Selected Line"},
    {259, "Machine/Advanced/Start From Bookmark To Bookmark"},
    {260, "Machine/Advanced/Start From Beginning To Bookmark"},
    {261, "Machine/Advanced/Start From Bookmark To End"},
    // Machine: I/O and tools
    {262, "Machine/Mist"},
    {263, "Machine/Flood"},
    {264, "Machine/Spindle"},
    {265, "Machine/Spindle/CW"},
    {266, "Machine/Spindle/CCW"},
    {267, "@Machine/Outputs"},
    {276, "@Machine/Tools"},
    {277, "/Machine/Tools/Active"},
    {278, "@Machine/Tools/Change"},
    {579, "@Machine/Tools/Select"},
    {880, "Machine/Tools/Edit Tool Table ..."},
    // Machine: positions
    {881, "@Machine/Move"},
    {882, "Machine/Move/To Zero"},
    {883, "Machine/Move/To ..."},
    {884, "Machine/Move/To Value ..."},
    {885, "@Machine/Move/Axis To Zero"},
    {895, "Machine/Move/Axis To Zero/XY"},
    {896, "Machine/Move/Axis To Zero/UV"},
    {897, "Machine/Move/To G28"},
    {898, "Machine/Move/To G30"},
    {899, "Machine/Move/To Selected Line"},
    {900, "Machine/Move/To Selected Line XY"},
    {901, "Machine/Move/Position To Camera"},
    {902, "Machine/Move/Camera To Position"},
    {903, "Machine/Move/Camera To Selected Line XY"},
    {904, "@Machine/Absolute Position"},
    {905, "Machine/Absolute Position/To Zero"},
    {906, "Machine/Absolute Position/To ..."},
    {907, "Machine/Absolute Position/To Value ..."},
    {908, "@Machine/Absolute Position/Axis To Zero"},
    {918, "Machine/Absolute Position/Axis To Zero/XY"},
    {919, "Machine/Absolute Position/Axis To Zero/UV"},
    {920, "Machine/Absolute Position/To G28"},
    {921, "Machine/Absolute Position/To G30"},
    {922, "Machine/Absolute Position/As G28"},
    {923, "Machine/Absolute Position/As G30"},
    {924, "Machine/Absolute Position/Reset THC"},
    {925, "@Machine/Work Position"},
    {926, "Machine/Work Position/To Zero"},
    {927, "Machine/Work Position/To ..."},
    {928, "Machine/Work Position/To Value ..."},
    {929, "@Machine/Work Position/Axis To Zero"},
    {939, "Machine/Work Position/Axis To Zero/XY"},
    {940, "Machine/Work Position/Axis To Zero/UV"},
    {941, "Machine/Work Position/Measure"},
    {942, "Machine/Work Position/Selected Line"},
    {943, "Machine/Work Position/Selected Line XY"},
    {944, "Machine/Work Position/Camera XY"},
    {945, "@Machine/Work Offset"},
    {946, "Machine/Work Offset/To Zero"},
    {947, "Machine/Work Offset/To ..."},
    {948, "Machine/Work Offset/To Value ..."},
    {949, "@Machine/Work Offset/Axis To Zero"},
    {959, "Machine/Work Offset/Axis To Zero/XY"},
    {960, "Machine/Work Offset/Axis To Zero/UV"},
    {961, "@Machine/Tool Offset"},
    {962, "Machine/Tool Offset/To Zero"},
    {963, "Machine/Tool Offset/To ..."},
    {964, "Machine/Tool Offset/To Value ..."},
    {965, "@Machine/Tool Offset/Axis To Zero"},
    {975, "Machine/Tool Offset/Axis To Zero/XY"},
    {976, "Machine/Tool Offset/Axis To Zero/UV"},
    {977, "Machine/Tool Offset/From Tool Table"},
    {978, "Machine/Tool Offset/Measure"},
    {979, "@Machine/Coordinate System"},
    {980, "Machine/Coordinate System/Active"},
    {981, "@Machine/Coordinate System/Select"},
    {991, "Machine/Coordinate System/To Zero"},
    {992, "Machine/Coordinate System/To ..."},
    {993, "Machine/Coordinate System/To Value ..."},
    {994, "@Machine/Coordinate System/Axis To Zero"},
    {1004, "Machine/Coordinate System/Axis To Zero/XY"},
    {1005, "Machine/Coordinate System/Axis To Zero/UV"},
    // Machine: homing, measuring, camera, user scripts, controller
    {1006, "Machine/Home"},
    {1007, "Machine/Measure"},
    {1008, "Machine/Measure/Measure Coordinate System"},
    {1009, "Machine/Measure/Measure Work Offset"},
    {1010, "Machine/Measure/Measure Circle Center"},
    {1011, "Machine/Measure/Measure Surface"},
    {1012, "Machine/Camera"},
    {1013, "Machine/Camera/Show"},
    {1014, "@Machine/Camera/Set Offset"},
    {1015, "Machine/Camera/Set Offset/Mark"},
    {1016, "Machine/Camera/Set Offset/Read 1"},
    {1017, "Machine/Camera/Set Offset/Read 2"},
    {1018, "Machine/Camera/Set Offset/Set Offset ..."},
    {1019, "Machine/Camera/Set Offset/Set Offset"},
    {1020, "Machine/Camera/Set Offset/Calibrate Scale"},
    {1021, "@Machine/User Defined"},
    {1122, "Machine/User Defined/Reload"},
    {1123, "@Machine/Controller"},
    {1124, "Machine/Controller/Reconnect"},
    {1125, "Machine/Controller/Reset"},
    {1126, "Machine/Controller/Firmware Update"},
    {1127, "@Machine/Controller/Advanced"},
    {1128, "Machine/Controller/Advanced/Set Parameters"},
    {1129, "Machine/Controller/Advanced/Check Memory"},
    {1130, "Machine/Controller/Advanced/Revert to V1"},
    {1131, "/Machine/Controller/Advanced/Revert to V2"},
    {1132, "/Machine/Controller/Advanced/Set Serial Number"},
    {1133, "/Machine/Controller/Advanced/Program Batch"},
    // Help
    {1135, "@@Help"},
    {1136, "Help/User Manual ..."},
    {1137, "Help/G-Code Manual ..."},
    {1141, "Help/Check For Updates"},
    {1142, "Help/Show Log ..."},
    {1143, "Help/About ..."},
    // Jog
    {1145, "@@Jog"},
    {1198, "Set Jog Speed"},
    {1199, "Increase Jog Speed"},
    {1200, "Decrease Jog Speed"},
    {1203, "Debug/Test"},
};

// Rows whose parent is not the one their path names.
struct ParentException {
    // The row whose parent is replaced. An entry is needed for a hidden row outside the slot
    // ranges that has a parent, because the path rule skips paths that begin with '/'.
    int id;
    int parent;
};
// Applied after the path rule, so these values win. By its path, 211 would get 204 (the Bookmarks
// submenu) and 237 would get 0; here they get 210 and 233.
constexpr ParentException kParentExceptions[] = {
    {153, 120}, // the language file writer sits in the language submenu
    {211, 210}, {212, 210},
    {237, 233}, // the override submenu sits in the options submenu
    {277, 276}, {1131, 1127}, {1132, 1123}, {1133, 1123},
};

// First ids of the six groups that take one item per axis X .. W, and their
// path prefixes (the XY and UV rows follow as fixed rows).
struct AxisGroup {
    // The group takes the nine ids from here on, in the order of kAxisLetters: with 886, X is 886,
    // Z is 888 and W is 894, and the fixed XY row follows at 895.
    int firstId;
    // Ends with '/', since the axis letter is appended as it stands. Without its last '/' it must
    // equal the path of a submenu header, or the items find no parent.
    const char* prefix;
};
constexpr AxisGroup kAxisGroups[] = {
    {886, "Machine/Move/Axis To Zero/"},
    {909, "Machine/Absolute Position/Axis To Zero/"},
    {930, "Machine/Work Position/Axis To Zero/"},
    {950, "Machine/Work Offset/Axis To Zero/"},
    {966, "Machine/Tool Offset/Axis To Zero/"},
    {995, "Machine/Coordinate System/Axis To Zero/"},
};

// The 26 continuous jog paths: X- X+ .. W- W+, then the XY and UV diagonals.
std::vector<juce::String> JogPaths()
{
    // The position in this list decides the command id, so the order must not change: indexes 0 to
    // 17 are the nine axes with minus before plus, 18 to 21 the XY diagonals and 22 to 25 the UV
    // diagonals.
    std::vector<juce::String> paths;
    for (const char* axis : kAxisLetters) {
        paths.push_back(juce::String("Jog Axis ") + axis + "-");
        paths.push_back(juce::String("Jog Axis ") + axis + "+");
    }
    // For each pair the first axis's sign changes slowest: X-Y-, X-Y+, X+Y-, X+Y+. Index 18 is
    // therefore "Jog Axis X-Y-" and index 25 "Jog Axis U+V+".
    for (const char* pair : {"XY", "UV"}) {
        const juce::String a = juce::String::charToString(static_cast<juce::juce_wchar>(pair[0]));
        const juce::String b = juce::String::charToString(static_cast<juce::juce_wchar>(pair[1]));
        for (const char* signA : {"-", "+"})
            for (const char* signB : {"-", "+"})
                paths.push_back("Jog Axis " + a + signA + b + signB);
    }
    return paths;
}

// Fills the array in layers, each assignment replacing what stood there before. The placeholder
// goes in first, so that an id no later step touches still has a hidden path and not an empty one,
// which would count as a visible command.
std::array<juce::String, CommandId::kCount> BuildPaths()
{
    std::array<juce::String, CommandId::kCount> paths;
    for (juce::String& path : paths)
        path = kNotImplemented;
    for (const FixedRow& row : kRows)
        paths[static_cast<size_t>(row.id)] = row.path;

    // Slot numbers in the paths count from 1, hence the subtraction of first - 1: id 6 gives
    // Recent1 and id 105 gives Recent100. The name is a placeholder that CreateCommand replaces
    // when there is a file for the slot.
    for (int id = CommandId::kRecentFiles.first; id <= CommandId::kRecentFiles.last; ++id)
        paths[static_cast<size_t>(id)] = "/File/Recent Files/Recent" + juce::String(id - 5);
    // Id 121 gives ID1 and id 152 gives ID32. These too are placeholders, kept for slots beyond
    // the end of the language list.
    for (int id = CommandId::kLanguages.first; id <= CommandId::kLanguages.last; ++id)
        paths[static_cast<size_t>(id)] = "/File/Language_ID" + juce::String(id - 120);
    // Tool numbers follow from the id alone: 279 is tool 1 and 534 is tool 256. Unlike the recent
    // files and languages, the tool and user-defined slots keep these paths in CreateCommand.
    for (int id = CommandId::kToolChange.first; id <= CommandId::kToolChange.last; ++id)
        paths[static_cast<size_t>(id)] = "/Machine/Tools/Change_Tool" + juce::String(id - 278);
    for (int id = CommandId::kToolSelect.first; id <= CommandId::kToolSelect.last; ++id)
        paths[static_cast<size_t>(id)] = "/Machine/Tools/Select_Tool" + juce::String(id - 579);
    for (int id = CommandId::kUserDefined.first; id <= CommandId::kUserDefined.last; ++id)
        paths[static_cast<size_t>(id)] = "/Machine/UserDefined_UD" + juce::String(id - 1021);

    // Outputs have visible paths, 268 being "Output 1" and 275 "Output 8". They are therefore not
    // in SlotParent and find their parent, row 267, by the path rule.
    for (int id = CommandId::kOutputs.first; id <= CommandId::kOutputs.last; ++id)
        paths[static_cast<size_t>(id)] = "Machine/Outputs/Output " + juce::String(id - 267);
    // Writes 54 rows, nine for each of the six groups. The bound 9 is the length of kAxisLetters
    // and has to change together with it.
    for (const AxisGroup& group : kAxisGroups)
        for (int axis = 0; axis < 9; ++axis)
            paths[static_cast<size_t>(group.firstId + axis)] = juce::String(group.prefix) + kAxisLetters[axis];
    // Systems 1 to 9 take the ids 982 to 990, right after their submenu header 981 and before the
    // fixed row 991.
    for (int system = 1; system <= 9; ++system)
        paths[static_cast<size_t>(981 + system)] = "Machine/Coordinate System/Select/" + juce::String(system);

    const std::vector<juce::String> jog = JogPaths();
    // One pass fills both halves of the jog range: the 26 continuous jogs at 1146 to 1171 and
    // their step variants at 1172 to 1197. Index 1 is X+, so 1147 is "Jog Axis X+" and 1173 is
    // "Jog Axis X+ Step". A longer list would make the halves overlap, as they are exactly 26 ids
    // apart.
    for (size_t i = 0; i < jog.size(); ++i) {
        paths[1146 + i] = jog[i];
        paths[1172 + i] = jog[i] + " Step";
    }
    return paths;
}

const std::array<juce::String, CommandId::kCount>& Paths()
{
    // A function-local static is built on the first call, and the language guarantees a single
    // initialization even with concurrent callers. The reference returned stays valid between
    // calls, so callers need no copy.
    static const std::array<juce::String, CommandId::kCount> paths = BuildPaths();
    return paths;
}

juce::String WithoutLeadingAt(const juce::String& path)
{
    // Headers carry '@' but their items' paths do not, so both sides have to be compared without
    // it: "@Machine/Move" must match the "Machine/Move" in "Machine/Move/To Zero".
    return path.substring(MenuLevelOf(path));
}

// Slot paths begin with '/', which keeps them out of the path rule, so their parent is chosen by
// id range. The result for other ids is -1 and not 0, because 0 is a real answer in the parent
// table: no submenu above the row.
int SlotParent(int id)
{
    if (CommandId::kRecentFiles.Contains(id))
        return CommandId::kFileRecentFiles;
    if (CommandId::kLanguages.Contains(id))
        return CommandId::kFileLanguage;
    if (CommandId::kToolChange.Contains(id))
        return CommandId::kToolChangeMenu;
    if (CommandId::kToolSelect.Contains(id))
        return CommandId::kToolSelectMenu;
    if (CommandId::kUserDefined.Contains(id))
        return CommandId::kUserDefinedMenu;
    return -1;
}

// The parent by the path rule: the row whose path, without its leading '@',
// is this path up to its last '/'; 0 when that is a single name (a top menu).
std::array<int, CommandId::kCount> BuildParents()
{
    // Paths() has to be complete before the first lookup, since a parent may have a higher id than
    // its child. The map is filled in a pass of its own for the same reason.
    const auto& paths = Paths();
    std::map<juce::String, int> idOfPath;
    // Hidden rows are left out, so the many equal placeholder paths never enter the map. Should
    // two visible rows share a path, emplace keeps the one with the lower id.
    for (int id = 0; id < CommandId::kCount; ++id)
        if (!paths[static_cast<size_t>(id)].startsWithChar('/'))
            idOfPath.emplace(WithoutLeadingAt(paths[static_cast<size_t>(id)]), id);

    // Value-initialized to 0, which is what remains for each row that the loop skips or finds no
    // parent for.
    std::array<int, CommandId::kCount> parents{};
    for (int id = 0; id < CommandId::kCount; ++id) {
        const juce::String& path = paths[static_cast<size_t>(id)];
        // Checked before the test for a leading '/', which would otherwise skip every slot row and
        // leave it with parent 0.
        if (const int slot = SlotParent(id); slot >= 0) {
            parents[static_cast<size_t>(id)] = slot;
            continue;
        }
        if (path.startsWithChar('/'))
            continue; // "/Not Implemented"; the hidden rows with parents are exceptions below
        const juce::String visible = WithoutLeadingAt(path);
        const int slash = visible.lastIndexOfChar('/');
        // A path without '/', such as a jog command, gives an empty prefix and so keeps parent 0.
        const juce::String prefix = slash > 0 ? visible.substring(0, slash) : juce::String();
        // Only a prefix of two or more names is looked up. "File/Close" has the prefix "File" and
        // keeps 0, although row 1 has that name; "Machine/Move/To Zero" has "Machine/Move" and
        // gets 881. The parent need not be an '@' header: "Machine/Spindle/CW" gets 264, an
        // ordinary item.
        if (prefix.containsChar('/')) {
            const auto found = idOfPath.find(prefix);
            if (found != idOfPath.end())
                parents[static_cast<size_t>(id)] = found->second;
        }
    }
    for (const ParentException& exception : kParentExceptions)
        parents[static_cast<size_t>(exception.id)] = exception.parent;
    return parents;
}

const std::array<int, CommandId::kCount>& Parents()
{
    // The first call also builds the path table through BuildParents. The dependency runs one way
    // only; BuildPaths must not ask for parents, or the initialization would re-enter itself.
    static const std::array<int, CommandId::kCount> parents = BuildParents();
    return parents;
}

// Gives the tick a row begins with, read from the settings at the moment of the call. The case
// numbers are the ids in kRows, for example 168 for Show Grid, so a row that is renumbered there
// has to be renumbered here. Ids without a case start unticked.
bool StartsTicked(int id, const SettingsData& s)
{
    switch (id) {
    case 165: return s.displayFollowPosition != 0;
    case 168: return s.displayGrid != 0;
    case 169: return s.displayAxesLines != 0;
    case 170: return s.displayAxesCenter != 0;
    case 171: return s.displayLimits != 0;
    case 172: return s.displayExtents != 0;
    case 173: return s.displayToolpathHistory != 0;
    // Tested with > 0, as is ignoreLimits below, so a negative value counts as off; the other
    // settings count any nonzero value as on.
    case 174: return s.displayGauges > 0;
    case 175: return s.displayHoover != 0;
    case 176: return s.displayCompleted != 0;
    case 177: return s.displayDepthTest != 0;
    case 178: return s.displayMultisample != 0;
    case 179: return s.displayObjects != 0;
    case 181: return s.displayPanelPos != 0;
    case 182: return s.displayPanel3D != 0;
    case 183: return s.displayPanelGCode != 0;
    case 199: return s.gcodeOptionalBlock != 0;
    case 234: return s.singleStepEnabled != 0;
    case 235: return s.pauseOptionalEnabled != 0;
    case 236: return s.ignoreLimits > 0;
    default: return false;
    }
}

} // namespace

// Collects the sources from the program's global objects. Without a translator no language names
// are added, and the language rows keep their numbered placeholder paths.
CommandTableSources CommandTableSources::FromProgram()
{
    CommandTableSources sources;
    sources.recentFiles = theRecentFiles;
    // The list order is kept, because CreateCommand pairs index i with id 121 + i. Names past the
    // 32nd are collected but have no id to appear under.
    if (const Translator* translator = theTranslator)
        for (const LanguageEntry& language : translator->GetLanguages())
            sources.languageNames.push_back(language.name);
    // A pointer to the live settings, so CreateCommand reads the values in force when it is called
    // and not those at the time the sources were collected.
    sources.settings = &theSettings;
    return sources;
}

// For a slot id this is the placeholder path, not the file or language name that CreateCommand may
// put in its place. An id out of range gives an empty string.
juce::String FixedCommandPath(int id)
{
    if (!CommandId::IsValid(id))
        return {};
    return Paths()[static_cast<size_t>(id)];
}

// Keeps two cases apart: -1 for an id outside the table, 0 for a valid row with no submenu above
// it.
int CommandParentId(int id)
{
    if (!CommandId::IsValid(id))
        return -1;
    return Parents()[static_cast<size_t>(id)];
}

// Returns a new row owned by the caller, or null for an id out of range. Display name, shortcut
// text and bindings keep their defaults, and the row starts disabled.
std::unique_ptr<CommandEntry> CreateCommand(int id, const CommandTableSources& sources)
{
    if (!CommandId::IsValid(id))
        return nullptr;
    auto entry = std::make_unique<CommandEntry>();
    entry->id = id;
    entry->path = FixedCommandPath(id);
    // Looked up by id, so the path replacement below does not move the row: a recent file stays
    // under 5 whatever its name contains.
    entry->parentId = CommandParentId(id);
    if (CommandId::kRecentFiles.Contains(id)) {
        const int file = id - CommandId::kRecentFiles.first;
        // With two recent files, ids 6 and 7 take their names, while id 8 has index 2, fails the
        // test and keeps "/File/Recent Files/Recent3".
        if (file < sources.recentFiles.size())
            entry->path = "/" + sources.recentFiles[file];
    } else if (CommandId::kLanguages.Contains(id)) {
        const auto language = static_cast<size_t>(id - CommandId::kLanguages.first);
        // The added '/' keeps the row hidden, so CommandEntry::UpdateTexts leaves it alone and
        // does not try to translate a language name.
        if (language < sources.languageNames.size())
            entry->path = "/" + sources.languageNames[language];
    }
    // Computed after the replacement, from the final path. Slot rows always get 0, because their
    // '/' comes before any '@' in the name.
    entry->menuLevel = MenuLevelOf(entry->path);
    if (sources.settings != nullptr)
        entry->ticked = StartsTicked(id, *sources.settings);
    return entry;
}
