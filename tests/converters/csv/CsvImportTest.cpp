// CSV point import: tokens, axis letters, the points written, bad input,
// and the import through its worker thread and the headless import tool.
#include "hooks/MainFormHooks.h"
#include "converters/ConverterTestSupport.h"
#include "converters/csv/CSV2GCodeThread.h"
#include "converters/csv/CsvImport.h"
#include "converters/threads/HeadlessImport.h"

#include <gmock/gmock.h>

namespace {

// Runs the text conversion alone, with no file and no worker thread, and returns the program as
// text with "\n" after each line. The text comes back on failure too, so a caller that expects a
// refusal must look at ok and error, which are both optional.
std::string Convert(const std::string& text, bool* ok = nullptr, juce::String* error = nullptr)
{
    Interpreter::LineListCls program;
    juce::String reason;
    const bool done = CsvImport::TextToGCode(text, program, reason);
    if (ok != nullptr)
        *ok = done;
    if (error != nullptr)
        *error = reason;
    return convtest::ProgramText(program);
}

// Each case pins a whole program, so a stray or missing word fails it. In the first case the point
// 0 0 0 writes no line because the axes start at zero, 10 0 0 changes X alone, and 10 10 repeats X
// and so writes only Y10.0.
TEST(CsvImport, PointsBecomeFeedMovesOfTheChangedAxes)
{
    struct Case {
        const char* text;
        const char* program; // between the two "%" lines
    };
    const Case cases[] = {
        {"0 0 0\n10 0 0\n10 10\n", "G01 X10.0\nG01 Y10.0\n"},
        {"Y5;X2\n", "G01 X2.0 Y5.0\n"},                    // letters override the position
        {"X1 2 3\n", "G01 X1.0 Y2.0 Z3.0\n"},              // later tokens count by position
        {"X;Y;Z\n4;5;6\n", "G01 X4.0 Y5.0 Z6.0\n"},        // a header changes nothing
        {"# 7 7\n1 1\n", "G01 X1.0 Y1.0\n"},               // comments are skipped
        {"1,5 2,5\n", "G01 X1.0 Y2.0\n"},                  // a decimal comma ends the number
        {"1 2 3 4 5 6 7 8 9 10\n", "G01 X1.0 Y2.0 Z3.0 A4.0 B5.0 C6.0 U7.0 V8.0 W9.0\n"},
        {"  1\t\t2 ;; 3\r\nx4 y5\rw-1e1\n", "G01 X1.0 Y2.0 Z3.0\nG01 X4.0 Y5.0\nG01 W-10.0\n"},
        {"1 2\n1.000000000001 2\n", "G01 X1.0 Y2.0\n"},    // within 1e-11: the same point
        {"5 .5 -.5 +1\n", "G01 X5.0 Y0.5 Z-0.5 A1.0\n"},
        {"Xa Y- 3\n", "G01 Z3.0\n"},                       // "a" is no number; "-" reads 0
        {"0x10 7\n", "G01 Y7.0\n"},                        // no hexadecimal: 0 stays 0
    };
    for (const Case& c : cases) {
        // Starts at the opposite of the expected value, so the check below can only pass on what
        // the conversion reported.
        bool ok = false;
        juce::String error;
        const std::string program = Convert(c.text, &ok, &error);
        EXPECT_TRUE(ok) << c.text << ": " << error;
        EXPECT_EQ(std::string("%\n") + c.program + "%\n", program) << c.text;
    }
}

TEST(CsvImport, ALongLineIsReadWhole)
{
    // The point's last tokens lie far beyond any line buffer.
    const std::string line = "1" + std::string(600000, ' ') + "X7 Y8\n";
    // The leading 1 takes X by position and X7 then overrides it. A line cut short in the blanks
    // would give X1.0 and no Y.
    EXPECT_EQ("%\nG01 X7.0 Y8.0\n%\n", Convert(line));
}

TEST(CsvImport, BadInputIsRefusedWithAReason)
{
    struct Case {
        std::string text;
        const char* reason;
    };
    // The binary case passes its length, 7, because a string built from the bare literal would end
    // at the zero byte and hold only the valid point "1 2".
    const Case cases[] = {
        {"", "empty"},
        {std::string("1 2\n\0\x01\x02", 7), "binary"},
        {"# only a comment\nX;Y\n", "no points"},
        {"1e300 2\n", "out of range"},
        {"nan inf\n", "no points"}, // words are no numbers
        {std::string(15 * 1024 * 1024, '1'), "out of range"}, // a 15 MB number
    };
    for (const Case& c : cases) {
        bool ok = true;
        juce::String error;
        Convert(c.text, &ok, &error);
        EXPECT_FALSE(ok) << c.reason;
        EXPECT_THAT(error.toStdString(), ::testing::HasSubstr(c.reason));
        // Matters most for the 15 MB number, which would otherwise be repeated in full in the
        // message.
        EXPECT_LT(error.length(), 120) << c.reason; // a value is shown cut to a readable length
    }
}

TEST(CsvImport, ALineOfAnyLengthIsReadWhole)
{
    // Beyond 16 MB, and beyond the 256 KB marks where the program store
    // cuts its text.
    const std::string line = "X1" + std::string(17 * 1024 * 1024, ' ') + "Y2\n3 4\n";
    EXPECT_EQ("%\nG01 X1.0 Y2.0\nG01 X3.0 Y4.0\n%\n", Convert(line));
}

TEST(CsvImport, TheFileIsReadFromItsPath)
{
    korvtest::TempDir folder;
    const juce::File file = folder.file("pts.csv");
    korvtest::writeFile(file, "3 4\n");
    Interpreter::LineListCls program;
    juce::String error;
    EXPECT_TRUE(ConvertCSV(file.getFullPathName(), program, error)) << error;
    EXPECT_EQ("%\nG01 X3.0 Y4.0\n%\n", convtest::ProgramText(program));
    // A spreadsheet's "UTF-8 CSV" starts with a byte-order mark.
    const juce::File marked = folder.file("marked.csv");
    // The literal is split after the mark because a hexadecimal escape takes every hex digit that
    // follows, so "\xBF3" would be read as one escape.
    korvtest::writeFile(marked, "\xEF\xBB\xBF" "3 4 5\n6 7\n");
    Interpreter::LineListCls fromMarked;
    EXPECT_TRUE(ConvertCSV(marked.getFullPathName(), fromMarked, error)) << error;
    EXPECT_EQ("%\nG01 X3.0 Y4.0 Z5.0\nG01 X6.0 Y7.0\n%\n", convtest::ProgramText(fromMarked));
    Interpreter::LineListCls other;
    EXPECT_FALSE(ConvertCSV(folder.file("missing.csv").getFullPathName(), other, error));
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("Unable to open"));
    // The path exists here, unlike the missing file above, but it still can't be read as points.
    EXPECT_FALSE(ConvertCSV(folder.dir().getFullPathName(), other, error)); // a folder
}

