/*
 * Checks how file kinds are derived from names, how filter texts are built and split into chooser
 * entries, and how a choice made in the file chooser becomes a path. The FileKinds tests call free
 * functions with tables of input and expected output. The FileChooserTest cases pass a fake
 * chooser to FileChoice::Choose: the fake stores the request it receives and returns a preset URL,
 * so a test can check both what was asked and what came back. Those cases depend on the global
 * settings and source path, which the fixture saves, resets and restores.
 */
#include "commands/files/FileChooser.h"
#include "commands/files/FileKinds.h"
#include "commands/dispatch/CommandFakes.h"
#include "hooks/MainFormHooks.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Wraps both sides in juce::String so that literals and char pointers are compared by their text;
// EXPECT_EQ on two char pointers would compare addresses.
#define EXPECT_STR(a, b) EXPECT_EQ(juce::String(a), juce::String(b))

namespace {

// Only the last extension of the last path component counts, in either case. "/dir.dxf/prog" is
// Any because the dot belongs to the folder, and "/cam/part.dxf.nc" is Any because nc decides. The
// extensions nc and txt give Any although the NC drill filter lists both, while a bare ".dxf"
// still counts as Dxf.
TEST(FileKinds, ClassifiesByTheExtensionOfTheNameOnly)
{
    const struct {
        const char* path;
        int kind;
    } cases[] = {
        {"/cam/BOARD.GTL", FileKind::Gerber},   {"/cam/board.Gm1", FileKind::Gerber},
        {"/cam/holes.DRD", FileKind::NcDrill},  {"/cam/holes.nc", FileKind::Any},
        {"/cam/holes.txt", FileKind::Any},      {"/dir.dxf/prog", FileKind::Any},
        {"/cam/settings.SETTINGS", FileKind::Settings}, {"/cam/part.DXF", FileKind::Dxf},
        {"/cam/plot.hpgl2", FileKind::Hpgl},    {"/cam/points.csv", FileKind::Csv},
        {"/cam/noextension", FileKind::Any},    {"/cam/prog.tap", FileKind::Any},
        {"/cam/.dxf", FileKind::Dxf},           {"relative.gbr", FileKind::Gerber},
        {"", FileKind::Any},                    {"/cam/part.stl", FileKind::Any},
        {"/cam/part.dxf.nc", FileKind::Any},    {"/cam/a b ü.ncd", FileKind::NcDrill},
    };
    // One path holds a non-ASCII letter, so the bytes are passed explicitly as UTF-8; a plain char
    // pointer given to juce::String is meant for ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, FileKind::Classify(juce::CharPointer_UTF8(c.path))) << c.path;
}

TEST(FileKinds, FiltersListTheirEntriesInOrder)
{
    // A filter text alternates descriptions and pattern lists, separated by '|', and ParseFilter
    // turns each pair into one entry with its patterns split at ';'.
    const auto all = FileKind::ParseFilter(FileKind::FilterText(FileKind::Any));
    // The size must be asserted before indexing, since entries 0 and 5 are read below.
    ASSERT_EQ(7u, all.size());
    EXPECT_STR("All Files", all[0].description);
    EXPECT_STR("*", all[0].patterns.joinIntoString(";"));
    EXPECT_STR("NC Drill Files", all[5].description);
    EXPECT_STR("*.ncd;*.nc;*.drl;*.drd", all[5].patterns.joinIntoString(";")); // no *.txt in the combined one
    const auto drill = FileKind::ParseFilter(FileKind::FilterText(FileKind::NcDrill));
    ASSERT_EQ(2u, drill.size());
    EXPECT_STR("*.ncd;*.nc;*.drl;*.drd;*.txt", drill[0].patterns.joinIntoString(";"));
    EXPECT_STR("All Files", drill[1].description);
    EXPECT_STR("Settings Files|*.settings|All Files|*", FileKind::FilterText(FileKind::Settings));
    EXPECT_STR("STL Files|*.stl|All Files|*", FileKind::FilterText(FileKind::Stl));
    EXPECT_STR(".nc", FileKind::DefaultExtension(FileKind::GCode));
    EXPECT_STR("", FileKind::DefaultExtension(FileKind::Any));
    // 42 is no known kind; it gets an empty extension instead of failing.
    EXPECT_STR("", FileKind::DefaultExtension(42));
}

// A specific kind puts its own entry first and "All Files" last. Any turns this round, with "All
// Files" first and then six specific entries, leaving out STL and settings files. The unknown kind
// 42 gets the same list as Any.
TEST(FileKinds, EveryKindOffersItsFilterPairsInOrder)
{
    using Entries = std::vector<std::pair<std::string, std::string>>; // description, patterns
    const std::string gcode = "*.nc;*.tap;*.cnc;*.iso;*.gcode;*.ncf;*.txt";
    const std::string hpgl = "*.plt;*.plo;*.hg;*.hgl;*.hpg;*.hpgl;*.hpgl2";
    const std::string gerber = "*.gbr;*.gbl;*.gtl;*.gko;*.grb;*.cmp;*.sol;*.plc;*.pls;*.stc;*.sts;*.smc;*.sms;*.ssc;*.sss";
    const std::pair<std::string, std::string> all{"All Files", "*"};
    const struct {
        int kind;
        Entries entries;
    } cases[] = {
        {FileKind::Any,
         {all, {"G-Code Files", gcode}, {"DXF Files", "*.dxf"}, {"PLT/HPGL Files", hpgl}, {"Gerber Files", gerber},
          {"NC Drill Files", "*.ncd;*.nc;*.drl;*.drd"}, {"CSV Files", "*.csv"}}},
        {FileKind::GCode, {{"G-Code Files", gcode}, all}},
        {FileKind::Dxf, {{"DXF Files", "*.dxf"}, all}},
        {FileKind::Hpgl, {{"PLT/HPGL Files", hpgl}, all}},
        {FileKind::Gerber, {{"Gerber Files", gerber}, all}},
        {FileKind::NcDrill, {{"NC Drill Files", "*.ncd;*.nc;*.drl;*.drd;*.txt"}, all}},
        {FileKind::Csv, {{"CSV Files", "*.csv"}, all}},
        {FileKind::Stl, {{"STL Files", "*.stl"}, all}},
        {FileKind::Settings, {{"Settings Files", "*.settings"}, all}},
        {42, {all, {"G-Code Files", gcode}, {"DXF Files", "*.dxf"}, {"PLT/HPGL Files", hpgl},
              {"Gerber Files", gerber}, {"NC Drill Files", "*.ncd;*.nc;*.drl;*.drd"}, {"CSV Files", "*.csv"}}},
    };
    for (const auto& c : cases) {
        // What the chooser offers is what the filter text lists.
        Entries offered;
        // The entries are copied into standard strings so that whole lists can be compared at
        // once, which checks order, count and text together.
        for (const FileKind::FilterEntry& entry : FileKind::ChooserEntries(FileKind::FilterText(c.kind)))
            offered.emplace_back(entry.description.toStdString(), entry.patterns.joinIntoString(";").toStdString());
        EXPECT_EQ(c.entries, offered) << c.kind;
    }
}

// A filter text without '|' still yields one entry. "*" and the empty text both become "All Files"
// with "*", while a real pattern list such as "*.pts;*.txt" stays in one piece under an empty
// description.
TEST(FileKinds, APatternListWithoutDescriptionsIsOneChoice)
{
    const struct {
        const char* filter;
        const char* description;
        const char* patterns;
    } cases[] = {
        {"*", "All Files", "*"},
        {"", "All Files", "*"},
        {"*.pts;*.txt", "", "*.pts;*.txt"},
    };
    for (const auto& c : cases) {
        const auto entries = FileKind::ChooserEntries(c.filter);
        ASSERT_EQ(1u, entries.size()) << c.filter;
        EXPECT_STR(c.description, entries[0].description) << c.filter;
        EXPECT_STR(c.patterns, entries[0].patterns.joinIntoString(";")) << c.filter;
    }
}

// Whether a name has an extension is decided by its last component alone: "/out.d/part" still gets
// ".nc", while "part.v2" counts as having one and is kept. An empty default extension leaves the
// path as it is.
TEST(FileKinds, ASaveNameWithoutExtensionGetsTheDefaultOne)
{
    EXPECT_STR("/out/part.nc", FileKind::WithDefaultExtension("/out/part", ".nc"));
    EXPECT_STR("/out/part.v2", FileKind::WithDefaultExtension("/out/part.v2", ".nc"));
    EXPECT_STR("/out.d/part.nc", FileKind::WithDefaultExtension("/out.d/part", ".nc"));
    EXPECT_STR("/out/part", FileKind::WithDefaultExtension("/out/part", ""));
}

// A chooser that answers with a fixed URL and keeps the request it saw.
class FakeChooser : public FileChooserPort {
public:
    // An empty URL, the initial value, stands for a cancelled dialog.
    juce::URL answer;
    // Holds the latest request only; each call to Choose overwrites it.
    Request seen;
    int shown = 0;
    bool busyWhileShown = false;
    // May be null, in which case busyWhileShown is recorded as false.
    commandtest::FakeWindow* window = nullptr;

