// The reference exports of tests/data/converters/export, made by export-run
// and checked with outside tools by check_references.py there (ezdxf,
// admesh, numpy-stl, scipy, and gcode-run for the CSV points): every export
// of the same programs must give the same bytes.
#include "converters/ConverterTestSupport.h"
#include "converters/export/HeadlessExport.h"

#include <gtest/gtest.h>

TEST(ExportGolden, ProgramsExportToTheCheckedReferenceFiles)
{
    const juce::File folder = korvtest::dataDir().getChildFile("converters/export");
    korvtest::TempDir tmp;
    for (const char* name : {"toolpath", "surface"}) {
        for (const char* format : {"csv", "dxf", "stl"}) {
            const juce::String file = juce::String(name) + "." + format;
            const juce::File target = tmp.file(file);
            const HeadlessExportResult result =
                RunExportHeadless(folder.getChildFile(juce::String(name) + ".gcode"), format, target, juce::File());
            ASSERT_TRUE(result.succeeded) << file << ": " << result.error;
            const std::string expected = korvtest::readFile(folder.getChildFile(file));
            const std::string actual = korvtest::readFile(target);
            ASSERT_FALSE(expected.empty()) << file;
            EXPECT_TRUE(expected == actual) << file << ": " << convtest::FirstDifference(expected, actual);
        }
    }
    theProgram.Clear();
    theProgram.BuildLineIndex();
}
