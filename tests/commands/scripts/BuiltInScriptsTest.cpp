// The built-in texts against their golden files (the script files as they
// are written into a profile, CR LF line ends), the default M-code scripts
// and the example user-defined scripts.
#include "ScriptsFixture.h"

#include "commands/scripts/BuiltInScripts.h"

#include <set>

namespace scripttest {
namespace {

juce::File Goldens() { return korvtest::dataDir().getChildFile("commands/scripts"); }

std::string Golden(const juce::String& name) { return korvtest::readFile(Goldens().getChildFile(name)); }

// The texts in memory end their lines with LF and the files with CR LF, so the carriage returns
// are dropped before the two are compared.
std::string WithoutCr(std::string bytes)
{
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    return bytes;
}

class BuiltInScripts_ : public ScriptsFixture {};

TEST_F(BuiltInScripts_, EveryBuiltInTextIsWrittenAsItsGoldenFile)
{
    std::set<std::string> written;
    for (const int id : BuiltInScripts::CommandsWithText()) {
        const CommandEntry* entry = command->GetEntry(id);
        // This call also writes the script file, so it has to come before the file is read below.
        const juce::String text = scripts->GetBuiltInCommandGCode(entry);
        const juce::File file = scripts->GetScriptFile(entry);
        const std::string golden = Golden(file.getFileName());
        // Stops on an empty golden, since an empty script file would otherwise match it and pass.
        ASSERT_FALSE(golden.empty()) << "no golden " << file.getFileName() << " for " << id;
        EXPECT_EQ(korvtest::readFile(file), golden) << file.getFileName();
        EXPECT_EQ(text.toStdString(), WithoutCr(golden)) << id;
        EXPECT_EQ(text.indexOfChar('\r'), -1) << id;
        EXPECT_EQ(text.indexOfChar('\t'), -1) << id;
        written.insert(file.getFileName().toStdString());
    }
    // Every golden of a command script was written, and nothing else.
    std::set<std::string> goldens;
    // The underscore pattern leaves out the M and UD files, which have tests of their own.
    // Comparing whole sets catches a golden without a command as well as a command without a
    // golden.
    for (const juce::File& file : Goldens().findChildFiles(juce::File::findFiles, false, "_*.gcode"))
        goldens.insert(file.getFileName().toStdString());
    EXPECT_EQ(written, goldens);
    // Guards against a command and its golden vanishing together, which the comparison of the sets
    // would not notice.
    EXPECT_EQ(written.size(), 112u);
    std::set<std::string> inProfile;
    for (const juce::File& file : Scripts().findChildFiles(juce::File::findFiles, false))
        inProfile.insert(file.getFileName().toStdString());
    EXPECT_EQ(inProfile, written);
}

TEST_F(BuiltInScripts_, FileNamesFollowTheScriptNames)
{
    struct Case {
        int id;
        const char* file;
    };
    // The dots of a name are kept: in 883 the three dots of the name are followed by the one of
    // the extension, which makes four.
    for (const Case c : {Case{882, "_Move.To_Zero.gcode"}, Case{1006, "_Home.gcode"}, Case{278, "_Tools.Change.gcode"},
                         Case{579, "_Tools.Select.gcode"}, Case{883, "_Move.To_....gcode"}, Case{230, "_Start.gcode"},
                         Case{941, "_Work_Position.Measure.gcode"},
                         Case{1008, "_Measure.Measure_Coordinate_System.gcode"}})
        EXPECT_EQ(ScriptFile(c.id).getFileName(), c.file) << c.id;
    EXPECT_EQ(ScriptFile(882).getParentDirectory(), Scripts());
    // Every "Machine." is replaced, not only the first.
    EXPECT_EQ(ScriptFiles::ScriptFileNameOfPath("Machine/Machine/Go"), "__Go.gcode");
}

TEST_F(BuiltInScripts_, IdsWithoutATextGiveNothingAndWriteNothing)
{
    EXPECT_EQ(scripts->GetBuiltInCommandGCode(nullptr), "");
    // Having a file name is not enough: 230 maps to _Start.gcode in the test above but has no
    // text.
    for (const int id : {884, 907, 928, 948, 964, 993, 980, 881, 885, 1007, 230, 262, 290})
        EXPECT_EQ(scripts->GetBuiltInCommandGCode(command->GetEntry(id)), "") << id;
    // Even the folder must not appear, so the empty result has to be returned before anything is
    // created on disk.
    EXPECT_FALSE(Scripts().exists());
}

TEST_F(BuiltInScripts_, TextsOfTheFamiliesAndTheDialogGroups)
{
    EXPECT_EQ(BuiltInScripts::CommandText(896), "M70\nG90 G15\nG00 U0 V0\nM72\n");
    // This text has no line end after its last line while 896 has one. The difference is part of
    // the expected bytes.
    EXPECT_EQ(BuiltInScripts::CommandText(939), "G92 X0 Y0");
    EXPECT_EQ(BuiltInScripts::CommandText(1005), "G10 L2 P#<_coord_system_num> U0 V0\n");
    EXPECT_TRUE(BuiltInScripts::CommandText(947).contains("\n  G92.1 Z[#<_coord_z_dlg>]\n"));
    EXPECT_FALSE(BuiltInScripts::CommandText(906).endsWithChar('\n'));
    // The same text each time, and the same file.
    const CommandEntry* entry = command->GetEntry(1011);
    const juce::String first = scripts->GetBuiltInCommandGCode(entry);
    const std::string file = korvtest::readFile(ScriptFile(1011));
    // Empties the file between the two calls. The checks below then prove that the second call
    // writes it again and that the returned text is not read from disk.
    ASSERT_TRUE(ScriptFile(1011).replaceWithText(""));
    EXPECT_EQ(scripts->GetBuiltInCommandGCode(entry), first);
    EXPECT_EQ(korvtest::readFile(ScriptFile(1011)), file);
}

TEST_F(BuiltInScripts_, TheMeasuringTextsRestoreTheModalStateBeforeEveryEnd)
{
    for (const int id : {941, 978, 1006, 1008, 1009, 1010, 1011}) {
        juce::StringArray lines;
        lines.addLines(BuiltInScripts::CommandText(id));
        bool saved = false;
        juce::String lastStore, previous;
        for (const juce::String& line : lines) {
            // Takes the first word of the line, so a trailing comment does not hide the code.
            const juce::String code = line.trim().upToFirstOccurrenceOf(" ", false, false);
            EXPECT_FALSE(code == "M70" && line.contains("restore")) << id << ": " << line;
            if (code == "M70" || code == "M72")
                lastStore = code;
            saved = saved || code == "M70";
            // An end before the first M70 is exempt, because nothing has been saved by then.
            if (saved && (code == "M2" || code == "M02")) {
                EXPECT_EQ(previous.trim(), "M72 (restore state)") << id << ": an end without the restore";
            }
            // Blank lines count too, so the restore must stand on the line directly above the end.
            previous = line;
        }
        // Covers a text that runs out without M2: the last of the two codes in it must still be
        // the restore.
        EXPECT_EQ(lastStore, "M72") << id << ": the saved modal state is never restored";
    }
}

TEST_F(BuiltInScripts_, DefaultMScriptsAreTheGoldenFiles)
{
    for (int n = 2; n <= 6; ++n) {
        scripts->WriteDefaultMScript(n, false);
        const juce::String name = "M" + juce::String(n) + ".gcode";
        EXPECT_EQ(korvtest::readFile(Scripts().getChildFile(name)), Golden(name)) << name;
    }
    // The M3 file line by line: three CR LF ends, none after the last.
    EXPECT_EQ(korvtest::readFile(Scripts().getChildFile("M3.gcode")),
              "M3\r\nO<Korvander> if[#<_io_spindle_start> GT 0]\r\nG04 P#<_io_spindle_start>\r\nO<Korvander> endif");
    // A number without a default text still gets its file, but an empty one.
    scripts->WriteDefaultMScript(7, true);
    EXPECT_TRUE(Scripts().getChildFile("M7.gcode").existsAsFile());
    EXPECT_EQ(Scripts().getChildFile("M7.gcode").getSize(), 0);
}

TEST_F(BuiltInScripts_, DefaultMScriptsLeaveTheUsersFilesAlone)
{
    ASSERT_TRUE(Scripts().createDirectory());
    korvtest::writeFile(Scripts().getChildFile("M3.gcode"), "M3\r\n(mine)\r\n");
    // An empty file is a case between missing and written: the false calls below keep it as it is,
    // and the true call fills it.
    korvtest::writeFile(Scripts().getChildFile("M5.gcode"), "");
    for (int n = 2; n <= 6; ++n)
        scripts->WriteDefaultMScript(n, false);
    EXPECT_EQ(korvtest::readFile(Scripts().getChildFile("M3.gcode")), "M3\r\n(mine)\r\n");
    EXPECT_EQ(Scripts().getChildFile("M5.gcode").getSize(), 0); // only missing files at start-up
    EXPECT_EQ(korvtest::readFile(Scripts().getChildFile("M6.gcode")), Golden("M6.gcode"));
    // The settings page's button fills an empty file, never the user's own.
    scripts->WriteDefaultMScript(5, true);
    EXPECT_EQ(korvtest::readFile(Scripts().getChildFile("M5.gcode")), Golden("M5.gcode"));
    scripts->WriteDefaultMScript(3, true);
    EXPECT_EQ(korvtest::readFile(Scripts().getChildFile("M3.gcode")), "M3\r\n(mine)\r\n");
}

TEST_F(BuiltInScripts_, TheExamplesAreWrittenIntoAnEmptyProfileAsTheirGoldenFiles)
{
    // The reload writes the five examples because the profile has no user-defined scripts yet.
    scripts->ReloadUserDefined();
    for (int n = 1; n <= 5; ++n) {
        const juce::String name = "UD" + juce::String(n) + ".gcode";
        EXPECT_EQ(korvtest::readFile(Scripts().getChildFile(name)), Golden(name)) << name;
    }
    const std::string rect = Golden("UD5.gcode");
    // The golden holds one tab, after "else" and before the CR LF. Checking it here shows when an
    // editor or a checkout has tidied the golden's white space, which the comparison above would
    // report less clearly.
    EXPECT_EQ(std::count(rect.begin(), rect.end(), '\t'), 1);
    EXPECT_NE(rect.find("    o400 else\t\r\n"), std::string::npos);
}

} // namespace
} // namespace scripttest
