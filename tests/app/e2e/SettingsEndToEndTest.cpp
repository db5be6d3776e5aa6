// The settings window as a user works it, by X events: File > Settings ...
// from the menu bar, a value typed and a choice clicked on its page, OK;
// the values are in the settings file. And OK without a change keeps the
// work zero set from the position panels: the apply closes the program
// and prepares the interpreter again, the G92 offsets stay.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"
#include "app/shell/kit/ScreenGrab.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiDump;
using korvtest::e2e::QueryNumber;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

bool Reads(ProgramSession& program, const std::string& query, double value)
{
    return program.WaitForReply(query, [value](const std::string& r) {
        return std::abs(juce::String(r).getDoubleValue() - value) < 1e-9;
    });
}

bool PanelShows(ProgramSession& program, const std::string& axis, const std::string& text)
{
    return program.WaitUntilUi("positions1/" + axis + "/value", [&](const UiItem& i) { return i.text == text; });
}

// The settings window opened from the menu, on its first page.
bool OpenSettings(ProgramSession& program)
{
    return korvtest::e2e::ChooseMenuItem(program, "File", "Settings ...")
           && program.WaitForItem("Korvander Settings/OK", [](const UiItem& i) { return i.Enabled() && i.Reachable(); })
                  .has_value();
}

} // namespace

TEST(SettingsEndToEnd, AValueChangedInTheWindowIsInTheFileAfterOk)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    options.settings = {"<settingsPageNumber>0</settingsPageNumber>"};
    ProgramSession program(options);
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::File file = program.Profile().getChildFile("Settings.settings");
    ASSERT_FALSE(file.loadFileAsString().contains("Belt changed")) << file.loadFileAsString();
    ASSERT_TRUE(OpenSettings(program)) << program.Why() << UiDump(program);

    // The General page: a note typed, the units switched to inches.
    const std::string notes = "Korvander Settings/Set\\General/MyTextMulti";
    ASSERT_TRUE(program.ClickItemUntil(notes, [&] {
        const auto ui = program.Ui("Korvander Settings");
        const UiItem* item = ui ? ui->Find(notes) : nullptr;
        return item != nullptr && item->Focused();
    })) << program.Why() << UiDump(program);
    ASSERT_TRUE(Xdo::Type("Belt changed 7"));
    ASSERT_TRUE(program.WaitUntilUi(notes, [](const UiItem& i) { return i.text == "Belt changed 7"; })) << program.Why();
    ASSERT_TRUE(program.ClickItem("Korvander Settings/Imperial (in)")) << program.Why();
    ASSERT_TRUE(program.WaitUntilUi("Korvander Settings/Imperial (in)", [](const UiItem& i) { return i.Toggled(); }))
        << program.Why();
    // Nothing is written before OK.
    EXPECT_FALSE(file.loadFileAsString().contains("Belt changed"));

    EXPECT_TRUE(program.ClickItemUntil("Korvander Settings/OK", [&] {
        const juce::String text = file.loadFileAsString();
        return text.contains("<notes>Belt changed 7</notes>") && text.contains("<units>1</units>");
    })) << program.Why() << file.loadFileAsString();
    // And the running program works in inches (G20).
    EXPECT_TRUE(Reads(program, "param _units", 20.0)) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
    EXPECT_TRUE(file.loadFileAsString().contains("<notes>Belt changed 7</notes>"));
}

