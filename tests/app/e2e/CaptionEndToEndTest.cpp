// The caption the main window's title bar draws names the program it holds:
// after an open and after a later start that hands its file over, the
// caption as drawn (the "ui" query reports what the title bar drew last)
// names the new file, not the one loaded before. (An import: the import
// end-to-end tests.)
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;

bool CaptionNames(ProgramSession& program, const juce::File& file)
{
    return program.WaitUntilUi("main", [&](const UiItem& window) {
        return window.path == "main"
               && korvtest::e2e::CaptionNames(window.text, program.Title().toStdString(),
                                              file.getFullPathName().toStdString());
    });
}

bool Listed(ProgramSession& program, const std::string& firstRow)
{
    return program.WaitUntilUi("Comp_GCode/RowComponent", [&](const UiItem& row) { return row.text == firstRow; });
}

} // namespace

TEST(CaptionEndToEnd, AHandedOverFileIsNamedInTheDrawnCaption)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::File first = program.Root().getChildFile("first.nc");
    const juce::File second = program.Root().getChildFile("second.nc");
    ASSERT_TRUE(first.replaceWithText("(first)\nG0 X1 Y1\nM30\n"));
    ASSERT_TRUE(second.replaceWithText("(second)\nG0 X2 Y2\nG1 X3 F600\nM30\n"));

    ASSERT_TRUE(program.Control().Send("open " + first.getFullPathName().toStdString()));
    ASSERT_TRUE(Listed(program, "1: (first)")) << program.Why();
    EXPECT_TRUE(CaptionNames(program, first)) << program.Why();

    const korvtest::RunResult handOver = program.HandOver({second.getFullPathName().toStdString()});
    ASSERT_EQ(handOver.exitCode, 0) << handOver.output;
    ASSERT_TRUE(Listed(program, "1: (second)")) << program.Why() << program.Output();
    EXPECT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "4"; })) << program.Why();
    EXPECT_TRUE(CaptionNames(program, second)) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
