// Opening, closing and recent programs through the dispatcher, into the real
// preview loader.
#include "OperationsRig.h"

#include "commands/backup/BackupCommand.h"
#include "commands/files/FileKinds.h"

#include <sys/stat.h>
#include <unistd.h>

namespace opstest {
namespace {

using OpenFiles = OperationsRig;

// Opens programs by menu, recent list, drop and paste, and checks the program text, source path,
// preview count and recent list after each. A file is read off the test's thread, so the tests run
// the message loop with Opened until the read has ended, or with Loaded until the preview has
// finished too. Loaded also reports "program loaded", the step that enters the path in the recent
// list, so that list is checked only afterwards. Refused files must leave all of this state alone.
// This program counts as four lines.
const std::string kProgram = "G21 G90\nG1 X10 Y5 F600\nG1 X0\nM30\n";

TEST_F(OpenFiles, MenuRecentListAndLastFileReachThePreviewAndTheRecentList)
{
    const juce::File a = Write("a.nc", kProgram), b = Write("b.tap", "G0 X1\nG1 Y2 F100\n");
    chooser.answer = juce::URL(a);
    command->Execute(3);
    ASSERT_TRUE(Opened());
    // The preview is already started when the read has ended, so this holds before Loaded is
    // called.
    EXPECT_EQ(1, preview->starts);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(4, theProgram.GetLineCount());
    EXPECT_STR(a.getFullPathName(), theSourceFilePath.Get());
    EXPECT_STR(a.getFullPathName(), GetSettingText(theSettings.fileLastOpen));
    ASSERT_EQ(1, recent.size());
    // Command 6 shows the first recent file and command 7 the second, so their names follow the
    // order of the list.
    EXPECT_STR(a.getFullPathName(), command->GetEntry(6)->displayName);

    chooser.answer = juce::URL(b);
    command->Execute(3);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(2, preview->starts);
    EXPECT_STR(b.getFullPathName() + "|" + a.getFullPathName(), recent.joinIntoString("|"));

    command->Execute(7); // the second recent file moves to the front
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(3, preview->starts);
    EXPECT_STR(a.getFullPathName() + "|" + b.getFullPathName(), recent.joinIntoString("|"));
    EXPECT_STR(b.getFullPathName(), command->GetEntry(7)->displayName);

    command->Execute(4); // the last file
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(4, preview->starts);
    // Opening a file that is already listed moves it and adds no second entry.
    EXPECT_EQ(2, recent.size());
}

TEST_F(OpenFiles, ADroppedOrNamedFileOpensByItsKind)
{
    // The mixed case in these names shows that the extension is matched without regard to case.
    const juce::File dxf = Write("part.DXF", "0\nEOF\n"), csv = Write("points.csv", "1,2\n"),
                     settings = Write("night.SETTINGS", "x"), gerber = Write("BOARD.GTL", "x"),
                     drill = Write("holes.DRD", "x"), plain = Write("noext", kProgram),
                     inFolder = Write("dir.dxf/prog", kProgram);
    ProgramFiles& files = operations->Files();
    files.OpenOrImport(dxf.getFullPathName());
    files.OpenOrImport(csv.getFullPathName());
    files.OpenOrImport(settings.getFullPathName());
    files.OpenOrImport(gerber.getFullPathName());
    files.OpenOrImport(drill.getFullPathName());
    // The number after "dialog" is the import kind: 2 for DXF, 4 for Gerber and 5 for drill files.
    // A dropped settings file is imported as temporary.
    const std::vector<std::string> expected{
        "dialog 2 " + dxf.getFullPathName().toStdString(), "csv " + csv.getFullPathName().toStdString(),
        "settings temporary " + settings.getFullPathName().toStdString(),
        "dialog 4 " + gerber.getFullPathName().toStdString(), "dialog 5 " + drill.getFullPathName().toStdString()};
    EXPECT_EQ(expected, imports.calls);
    EXPECT_EQ(0, preview->starts);
    EXPECT_FALSE(files.IsOpening());

    files.OpenOrImport(plain.getFullPathName());
    ASSERT_TRUE(Loaded());
    // Only the file's own name decides its kind: the folder ends in .dxf, but prog has no
    // extension and opens as a program.
    files.OpenOrImport(inFolder.getFullPathName());
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(2, preview->starts);
    EXPECT_STR(inFolder.getFullPathName(), recent[0]);
}

// The file is read off this thread: right after the open the old program
// still stands, and a newer open, a close or a paste cancels the read still
// under way, so that only the newest one replaces the program.
TEST_F(OpenFiles, ANewerOpenCloseOrPasteCancelsTheReadStillUnderWay)
{
    // Large enough that its read is still under way when the next call arrives; a short file might
    // be finished before it could be cancelled.
    std::string big;
    for (int i = 0; i < 400000; ++i)
        big += "G1 X" + std::to_string(i % 1000) + " Y" + std::to_string(i / 1000) + " F600\n";
    const juce::File first = Write("first.nc", big), second = Write("second.nc", "G0 X1\nG1 Y2 F100\n");
    // Gives the test a known old program, so that the first line tells whether it has been
    // replaced too early.
    operations->Files().LoadProgramLines("G0 X7");
    ASSERT_TRUE(Loaded());
    const int starts = preview->starts;

    ProgramFiles& files = operations->Files();
    ASSERT_TRUE(files.OpenGCodeFile(first.getFullPathName()));
    EXPECT_TRUE(files.IsOpening());
    EXPECT_EQ("G0 X7", Line(0)) << "the old program stands while the file is read";
    ASSERT_TRUE(files.OpenGCodeFile(second.getFullPathName()));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(starts + 1, preview->starts) << "the first read is never taken in";
    EXPECT_EQ(2, theProgram.GetLineCount());
    EXPECT_STR(second.getFullPathName(), theSourceFilePath.Get());
    // Runs whatever is still queued on the message loop, so a late outcome of the cancelled read
    // would show up as a changed line count.
    korvtest::PumpPending();
    EXPECT_EQ(2, theProgram.GetLineCount());

    ASSERT_TRUE(files.OpenGCodeFile(first.getFullPathName()));
    command->Execute(2); // File/Close
    EXPECT_FALSE(files.IsOpening());
    ASSERT_TRUE(Opened());
    korvtest::PumpPending();
    EXPECT_EQ(0, theProgram.GetLineCount());
    EXPECT_STR("", theSourceFilePath.Get());

    ASSERT_TRUE(files.OpenGCodeFile(first.getFullPathName()));
    // Pasted lines replace the program just as a file does, and they cancel the read of the big
    // file as well.
    ASSERT_TRUE(files.LoadProgramLines("G0 X3\nG0 X4\nG0 X5"));
    ASSERT_TRUE(Loaded());
    korvtest::PumpPending();
    EXPECT_EQ(3, theProgram.GetLineCount());
    EXPECT_EQ("G0 X5", Line(2));

    // Uncancelled, the big file is read, checked and taken in whole.
    ASSERT_TRUE(files.OpenGCodeFile(first.getFullPathName()));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(400000, theProgram.GetLineCount());
    // The last index is 399999, and 399999 % 1000 = 999 and 399999 / 1000 = 399, which gives X999
    // Y399.
    EXPECT_EQ("G1 X999 Y399 F600", Line(399999));
}

TEST_F(OpenFiles, OpenLastFileSkipsASettingsFileAndOnlyRefreshes)
{
    // The settings file is the only entry, so there is no program for the command to fall back on.
    recent.add(Write("night.settings", "x").getFullPathName());
    command->Execute(4);
    EXPECT_TRUE(imports.calls.empty());
    EXPECT_EQ(0, preview->starts);
}

// Each refused file leaves the open program, its path, its preview and the
// recent list as they were, and says why.
TEST_F(OpenFiles, BadFilesAreRefusedWithTheirReasonAndTheOpenProgramStays)
{
    const juce::File good = Write("good.nc", kProgram);
    // The baseline: every case below must leave this program, its path and its preview untouched.
    operations->Files().OpenGCodeFile(good.getFullPathName());
    ASSERT_TRUE(Loaded());

    const juce::File folder = profile.dir().getChildFile("folder.nc");
    folder.createDirectory();
    const juce::File fifo = profile.dir().getChildFile("pipe.nc");
    // Nobody writes to this pipe, and a plain blocking open for reading would wait for a writer,
    // so it has to be refused by its type.
    ASSERT_EQ(0, mkfifo(fifo.getFullPathName().toRawUTF8(), 0600));
    // The length is given because the text holds a NUL, at which a C string would end. The literal
    // is split so that the E of ELF is not read as another hex digit of \x7f.
    const juce::File binary = Write("binary.nc", std::string("G0 X1\n\x7f" "ELF\0\x01\x02\x03\n", 15));
    const juce::File longLine = Write("long.nc", "G0 X1\nG1 Y2\n(" + std::string(600, 'x') + ")\n");
    const juce::File huge = profile.dir().getChildFile("huge.nc");
    ASSERT_TRUE(huge.create()); // sparse: takes no disk
    // One byte more than 1 GiB, so the file lies just past that size.
    ASSERT_EQ(0, truncate(huge.getFullPathName().toRawUTF8(), (int64_t(1) << 30) + 1));

    const struct {
        juce::String path;
        const char* reason;
    } cases[] = {
        {profile.dir().getChildFile("missing.nc").getFullPathName(), "File not found"},
        {folder.getFullPathName(), "Not a regular file"},
        {fifo.getFullPathName(), "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {binary.getFullPathName(), "Not a text file (line 2 holds a NUL byte)"},
        {longLine.getFullPathName(), "Line 3 is too long (more than 511 bytes)"},
        {huge.getFullPathName(), "File is too large"},
    };
    const int starts = preview->starts, clears = preview->clears;
    for (const auto& c : cases) {
        // The message list is static and shared by all tests, so it is emptied for each case to
        // count just that case's message.
        messages().clear();
        operations->Files().OpenOrImport(c.path);
        // Waits with Opened and not Loaded: a refusal ends the read without starting a preview.
        ASSERT_TRUE(Opened()) << c.path;
        ASSERT_EQ(1u, messages().size()) << c.path;
        EXPECT_TRUE(messages()[0].contains(c.reason)) << messages()[0];
        EXPECT_TRUE(messages()[0].contains(c.path)) << messages()[0];
        EXPECT_EQ(starts, preview->starts) << c.path;
        EXPECT_EQ(clears, preview->clears) << c.path;
        EXPECT_EQ(4, theProgram.GetLineCount()) << c.path;
        EXPECT_EQ("G1 X10 Y5 F600", Line(1)) << c.path;
        EXPECT_STR(good.getFullPathName(), theSourceFilePath.Get()) << c.path;
        operations->Files().ProgramLoaded(); // a later "program loaded" adds only the open program
        EXPECT_STR(good.getFullPathName(), recent.joinIntoString("|")) << c.path;
    }
    EXPECT_TRUE(loader->IsLoaded());
}

TEST_F(OpenFiles, AnUnreadableFileIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const juce::File file = Write("secret.nc", kProgram);
    // Mode 0 takes away the owner's read permission too, so the file exists but can't be opened.
    chmod(file.getFullPathName().toRawUTF8(), 0);
    messages().clear();
    operations->Files().OpenGCodeFile(file.getFullPathName());
    ASSERT_TRUE(Opened());
    EXPECT_FALSE(Loaded());
    ASSERT_EQ(1u, messages().size());
    EXPECT_TRUE(messages()[0].contains("Cannot open file"));
}

TEST_F(OpenFiles, OddAndLongPathsOpenWithTheirWholePath)
{
    juce::String deep = profile.dir().getFullPathName();
    for (int i = 0; i < 6; ++i)
        deep << "/" << juce::String::repeatedString("d", 50) << i;
    // The last name is the deep path without the profile folder and its slash; Write creates the
    // missing folders on the way.
    const juce::String names[] = {
        juce::CharPointer_UTF8("with space 'quote' \"dq\" $(x) ; & | * ? [a].nc"),
        juce::CharPointer_UTF8("\xc3\xbc\xc3\xb1\xc3\xaf\xe2\x82\xac \xf0\x9f\x94\xa7.nc"),
        "new\nline.nc",
        "-starts-with-dash",
        deep.substring(profile.dir().getFullPathName().length() + 1) + "/prog.nc",
    };
    for (const juce::String& name : names) {
        const juce::File file = Write(name, kProgram);
        ASSERT_TRUE(file.existsAsFile()) << name;
        ASSERT_TRUE(operations->Files().OpenGCodeFile(file.getFullPathName())) << name;
        ASSERT_TRUE(Loaded()) << name;
        EXPECT_STR(file.getFullPathName(), theSourceFilePath.Get());
        EXPECT_STR(file.getFullPathName(), recent[0]);
        EXPECT_EQ(4, theProgram.GetLineCount());
    }
    // Six folders of 52 characters each, slash included, already make 312, so a path cut to a
    // shorter buffer would fail here.
    EXPECT_GT(recent[0].length(), 300);
    // The backup takes the same whole path.
    EXPECT_STR(recent[0], ProgramBackupSources({}, {}, {}).programPath);
}

TEST_F(OpenFiles, CloseEmptiesProgramPathAndPreview)
{
    operations->Files().OpenGCodeFile(Write("a.nc", kProgram).getFullPathName());
    ASSERT_TRUE(Loaded());
    // Set to a value other than 0, so that the reset made by closing can be seen.
    theInterp.runtime.linesRead = 3;
    command->Execute(2);
    EXPECT_EQ(0, theProgram.GetLineCount());
    EXPECT_STR("", theSourceFilePath.Get());
    EXPECT_EQ(0, theInterp.runtime.linesRead);
    EXPECT_EQ(1, preview->clears);
    loader->WaitUntilIdle(30000);
    EXPECT_FALSE(loader->IsLoaded());
}

TEST_F(OpenFiles, EverythingIsRefusedSilentlyWhileTheMachineRuns)
{
    const juce::File a = Write("a.nc", kProgram);
    operations->Files().OpenGCodeFile(a.getFullPathName());
    ASSERT_TRUE(Loaded());
    rig.machine.MakeReady();
    // The program is loaded before this, since from here on an open is refused.
    rig.machine.engineIdle = false;
    chooser.answer = juce::URL(Write("b.nc", "G0 X1\n"));
    // Loaded has already listed a.nc, so with this second entry commands 6 and 7 both have a file
    // to refuse.
    recent.add(profile.dir().getChildFile("b.nc").getFullPathName());
    for (int id : {2, 3, 4, 6, 7, 226}) {
        command->Execute(id);
        EXPECT_FALSE(operations->Files().IsOpening()) << id;
        EXPECT_EQ(4, theProgram.GetLineCount()) << id;
    }
    operations->Files().LoadProgramLines("G0 X5");
    EXPECT_EQ(0, chooser.shown);
    // The one start belongs to the open made before the machine ran.
    EXPECT_EQ(1, preview->starts);
    EXPECT_TRUE(messages().empty());
}

TEST_F(OpenFiles, ACancelledChoiceOnlyRefreshes)
{
    chooser.answer = juce::URL();
    command->Execute(3);
    EXPECT_EQ(1, chooser.shown);
    EXPECT_EQ(0, preview->starts);
    EXPECT_TRUE(messages().empty());
}

TEST_F(OpenFiles, AMissingRecentFileIsDroppedFromTheList)
{
    const juce::File a = Write("a.nc", kProgram);
    recent.add(profile.dir().getChildFile("gone.nc").getFullPathName());
    recent.add(a.getFullPathName());
    // The first entry's file does not exist. It is taken off the list and a.nc moves up into its
    // place, but is not opened instead.
    command->Execute(6);
    EXPECT_EQ(0, preview->starts);
    ASSERT_EQ(1, recent.size());
    EXPECT_STR(a.getFullPathName(), command->GetEntry(6)->displayName);
    command->Execute(50); // beyond the list: nothing
    EXPECT_EQ(0, preview->starts);
}

TEST_F(OpenFiles, RecentListRules)
{
    juce::StringArray list{"/b", "/a", "/B"};
    // Paths are compared with their case, so /b and /B stay two entries while /a moves to the
    // front.
    EXPECT_STR("/a|/b|/B", ProgramFileRules::WithRecent(list, "/a", 30).joinIntoString("|"));
    // The new path goes in first and the list is then cut to 2, which keeps /b and drops /a and
    // /B.
    EXPECT_STR("/c|/b", ProgramFileRules::WithRecent(list, "/c", 2).joinIntoString("|"));
    EXPECT_EQ(0, ProgramFileRules::WithRecent(list, "/c", 0).size());

    // A size of 0 turns the recent list off: the program still opens but isn't entered.
    theSettings.fileRecentSize = 0;
    operations->Files().OpenGCodeFile(Write("a.nc", kProgram).getFullPathName());
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(0, recent.size());
    operations->Files().AddRecentFile({}); // a program without a path
    EXPECT_EQ(0, recent.size());
}

TEST_F(OpenFiles, ProgramLinesAreSplitAtEveryBreakAndALongLineIsRefusedWithItsNumber)
{
    ASSERT_TRUE(operations->Files().LoadProgramLines("G0 X1\r\nG1 Y2 F100\n"));
    ASSERT_TRUE(Loaded());
    // The CR LF pair counts as one break, and the final break leaves an empty third line. A file's
    // last line break adds no such line, as kProgram shows with its four.
    EXPECT_EQ(3, theProgram.GetLineCount());
    EXPECT_EQ("G1 Y2 F100", Line(1));
    EXPECT_STR("", theSourceFilePath.Get());
    EXPECT_EQ(0, recent.size()); // no path, no recent entry

    const juce::String exact = "(" + juce::String::repeatedString("x", 509) + ")"; // 511 bytes
    ASSERT_TRUE(operations->Files().LoadProgramLines("G0 X1\n" + exact));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(511, theProgram.GetLineLength(1));

    messages().clear();
    const int starts = preview->starts;
    EXPECT_FALSE(operations->Files().LoadProgramLines("G0 X1\nG0 X2\n" + exact + "x\nM30"));
    ASSERT_EQ(1u, messages().size());
    EXPECT_TRUE(messages()[0].contains("Line 3 is too long")) << messages()[0];
    EXPECT_EQ(starts, preview->starts);
    EXPECT_EQ(511, theProgram.GetLineLength(1)); // the program before stays
}

TEST_F(OpenFiles, PasteOpensAFileUriAndLoadsText)
{
    const juce::File a = Write("pasted file.nc", kProgram);
    // The space in the name is escaped in the URL, so the path must be unescaped before it matches
    // the file.
    window.clipboardText = juce::URL(a).toString(false);
    command->Execute(226);
    ASSERT_TRUE(Loaded());
    EXPECT_STR(a.getFullPathName(), theSourceFilePath.Get());

    // The URI may also stand on a line after the word "copy", and it must still be found there.
    window.clipboardText = "copy\n" + juce::URL(a).toString(false) + "\n";
    // Empties the program first, so the four lines counted below can only come from the paste.
    operations->Files().CloseProgram();
    command->Execute(226);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(4, theProgram.GetLineCount());

    window.clipboardText = "G0 X7\nG1 Y3 F100";
    command->Execute(226);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ("G0 X7", Line(0));
    EXPECT_STR("", theSourceFilePath.Get());

    // A copied folder or a file that is gone: nothing.
    const int starts = preview->starts;
    // A URI that names no existing file is not loaded as program text either, so the pasted lines
    // from before stay.
    window.clipboardText = juce::URL(profile.dir()).toString(false);
    command->Execute(226);
    window.clipboardText = juce::URL(profile.dir().getChildFile("gone.nc")).toString(false);
    command->Execute(226);
    window.clipboardText = "";
    command->Execute(226);
    EXPECT_EQ(starts, preview->starts);
    EXPECT_EQ("G0 X7", Line(0));
}

} // namespace
} // namespace opstest