TEST(SettingsEndToEnd, OkWithoutAChangeKeepsTheWorkZero)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    // A program is open (the apply closes it).
    const juce::File part = program.Root().getChildFile("part.gcode");
    ASSERT_TRUE(part.replaceWithText("G0 X1 Y1\nM30\n"));
    ASSERT_TRUE(program.Control().Send("open " + part.getFullPathName().toStdString()));
    ASSERT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "2"; })) << program.Why();

    // The machine at X12 Y4, both zeroed from their position panels.
    ASSERT_TRUE(program.Control().Send("mdi G0 X12 Y4"));
    ASSERT_TRUE(Reads(program, "posmachinex", 12.0) && Reads(program, "posmachiney", 4.0)) << program.Why();
    ASSERT_TRUE(program.WaitForReply("speed", [](const std::string& r) { return juce::String(r).getDoubleValue() == 0.0; }));
    for (const char* axis : {"X", "Y"}) {
        ASSERT_TRUE(program.ClickItem(std::string("positions1/") + axis + "/title")) << program.Why();
        ASSERT_TRUE(PanelShows(program, axis, "0.000")) << axis << program.Why();
    }
    ASSERT_TRUE(Reads(program, "posx", 0.0) && Reads(program, "posy", 0.0)) << program.Why();
    ASSERT_TRUE(Reads(program, "param _workoff_x", 12.0) && Reads(program, "param _workoff_y", 4.0)) << program.Why();

    ASSERT_TRUE(OpenSettings(program)) << program.Why() << UiDump(program);
    // The apply has run once it closed the program (the window's answer to a
    // "ui" query comes after the whole apply).
    ASSERT_TRUE(program.ClickItemUntil("Korvander Settings/OK", [&] {
        return program.Control().Ask("linecount").value_or("") == "0";
    })) << program.Why();
    ASSERT_TRUE(program.Ui());

    // The offsets are as they were, and the work position follows them.
    EXPECT_DOUBLE_EQ(QueryNumber(program, "param _workoff_x"), 12.0);
    EXPECT_DOUBLE_EQ(QueryNumber(program, "param _workoff_y"), 4.0);
    EXPECT_TRUE(Reads(program, "posx", 0.0)) << program.Why();
    EXPECT_TRUE(PanelShows(program, "X", "0.000")) << program.Why();
    EXPECT_TRUE(PanelShows(program, "Y", "0.000")) << program.Why();
    // The next move goes to the work position asked for.
    ASSERT_TRUE(program.Control().Send("mdi G0 X3 Y-1"));
    EXPECT_TRUE(Reads(program, "posmachinex", 15.0) && Reads(program, "posmachiney", 3.0)) << program.Why();
    EXPECT_TRUE(PanelShows(program, "X", "3.000")) << program.Why();
    EXPECT_TRUE(PanelShows(program, "Y", "-1.000")) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

// "Number of Decimals" raised on the Position page: after OK the position
// panels show the new number at once, not only after a restart.
TEST(SettingsEndToEnd, TheNumberOfDecimalsShowsInThePositionPanelsAfterOk)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(PanelShows(program, "X", "0.000")) << program.Why();
    ASSERT_TRUE(OpenSettings(program)) << program.Why() << UiDump(program);

    // The Position page: the fourth row of the page list.
    const std::string page = "Korvander Settings/Set\\User Interface:Position";
    ASSERT_TRUE(program.ClickItemUntil("Korvander Settings/Form_Settings/ListBox/RowComponent#4",
                                       [&] { return program.Ui("Position").value_or(UiSnapshot{}).Find(page) != nullptr; }))
        << program.Why();
    const std::string decimals = page + "/MySlider#2";
    ASSERT_TRUE(program.WaitUntilUi(page + "/Label#5", [](const UiItem& i) { return i.text == "Number of Decimals:"; }))
        << program.Why();
    ASSERT_TRUE(program.WaitUntilUi(decimals + "/MySliderBaseLabelComp", [](const UiItem& i) { return i.text == "3"; }))
        << program.Why();
    ASSERT_TRUE(program.ClickItemUntil(decimals + "/+", [&] {
        const auto ui = program.Ui("Position");
        const UiItem* value = ui ? ui->Find(decimals + "/MySliderBaseLabelComp") : nullptr;
        return value != nullptr && value->text == "4";
    })) << program.Why();

    ASSERT_TRUE(program.ClickItemUntil("Korvander Settings/OK", [&] {
        return !program.Ui("Korvander Settings").value_or(UiSnapshot{}).Find("Korvander Settings/OK");
    })) << program.Why();
    EXPECT_TRUE(PanelShows(program, "X", "0.0000")) << program.Why();
    EXPECT_TRUE(PanelShows(program, "Z", "0.0000")) << program.Why();
    ASSERT_TRUE(program.Control().Send("mdi G0 X1.25"));
    EXPECT_TRUE(PanelShows(program, "X", "1.2500")) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
    EXPECT_TRUE(program.Profile().getChildFile("Settings.settings").loadFileAsString().contains(
        "<displayNumberOfDecimals>4</displayNumberOfDecimals>"));
}

