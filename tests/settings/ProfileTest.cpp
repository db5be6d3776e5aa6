/*
 * Runs the program's profile start against a temporary folder and checks what it leaves on disk
 * and in the globals. A test lays out files, calls Start, which passes a host path, a working
 * folder and arguments to InitProfile, and then reads theSettings, theMySettings, theTranslator
 * and theRecentFiles. Restart plays a second run, so that just what was saved to disk carries
 * over. Some tests call the path choice or the migration directly, and the last group covers how a
 * command line becomes a list of arguments.
 */
#include "settings/Profile.h"

#include "settings/MySettings.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using korvtest::readFile;
using korvtest::TempDir;

namespace {

// A juce::String made from a plain char pointer expects ASCII, so text with other characters has
// to go through CharPointer_UTF8.
juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// Writes a file, making its folder first.
void Put(const juce::File& file, const std::string& bytes)
{
    // A failing ASSERT returns from this helper alone; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk()) << file.getFullPathName();
    korvtest::writeFile(file, bytes);
    ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
}

juce::StringArray Strings(std::initializer_list<juce::String> items)
{
    juce::StringArray out;
    for (const auto& item : items)
        out.add(item);
    return out;
}

// The body goes in unescaped, so callers must pass well-formed XML.
std::string SettingsXml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>" + body + "</Settings>\n";
}

// A host executable "bin/Cnc" and a working folder "a/b/work" in a fresh
// temporary folder; the globals InitProfile sets are reset around each test.
class ProfileStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Filled before the first ASSERT: GoogleTest runs TearDown even when SetUp fails, and
        // TearDown dereferences it.
        saved = std::make_unique<SettingsData>(theSettings);
        ResetGlobals();
        ASSERT_TRUE(Path("bin").createDirectory().wasOk());
        Put(Host(), "");
        ASSERT_TRUE(Work().createDirectory().wasOk());
    }

    void TearDown() override
    {
        // Comes first, while the temporary folder still exists, as tmp is destroyed after
        // TearDown. It must also work when nothing was started, because some tests never call
        // Start.
        ReleaseProfileServices();
        theRecentFiles.clear();
        theSettings = *saved;
    }

    static void ResetGlobals()
    {
        theSettings = SettingsData{};
        theRecentFiles.clear();
        theSettingsWritable = false;
    }

    juce::File Path(const juce::String& relative) const { return tmp.dir().getChildFile(relative); }
    juce::File Host() const { return Path("bin/Cnc"); }
    juce::File Work() const { return Path("a/b/work"); }
    juce::File Bin(const juce::String& name) const { return Path("bin").getChildFile(name); }
    juce::File MillFolder() const { return Path("bin/Profiles/Mill"); }

    // "$ROOT" in an argument stands for the temporary folder.
    void Start(const std::vector<juce::String>& arguments)
    {
        ProfileStartup startup;
        startup.hostExecutable = Host();
        startup.workingFolder = Work();
        for (const auto& a : arguments)
            startup.arguments.add(a.replace("$ROOT", tmp.dir().getFullPathName()));
        InitProfile(startup);
    }

    // A second run of the program: the first one shut down cleanly.
    void Restart(const std::vector<juce::String>& arguments)
    {
        // The services of the first run go before the globals are wiped. After the wipe, a value
        // that a test still finds must have come from disk.
        ReleaseProfileServices();
        ResetGlobals();
        Start(arguments);
    }

    TempDir tmp;
    std::unique_ptr<SettingsData> saved;
};

// ------------------------------------------------------------ profile choice

struct ChoiceCase {
    // Without the program name, as InitProfile expects them.
    std::vector<juce::String> arguments;
    juce::String folder; // the chosen profile folder, relative to the temporary folder
};

