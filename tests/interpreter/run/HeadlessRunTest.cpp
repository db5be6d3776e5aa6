// The headless run as gcode-run makes it: an interpreter prepared for the
// profile as the machine's is at start-up (system names included), loops cut
// only on request, bounded reads of regular files only, and every failed load
// reported as a failure. Also the same preparation of theInterp, from which
// the syntax check takes its names and include paths.
#include "core/FileRead.h"
#include "interpreter/Interp.h"
#include "interpreter/InterpHooks.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"

#include "core/FileRead.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Interpreter;

namespace {

struct Output {
    HeadlessRunResult result;
    std::vector<std::string> lines;
};

Output RunFile(const juce::File& program, const HeadlessRunOptions& options = {})
{
    Output run;
    run.result = RunProgramHeadless(program, options, [&](const std::string& line) { run.lines.push_back(line); });
    return run;
}

// The JSON line of the last move.
std::string LastMove(const Output& run)
{
    for (auto it = run.lines.rbegin(); it != run.lines.rend(); ++it) {
        if (it->find("\"type\":\"Move") != std::string::npos)
            return *it;
    }
    return {};
}

Output RunText(const korvtest::TempDir& dir, const std::string& program, const HeadlessRunOptions& options = {})
{
    korvtest::writeFile(dir.file("main.gcode"), program);
    return RunFile(dir.file("main.gcode"), options);
}

// Lines posted to the main form's log while the object lives.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        Hooks::SetPostLog([](const juce::String& text) { lines().push_back(text.toStdString()); });
    }
    ~LogCapture() { Hooks::SetPostLog(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }
};

// theInterp as it was, back after the test.
class SavedTheInterp {
public:
    SavedTheInterp() : settings(std::make_unique<SettingsData>(theSettings)) {}
    ~SavedTheInterp()
    {
        theSettings = *settings;
        PrepareInterpreter(theInterp, {});
        theInterp.runtime.systemParams.Clear();
    }
    SavedTheInterp(const SavedTheInterp&) = delete;
    SavedTheInterp& operator=(const SavedTheInterp&) = delete;

private:
    std::unique_ptr<SettingsData> settings;
};

} // namespace

TEST(HeadlessRun, SystemNamesAreThereAsOnTheMachine)
{
    korvtest::TempDir dir;
    const Output run = RunText(dir, "G0 X3\nG0 Y[#<_x>]\nM30\n");
    ASSERT_EQ(run.result.result, -1) << run.result.errorText;
    ASSERT_GE(run.lines.size(), 3u);
    EXPECT_NE(run.lines[2].find("\"end\":[3.0,3.0,"), std::string::npos) << run.lines[2];
}

TEST(HeadlessRun, LoopsRunToTheirEndUnlessALimitIsAsked)
{
    korvtest::TempDir dir;
    const std::string program = "#1=0\no1 while [#1 lt 150]\n#1=[#1+1]\nG0 X[#1]\no1 endwhile\nM30\n";
    const Output whole = RunText(dir, program);
    ASSERT_EQ(whole.result.result, -1) << whole.result.errorText;
    EXPECT_EQ(whole.result.loopsCut, 0u);
    EXPECT_NE(LastMove(whole).find("\"end\":[150.0,"), std::string::npos) << LastMove(whole);
    EXPECT_NE(whole.result.SummaryJson().find("\"loops_cut\": 0"), std::string::npos);

    HeadlessRunOptions limited;
    limited.loopLimit = 100;
    const Output cut = RunText(dir, program, limited);
    ASSERT_EQ(cut.result.result, -1) << cut.result.errorText;
    EXPECT_EQ(cut.result.loopsCut, 1u);
    EXPECT_NE(LastMove(cut).find("\"end\":[100.0,"), std::string::npos) << LastMove(cut);
    EXPECT_NE(cut.result.SummaryJson().find("\"loops_cut\": 1"), std::string::npos) << cut.result.SummaryJson();
}