TEST(CsvImportTool, TheGoldenPointFileGivesItsProgram)
{
    const juce::File points = korvtest::dataDir().getChildFile("converters/csv/points.csv");
    // No kind is passed, so the import has to find it from the .csv extension.
    const HeadlessImportResult result = RunImportHeadless(points, {}, {});
    ASSERT_TRUE(result.Finished()) << result.error;
    // The golden file is points.gcode beside the input. When it is being rewritten this comparison
    // holds by itself, and the interpreter run below still tests the program.
    convtest::ExpectGolden(points.withFileExtension("gcode"), result.program);
    EXPECT_EQ(points.getFullPathName(), theSourceFilePath.Get());
    // The program runs through the interpreter to its end at the last point.
    const convtest::InterpretedProgram run = convtest::Interpret(result.program);
    EXPECT_EQ(-1, run.result) << run.errorText;
    ASSERT_FALSE(run.points.empty());
    EXPECT_DOUBLE_EQ(10.0, run.points.back().position.X);
    EXPECT_DOUBLE_EQ(2.5, run.points.back().position.Y);
    // The import leaves its path and program in globals that the other tests share, so both are
    // emptied. The line index is rebuilt after the text changes.
    theSourceFilePath.Clear();
    theProgram.Clear();
    theProgram.BuildLineIndex();
}