// The last match wins, and a switch with nothing after it changes nothing: "x.settings", "-P"
// gives x. "-port" and "PROFILES" also take the next argument as the profile, but "part.nc" does
// not. A settings file inside a profile folder gives that folder's name, looked up beside the
// host. A path after the switch is resolved against a/b/work, so "../../etc" leads to
// a/Profiles/etc. A backslash splits a path that has no "/", and names such as ".." or an empty
// last part give Default.
const ChoiceCase kChoiceCases[] = {
    {{}, "bin/Profiles/Default"},
    {{"/P"}, "bin/Profiles/Default"},
    {{"/P", "Mill"}, "bin/Profiles/Mill"},
    {{"-p", "Lathe", "/P", "Mill"}, "bin/Profiles/Mill"},
    {{"-port", "5", "x"}, "bin/Profiles/5"},
    {{"PROFILES", "Router"}, "bin/Profiles/Router"},
    // "/P" only as the whole argument: longer ones are absolute paths here.
    {{"/p", "Mill"}, "bin/Profiles/Mill"},
    {{"/Profile", "Router"}, "bin/Profiles/Default"},
    {{"/print/missing.nc", "Mill"}, "bin/Profiles/Default"},
    {{"/Print/missing.nc", "Mill", "-P", "Lathe"}, "bin/Profiles/Lathe"},
    {{"open", "part.nc", "hide"}, "bin/Profiles/Default"},
    {{"Mill.settings"}, "bin/Profiles/Mill"},
    {{"MILL.SETTINGS"}, "bin/Profiles/MILL"},
    {{".settings"}, "bin/Profiles/Default"},
    {{"$ROOT/data/Profiles/Lathe/Settings.settings"}, "bin/Profiles/Lathe"},
    {{"../../../data/Profiles/Lathe/Settings.settings"}, "bin/Profiles/Lathe"},
    {{"profile.settings", "Mill"}, "bin/Profiles/Mill"},
    {{"x.settings", "-P"}, "bin/Profiles/x"},
    {{"/P", "Mill", "Lathe.settings"}, "bin/Profiles/Lathe"},
    {{"Lathe.settings", "/P", "Mill"}, "bin/Profiles/Mill"},
    {{"/P", "a.settings"}, "bin/Profiles/a.settings"},
    {{"-P", "$ROOT/machines/Mill"}, "machines/Profiles/Mill"},
    {{"-P", "sub/Mill"}, "a/b/work/sub/Profiles/Mill"},
    {{"-P", "Cnc\\Mill"}, "a/b/work/Cnc/Profiles/Mill"},
    {{"-P", "D:/Cnc\\Mill"}, "a/b/work/D:/Profiles/Cnc\\Mill"},
    {{"-P", "../../etc"}, "a/Profiles/etc"},
    {{"-P", ".."}, "bin/Profiles/Default"},
    {{"-P", "."}, "bin/Profiles/Default"},
    {{"-P", "sub/.."}, "bin/Profiles/Default"},
    {{"-P", "sub/"}, "bin/Profiles/Default"},
    {{"-P", "..\\.."}, "bin/Profiles/Default"},
};

TEST_F(ProfileStart, CommandLineChoosesTheProfileFolder)
{
    // The two cases that name this file choose bin/Profiles/Lathe, not data/Profiles/Lathe: the
    // profile name is taken from the path, its location is not.
    Put(Path("data/Profiles/Lathe/Settings.settings"), SettingsXml(""));
    for (const auto& c : kChoiceCases) {
        const juce::String shown = juce::StringArray(c.arguments.data(), static_cast<int>(c.arguments.size()))
                                       .joinIntoString(" | ");
        SCOPED_TRACE(shown.toStdString());
        // Folders made by earlier cases stay, so many cases meet an existing profile. This test
        // checks the choice of folder, not first-start behaviour.
        Restart(c.arguments);
        const juce::File expected = Path(c.folder);
        EXPECT_EQ(GetProfileFolder().getFullPathName(), expected.getFullPathName());
        EXPECT_EQ(GetSettingText(theSettings.profileName), expected.getFileName());
        // The record keeps the folder with a closing "/", which getFullPathName leaves out.
        EXPECT_EQ(GetSettingText(theSettings.profilesFolder),
                  expected.getParentDirectory().getFullPathName() + "/");
        EXPECT_TRUE(expected.getChildFile("Settings.settings").existsAsFile());
        EXPECT_TRUE(theSettingsWritable);
        ASSERT_NE(theMySettings, nullptr);
        EXPECT_EQ(theMySettings->GetFile(), expected.getChildFile("Settings.settings"));
    }
}

TEST_F(ProfileStart, SettingsArgumentDropsNineCharactersNotBytes)
{
    // The argument has 15 characters but 16 bytes in UTF-8. Taking off the nine of ".settings"
    // must leave six characters.
    Start({Utf8("Z\xC3\xBCrich.settings")});
    EXPECT_EQ(GetSettingText(theSettings.profileName), Utf8("Z\xC3\xBCrich"));
}