    juce::URL Choose(const Request& request) override
    {
        seen = request;
        ++shown;
        // The busy flag has to be sampled here, during the call, because it is back to its former
        // state once FileChoice::Choose returns.
        busyWhileShown = window != nullptr && window->busy;
        return answer;
    }
};

// Keeps the tests independent of each other: the settings and the source path are process-wide, so
// each test starts from freshly loaded settings with no program named.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals must be copied before the lines below change them, or TearDown would restore
        // the wrong values.
        saved = theSettings;
        savedSource = theSourceFilePath.Get();
        // With a program path left over, a save would propose a file name, and the tests that
        // expect a bare folder as the initial file would fail.
        theSourceFilePath.Clear();
        LoadSettings();
        chooser.window = &window;
    }
    void TearDown() override
    {
        theSettings = saved;
        theSourceFilePath.Set(savedSource);
    }

    SettingsData saved;
    juce::String savedSource;
    commandtest::CallLog calls;
    // Must stay below calls: members are constructed in declaration order, and this initializer
    // uses calls.
    commandtest::FakeWindow window{calls};
    FakeChooser chooser;
    korvtest::TempDir folder;
};

TEST_F(FileChooserTest, SavingAppendsTheKindsExtensionOnlyToNamesWithoutDot)
{
    // A URL made from a juce::File is a local file URL, so it can be turned back into the path
    // compared below.
    chooser.answer = juce::URL(folder.dir().getChildFile("part"));
    EXPECT_STR(folder.dir().getChildFile("part.nc").getFullPathName(),
              FileChoice::Choose(&chooser, &window, FileKind::GCode, folder.dir().getFullPathName(), true));
    EXPECT_TRUE(chooser.seen.save);
    // No program named: the chooser opens in the folder, its name box empty.
    EXPECT_EQ(folder.dir(), chooser.seen.initialFile);

    // The ending ".v2" is no G-code extension, but any dot in the name is enough to stop ".nc"
    // from being added.
    chooser.answer = juce::URL(folder.dir().getChildFile("part.v2"));
    EXPECT_STR(folder.dir().getChildFile("part.v2").getFullPathName(),
              FileChoice::Choose(&chooser, &window, FileKind::GCode, {}, true));

    // Opening never appends.
    chooser.answer = juce::URL(folder.dir().getChildFile("part"));
    EXPECT_STR(folder.dir().getChildFile("part").getFullPathName(),
              FileChoice::Choose(&chooser, &window, FileKind::Any, {}, false));
}

