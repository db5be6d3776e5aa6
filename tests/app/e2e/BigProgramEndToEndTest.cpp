// A big program opened in the running program: the file is read and
// previewed off the message thread, so the window answers throughout: the
// listing shows the rows while the preview is still being made, the menus
// open, no overlay covers the toolbar and the Emergency Stop button takes
// its click. A second file opened while the first is read replaces it.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;

// A CAM-like program of `lines` lines: feed moves and arcs on a surface,
// Z steps; with `endless`, a loop at the end that never finishes, so that
// its preview is still being made whatever the machine's speed.
juce::File WriteProgram(const juce::File& file, int lines, bool endless)
{
    std::FILE* out = std::fopen(file.getFullPathName().toRawUTF8(), "w");
    if (out == nullptr)
        return {};
    std::fputs("G21 G90 G17 F1200\n", out);
    double x = 0, y = 0;
    for (int i = 1; i < lines - 8; ++i) {
        const int kind = i % 7;
        if (kind == 3) {
            std::fprintf(out, "G2 X%.3f Y%.3f I0.400 J0\n", x + 0.8, y);
            x += 0.8;
        } else if (kind == 5) {
            std::fprintf(out, "G3 X%.3f Y%.3f I-0.300 J0.100\n", x - 0.6, y + 0.2);
            x -= 0.6;
            y += 0.2;
        } else if (i % 1000 == 0) {
            std::fprintf(out, "G1 Z%.3f\n", -0.001 * (i / 1000 % 50));
        } else {
            x += 0.05 + 0.01 * (i % 3);
            y += (i % 2 != 0) ? 0.013 : -0.011;
            std::fprintf(out, "G1 X%.3f Y%.3f\n", x, y);
        }
    }
    if (endless)
        std::fputs("#1=0\no1 while [1]\nG1 X[#1 MOD 50] Y1\n#1=[#1+1]\no1 endwhile\n", out);
    else
        std::fputs("G0 Z5\nG0 X0 Y0\nG0 Z10\nG0 Z11\nG0 Z12\n", out);
    std::fputs("G0 Z20\nG0 Z21\nM30\n", out);
    std::fclose(out);
    return file;
}

ProgramSession::Options WithoutPreviewLimits()
{
    ProgramSession::Options options;
    options.settings = {"<displayLineLimit>0</displayLineLimit>", "<displayTimeLimit>0</displayTimeLimit>",
                        "<displayLoopLimit>0</displayLoopLimit>"};
    return options;
}

bool ReplyIs(ProgramSession& program, const std::string& query, const std::string& value)
{
    return program.WaitForReply(query, [&](const std::string& r) { return r == value; });
}

} // namespace

TEST(BigProgramEndToEnd, WhileABigProgramOpensStopEStopAndTheMenusAnswer)
{
    KORV_REQUIRE_E2E();
    ProgramSession program(WithoutPreviewLimits());
    ASSERT_TRUE(program.Start()) << program.Why();
    constexpr int kLines = 1000000;
    const juce::File file = WriteProgram(program.Root().getChildFile("big.nc"), kLines, true);
    ASSERT_TRUE(file.existsAsFile());

    ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
    // The listing stands as soon as the text is indexed, while the endless
    // preview is still being made.
    ASSERT_TRUE(ReplyIs(program, "linecount", std::to_string(kLines))) << program.Why();
    ASSERT_TRUE(program.WaitUntilUi("Comp_GCode/RowComponent", [](const UiItem& i) {
        return i.text.rfind("1: G21 G90 G17 F1200", 0) == 0;
    })) << program.Why();

    // No overlay covers the window: the toolbar's Stop is reachable, and a
    // menu opens and takes its click.
    EXPECT_TRUE(program.WaitUntilUi("Layout_Main/Toolbar/Stop", [](const UiItem& i) { return i.Reachable(); }))
        << program.Why();
    EXPECT_TRUE(korvtest::e2e::ChooseMenuItem(program, "View", "Top View")) << program.Why();

    // The preview has not finished (it never does): what answered, answered
    // while it was being made.
    const std::optional<double> previewed = program.Control().Param("_linecount");
    ASSERT_TRUE(previewed.has_value());
    EXPECT_EQ(*previewed, 0.0) << "the preview ended before the window was tried";

    // The red button engages the emergency stop, which also stops the
    // preview being made ("Abort!").
    ASSERT_TRUE(program.ClickItem("Layout_Main/Toolbar/Emergency Stop")) << program.Why();
    EXPECT_TRUE(ReplyIs(program, "isestop", "1")) << program.Why();
    EXPECT_TRUE(program.ClickItem("Abort!/OK")) << program.Why();
    EXPECT_EQ(program.Control().Ask("linecount").value_or(""), std::to_string(kLines)) << "the text stays";

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(BigProgramEndToEnd, ASecondFileOpenedWhileTheFirstIsReadReplacesIt)
{
    KORV_REQUIRE_E2E();
    ProgramSession program(WithoutPreviewLimits());
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::File big = WriteProgram(program.Root().getChildFile("big.nc"), 1000000, false);
    const juce::File small = program.Root().getChildFile("small.nc");
    ASSERT_TRUE(small.replaceWithText("G21 G90\nG0 X1 Y1\nG1 X5 F600\nM30\n"));

    ASSERT_TRUE(program.Control().Send("open " + big.getFullPathName().toStdString()));
    ASSERT_TRUE(program.Control().Send("open " + small.getFullPathName().toStdString()));
    // The small program's preview has finished (its four lines executed)...
    ASSERT_TRUE(program.WaitForReply("param _linecount", [](const std::string& r) {
        return juce::String(r).getDoubleValue() == 4.0;
    })) << program.Why();
    EXPECT_TRUE(ReplyIs(program, "linecount", "4")) << program.Why();
    // ...and the big file's read, had it finished after all, replaced nothing.
    ASSERT_TRUE(program.WaitUntilUi("Comp_GCode/RowComponent", [](const UiItem& i) { return i.text == "4: M30"; }))
        << program.Why();
    EXPECT_EQ(program.Control().Ask("linecount").value_or(""), "4");
    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
