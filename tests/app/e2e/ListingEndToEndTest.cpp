// The program end to end: a program opened in the running program shows
// its lines in the listing and is previewed; a click on a row of the
// listing selects that line.
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
using korvtest::e2e::UiDump;

const char* const kSquare = "G21 G90\nG0 X0 Y0\nG1 X10 F600\nG1 Y10\nG1 X0\nG1 Y0\n";

// The listing's rows on the screen, top to bottom.
std::vector<UiItem> ListingRows(const UiSnapshot& ui)
{
    std::vector<UiItem> rows;
    for (const UiItem* item : ui.FindAll("Comp_GCode/RowComponent"))
        if (item->text.find(':') != std::string::npos)
            rows.push_back(*item);
    std::sort(rows.begin(), rows.end(), [](const UiItem& a, const UiItem& b) { return a.y < b.y; });
    return rows;
}

} // namespace

TEST(ListingEndToEnd, AnOpenedProgramIsListedAndPreviewedAndARowClickSelectsItsLine)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::File file = program.Root().getChildFile("square.gcode");
    ASSERT_TRUE(file.replaceWithText(kSquare));

    ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "6"; })) << program.Why();
    // The preview's own count arrives once the preview thread has run.
    ASSERT_TRUE(program.WaitForReply("param _linecount", [](const std::string& r) {
        return juce::String(r).getDoubleValue() == 6.0;
    })) << program.Why();

    // Every line of the program is a row of the listing, in order.
    std::vector<UiItem> rows;
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] {
        const auto ui = program.Ui();
        rows = ui ? ListingRows(*ui) : std::vector<UiItem>{};
        return rows.size() >= 6 && rows[0].text == "1: G21 G90";
    })) << program.Ui().value_or(UiSnapshot{}).raw;
    EXPECT_EQ(rows[2].text, "3: G1 X10 F600");
    EXPECT_EQ(rows[5].text, "6: G1 Y0");

    // A click on the fourth row selects it (and only it).
    ASSERT_TRUE(rows[3].Reachable()) << rows[3].path;
    ASSERT_TRUE(korvtest::e2e::Xdo::Click(rows[3].CentreX(), rows[3].CentreY()));
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        const auto ui = program.Ui();
        if (!ui)
            return false;
        const std::vector<UiItem> now = ListingRows(*ui);
        int selected = 0;
        for (const UiItem& row : now)
            selected += row.Has('s') ? 1 : 0;
        return now.size() >= 6 && selected == 1 && now[3].Has('s');
    })) << program.Ui().value_or(UiSnapshot{}).raw;

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
    EXPECT_EQ(korvtest::e2e::TeardownSteps(program.Output()), korvtest::e2e::FullTeardown()) << program.Output();
}

// After a click on a row, Ctrl+End selects the last line and shows it;
// Ctrl+Home the first.
TEST(ListingEndToEnd, CtrlEndAndCtrlHomeMoveToTheLastAndTheFirstLine)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    constexpr int kLines = 400;
    juce::String text;
    for (int i = 1; i < kLines; ++i)
        text << "G1 X" << i << " F600\n";
    text << "M30\n";
    const juce::File file = program.Root().getChildFile("long.gcode");
    ASSERT_TRUE(file.replaceWithText(text));
    ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "400"; })) << program.Why();

    const auto selectedRow = [&](const std::string& wanted) {
        return korvtest::e2e::WaitUntil([&] {
            const auto ui = program.Ui();
            if (!ui)
                return false;
            int selected = 0;
            bool found = false;
            for (const UiItem& row : ListingRows(*ui)) {
                selected += row.Has('s') ? 1 : 0;
                found = found || (row.Has('s') && row.text == wanted);
            }
            return found && selected == 1;
        });
    };
    std::vector<UiItem> rows;
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] {
        const auto ui = program.Ui();
        rows = ui ? ListingRows(*ui) : std::vector<UiItem>{};
        return rows.size() >= 3 && rows[0].text == "1: G1 X1 F600";
    })) << UiDump(program);
    ASSERT_TRUE(korvtest::e2e::Xdo::Click(rows[2].CentreX(), rows[2].CentreY()));
    ASSERT_TRUE(selectedRow("3: G1 X3 F600")) << UiDump(program);

    ASSERT_TRUE(korvtest::e2e::Xdo::Key("ctrl+End"));
    EXPECT_TRUE(selectedRow("400: M30")) << UiDump(program);
    ASSERT_TRUE(korvtest::e2e::Xdo::Key("ctrl+Home"));
    EXPECT_TRUE(selectedRow("1: G1 X1 F600")) << UiDump(program);

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