// The legacy names say where flat files of the old layout are looked for. Without an argument the
// base is the host's own name, though the profile is called Default; with one, both come from the
// argument.
TEST_F(ProfileStart, LegacyNamesFollowTheProfileArgument)
{
    const juce::String binFolder = Path("bin").getFullPathName() + "/";

    auto none = ChooseProfilePaths({}, Host(), Work());
    EXPECT_EQ(none.legacyBaseName, "Cnc");
    EXPECT_EQ(none.legacyBaseFolder, binFolder);
    EXPECT_EQ(none.profileName, "Default");
    EXPECT_EQ(none.profilesFolder, binFolder + "Profiles/");

    auto bare = ChooseProfilePaths("Mill", Host(), Work());
    EXPECT_EQ(bare.legacyBaseName, "Mill");
    EXPECT_EQ(bare.legacyBaseFolder, binFolder);

    // With a "/" present, just that splits the path, so the backslash stays in the name. "D:" is
    // an ordinary relative folder here and lands under the working folder.
    auto split = ChooseProfilePaths("D:/Cnc\\Mill", Host(), Work());
    EXPECT_EQ(split.legacyBaseName, "Cnc\\Mill");
    EXPECT_EQ(split.legacyBaseFolder, Work().getChildFile("D:").getFullPathName() + "/");
    EXPECT_EQ(split.profileName, "Cnc\\Mill");

    // No such file was created: the name alone is used, with its extension dropped.
    auto exe = ChooseProfilePaths({}, Path("bin/Cnc.exe"), Work());
    EXPECT_EQ(exe.legacyBaseName, "Cnc");
}

TEST_F(ProfileStart, LongProfileNameIsCutAndTheFolderFollowsTheCut)
{
    const juce::String name = juce::String::repeatedString("m", 300);
    Start({"/P", name});
    const juce::String stored = GetSettingText(theSettings.profileName);
    EXPECT_EQ(stored, name.substring(0, 260));
    // The folder is built from the stored, shortened name. Built from the full argument, it would
    // differ from what the record says.
    EXPECT_EQ(GetProfileFolder().getFileName(), stored);
    // No file system here takes a 260-byte name: the probe says so.
    EXPECT_FALSE(theSettingsWritable);
    EXPECT_EQ(theMySettings->GetFile(), GetProfileFolder().getChildFile("Settings.settings"));
}

TEST_F(ProfileStart, ProfilesFolderTooLongForTheRecordFallsBackBesideTheHost)
{
    // The two long parts and their slashes add 243 characters to the temporary path, and
    // "Profiles/" would add nine more. Each part is still short enough for a file name, so the
    // total length is what is tested.
    const juce::String deep = tmp.dir().getFullPathName() + "/" + juce::String::repeatedString("d", 120) + "/"
                              + juce::String::repeatedString("e", 120) + "/" + "Mill";
    const auto paths = ChooseProfilePaths(deep, Host(), Work());
    EXPECT_EQ(paths.profileName, "Mill");
    // Just the folder falls back; the name taken from the argument is kept.
    EXPECT_EQ(paths.profilesFolder, Path("bin").getFullPathName() + "/Profiles/");
}

// ----------------------------------------------------------------- migration

struct FlatFile {
    // Follows the legacy base name directly, as in "Mill" + ".keys".
    const char* suffix;
    const char* target; // nullptr: a backup that is deleted
};

// 17 entries: 14 files that move and 3 backups. The child count in the next test depends on these
// numbers.
const FlatFile kFlatFiles[] = {
    {".keys", "Keys.txt"},         {".keys.bak", nullptr},         {".state1", "State1.txt"},
    {".state2", "State2.txt"},     {".state3", "State3.txt"},      {".state4", "State4.txt"},
    {".state5", "State5.txt"},     {".tbl", "ToolTable.txt"},      {".tbl.bak", nullptr},
    {".var", "Parameters.txt"},    {".var.bak", nullptr},          {".script", "Scripts.txt"},
    {".btnbottom", "BtnBottom.txt"}, {".btnleft", "BtnLeft.txt"},  {".btnright", "BtnRight.txt"},
    {".btntop", "BtnTop.txt"},     {".3dobj", "3dObj.txt"},
};