// The block writer's lines are the line writer's, in blocks of whole lines,
// up to an error that ends the run.
TEST(HeadlessRun, TheTextSinkGetsTheSameLinesInBlocksOfWholeLines)
{
    korvtest::TempDir dir;
    struct Case {
        const char* name;
        std::string program;
        int result;
    };
    const std::string loop = "#1=0\no1 while [#1 lt 3000]\n#1=[#1+1]\nG1 X[#1] Y[[#1 MOD 2] * 5] F100\no1 endwhile\n";
    const Case cases[] = {
        {"long", loop + "M30\n", -1},
        {"error after many moves", loop + "G1 X[1/0]\nM30\n", 1},
        {"one move", "G0 X1\nM30\n", -1},
        {"no move", "M30\n", -1},
    };
    for (const Case& c : cases) {
        korvtest::writeFile(dir.file("main.gcode"), c.program);
        const Output byLine = RunFile(dir.file("main.gcode"));
        ASSERT_EQ(byLine.result.result, c.result) << c.name;
        std::vector<std::string> blocks;
        const HeadlessRunResult byBlock = RunProgramHeadlessText(
            dir.file("main.gcode"), {}, [&](std::string_view text) { blocks.emplace_back(text); });
        EXPECT_EQ(byBlock.result, c.result) << c.name;
        EXPECT_EQ(byBlock.recordCount, byLine.result.recordCount) << c.name;
        EXPECT_EQ(byBlock.errorText, byLine.result.errorText) << c.name;
        std::string joined;
        for (const std::string& block : blocks) {
            ASSERT_FALSE(block.empty()) << c.name;
            EXPECT_EQ(block.back(), '\n') << c.name;
            joined += block;
        }
        std::string expected;
        for (const std::string& line : byLine.lines)
            expected += line + "\n";
        EXPECT_EQ(joined, expected) << c.name;
    }
    // 3000 moves of some 200 bytes do not fit one block.
    korvtest::writeFile(dir.file("main.gcode"), cases[0].program);
    int blockCount = 0;
    RunProgramHeadlessText(dir.file("main.gcode"), {}, [&](std::string_view) { ++blockCount; });
    EXPECT_GT(blockCount, 1);
}

TEST(HeadlessRun, AFileThatIsNotARegularFileIsRefusedNotRead)
{
    korvtest::TempDir dir;
    const juce::File fifo = dir.file("pipe.gcode");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const Output fromFifo = RunFile(fifo);
    EXPECT_TRUE(fromFifo.result.Failed());
    EXPECT_EQ(fromFifo.result.errorText, "Unable to open file: Not a regular file");
    EXPECT_TRUE(fromFifo.lines.empty());

    const Output fromFolder = RunFile(dir.dir());
    EXPECT_TRUE(fromFolder.result.Failed());
    EXPECT_EQ(fromFolder.result.errorText, "Unable to open file: Not a regular file");

    const Output missing = RunFile(dir.file("missing.gcode"));
    EXPECT_EQ(missing.result.errorText, "Unable to open file");

    // Larger than a program may be (a sparse file: nothing is written).
    const juce::File huge = dir.file("huge.gcode");
    {
        std::ofstream out(huge.getFullPathName().toStdString(), std::ios::binary);
    }
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), FileRead::kMaxProgramBytes + 1), 0);
    const Output fromHuge = RunFile(huge);
    EXPECT_TRUE(fromHuge.result.Failed());
    EXPECT_TRUE(fromHuge.result.errorText.startsWith("Unable to open file: File is too large"))
        << fromHuge.result.errorText;
    EXPECT_TRUE(fromHuge.lines.empty());

    // The syntax check of a file says the same.
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckFile, {}, fifo.getFullPathName(), nullptr, 0),
              "Unable to open file");
}

TEST(HeadlessRun, ProfileFilesThatCannotBeReadFailTheRun)
{
    for (const char* name : {"Settings.settings", "ToolTable.txt", "CoordinateSystem.txt", "Parameters.txt"}) {
        SCOPED_TRACE(name);
        korvtest::TempDir profile;
        ASSERT_EQ(::mkfifo(profile.file(name).getFullPathName().toRawUTF8(), 0600), 0);
        HeadlessRunOptions options;
        options.profileFolder = profile.dir();
        const Output run = RunText(profile, "G0 X1\nM30\n", options);
        EXPECT_TRUE(run.result.Failed());
        EXPECT_TRUE(run.result.errorText.startsWith("Unable to read")) << run.result.errorText;
        EXPECT_TRUE(run.result.errorText.contains(name) || run.result.errorText.contains("Not a regular file"))
            << run.result.errorText;
        EXPECT_TRUE(run.lines.empty());
    }
}

