// The shell's own open of a program file: it writes theProgram through the
// program-write scope, so that a running preview stops before the text
// changes, the new text replaces the old one, and the preview of the new
// program follows; a file that cannot be read leaves no program and no
// preview, and says why in the log.
#include "app/shell/DefaultParts.h"

#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "view3d/loader/GCodeLoader.h"

#include <gtest/gtest.h>

namespace {
// Two minutes, in milliseconds, as an upper bound only: WaitUntilIdle is asserted, so reaching it
// fails the test, while a preview that finishes early costs no more than its own time.
constexpr int kSafetyWaitMs = 120000;
} // namespace

class OpenProgram : public ::testing::Test {
protected:
    // The members already exist when this body runs, so the restorer is in place before the
    // settings are loaded.
    OpenProgram()
    {
        Interpreter::LoadRunSettings(juce::File());
        Interpreter::PrepareInterpreter(theInterp, juce::File());
    }
    ~OpenProgram() override
    {
        // The program is emptied while the loader still exists, because members are destroyed only
        // after this body. Then::Nothing asks for no follow-up, as no test is left to look at a
        // preview.
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        theProgram.Clear();
        theSourceFilePath.Clear();
    }

    juce::File Program(const char* name, const std::string& text)
    {
        const juce::File file = dir.file(name);
        korvtest::writeFile(file, text);
        return file;
    }

    // Declared first and therefore destroyed last, after the loader, the log and the folder.
    Interpreter::SettingsRestorer restorer;
    korvtest::TempDir dir;
    korvtest::LogCapture log;
    GCode_Loader loader;
};

TEST_F(OpenProgram, ANewFileStopsTheRunningPreviewReplacesTheProgramAndIsPreviewed)
{
    // The endless program below relies on these three being 0: its loop condition is the constant
    // 1, so only a display limit or a stop from outside could end its preview.
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ShellParts::OpenProgramFile(Program("endless.gcode", "G21 G90 F600\n#1=0\no1 while [1]\nG1 X[#1] Y[#1 MOD 2]\n"
                                                          "#1=[#1+1]\no1 endwhile\nM30\n"));
    EXPECT_TRUE(loader.IsBusy()) << "its preview runs without end";
    // The text has seven line breaks and counts as seven lines; the break at the end adds no empty
    // one.
    EXPECT_EQ(theProgram.GetLineCount(), 7);

    // Opened while the first preview is still running. If that one were not stopped, the wait
    // below would run into its time limit.
    ShellParts::OpenProgramFile(Program("square.gcode", "G21 G90 F600\nG0 X5 Y5\nG1 X15\nM30\n"));
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_EQ(theProgram.GetLineCount(), 4) << "the new text replaces the old one";
    EXPECT_TRUE(loader.IsLoaded());
    const ToolpathSnapshot t = loader.Snapshot();
    ASSERT_EQ(t->PointCount(), 3);
    // The first point is already at the end of the rapid move, X5, and the last at X15, so no
    // point of the endless program is left in front.
    EXPECT_EQ(t->Point(0)->position[0], 5.0f);
    EXPECT_EQ(t->Point(2)->position[0], 15.0f);
    EXPECT_EQ(t->LineCount(), 4);
    EXPECT_TRUE(theSourceFilePath.Get().endsWith("square.gcode"));
}

TEST_F(OpenProgram, AFileThatCannotBeReadLeavesNoProgramAndNoPreview)
{
    ShellParts::OpenProgramFile(Program("line.gcode", "G21 G90 F600\nG1 X1\nM30\n"));
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    ASSERT_TRUE(loader.IsLoaded());
    log.Take();

    // The name lies in the test's own folder, where nothing has written it, so the read must fail.
    ShellParts::OpenProgramFile(dir.file("missing.gcode"));
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_EQ(theProgram.GetLineCount(), 0);
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(loader.Snapshot()->PointCount(), 0);
    EXPECT_EQ(loader.GetOutcome(), PreviewOutcome::None) << "a cleared preview, not a failed one";
    // Both texts must stand in the same log line, so an error about another file does not count.
    bool said = false;
    for (const juce::String& line : log.Collected())
        said = said || (line.contains("missing.gcode") && line.contains("Unable to open file"));
    EXPECT_TRUE(said);
}