TEST_F(ProfileStart, FirstStartMovesEveryFlatFileIntoTheProfile)
{
    Put(Bin("Mill.settings"), SettingsXml("<description>Flat mill</description>"));
    // Each file holds its own suffix as content, so two files moved to each other's target would
    // be noticed.
    for (const auto& f : kFlatFiles)
        Put(Bin(juce::String("Mill") + f.suffix), f.suffix);
    Put(Bin("Mill.Scripts/M6.gcode"), "M6 script");
    // These two must stay: one belongs to another base name, the other has a suffix that is not in
    // the table.
    Put(Bin("Lathe.keys"), "other profile");
    Put(Bin("Mill.unknown"), "not part of a profile");

    Start({"/P", "Mill"});

    const juce::File folder = MillFolder();
    for (const auto& f : kFlatFiles) {
        SCOPED_TRACE(f.suffix);
        EXPECT_FALSE(Bin(juce::String("Mill") + f.suffix).exists());
        if (f.target != nullptr) {
            EXPECT_EQ(readFile(folder.getChildFile(f.target)), f.suffix);
        }
    }
    EXPECT_FALSE(Bin("Mill.settings").exists());
    EXPECT_FALSE(Bin("Mill.Scripts").exists());
    EXPECT_EQ(readFile(folder.getChildFile("Scripts/M6.gcode")), "M6 script");
    EXPECT_EQ(readFile(Bin("Lathe.keys")), "other profile");
    EXPECT_TRUE(Bin("Mill.unknown").existsAsFile());
    // The moved settings file is the one that loads.
    EXPECT_EQ(GetSettingText(theSettings.description), "Flat mill");
    // 14 moved files, Settings.settings and the Scripts folder make 16. A stray extra file would
    // show here.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 16);
}

// A gap in the numbering must not stop the move: State3 follows although State2 is absent, and no
// empty files are made for the missing ones.
TEST_F(ProfileStart, OnlyTheStateFilesThatExistMove)
{
    Put(Bin("Mill.settings"), SettingsXml(""));
    Put(Bin("Mill.state1"), "one");
    Put(Bin("Mill.state3"), "three");

    Start({"/P", "Mill"});

    const juce::File folder = MillFolder();
    EXPECT_TRUE(folder.getChildFile("Settings.settings").existsAsFile());
    EXPECT_EQ(readFile(folder.getChildFile("State1.txt")), "one");
    EXPECT_EQ(readFile(folder.getChildFile("State3.txt")), "three");
    for (const char* absent : {"State2.txt", "State4.txt", "State5.txt"})
        EXPECT_FALSE(folder.getChildFile(absent).exists()) << absent;
    for (const char* gone : {"Mill.settings", "Mill.state1", "Mill.state3"})
        EXPECT_FALSE(Bin(gone).exists()) << gone;
}

// The search uses the host name "Cnc", not the profile name "Default", so Cnc.keys moves and
// Default.keys stays.
TEST_F(ProfileStart, WithoutArgumentsTheHostNameFindsTheFlatFiles)
{
    Put(Bin("Cnc.keys"), "keys");
    Put(Bin("Default.keys"), "not this one");
    Start({});
    EXPECT_EQ(readFile(Path("bin/Profiles/Default/Keys.txt")), "keys");
    EXPECT_TRUE(Bin("Default.keys").existsAsFile());
}

// A path in the argument moves the search too: flat files are taken from machines, not from the
// host's folder.
TEST_F(ProfileStart, FlatFilesBesideANamedFolderMove)
{
    Put(Path("machines/Mill.keys"), "keys");
    Start({"-P", "$ROOT/machines/Mill"});
    EXPECT_EQ(readFile(Path("machines/Profiles/Mill/Keys.txt")), "keys");
    EXPECT_FALSE(Path("machines/Mill.keys").exists());
}

