// Every program in tests/data/interpreter/golden runs through the same code
// as gcode-run and must give exactly its expected record lines (NAME.jsonl)
// and, for the programs that fail, exactly the expected error text
// (NAME.err). A folder NAME.profile beside a program is its profile.
//
// KORV_UPDATE_GOLDEN=1 rewrites the expected files from the current output;
// check_golden.py in the folder then has to confirm their numbers.
#include "interpreter/run/HeadlessRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

juce::File GoldenFolder()
{
    return korvtest::dataDir().getChildFile("interpreter/golden");
}

struct GoldenOutput {
    std::string lines;
    Interpreter::HeadlessRunResult run;
};

GoldenOutput RunGolden(const juce::File& program)
{
    Interpreter::HeadlessRunOptions options;
    const juce::File profile = program.getSiblingFile(program.getFileNameWithoutExtension() + ".profile");
    if (profile.isDirectory())
        options.profileFolder = profile;
    GoldenOutput out;
    out.run = Interpreter::RunProgramHeadless(program, options,
                                              [&](const std::string& line) { out.lines += line + "\n"; });
    out.lines += out.run.SummaryJson() + "\n";
    return out;
}

bool UpdateWanted()
{
    const char* value = std::getenv("KORV_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    juce::StringArray e = juce::StringArray::fromLines(juce::String(expected));
    juce::StringArray a = juce::StringArray::fromLines(juce::String(actual));
    for (int i = 0; i < std::max(e.size(), a.size()); ++i) {
        if (e[i] != a[i])
            return "line " + std::to_string(i + 1) + "\n  expected: " + e[i].toStdString() +
                   "\n  actual:   " + a[i].toStdString();
    }
    return "no difference";
}

} // namespace

TEST(GoldenPrograms, EveryProgramGivesItsExpectedRecords)
{
    const juce::Array<juce::File> programs =
        GoldenFolder().findChildFiles(juce::File::findFiles, false, "*.gcode");
    ASSERT_GE(programs.size(), 10) << GoldenFolder().getFullPathName();
    for (const juce::File& program : programs) {
        SCOPED_TRACE(program.getFileName().toStdString());
        const GoldenOutput out = RunGolden(program);
        const juce::File expectedFile = program.withFileExtension("jsonl");
        const juce::File errorFile = program.withFileExtension("err");
        if (UpdateWanted()) {
            korvtest::writeFile(expectedFile, out.lines);
            if (out.run.Failed())
                korvtest::writeFile(errorFile, out.run.errorText.toStdString() + "\n");
            continue;
        }
        ASSERT_TRUE(expectedFile.existsAsFile());
        const std::string expected = korvtest::readFile(expectedFile);
        EXPECT_EQ(expected, out.lines) << FirstDifference(expected, out.lines);
        EXPECT_EQ(out.run.Failed(), errorFile.existsAsFile());
        if (errorFile.existsAsFile()) {
            EXPECT_EQ(korvtest::readFile(errorFile), out.run.errorText.toStdString() + "\n");
        }
    }
}

TEST(GoldenPrograms, ErrorProgramsNameTheFailingLine)
{
    const GoldenOutput out = RunGolden(GoldenFolder().getChildFile("error_arc_radius.gcode"));
    EXPECT_EQ(out.run.result, 1);
    EXPECT_TRUE(out.run.errorText.startsWith("Arc radius is too small to reach end position"));
    EXPECT_TRUE(out.run.errorText.contains("Line (4):\nG2 X10 Y0 R4"));
}

TEST(GoldenPrograms, MissingProgramFailsWithoutRecords)
{
    const GoldenOutput out = RunGolden(GoldenFolder().getChildFile("no such program.gcode"));
    EXPECT_TRUE(out.run.Failed());
    EXPECT_EQ(out.run.recordCount, 0);
    EXPECT_EQ(out.run.errorText, "Unable to open file");
}
