// The left column end to end, as a machinist uses it with mouse and keys on
// the simulated machine: the keyboard jogs (also after clicks on empty parts
// of the layout), the jog panel's title opens the jog buttons, which jog; a
// position panel's title zeroes its axis; the feed panel's buttons raise and
// reset the override.
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::QueryNumber;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

double MachineX(ProgramSession& program) { return QueryNumber(program, "posmachinex"); }

// Waits until the machine stands (its speed reads 0).
bool Stands(ProgramSession& program)
{
    return program.WaitForReply("speed", [](const std::string& r) { return juce::String(r).getDoubleValue() == 0.0; });
}

// Holds the keys until the machine's X has moved on by distance: true when
// it did while they were held, and the machine stood again once let go.
bool JogXByKeys(ProgramSession& program, const std::string& keys, double distance)
{
    const double from = MachineX(program);
    const bool moved = Xdo::HoldKeyUntil(keys, [&] { return MachineX(program) >= from + distance; });
    return moved && Stands(program);
}

struct ScreenPoint {
    int x, y;
};

// A point of the item's own empty part: below its last child.
std::optional<ScreenPoint> BelowLastChild(const UiSnapshot& ui, const UiItem& parent)
{
    int bottom = parent.y;
    for (const UiItem& item : ui.items)
        if (item.path.rfind(parent.path + "/", 0) == 0)
            bottom = std::max(bottom, item.y + item.h);
    if (parent.y + parent.h - bottom < 10)
        return std::nullopt;
    return ScreenPoint{parent.CentreX(), (bottom + parent.y + parent.h) / 2};
}

} // namespace

TEST(PanelsEndToEnd, KeyboardJogWorksAfterClicksOnEmptyPartsOfTheLayout)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(program.FocusMainWindow());
    ASSERT_TRUE(Stands(program)) << program.Why();
    ASSERT_TRUE(JogXByKeys(program, "ctrl+Right", 2.0)) << program.Why() << program.Output();

    // The empty part of the left toolbar, below its buttons.
    const std::optional<UiSnapshot> ui = program.Ui();
    ASSERT_TRUE(ui);
    const UiItem* toolbar = ui->Find("Layout_Main/Toolbar#2");
    ASSERT_NE(toolbar, nullptr) << ui->raw;
    const auto empty = BelowLastChild(*ui, *toolbar);
    ASSERT_TRUE(empty) << toolbar->path;
    ASSERT_TRUE(Xdo::Click(empty->x, empty->y));
    // A held key keeps jogging, also once the machine moves (its toolbar
    // buttons are disabled then), and keeps working afterwards.
    EXPECT_TRUE(JogXByKeys(program, "ctrl+Right", 5.0)) << program.Why();
    EXPECT_TRUE(JogXByKeys(program, "ctrl+Right", 2.0)) << program.Why();
    // A step key steps once.
    const double step = program.Control().Param("_jog_step").value_or(0.0);
    ASSERT_GT(step, 0.0);
    const double beforeStep = MachineX(program);
    ASSERT_TRUE(Xdo::Key("ctrl+shift+Right"));
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return std::abs(MachineX(program) - (beforeStep + step)) < 1e-6; }))
        << beforeStep << " -> " << MachineX(program);

    // Between the position tabs and the state tabs.
    const UiItem* positions = ui->Find("Layout_MainLeft/Comp_PositionTab");
    const UiItem* states = ui->Find("Layout_MainLeft/Comp_StateTab");
    ASSERT_TRUE(positions != nullptr && states != nullptr);
    ASSERT_GT(states->y, positions->y + positions->h) << "no gap between the tabs";
    ASSERT_TRUE(Xdo::Click(positions->CentreX(), positions->y + positions->h));
    EXPECT_TRUE(JogXByKeys(program, "ctrl+Right", 3.0)) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(PanelsEndToEnd, TheJogPanelsTitleOpensJogButtonsThatJog)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(program.ClickItem("Layout_MainLeft/jog/title")) << program.Why();
    // The jog block in its call-out box: X+ Step moves X by one step.
    const std::optional<UiItem> step = program.WaitForItem("Jog/X+ Step", [](const UiItem& i) {
        return i.Enabled() && i.Reachable();
    });
    ASSERT_TRUE(step) << program.Why();
    const double distance = program.Control().Param("_jog_step").value_or(0.0);
    ASSERT_GT(distance, 0.0);
    const double before = MachineX(program);
    ASSERT_TRUE(Xdo::Click(step->CentreX(), step->CentreY()));
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return std::abs(MachineX(program) - (before + distance)) < 1e-6; }))
        << before << " -> " << MachineX(program);

    // X+ jogs while it is held, pressed near its bottom edge, and stops
    // when let go.
    const std::optional<UiItem> plus = program.WaitForItem("Jog/X+");
    ASSERT_TRUE(plus) << program.Why();
    const double from = MachineX(program);
    EXPECT_TRUE(Xdo::HoldButtonUntil(plus->CentreX(), plus->y + plus->h - 2,
                                     [&] { return MachineX(program) >= from + 2.0; }))
        << program.Why();
    EXPECT_TRUE(Stands(program)) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(PanelsEndToEnd, APositionPanelsTitleZeroesItsAxis)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(program.Control().Send("mdi G0 X12.5 Y4"));
    ASSERT_TRUE(program.WaitForReply("posx", [](const std::string& r) { return juce::String(r).getDoubleValue() == 12.5; }))
        << program.Why();
    ASSERT_TRUE(Stands(program));
    ASSERT_TRUE(program.WaitUntilUi("positions1/X/value", [](const UiItem& i) { return i.text == "12.500"; }))
        << program.Why();

    // The work X panel's title button, clicked near its lower left corner.
    const std::optional<UiItem> title = program.WaitForItem("positions1/X/title", [](const UiItem& i) {
        return i.Enabled() && i.Reachable();
    });
    ASSERT_TRUE(title) << program.Why();
    ASSERT_TRUE(Xdo::Click(title->x + 3, title->y + title->h - 3));
    EXPECT_TRUE(program.WaitForReply("posx", [](const std::string& r) { return juce::String(r).getDoubleValue() == 0.0; }))
        << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("positions1/X/value", [](const UiItem& i) { return i.text == "0.000"; }))
        << program.Why();
    // The machine did not move and Y kept its work position.
    EXPECT_DOUBLE_EQ(MachineX(program), 12.5);
    EXPECT_DOUBLE_EQ(QueryNumber(program, "posy"), 4.0);

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(PanelsEndToEnd, TheFeedPanelsButtonsRaiseAndResetTheOverride)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    // At 100 % the controls are hidden; the title button shows them.
    const std::optional<UiSnapshot> first = program.Ui();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Find("feed/increase"), nullptr);
    ASSERT_TRUE(program.ClickItem("feed/title")) << program.Why();
    const std::optional<UiItem> increase = program.WaitForItem("feed/increase", [](const UiItem& i) {
        return i.Enabled() && i.Reachable();
    });
    ASSERT_TRUE(increase) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("feed/percent", [](const UiItem& i) { return i.text == "100.0%"; }));

    // Increase clicked near its bottom edge, twice.
    ASSERT_TRUE(Xdo::Click(increase->CentreX(), increase->y + increase->h - 2));
    EXPECT_TRUE(program.WaitUntilUi("feed/percent", [](const UiItem& i) { return i.text == "110.0%"; }))
        << program.Why();
    ASSERT_TRUE(Xdo::Click(increase->x + 2, increase->y + increase->h - 2));
    EXPECT_TRUE(program.WaitUntilUi("feed/percent", [](const UiItem& i) { return i.text == "120.0%"; }))
        << program.Why();
    // The override the engine reads.
    EXPECT_NEAR(program.Control().Param("_ovrd_speedfeed").value_or(0.0), 1.2, 1e-9);
    ASSERT_TRUE(program.ClickItem("feed/reset")) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("feed/percent", [](const UiItem& i) { return i.text == "100.0%"; }))
        << program.Why();
    EXPECT_NEAR(program.Control().Param("_ovrd_speedfeed").value_or(0.0), 1.0, 1e-9);

    // The title button hides them again.
    ASSERT_TRUE(program.ClickItem("feed/title")) << program.Why();
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        const std::optional<UiSnapshot> ui = program.Ui();
        return ui && ui->Find("feed/title") != nullptr && ui->Find("feed/increase") == nullptr;
    }));

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