TEST(HeadlessRun, ProfileTablesLargerThanTheirLimitFailTheRun)
{
    for (const char* name : {"ToolTable.txt", "CoordinateSystem.txt", "Parameters.txt"}) {
        SCOPED_TRACE(name);
        korvtest::TempDir profile;
        {
            std::ofstream out(profile.file(name).getFullPathName().toStdString(), std::ios::binary);
            const std::string comment(1023, ';');
            for (int64_t written = 0; written <= FileRead::kMaxTableBytes; written += 1024)
                out << comment << '\n';
        }
        HeadlessRunOptions options;
        options.profileFolder = profile.dir();
        const Output run = RunText(profile, "G0 X1\nM30\n", options);
        EXPECT_TRUE(run.result.Failed());
        EXPECT_TRUE(run.result.errorText.contains("File is too large")) << run.result.errorText;
        EXPECT_TRUE(run.lines.empty());
    }
}

TEST(HeadlessRun, ASubFileThatIsNotARegularFileIsNoSubFile)
{
    korvtest::TempDir profile;
    const juce::File scripts = profile.file("Scripts");
    ASSERT_TRUE(scripts.createDirectory());
    ASSERT_EQ(::mkfifo(scripts.getChildFile("piped.sub").getFullPathName().toRawUTF8(), 0600), 0);
    HeadlessRunOptions options;
    options.profileFolder = profile.dir();
    const Output run = RunText(profile, "o<piped> call\nM30\n", options);
    EXPECT_EQ(run.result.result, 1);
    EXPECT_TRUE(run.result.errorText.startsWith("O-word 'call' can not find 'sub' 'piped'")) << run.result.errorText;
}

TEST(ProfileTables, MalformedLinesAreSkippedWithOneLogLineEach)
{
    korvtest::TempDir profile;
    korvtest::writeFile(profile.file("ToolTable.txt"), "T1 D2\n\n;comment\nT301 D1\nT2 D1 K5\nT3 D4\n");
    korvtest::writeFile(profile.file("CoordinateSystem.txt"), "N1 X1\nN0 X2\n\nN2 Q5\nN3 X3\n");
    korvtest::writeFile(profile.file("Parameters.txt"), "_a 1\n;c\n_b\n_c x\n_d 4\n");
    LogCapture log;
    auto interp = std::make_unique<InterpCls>();
    EXPECT_EQ(PrepareInterpreter(*interp, profile.dir()), "");
    const std::string tools = profile.file("ToolTable.txt").getFullPathName().toStdString();
    const std::string systems = profile.file("CoordinateSystem.txt").getFullPathName().toStdString();
    const std::string parameters = profile.file("Parameters.txt").getFullPathName().toStdString();
    const std::vector<std::string> expected = {
        "Line 2 of " + systems + " is not valid and was skipped",
        "Line 4 of " + systems + " is not valid and was skipped",
        "Line 4 of " + tools + " is not valid and was skipped",
        "Line 5 of " + tools + " is not valid and was skipped",
        "Line 3 of " + parameters + " is not valid and was skipped",
        "Line 4 of " + parameters + " is not valid and was skipped",
    };
    EXPECT_EQ(LogCapture::lines(), expected);
    // The good lines are all there.
    EXPECT_EQ(interp->setup.toolTable.Get(3)->D, 4.0);
    EXPECT_EQ(interp->setup.coordinateSystems.Get(3)->offsets.X, 3.0);
    EXPECT_EQ(interp->runtime.systemParams.Get("_d"), 4.0);
}

TEST(PreparedTheInterp, TheSyntaxCheckHasTheSystemNamesAndTheSameSubFiles)
{
    SavedTheInterp saved;
    korvtest::TempDir profile;
    korvtest::TempDir folder;
    // The same sub in the settings' folder and in the profile's "Scripts":
    // the machine finds the one in "Scripts" first, and so must the check.
    ASSERT_TRUE(profile.file("Scripts").createDirectory());
    korvtest::writeFile(profile.file("Scripts").getChildFile("pick.sub"), "o<pick> sub\nG0 X1\no<pick> endsub\n");
    korvtest::writeFile(folder.file("pick.sub"), "o<pick> sub\nG0 Q1\no<pick> endsub\n");
    SetSettingText(theSettings.gcodeSubprocedureFolders, folder.dir().getFullPathName());
    ASSERT_EQ(PrepareInterpreter(theInterp, profile.dir()), "");

    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckText, "G0 Y[#<_x>]", {}, nullptr, 0), "");
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckText, "o<pick> call", {}, nullptr, 0), "");

    // The machine's interpreter runs the same sub.
    juce::String path;
    ASSERT_TRUE(theInterp.exec.FindSubFile("pick", 4, path, nullptr));
    EXPECT_TRUE(path.startsWith(profile.dir().getFullPathName())) << path;
}