// The proposal is the program's base name with the extension of the kind being saved. It is empty
// when the result would be the program's own file, when the program is not a full path or has no
// base name, and for the kinds Settings and Any. For example, cam/plate.dxf saved as G-code into
// cam gives "plate.nc", but saved as DXF into cam gives nothing, since that is the drawing itself.
TEST_F(FileChooserTest, SavingProposesTheOpenProgramsNameWithTheKindsExtension)
{
    const juce::File cam = folder.dir().getChildFile("cam");
    ASSERT_TRUE(cam.createDirectory());
    // Neither part.nc nor plate.dxf is created on disk; the proposal is worked out from the paths.
    const juce::String part = cam.getChildFile("part.nc").getFullPathName();
    const juce::String drawing = cam.getChildFile("plate.dxf").getFullPathName();
    const juce::File out = folder.dir();
    const struct {
        int kind;
        juce::String program;
        juce::File into;
        juce::String name;
    } cases[] = {
        {FileKind::Dxf, part, out, "part.dxf"},
        {FileKind::Csv, part, out, "part.csv"},
        {FileKind::Stl, part, out, "part.stl"},
        {FileKind::GCode, part, out, "part.nc"},
        {FileKind::GCode, drawing, cam, "plate.nc"},
        {FileKind::GCode, part, cam, ""},       // the program's own file
        {FileKind::Dxf, drawing, cam, ""},      // the drawing it was imported from
        {FileKind::Dxf, drawing, out, "plate.dxf"},
        {FileKind::Dxf, "", out, ""},           // no program named
        {FileKind::Dxf, "part.nc", out, ""},    // not a path
        {FileKind::Dxf, cam.getChildFile(".nc").getFullPathName(), out, ""},
        {FileKind::Settings, part, out, ""},
        {FileKind::Any, part, out, ""},
    };
    for (const auto& c : cases)
        EXPECT_STR(c.name, FileChoice::ProposedName(c.kind, c.into, c.program))
            << c.kind << " " << c.program << " into " << c.into.getFullPathName();

    // The chooser for an export gets it in its start folder.
    theSourceFilePath.Set(part);
    // The dialog is cancelled on purpose, as only the request it received matters here.
    chooser.answer = juce::URL();
    FileChoice::Choose(&chooser, &window, FileKind::Dxf, out.getFullPathName(), true);
    // When there is a proposal, the initial file is the start folder plus that name, here
    // out/part.dxf, rather than the folder alone.
    EXPECT_EQ(out.getChildFile("part.dxf"), chooser.seen.initialFile);
}

