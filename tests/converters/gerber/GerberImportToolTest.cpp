// The Gerber import as the import command and import-run run it: the worker
// thread, the options from the settings, and the program it leaves.
#include "../ConverterTestSupport.h"

#include "hooks/MainFormHooks.h"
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

// The small board written as one line (no line breaks at all, and with
// CR LF line ends) gives the same program as the board as it is written.
TEST(GerberImportTool, ABoardWithoutLineBreaksReadsLikeTheBoard)
{
    const juce::File board = korvtest::dataDir().getChildFile("converters/gerber/small.gbr");
    const std::string text = korvtest::readFile(board);
    std::string oneLine, crlf;
    for (const char c : text) {
        if (c != '\n')
            oneLine += c;
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    ASSERT_GT(oneLine.size(), 900u);
    korvtest::TempDir folder;
    for (const std::string& variant : {oneLine, crlf}) {
        const juce::File copy = folder.file("board.gbr");
        korvtest::writeFile(copy, variant);
        const HeadlessImportResult result = RunImportHeadless(copy, {}, {});
        ASSERT_TRUE(result.Finished()) << result.error;
        convtest::ExpectGolden(board.withFileExtension("gcode"), result.program);
    }
    theSourceFilePath.Clear();
    ResetProgram("");
}

// An aperture macro written over 20,000 lines, one circle a line as the
// finding's file has it, is read whole and flashed: a grid of 200 by 100
// dots 0.5 mm apart, each of which gets its own contour.
TEST(GerberImportTool, AMacroOfManyLinesIsReadAndFlashed)
{
    std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%AMHC*\n";
    auto mm = [](int tenths) { return std::to_string(tenths * 5 / 10) + "." + std::to_string(tenths * 5 % 10); };
    for (int i = 0; i < 20000; ++i)
        text += "1,1,0.1," + mm(i % 200) + "," + mm(i / 200) + "*\n";
    text += "%\n%ADD10HC*%\nD10*\nX0Y0D03*\nM02*\n";
    korvtest::TempDir folder;
    const juce::File file = folder.file("macro.gbr");
    korvtest::writeFile(file, text);
    const HeadlessImportResult result = RunImportHeadless(file, {}, {});
    ASSERT_TRUE(result.Finished()) << result.error;
    const convtest::InterpretedProgram run = convtest::Interpret(result.program);
    EXPECT_EQ(-1, run.result) << run.errorText;
    double minX = 1e300, maxX = -1e300, maxY = -1e300;
    size_t plunges = 0;
    for (size_t i = 0; i < run.points.size(); ++i) {
        const auto& p = run.points[i];
        if (p.kind == 3 && p.position.Z < 0 && i > 0 && run.points[i - 1].position.Z >= 0)
            ++plunges;
        if (p.kind != 3)
            continue;
        minX = std::min(minX, p.position.X);
        maxX = std::max(maxX, p.position.X);
        maxY = std::max(maxY, p.position.Y);
    }
    EXPECT_EQ(plunges, 20000u);
    EXPECT_NEAR(minX, -0.05 - 0.1, 0.01);
    EXPECT_NEAR(maxX, 99.5 + 0.05 + 0.1, 0.01);
    EXPECT_NEAR(maxY, 49.5 + 0.05 + 0.1, 0.01);
    theSourceFilePath.Clear();
    ResetProgram("");
}

// What the drawing uses and the importer does not build is named with its
// line in the log (import-run prints it) and in the program's comments;
// step and repeat is built.
TEST(GerberImportTool, LeftOutItemsAreNamedWithTheirLines)
{
    korvtest::TempDir folder;
    const juce::File file = folder.file("board.gbr");
    korvtest::writeFile(file, "%FSLAX24Y24*%\n%MOMM*%\n%MIA1B0*%\n%SFA2B2*%\n%IR90*%\n%ADD10C,1*%\nD10*\n"
                              "%SRX2Y1I5J0*%\nX0Y0D03*\n%SR*%\n%KOC*%\nX0Y20000D03*\n%IPNEG*%\nM02*\n");
    const HeadlessImportResult result = RunImportHeadless(file, {}, {});
    ASSERT_TRUE(result.Finished()) << result.error;
    const std::vector<std::string> expected{"mirror image (MI) left out; line:3", "scale factor (SF) left out; line:4",
                                            "image rotation (IR) left out; line:5", "knock-out (KO) left out; line:11",
                                            "negative image polarity (IP) left out; line:13"};
    for (const std::string& item : expected) {
        bool logged = false;
        for (const juce::String& message : result.messages)
            logged = logged || message.toStdString().find(item) != std::string::npos;
        EXPECT_TRUE(logged) << item;
    }
    for (const char* comment : {";Unsupported & deprecated code MI; line:3", ";Unsupported & deprecated code SF; line:4",
                                ";Unsupported & deprecated code IR; line:5", ";Unsupported & deprecated code KO; line:11",
                                ";Unsupported & deprecated code IP; line:13"})
        EXPECT_THAT(result.program, ::testing::HasSubstr(comment));
    EXPECT_THAT(result.program, ::testing::Not(::testing::HasSubstr("SR")));
    // Three pads: two copies of the repeated one, and the one after.
    size_t plunges = 0;
    for (size_t at = result.program.find("G01 Z-"); at != std::string::npos; at = result.program.find("G01 Z-", at + 1))
        ++plunges;
    EXPECT_EQ(plunges, 3u);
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
    EXPECT_EQ(juce::String("ERROR: G; line:5; unknown code G12"), result.error);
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