TEST_F(ProfileStart, SecondStartMigratesNothing)
{
    Put(Bin("Mill.state1"), "first");
    Start({"/P", "Mill"});
    ASSERT_EQ(readFile(MillFolder().getChildFile("State1.txt")), "first");

    Put(Bin("Mill.state1"), "left over");
    // The profile has no Keys.txt, so nothing would be in the way of this file. That it stays
    // shows that the whole migration is skipped, not merely single files that already exist.
    Put(Bin("Mill.keys"), "keys");
    Restart({"/P", "Mill"});

    EXPECT_EQ(readFile(MillFolder().getChildFile("State1.txt")), "first");
    EXPECT_FALSE(MillFolder().getChildFile("Keys.txt").exists());
    EXPECT_EQ(readFile(Bin("Mill.state1")), "left over");
    EXPECT_EQ(readFile(Bin("Mill.keys")), "keys");
}

TEST_F(ProfileStart, AnExistingProfileFolderIsNeverMigratedInto)
{
    // Even an empty folder counts as an existing profile. The flat settings are then neither moved
    // nor loaded, and the description stays empty.
    ASSERT_TRUE(MillFolder().createDirectory().wasOk());
    Put(Bin("Mill.settings"), SettingsXml("<description>Flat</description>"));
    Start({"/P", "Mill"});
    EXPECT_TRUE(Bin("Mill.settings").existsAsFile());
    EXPECT_EQ(GetSettingText(theSettings.description), "");
}

// A backup is deleted when its main file has moved, as in the first-start test. Here there is no
// Mill.keys, so deleting the backup would lose the last copy.
TEST_F(ProfileStart, ABackupWithoutItsFileIsKept)
{
    Put(Bin("Mill.keys.bak"), "only copy");
    Start({"/P", "Mill"});
    EXPECT_EQ(readFile(Bin("Mill.keys.bak")), "only copy");
}

TEST_F(ProfileStart, MigrationNeverReplacesAFileOfTheNewLayout)
{
    const juce::File folder = MillFolder();
    Put(folder.getChildFile("Keys.txt"), "user keys");
    Put(folder.getChildFile("Scripts"), "a file in the way");
    Put(Bin("Mill.keys"), "flat keys");
    Put(Bin("Mill.keys.bak"), "flat backup");
    Put(Bin("Mill.Scripts/M6.gcode"), "M6");
    Put(Bin("Mill.tbl"), "tools");

    const auto paths = ChooseProfilePaths("Mill", Host(), Work());
    // Called directly, because InitProfile skips migration when the folder exists. The result
    // counts what moved: Mill.keys is blocked by Keys.txt, the scripts by a plain file named
    // Scripts, and Mill.tbl alone gets through.
    EXPECT_EQ(MigrateFlatProfile(paths, folder), 1);

    EXPECT_EQ(readFile(folder.getChildFile("Keys.txt")), "user keys");
    EXPECT_EQ(readFile(Bin("Mill.keys")), "flat keys");
    // Its main file did not move, so the backup stays as well.
    EXPECT_EQ(readFile(Bin("Mill.keys.bak")), "flat backup");
    EXPECT_EQ(readFile(folder.getChildFile("Scripts")), "a file in the way");
    EXPECT_EQ(readFile(Bin("Mill.Scripts/M6.gcode")), "M6");
    EXPECT_EQ(readFile(folder.getChildFile("ToolTable.txt")), "tools");
}

TEST_F(ProfileStart, AProfileFolderThatCannotBeMadeLosesNothing)
{
    // A plain file at this path makes creating any folder below it fail, whatever rights the test
    // runs with.
    Put(Path("bin/Profiles"), "a file where the folder should be");
    Put(Bin("Mill.keys"), "keys");
    Put(Bin("Mill.keys.bak"), "backup");

    Start({"/P", "Mill"});

    EXPECT_FALSE(theSettingsWritable);
    EXPECT_EQ(GetSettingText(theSettings.profileName), "Mill");
    EXPECT_EQ(readFile(Bin("Mill.keys")), "keys");
    EXPECT_EQ(readFile(Bin("Mill.keys.bak")), "backup");
    // The start goes on without a usable folder: settings and translator objects must exist all
    // the same.
    ASSERT_NE(theTranslator, nullptr);
    ASSERT_NE(theMySettings, nullptr);
}

// ------------------------------------------------- settings and translator