// Callers get an empty string in each of these cases, so they need just one check for "nothing
// chosen".
TEST_F(FileChooserTest, CancelAndNonLocalAnswersGiveNothing)
{
    chooser.answer = juce::URL();
    EXPECT_STR("", FileChoice::Choose(&chooser, &window, FileKind::Any, {}, false));
    // The URL is well formed but names no file on this machine, so it is treated like a cancel.
    chooser.answer = juce::URL("https://example.org/prog.nc");
    EXPECT_STR("", FileChoice::Choose(&chooser, &window, FileKind::Any, {}, false));
    // A null chooser is a permitted argument and also gives an empty path.
    EXPECT_STR("", FileChoice::Choose(nullptr, &window, FileKind::Any, {}, false));
}

// The busy state is saved and put back, not simply cleared, so a choice made within a longer busy
// operation does not end that operation's busy state early.
TEST_F(FileChooserTest, TheFormIsBusyWhileTheChooserIsOpenAndKeepsItsStateAfterwards)
{
    chooser.answer = juce::URL();
    FileChoice::Choose(&chooser, &window, FileKind::Any, {}, false);
    EXPECT_TRUE(chooser.busyWhileShown);
    EXPECT_FALSE(window.busy);

    window.busy = true; // already busy: stays busy
    FileChoice::Choose(&chooser, &window, FileKind::Any, {}, false);
    EXPECT_TRUE(window.busy);
}

// The start folder is taken from the path passed in if it exists, otherwise from the folder of
// fileLastOpen, and otherwise from the working directory.
TEST_F(FileChooserTest, StartFolderFiltersAndTitle)
{
    // fileLastOpen empty: the working directory.
    chooser.answer = juce::URL();
    FileChoice::Choose(&chooser, &window, FileKind::Dxf, {}, false);
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), chooser.seen.initialFile);
    EXPECT_STR("Open", chooser.seen.title);
    EXPECT_EQ(FileKind::FilterText(FileKind::Dxf), chooser.seen.filterText);
    EXPECT_TRUE(chooser.seen.native);

    // The folder of the last program, a missing initial path falls back to it.
    SetSettingText(theSettings.fileLastOpen, folder.dir().getChildFile("prog.nc").getFullPathName());
    // The file prog.nc does not exist; its parent folder does, and that is what the fallback uses.
    FileChoice::Choose(&chooser, &window, FileKind::Dxf, "/no/such/place", false);
    EXPECT_EQ(folder.dir(), chooser.seen.initialFile);

    // The framework's own chooser shows every file.
    theSettings.displayDialogNative = 0;
    FileChoice::Choose(&chooser, &window, FileKind::Dxf, {}, true);
    // The kind's filter is replaced by "*" when the native dialog is switched off, even though a
    // DXF save was asked for.
    EXPECT_STR("*", chooser.seen.filterText);
    EXPECT_FALSE(chooser.seen.native);
    // The title follows the save flag: "Open" in the first request, "Save" here.
    EXPECT_STR("Save", chooser.seen.title);
}

} // namespace
