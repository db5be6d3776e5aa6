// The MDI line end to end, as a machinist uses it on the simulated machine:
// a click on the line under the listing, a G-code line typed and Return
// moves the machine there; the line then stands in the history that Up
// opens, where Return puts it back into the line; the history outlives the
// program.
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::QueryNumber;
using korvtest::e2e::UiItem;
namespace Xdo = korvtest::e2e::Xdo;

constexpr const char* kMdiLine = "Comp_GCode/Comp_MDI";
constexpr const char* kHistoryRow = "MDI History/RowComponent";

// The work position reads x, y (bounded wait).
bool ReachesXY(ProgramSession& program, double x, double y)
{
    return korvtest::e2e::WaitUntil([&] {
        return std::abs(QueryNumber(program, "posx") - x) < 1e-6 && std::abs(QueryNumber(program, "posy") - y) < 1e-6;
    });
}

bool LineShows(ProgramSession& program, const std::string& text)
{
    return program.WaitUntilUi(kMdiLine, [&](const UiItem& i) { return i.text == text; });
}

// Clicks the MDI line until it has the keyboard.
bool FocusMdiLine(ProgramSession& program)
{
    return program.ClickItemUntil(kMdiLine, [&] {
        const std::optional<korvtest::e2e::UiSnapshot> ui = program.Ui(kMdiLine);
        const UiItem* line = ui ? ui->Find(kMdiLine) : nullptr;
        return line != nullptr && line->Focused();
    });
}

} // namespace

TEST(MdiEndToEnd, ATypedLineMovesTheMachineAndStandsInTheHistory)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(program.FocusMainWindow());
    ASSERT_TRUE(ReachesXY(program, 0.0, 0.0)) << QueryNumber(program, "posx") << " " << QueryNumber(program, "posy");

    ASSERT_TRUE(FocusMdiLine(program)) << program.Why();
    ASSERT_TRUE(Xdo::Type("G0 X5 Y3"));
    ASSERT_TRUE(LineShows(program, "G0 X5 Y3")) << program.Why();
    ASSERT_TRUE(Xdo::Key("Return"));
    EXPECT_TRUE(ReachesXY(program, 5.0, 3.0)) << QueryNumber(program, "posx") << " " << QueryNumber(program, "posy") << "\n"
                                              << program.Output();
    // Run, the line is empty again.
    EXPECT_TRUE(LineShows(program, "")) << program.Why();

    // Up on the line opens the history, which holds the line; Return there
    // puts it back into the line.
    ASSERT_TRUE(FocusMdiLine(program)) << program.Why();
    ASSERT_TRUE(Xdo::Key("Up"));
    const std::optional<UiItem> row = program.WaitForItem(kHistoryRow, [](const UiItem& i) {
        return i.text == "G0 X5 Y3";
    });
    ASSERT_TRUE(row) << program.Why();
    ASSERT_TRUE(Xdo::Key("Return"));
    EXPECT_TRUE(LineShows(program, "G0 X5 Y3")) << program.Why();
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        const std::optional<korvtest::e2e::UiSnapshot> ui = program.Ui("MDI History");
        return ui && ui->items.empty();
    })) << "the history stayed open";

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
    const juce::String settings = program.Profile().getChildFile("Settings.settings").loadFileAsString();
    EXPECT_TRUE(settings.contains("mdiHistoryCount") && settings.contains("G0 X5 Y3")) << settings;
}