TEST_F(ProfileStart, LoadsTheSettingsAndTheLanguageOfAnExistingProfile)
{
    Put(MillFolder().getChildFile("Settings.settings"),
              SettingsXml("<description>My mill</description><lang>DEU.txt</lang>"));
    Put(Bin("Lang/DEU.txt"), "(name,Deutsch)\nWnd/Work=Arbeit\n");
    // With this sample present, the empty recent list at the end shows that samples are skipped
    // for an existing profile, not that there were none.
    Put(Bin("Samples/Square.nc"), "G0 X0");
    // Set on purpose before Start, to show that InitProfile clears a value left in the record.
    theSettings.noSave = 1;
    // Taken on both sides of Start, so the recorded start time can be checked without knowing it
    // exactly.
    const int64_t before = juce::Time::currentTimeMillis();

    Start({"/P", "Mill"});

    const int64_t after = juce::Time::currentTimeMillis();
    EXPECT_GE(theAppStartTime, before);
    EXPECT_LE(theAppStartTime, after);
    EXPECT_EQ(theSettings.noSave, 0);
    EXPECT_EQ(GetSettingText(theSettings.description), "My mill");
    EXPECT_TRUE(theSettingsWritable);
    ASSERT_NE(theMySettings, nullptr);
    EXPECT_EQ(theMySettings->saveDelayMs, 0);
    EXPECT_FALSE(theMySettings->doNotSave);
    ASSERT_NE(theTranslator, nullptr);
    // The German file plus the built-in English entry, which counts even when there is no Lang
    // folder.
    EXPECT_EQ(theTranslator->GetLanguageCount(), 2);
    EXPECT_EQ(theTranslator->GetCurrentFile(), "DEU.txt");
    EXPECT_EQ(theTranslator->Translate("Wnd/Work"), "Arbeit");
    // Not a first start: the samples stay unregistered.
    EXPECT_TRUE(theRecentFiles.isEmpty());
}

