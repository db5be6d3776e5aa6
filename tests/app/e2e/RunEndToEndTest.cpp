// A run on the simulated machine end to end, driven by the toolbar's Start,
// Pause, Stop and Emergency Stop buttons: the listing marks the line the
// simulator runs (the control socket's "line", numbered from 0 like the
// listing's rows) while it runs, paused, resumed, stopped and emergency
// stopped, and the machine, where it stands, is on that line's path; an
// emergency stop ends the run where the machine stands.
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::QueryNumber;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

// Twenty moves of 3 mm at 1 mm/s, each at a right angle to the one before
// (in one line the planner would join them): 3 s a line, so that a loaded
// machine's slow queries and clicks land in the line they aim at, and a run
// of a minute that the test stops long before its end.
// Line 0 sets the units and feed; move k (its line k) ends at ZigzagPoint(k).
constexpr int kMoves = 20;

struct XY {
    double x = 0.0, y = 0.0;
};

std::ostream& operator<<(std::ostream& out, const XY& p) { return out << "(" << p.x << ", " << p.y << ")"; }

double Distance(XY a, XY b) { return std::hypot(a.x - b.x, a.y - b.y); }

XY ZigzagPoint(int move)
{
    const double x = 3.0 * ((move + 1) / 2);
    const double y = (move % 4 == 2 || move % 4 == 3) ? 3.0 : 0.0;
    return {x, y};
}

std::string Zigzag()
{
    std::string text = "G21 G90 G1 F60\n";
    for (int move = 1; move <= kMoves; ++move) {
        const XY end = ZigzagPoint(move);
        const XY start = ZigzagPoint(move - 1);
        text += end.x != start.x ? "X" + std::to_string(static_cast<int>(end.x))
                                 : "Y" + std::to_string(static_cast<int>(end.y));
        text += "\n";
    }
    return text;
}

// How far the machine stands from the path of a program line (of its move;
// line 0 has none, so only its start point).
double DistanceFromLine(int line, XY at)
{
    const XY a = ZigzagPoint(std::max(0, line - 1));
    const XY b = ZigzagPoint(std::clamp(line, 0, kMoves));
    const double length = Distance(a, b);
    if (length == 0.0)
        return Distance(at, a);
    const double along = std::clamp(((at.x - a.x) * (b.x - a.x) + (at.y - a.y) * (b.y - a.y)) / (length * length),
                                    0.0, 1.0);
    return Distance(at, {a.x + along * (b.x - a.x), a.y + along * (b.y - a.y)});
}

// Where the machine stands in X and Y (read while it stands).
XY MachineXY(ProgramSession& program)
{
    return {QueryNumber(program, "posmachinex"), QueryNumber(program, "posmachiney")};
}

// A standing machine is on the path of the listing's line: within the
// blend a corner may round off.
constexpr double kOnPath = 0.3;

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
    const juce::File file = program.Root().getChildFile("zigzag.gcode");
    ASSERT_TRUE(file.replaceWithText(Zigzag()));
    ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitForReply("param _linecount", [](const std::string& r) {
        return juce::String(r).getDoubleValue() == kMoves + 1;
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
    std::optional<int> pausedLine;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return (pausedLine = AgreeingLine(program)).has_value(); }))
        << "line " << RunningLine(program).value_or(-1) << "; listing "
        << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;
    // The highlighted line is the move the machine stands on.
    const XY pausedAt = MachineXY(program);
    if (pausedLine) {
        EXPECT_LE(DistanceFromLine(*pausedLine, pausedAt), kOnPath) << *pausedLine << " at " << pausedAt;
    }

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
    const double stoppedAt = QueryNumber(program, "posmachinex");
    const XY stoppedXY = MachineXY(program);
    EXPECT_GT(Distance(stoppedXY, ZigzagPoint(kMoves)), 1e-6) << "the run ended before Stop";
    std::optional<int> stoppedLine;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return (stoppedLine = AgreeingLine(program)).has_value(); }))
        << "line " << RunningLine(program).value_or(-1) << "; listing "
        << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;
    if (stoppedLine) {
        EXPECT_LE(DistanceFromLine(*stoppedLine, stoppedXY), kOnPath) << *stoppedLine << " at " << stoppedXY;
    }

    // Start again, then the red Emergency Stop button: the machine stops at
    // once where it stands and the run is over.
    ASSERT_TRUE(ClickToolbar(program, "Start")) << program.Why();
    ASSERT_TRUE(program.WaitForReply("posmachinex", [&](const std::string& r) {
        return juce::String(r).getDoubleValue() > stoppedAt + 0.5 || juce::String(r).getDoubleValue() < stoppedAt - 0.5;
    })) << program.Why();
    // The e-stop is clicked early in a line the listing marks (from line 3
    // on the machine is back on the zigzag), seconds before the next.
    std::optional<int> lineBeforeHalt;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        lineBeforeHalt = AgreeingLine(program);
        if (!lineBeforeHalt || *lineBeforeHalt < 3)
            return false;
        const XY at = MachineXY(program);
        return DistanceFromLine(*lineBeforeHalt, at) <= kOnPath
               && Distance(at, ZigzagPoint(*lineBeforeHalt - 1)) <= 0.6;
    })) << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;
    ASSERT_TRUE(ClickToolbar(program, "Emergency Stop")) << program.Why();
    EXPECT_TRUE(program.WaitForReply("isestop", [](const std::string& r) { return r == "1"; })) << program.Why();
    EXPECT_TRUE(Stands(program)) << program.Why();
    const XY haltedAt = MachineXY(program);
    EXPECT_TRUE(program.WaitForItem("Layout_Main/Toolbar/Start", [](const UiItem& i) { return !i.Enabled(); }))
        << program.Why();
    EXPECT_EQ(Distance(MachineXY(program), haltedAt), 0.0);
    // The simulator reports no line once the e-stop ended the run; the
    // listing keeps the last it reported: the line the machine halted in.
    std::optional<int> haltedRow;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        const std::optional<UiSnapshot> ui = program.Ui("Comp_GCode");
        return ui && (haltedRow = HighlightedRow(*ui)).has_value();
    })) << program.Ui("Comp_GCode").value_or(UiSnapshot{}).raw;
    if (haltedRow && lineBeforeHalt) {
        EXPECT_EQ(*haltedRow, *lineBeforeHalt);
        EXPECT_LE(DistanceFromLine(*haltedRow, haltedAt), kOnPath) << *haltedRow << " at " << haltedAt;
    }

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
