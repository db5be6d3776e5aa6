// A run on the simulated machine end to end, driven by the toolbar's Start,
// Pause, Stop and Emergency Stop buttons: the listing marks the line the
// simulator runs (the control socket's "line", numbered from 0 like the
// listing's rows) while it runs, paused, resumed and stopped, and an
// emergency stop ends the run where the machine stands.
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

// Ten moves of 3 mm at 2 mm/s: a run of about 15 s.
const char* const kSlowLine = "G21 G90 G1 F120\nX3\nX6\nX9\nX12\nX15\nX18\nX21\nX24\nX27\nX30\n";

double Number(ProgramSession& program, const std::string& query)
{
    const std::optional<std::string> reply = program.Control().Ask(query);
    return reply ? juce::String(*reply).getDoubleValue() : std::nan("");
}

// The line the simulator runs, as the control socket answers it.
std::optional<int> RunningLine(ProgramSession& program)
{
    const std::optional<std::string> reply = program.Control().Ask("line");
    if (!reply || juce::String(*reply).trim().isEmpty())
        return std::nullopt;
    return juce::String(*reply).getIntValue();
}

// The listing's highlighted row, numbered from 0 (its text is "<n>: ...",
// n counted from 1); nothing when none or more than one is.
std::optional<int> HighlightedRow(const UiSnapshot& ui)
{
    std::optional<int> row;
    for (const UiItem* item : ui.FindAll("Comp_GCode/RowComponent"))
        if (item->Has('s') && item->text.find(':') != std::string::npos) {
            if (row)
                return std::nullopt;
            row = juce::String(item->text).upToFirstOccurrenceOf(":", false, false).getIntValue() - 1;
        }
    return row;
}

// The highlighted row is the line the simulator runs: read the line on both
// sides of the listing, so that a line that moves on in between does not
// count. The line, when they agreed.
std::optional<int> AgreeingLine(ProgramSession& program)
{
    const std::optional<int> before = RunningLine(program);
    const std::optional<UiSnapshot> ui = program.Ui("Comp_GCode");
    const std::optional<int> after = RunningLine(program);
    if (!before || !after || *before != *after || *before < 1 || !ui)
        return std::nullopt;
    const std::optional<int> row = HighlightedRow(*ui);
    return row && *row == *before ? row : std::nullopt;
}

bool Paused(ProgramSession& program, bool paused)
{
    return program.WaitForReply("ispause", [paused](const std::string& r) { return r == (paused ? "1" : "0"); });
}

bool Stands(ProgramSession& program)
{
    return program.WaitForReply("speed", [](const std::string& r) { return juce::String(r).getDoubleValue() == 0.0; });
}

bool Moves(ProgramSession& program)
{
    return program.WaitForReply("speed", [](const std::string& r) { return juce::String(r).getDoubleValue() > 0.0; });
}

// Clicks a toolbar button of the main window once it is enabled.
bool ClickToolbar(ProgramSession& program, const std::string& name)
{
    return program.ClickItem("Layout_Main/Toolbar/" + name);
}

} // namespace

TEST(RunEndToEnd, TheListingMarksTheSimulatorsLineThroughStartPauseResumeStopAndEmergencyStop)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::File file = program.Root().getChildFile("slow.gcode");
    ASSERT_TRUE(file.replaceWithText(kSlowLine));
    ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitForReply("param _linecount", [](const std::string& r) {
        return juce::String(r).getDoubleValue() == 11.0;
    })) << program.Why();

    // Start: while it runs, the highlighted row follows the simulator's
    // line (seen agree on several lines).
    ASSERT_TRUE(ClickToolbar(program, "Start")) << program.Why();
    ASSERT_TRUE(Moves(program)) << program.Why();
    std::set<int> agreed;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        if (const std::optional<int> line = AgreeingLine(program))
            agreed.insert(*line);
        return agreed.size() >= 2;
    })) << agreed.size() << " lines agreed; listing " << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;

    // Pause: the machine stands on a line, and that line is highlighted.
    ASSERT_TRUE(ClickToolbar(program, "Pause")) << program.Why();
    ASSERT_TRUE(Paused(program, true)) << program.Why();
    ASSERT_TRUE(Stands(program)) << program.Why();
    const double pausedAt = Number(program, "posmachinex");
    std::optional<int> pausedLine;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return (pausedLine = AgreeingLine(program)).has_value(); }))
        << "line " << RunningLine(program).value_or(-1) << "; listing "
        << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;
    // The paused line is the move the machine stands on: X3 is line 1, each
    // line 3 mm further.
    if (pausedLine)
        EXPECT_NEAR(pausedAt, 3.0 * *pausedLine, 3.0 + 1e-6) << *pausedLine;

    // Resume (Pause again): it moves on, the listing with it.
    ASSERT_TRUE(ClickToolbar(program, "Pause")) << program.Why();
    ASSERT_TRUE(Paused(program, false)) << program.Why();
    ASSERT_TRUE(Moves(program)) << program.Why();
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        const std::optional<int> line = AgreeingLine(program);
        return line && pausedLine && *line > *pausedLine;
    })) << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;

    // Stop: the machine stands before the end, Start is offered again, and
    // the listing still marks the line the machine stopped in.
    ASSERT_TRUE(ClickToolbar(program, "Stop")) << program.Why();
    ASSERT_TRUE(Stands(program)) << program.Why();
    ASSERT_TRUE(program.WaitForItem("Layout_Main/Toolbar/Start", [](const UiItem& i) { return i.Enabled(); }))
        << program.Why();
    const double stoppedAt = Number(program, "posmachinex");
    EXPECT_LT(stoppedAt, 30.0);
    if (const std::optional<int> line = RunningLine(program); line && *line >= 1) {
        const std::optional<UiSnapshot> ui = program.Ui("Comp_GCode");
        ASSERT_TRUE(ui);
        EXPECT_EQ(HighlightedRow(*ui), line) << ui->raw;
    }

    // Start again, then the red Emergency Stop button: the machine stops at
    // once where it stands and the run is over.
    ASSERT_TRUE(ClickToolbar(program, "Start")) << program.Why();
    ASSERT_TRUE(program.WaitForReply("posmachinex", [&](const std::string& r) {
        return juce::String(r).getDoubleValue() > stoppedAt + 0.5 || juce::String(r).getDoubleValue() < stoppedAt - 0.5;
    })) << program.Why();
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return AgreeingLine(program).has_value(); }))
        << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;
    ASSERT_TRUE(ClickToolbar(program, "Emergency Stop")) << program.Why();
    EXPECT_TRUE(program.WaitForReply("isestop", [](const std::string& r) { return r == "1"; })) << program.Why();
    EXPECT_TRUE(Stands(program)) << program.Why();
    const double haltedAt = Number(program, "posmachinex");
    EXPECT_TRUE(program.WaitForItem("Layout_Main/Toolbar/Start", [](const UiItem& i) { return !i.Enabled(); }))
        << program.Why();
    EXPECT_DOUBLE_EQ(Number(program, "posmachinex"), haltedAt);

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