TEST_F(ProfileStart, TheLanguageSettingMustNameAListedLanguage)
{
    Put(Bin("Lang/DEU.txt"), "(name,Deutsch)\nWnd/Work=Arbeit\n");
    Put(Bin("Lang/Own.txt"), "(name,English)\nWnd/Work=Workpiece\n");
    Put(Bin("Lang/notes.txt"), "Wnd/Work=Notiz\n");        // no header: not a language
    Put(Bin("Lang/extra.lng"), "(name,Extra)\nWnd/Work=Extra\n"); // not a "*.txt" file
    // An empty file name means that no listed language matched; the text then falls back to the
    // last part of the key, "Work" from "Wnd/Work". The match is case-sensitive, so "deu.txt" does
    // not find DEU.txt. Own.txt supplies the English entry and is therefore accepted by its file
    // name.
    const struct { const char* lang; const char* file; const char* work; } cases[] = {
        {"DEU.txt", "DEU.txt", "Arbeit"},
        {"Own.txt", "Own.txt", "Workpiece"}, // the file of the English entry
        {"notes.txt", "", "Work"},
        {"extra.lng", "", "Work"},
        {"deu.txt", "", "Work"},
        {"Missing.txt", "", "Work"},
        {"", "", "Work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Written while the services of the previous case are still alive, so the test needs
        // ReleaseProfileServices to leave this file as it is.
        Put(MillFolder().getChildFile("Settings.settings"),
            SettingsXml(std::string("<lang>") + c.lang + "</lang>"));
        Restart({"/P", "Mill"});
        ASSERT_NE(theTranslator, nullptr);
        EXPECT_EQ(theTranslator->GetCurrentFile(), c.file);
        EXPECT_EQ(theTranslator->Translate("Wnd/Work"), c.work);
    }
}

// Unparsable content is not thrown away: it moves to a ".bad" name beside it, and a new file that
// parses takes its place, so the profile stays writable.
TEST_F(ProfileStart, AnUnreadableSettingsFileIsKeptAside)
{
    const juce::File settings = MillFolder().getChildFile("Settings.settings");
    Put(settings, "not a settings file");
    Start({"/P", "Mill"});
    EXPECT_TRUE(theSettingsWritable);
    EXPECT_EQ(readFile(MillFolder().getChildFile("Settings.settings.bad")), "not a settings file");
    MySettings::Pairs pairs;
    EXPECT_TRUE(MySettings::ParseXml(settings.loadFileAsString(), "Settings", pairs, nullptr));
}

TEST_F(ProfileStart, NewProfileStartsWithAnEmptySettingsFile)
{
    Start({"/P", "Mill"});
    MySettings::Pairs pairs;
    // The file must be valid XML with the Settings root and no entries. An empty file of zero
    // bytes would not do.
    ASSERT_TRUE(MySettings::ParseXml(MillFolder().getChildFile("Settings.settings").loadFileAsString(),
                                     "Settings", pairs, nullptr));
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(theTranslator->GetLanguageCount(), 1);
    EXPECT_EQ(theTranslator->Translate("Wnd/Work"), "Work");
}

// ------------------------------------------------------------ sample files

TEST_F(ProfileStart, SamplesAreRegisteredOnlyOnAProfilesFirstStart)
{
    for (const char* name : {"Square.nc", "Mickey.nc", "Sakura.dxf"})
        Put(Bin(juce::String("Samples/") + name), name);
    ASSERT_TRUE(Bin("Samples/Sub").createDirectory().wasOk());

    Start({"/P", "Mill"});

    // The comparison includes the order, which is fixed and not alphabetical: Square, Mickey,
    // Sakura.
    EXPECT_EQ(theRecentFiles, Strings({Bin("Samples/Square.nc").getFullPathName(),
                                                 Bin("Samples/Mickey.nc").getFullPathName(),
                                                 Bin("Samples/Sakura.dxf").getFullPathName()}));
    EXPECT_EQ(GetSettingText(theSettings.gcodeSubprocedureFolders), Bin("Samples/Sub").getFullPathName());

    // The user's own choices are saved and survive the next start.
    const juce::File own = Path("parts/own.nc");
    Put(own, "G1 X1");
    theRecentFiles = juce::StringArray(own.getFullPathName());
    SetSettingText(theSettings.gcodeSubprocedureFolders, Path("parts").getFullPathName());
    // Needed before Restart, which resets the globals: unsaved choices would be gone, and the
    // check below would prove nothing.
    ASSERT_TRUE(SaveSettings());
    Restart({"/P", "Mill"});

    EXPECT_EQ(theRecentFiles, juce::StringArray(own.getFullPathName()));
    EXPECT_EQ(GetSettingText(theSettings.gcodeSubprocedureFolders), Path("parts").getFullPathName());
    EXPECT_EQ(readFile(Bin("Samples/Square.nc")), "Square.nc");
}

TEST_F(ProfileStart, WithoutSamplesNothingIsRegistered)
{
    // Sub counts as a subprocedure folder just when it is a directory, and none of the known
    // sample files is here.
    Put(Bin("Samples/Sub"), "a file, not a folder");
    Start({});
    EXPECT_TRUE(theRecentFiles.isEmpty());
    EXPECT_EQ(GetSettingText(theSettings.gcodeSubprocedureFolders), "");
}

// ------------------------------------------------------------- command line

struct SplitCase {
    const char* text;
    // Includes the program name as first entry, unlike the lists in ChoiceCase.
    std::vector<const char*> arguments;
};

// Backslashes matter just before a quote: each pair becomes one, and an odd one left over makes
// the quote literal. So a\\"b c" gives a\b c, while a\\\"b gives a\"b. Inside quotes, a doubled
// quote stands for one. The program name follows other rules: there a backslash never escapes, so
// "C:\dir\"x becomes C:\dir\x. An empty pair of quotes is an argument of its own, and an unclosed
// quote runs to the end.
const SplitCase kSplitCases[] = {
    {"", {}},
    {"   \t ", {}},
    {"prog", {"prog"}},
    {"prog a b", {"prog", "a", "b"}},
    {"prog  a\t\tb  ", {"prog", "a", "b"}},
    {"\"C:\\Program Files\\Korvander\\Cnc.exe\" /P Mill", {"C:\\Program Files\\Korvander\\Cnc.exe", "/P", "Mill"}},
    {"C:\\Cnc\\Cnc.exe x", {"C:\\Cnc\\Cnc.exe", "x"}},
    {"\"C:\\dir\\\"x y", {"C:\\dir\\x", "y"}},
    {"prog \"a b\" c", {"prog", "a b", "c"}},
    {"prog a\"b c\"d", {"prog", "ab cd"}},
    {"prog \"\"", {"prog", ""}},
    {"prog \"\" x", {"prog", "", "x"}},
    {"prog a\\\\b", {"prog", "a\\\\b"}},
    {"prog a\\\"b", {"prog", "a\"b"}},
    {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
    {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
    {"prog \"a\"\"b\"", {"prog", "a\"b"}},
    {"prog \"a\"\"\"", {"prog", "a\""}},
    {"prog \"C:\\Data\\\\\" x", {"prog", "C:\\Data\\", "x"}},
    {"prog trailing\\", {"prog", "trailing\\"}},
    {"prog \"open", {"prog", "open"}},
    {"prog \"a b", {"prog", "a b"}},
};

TEST(CommandLine, SplitsLikeTheWindowsRuntime)
{
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(c.text);
        juce::StringArray expected;
        for (const char* a : c.arguments)
            expected.add(a);
        EXPECT_EQ(SplitCommandLine(c.text), expected);
    }
}

TEST(CommandLine, SplitKeepsNonAsciiText)
{
    EXPECT_EQ(SplitCommandLine(Utf8("prog -P \"M\xC3\xBChle 1\"")),
              Strings({"prog", "-P", Utf8("M\xC3\xBChle 1")}));
}

TEST(CommandLine, ArgvDropsTheProgramAndDecodesEveryArgument)
{
    // Arguments that are not valid UTF-8 are read byte by byte as Windows-1252: the lone E9 bytes,
    // the overlong C0 AF and the surrogate ED A0 80, whose last byte becomes the euro sign. The
    // array has no null pointer at its end, so reading must stop by argc.
    const char* argv[] = {"prog", "-P", "Z\xC3\xBCrich", "\xE9t\xE9", "\xC0\xAF", "\xED\xA0\x80", ""};
    const int argc = static_cast<int>(std::size(argv));
    EXPECT_EQ(ArgumentsFromArgv(argc, argv),
              Strings({"-P", Utf8("Z\xC3\xBCrich"), Utf8("\xC3\xA9t\xC3\xA9"), Utf8("\xC3\x80\xC2\xAF"),
                                 Utf8("\xC3\xAD\xC2\xA0\xE2\x82\xAC"), ""}));
    EXPECT_TRUE(ArgumentsFromArgv(1, argv).isEmpty());
    // With a count of zero the pointer must not be read.
    EXPECT_TRUE(ArgumentsFromArgv(0, nullptr).isEmpty());
}

TEST(CommandLine, FindProfileArgumentKeepsTheLastMatch)
{
    const juce::File here = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ(FindProfileArgument({"-P", "A", "-P", "B"}, here), "B");
    EXPECT_EQ(FindProfileArgument({"-P", "A", "-P"}, here), "A");
    // The second "-P" is used up as the value of the first. If it also acted as a switch, the
    // result would be "x".
    EXPECT_EQ(FindProfileArgument({"-P", "-P", "x"}, here), "-P");
    EXPECT_EQ(FindProfileArgument({"open", "x.nc"}, here), "");
}

TEST(CommandLine, OnlyTheWholeArgumentSlashPIsTheProfileSwitch)
{
    korvtest::TempDir tmp;
    const juce::File folder = tmp.dir().getChildFile("parts");
    ASSERT_TRUE(folder.createDirectory());
    const juce::String path = folder.getChildFile("a.nc").getFullPathName();
    korvtest::writeFile(juce::File(path), "G0 X1\n");
    // Existing or not, a path beginning "/p" is no switch.
    EXPECT_EQ(FindProfileArgument({"/proc/self", "Mill"}, tmp.dir()), "");
    EXPECT_EQ(FindProfileArgument({"/Pnosuchthing", "Mill"}, tmp.dir()), "");
    // A path after the switch and its value must not displace the profile already found.
    EXPECT_EQ(FindProfileArgument({"/P", "Mill", path}, tmp.dir()), "Mill");
    EXPECT_EQ(FindProfileArgument({"/p", "Mill"}, tmp.dir()), "Mill");
}

} // namespace

namespace {

TEST(CommandLine, ProcessArgumentsAreThoseOfMain)
{
    // GoogleTest keeps the argv that main() received.
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
    juce::StringArray expected;
    // Starts at 1 because ProcessArguments, like ArgumentsFromArgv, leaves out the program name.
    for (size_t i = 1; i < argv.size(); ++i)
        expected.add(Utf8(argv[i].c_str()));
    EXPECT_EQ(ProcessArguments(), expected);
}

} // namespace