// A settings file opened in the program (imported for this run) gives the
// left column its font sizes at once: the rows take their new heights.
// The window's title names it once as not saved.
TEST(PanelsEndToEnd, AnImportedSettingsFileGivesTheColumnItsFontSizes)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const std::optional<UiItem> before = program.WaitForItem("positions1/X");
    ASSERT_TRUE(before) << program.Why();
    ASSERT_NE(before->h, 62);

    const juce::File file = program.Root().getChildFile("sizes.settings");
    ASSERT_TRUE(file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n"
                                     "  <displayPositionSize>60</displayPositionSize>\n"
                                     "  <displaySpeedSize>50</displaySpeedSize>\n"
                                     "  <displaySpindleSize>46</displaySpindleSize>\n"
                                     "  <displayJogSize>70</displayJogSize>\n</Settings>\n"));
    ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
    const auto height = [](int h) { return [h](const UiItem& i) { return i.h == h; }; };
    EXPECT_TRUE(program.WaitUntilUi("positions1/X", height(62))) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("positions1/A", height(62))) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("Comp_StateSpeed/feed", height(52))) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("Comp_StateSpeed/spindle", height(48))) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("Layout_MainLeft/jog", height(72))) << program.Why();
    // The window keeps its name: the title bar adds "(R)" to it once while
    // the settings are for this run only (the reply names the caption as
    // drawn).
    const std::string named = program.Title().toStdString() + "(R)";
    EXPECT_TRUE(program.WaitUntilUi("main", [&](const UiItem& i) { return i.path == "main" && i.text.rfind(named, 0) == 0; }))
        << program.Why();
    const std::optional<UiSnapshot> ui = program.Ui();
    ASSERT_TRUE(ui);
    ASSERT_FALSE(ui->items.empty());
    EXPECT_EQ(ui->items.front().path, "main");
    const std::string& shown = ui->items.front().text;
    EXPECT_EQ(shown.find("(R)"), shown.rfind("(R)")) << shown;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        return program.Output().find("for this run only: changes will not be saved") != std::string::npos;
    })) << program.Output();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
