// The Gerber import as the import command and import-run run it: the worker
// thread, the options from the settings, and the program it leaves.
#include "../ConverterTestSupport.h"

#include "app/hooks/MainFormHooks.h"
#include "converters/gerber/Gerber2GCode.h"
#include "converters/threads/HeadlessImport.h"
#include "interpreter/LineList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

void ResetProgram(const char* text)
{
    theProgram.Clear();
    theProgram.SetText(text, std::strlen(text));
    theProgram.BuildLineIndex();
}

TEST(GerberImportTool, TheSmallBoardGivesItsProgram)
{
    const juce::File board = korvtest::dataDir().getChildFile("converters/gerber/small.gbr");
    const HeadlessImportResult result = RunImportHeadless(board, {}, {});
    ASSERT_TRUE(result.Finished()) << result.error;
    EXPECT_THAT(result.program, ::testing::Not(::testing::HasSubstr(";ERROR")));
    EXPECT_THAT(result.program, ::testing::HasSubstr(";  Isolation   : Tool: 3; Dia: 0.2000 mm"));
    convtest::ExpectGolden(board.withFileExtension("gcode"), result.program);
    EXPECT_EQ(board.getFullPathName(), theSourceFilePath.Get());
    const convtest::InterpretedProgram run = convtest::Interpret(result.program);
    EXPECT_EQ(-1, run.result) << run.errorText;
    EXPECT_FALSE(run.points.empty());
    theSourceFilePath.Clear();
    ResetProgram("");
}

TEST(GerberImportThread, AReaderErrorFailsAndKeepsThePreviousProgram)
{
    convtest::DefaultSettings settings;
    korvtest::TempDir folder;
    const juce::File bad = folder.file("bad.gbr");
    korvtest::writeFile(bad, "%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\nG12*\n");
    ResetProgram("G00 X9\n");
    ImportGerberOptions options;
    options.LoadFromSettings(theSettings);
    options.FileName = bad.getFullPathName();
    ASSERT_TRUE(StartGerber2GCode(options));
    ASSERT_TRUE(TheGerber2GCodeThread().waitForThreadToExit(10000));
    const ImportThread::Result result = TheGerber2GCodeThread().LastResult();
    EXPECT_EQ(6, result.state);
    EXPECT_EQ(juce::String("ERROR: G; line:5"), result.error);
    EXPECT_EQ("G00 X9\n", convtest::ProgramText(theProgram));

    // A good file replaces the program.
    const juce::File good = folder.file("good.gbr");
    korvtest::writeFile(good, "%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\n");
    options.FileName = good.getFullPathName();
    ASSERT_TRUE(StartGerber2GCode(options));
    ASSERT_TRUE(TheGerber2GCodeThread().waitForThreadToExit(10000));
    EXPECT_EQ(5, TheGerber2GCodeThread().LastResult().state);
    const std::string text = convtest::ProgramText(theProgram);
    EXPECT_EQ(text.rfind("%\n", 0), 0u);
    EXPECT_THAT(text, ::testing::HasSubstr("Isolation"));
    theSourceFilePath.Clear();
    ResetProgram("");
}

} // namespace