// The colour set chosen on the Colors page: after OK the window takes the
// new colours at once, and the toolbar buttons, made again in the new
// colours, still show their commands' states (without a program, Start
// cannot be clicked).
TEST(SettingsEndToEnd, AColourSetChosenInTheWindowRecoloursItAndKeepsTheButtonsStates)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const std::optional<UiItem> start = program.WaitForItem("Toolbar/Start", [](const UiItem& i) { return !i.Enabled(); });
    ASSERT_TRUE(start) << program.Why() << UiDump(program);
    // A point of the tool bar beside its last button: its background.
    const std::optional<UiItem> bar = program.WaitForItem("Layout_Main/Toolbar");
    ASSERT_TRUE(bar) << program.Why();
    const auto background = [&] {
        const korvtest::e2e::ScreenPicture p =
            korvtest::e2e::GrabScreen(program.Display()->Name(), bar->x + bar->w - 3, bar->y + bar->h / 2, 1, 1);
        return p.Empty() ? 0u : p.At(0, 0);
    };
    const uint32_t before = background();
    ASSERT_TRUE(OpenSettings(program)) << program.Why() << UiDump(program);

    const std::string page = "Korvander Settings/Set\\User Interface:Colors";
    ASSERT_TRUE(program.ClickItemUntil("Korvander Settings/Form_Settings/ListBox/RowComponent#6",
                                       [&] { return program.Ui("Colors").value_or(UiSnapshot{}).Find(page) != nullptr; }))
        << program.Why() << UiDump(program);
    const std::string choice = page + "/MyComboBox";
    ASSERT_TRUE(program.WaitUntilUi(choice, [](const UiItem& i) { return i.text == "Medium"; })) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.ClickItemUntil(choice, [&] { return program.Ui("menu/").value_or(UiSnapshot{}).Find("menu/Light"); }))
        << program.Why() << UiDump(program);
    korvtest::e2e::WaitOutTheMenusOpeningGuard(std::chrono::steady_clock::now());
    ASSERT_TRUE(program.ClickItemUntil("menu/Light", [&] {
        const auto ui = program.Ui("Colors");
        const UiItem* item = ui ? ui->Find(choice) : nullptr;
        return item != nullptr && item->text == "Light";
    })) << program.Why() << UiDump(program);

    ASSERT_TRUE(program.ClickItemUntil("Korvander Settings/OK", [&] {
        return !program.Ui("Korvander Settings").value_or(UiSnapshot{}).Find("Korvander Settings/OK");
    })) << program.Why();
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return background() != before; })) << std::hex << before;
    // The bars were filled again: Start is a new button, still disabled.
    EXPECT_TRUE(program.WaitUntilUi("Layout_Main/Toolbar", [&](const UiItem&) {
        const auto ui = program.Ui("Toolbar");
        const UiItem* button = ui ? ui->Find("Toolbar/Start") : nullptr;
        return button != nullptr && !button->Enabled() && background() != before;
    })) << program.Why() << UiDump(program);
    const std::optional<UiSnapshot> ui = program.Ui("Toolbar");
    ASSERT_TRUE(ui);
    const UiItem* after = ui->Find("Toolbar/Start");
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->Enabled()) << after->flags;

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
    EXPECT_TRUE(program.Profile().getChildFile("Settings.settings").loadFileAsString().contains(
        "<displayColorSet>2</displayColorSet>"));
}