TEST(CsvImportTool, AFailedImportKeepsThePreviousProgramAndTellsWhy)
{
    korvtest::TempDir folder;
    const juce::File empty = folder.file("empty.csv");
    korvtest::writeFile(empty, "");
    theProgram.Clear();
    // Stands for a program loaded earlier; 7 is its length in bytes with the newline.
    theProgram.SetText("G00 X9\n", 7);
    theProgram.BuildLineIndex();
    const HeadlessImportResult result = RunImportHeadless(empty, "csv", {});
    // State 6 is a failed import; the thread test below sees 5 after a successful one.
    EXPECT_EQ(6, result.state);
    EXPECT_THAT(result.error.toStdString(), ::testing::HasSubstr("empty"));
    // The result stays empty although theProgram still holds the earlier text, so a caller can't
    // take the old program for the new import.
    EXPECT_TRUE(result.program.empty());
    ASSERT_FALSE(result.messages.empty()); // the reason went to the log too
    EXPECT_THAT(result.messages.back().toStdString(), ::testing::HasSubstr("CSV2GCode"));
    EXPECT_EQ("G00 X9\n", convtest::ProgramText(theProgram));
    theProgram.Clear();
    theProgram.BuildLineIndex();
}

TEST(CsvImportTool, KindsFromTheExtension)
{
    // The upper-case extension checks that letter case doesn't matter.
    EXPECT_EQ(juce::String("csv"), ImportKindOfFile(juce::File("/a/b.CSV")));
    EXPECT_EQ(juce::String("gerber"), ImportKindOfFile(juce::File("/a/b.gtl")));
    EXPECT_EQ(juce::String("hpgl"), ImportKindOfFile(juce::File("/a/b.plt")));
    EXPECT_EQ(juce::String("drill"), ImportKindOfFile(juce::File("/a/b.drl")));
    EXPECT_EQ(juce::String("dxf"), ImportKindOfFile(juce::File("/a/b.dxf")));
    EXPECT_EQ(juce::String(), ImportKindOfFile(juce::File("/a/b.nc")));
    const HeadlessImportResult result = RunImportHeadless(juce::File("/a/b.nc"), {}, {});
    // With no kind given and none known for .nc, the state is 0 and not the 6 of a conversion that
    // ran and failed; the error text still gives a reason.
    EXPECT_EQ(0, result.state);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(CsvImportThread, StartReplacesTheProgramOnSuccessOnly)
{
    convtest::DefaultSettings settings;
    korvtest::TempDir folder;
    const juce::File good = folder.file("good.csv");
    korvtest::writeFile(good, "1 2 3\n");
    theProgram.Clear();
    theProgram.SetText("G00 X9\n", 7);
    theProgram.BuildLineIndex();

    // The start succeeds even for a missing file, since the file's failure shows only in the
    // worker's result. This import comes first so that the earlier program is still there to be
    // kept.
    ASSERT_TRUE(StartCSV2GCode(folder.file("missing.csv").getFullPathName()));
    // LastResult and theProgram are read only once the worker has ended; the wait is bounded at 10
    // seconds so that a stuck worker fails the test.
    ASSERT_TRUE(TheCSV2GCodeThread().waitForThreadToExit(10000));
    EXPECT_EQ(6, TheCSV2GCodeThread().LastResult().state);
    EXPECT_EQ("G00 X9\n", convtest::ProgramText(theProgram));

    ASSERT_TRUE(StartCSV2GCode(good.getFullPathName()));
    ASSERT_TRUE(TheCSV2GCodeThread().waitForThreadToExit(10000));
    EXPECT_EQ(5, TheCSV2GCodeThread().LastResult().state);
    EXPECT_EQ("%\nG01 X1.0 Y2.0 Z3.0\n%\n", convtest::ProgramText(theProgram));
    // The source path is checked after the successful import, where it must name the file the new
    // program came from.
    EXPECT_EQ(good.getFullPathName(), theSourceFilePath.Get());
    theProgram.Clear();
    theProgram.BuildLineIndex();
    theSourceFilePath.Clear();
}

} // namespace
