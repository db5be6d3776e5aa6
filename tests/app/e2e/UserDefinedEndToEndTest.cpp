// The user-defined scripts of "Machine/User Defined" as a user chooses them
// from the menu bar, by X events: a script whose header says 1 becomes the
// program as text (the title names no file, the listing shows its lines),
// and while a program dialog is open no script is taken: with the floating
// Shift dialog the submenu is disabled, with the point-pair dialog (which
// leaves the machine free for jogging) a chosen script is refused and the
// log says why; nothing loads, nothing moves.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiDump;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

// UD1 loads as the program, UD2 runs at once.
const char* const kLoadScript = "(name,Load Me, 1)\r\nG0 X1\r\nG0 X2 Y3\r\n";
const char* const kRunScript = "(name,Move Me, 2)\r\nG0 X5\r\n";

void WriteScripts(ProgramSession& program)
{
    const juce::File scripts = program.Profile().getChildFile("Scripts");
    ASSERT_TRUE(scripts.createDirectory());
    ASSERT_TRUE(scripts.getChildFile("UD1.gcode").replaceWithText(kLoadScript));
    ASSERT_TRUE(scripts.getChildFile("UD2.gcode").replaceWithText(kRunScript));
}

double MachineX(ProgramSession& program)
{
    const std::optional<std::string> reply = program.Control().Ask("posmachinex");
    return reply ? juce::String(*reply).getDoubleValue() : std::nan("");
}

} // namespace

TEST(UserDefinedEndToEnd, AScriptOfModeOneLoadsAsAProgramWithoutAFile)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    WriteScripts(program);
    ASSERT_TRUE(program.Start()) << program.Why();

    ASSERT_TRUE(korvtest::e2e::ChooseSubmenuItem(program, "Machine", "User Defined", "Load Me"))
        << program.Why() << UiDump(program);

    // Its lines are the program, listed as the script holds them (the line
    // end after the last gives one more, empty line, as program text does).
    ASSERT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "4"; })) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("Comp_GCode/RowComponent",
                                    [](const UiItem& row) { return row.text == "1: (name,Load Me, 1)"; }))
        << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("Comp_GCode/RowComponent",
                                    [](const UiItem& row) { return row.text == "3: G0 X2 Y3"; }))
        << program.Why();
    // The title names no file: saving cannot replace the script.
    const std::string title = program.Title().toStdString();
    EXPECT_TRUE(program.WaitUntilUi("main", [&](const UiItem& window) { return window.text == title; }))
        << program.Why();
    const std::optional<UiSnapshot> ui = program.Ui("main");
    ASSERT_TRUE(ui);
    const UiItem* window = ui->Find("main");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text.find("UD1.gcode"), std::string::npos) << window->text;
    EXPECT_EQ(program.Profile().getChildFile("Scripts/UD1.gcode").loadFileAsString(), juce::String(kLoadScript));

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(UserDefinedEndToEnd, NoScriptIsTakenWhileAProgramDialogIsOpen)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    // The shift dialog floats beside the main window (its menus answer).
    options.settings = {"<displayDialogOptionModal>0</displayDialogOptionModal>"};
    ProgramSession program(options);
    WriteScripts(program);
    ASSERT_TRUE(program.Start()) << program.Why();

    // The machine takes scripts: the entry is enabled before the dialog.
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] {
        const auto shown = korvtest::e2e::OpenSubmenuItem(program, "Machine", "User Defined", "Move Me");
        const bool on = shown && shown->Enabled();
        korvtest::e2e::CloseMenus(program);
        return on;
    })) << program.Why() << UiDump(program);
    const double x = MachineX(program);
    ASSERT_FALSE(std::isnan(x));

    // Shift: the whole submenu is disabled; a click on it opens nothing.
    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "Program", "Shift ...")) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.WaitForItem("Korvander Shift")) << program.Why();
    ASSERT_TRUE(program.ClickItem("Machine")) << program.Why();
    const auto submenu = korvtest::e2e::WaitForMenuText(program, "User Defined");
    ASSERT_TRUE(submenu) << UiDump(program);
    EXPECT_FALSE(submenu->Enabled()) << UiDump(program);
    ASSERT_TRUE(Xdo::Move(submenu->CentreX(), submenu->CentreY()));
    ASSERT_TRUE(Xdo::Click(submenu->CentreX(), submenu->CentreY()));
    EXPECT_FALSE(korvtest::e2e::WaitForMenuText(program, "Load Me", {}, 3000)) << UiDump(program);
    ASSERT_TRUE(korvtest::e2e::CloseMenus(program)) << UiDump(program);
    EXPECT_EQ(program.Control().Ask("linecount").value_or("?"), "0");
    EXPECT_DOUBLE_EQ(MachineX(program), x);
    ASSERT_TRUE(program.ClickItemUntil("Korvander Shift/Cancel", [&] {
        return !program.Ui("Korvander Shift").value_or(UiSnapshot{}).Find("Korvander Shift");
    })) << program.Why() << UiDump(program);

    // Points: the machine stays free for jogging to the points, so the
    // entries show enabled, but a chosen script is not taken and the log
    // says why.
    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "Program", "Points ...")) << program.Why() << UiDump(program);
    ASSERT_TRUE(program.WaitForItem("Korvander Points")) << program.Why();
    for (const char* script : {"Load Me", "Move Me"}) {
        ASSERT_TRUE(korvtest::e2e::ChooseSubmenuItem(program, "Machine", "User Defined", script))
            << script << " " << program.Why() << UiDump(program);
        const std::string told = "\"" + std::string(script) + "\" was not run: close the program dialog first";
        EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return program.Output().find(told) != std::string::npos; }))
            << program.Output();
    }
    EXPECT_EQ(program.Control().Ask("linecount").value_or("?"), "0");
    EXPECT_EQ(juce::String(program.Control().Ask("speed").value_or("?")).getDoubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(MachineX(program), x);
    EXPECT_TRUE(program.Ui("Korvander Points").value_or(UiSnapshot{}).Find("Korvander Points")) << UiDump(program);

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
