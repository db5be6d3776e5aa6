// The user-defined scripts of "Machine/User Defined" as a user chooses them
// from the menu bar, by X events: a script whose header says 1 becomes the
// program as text (the title names no file, the listing shows its lines),
// and while a floating program dialog (Shift) is open no script is taken:
// its entry is disabled, a click on it loads and moves nothing.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

// UD1 loads as the program, UD2 runs at once.
const char* const kLoadScript = "(name,Load Me, 1)\r\nG0 X1\r\nG0 X2 Y3\r\n";
const char* const kRunScript = "(name,Move Me, 2)\r\nG0 X5\r\n";

std::string Dump(ProgramSession& program)
{
    return program.Ui().value_or(UiSnapshot{}).raw;
}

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
        << program.Why() << Dump(program);

    // Its three lines are the program, listed as the script holds them.
    ASSERT_TRUE(program.WaitForReply("linecount", [](const std::string& r) { return r == "3"; })) << program.Why();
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

TEST(UserDefinedEndToEnd, NoScriptIsTakenWhileTheShiftDialogFloats)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    // The shift dialog floats beside the main window (its menus answer).
    options.settings = {"<displayDialogOptionModal>0</displayDialogOptionModal>"};
    ProgramSession program(options);
    WriteScripts(program);
    ASSERT_TRUE(program.Start()) << program.Why();

    // The machine takes scripts: the entry is enabled before the dialog.
    const auto enabled = [&](const std::string& item) {
        return korvtest::e2e::WaitUntil([&] {
            const auto shown = korvtest::e2e::OpenSubmenuItem(program, "Machine", "User Defined", item);
            const bool on = shown && shown->Enabled();
            korvtest::e2e::CloseMenus(program);
            return on;
        });
    };
    ASSERT_TRUE(enabled("Move Me")) << program.Why() << Dump(program);
    const double x = MachineX(program);
    ASSERT_FALSE(std::isnan(x));

    ASSERT_TRUE(korvtest::e2e::ChooseMenuItem(program, "Program", "Shift ...")) << program.Why() << Dump(program);
    ASSERT_TRUE(program.WaitForItem("Korvander Shift")) << program.Why();

    for (const char* item : {"Load Me", "Move Me"}) {
        const auto shown = korvtest::e2e::OpenSubmenuItem(program, "Machine", "User Defined", item);
        ASSERT_TRUE(shown) << item << " " << program.Why() << Dump(program);
        EXPECT_FALSE(shown->Enabled()) << item << "\n" << Dump(program);
        // A click on the disabled entry takes nothing.
        ASSERT_TRUE(Xdo::Move(shown->CentreX(), shown->CentreY()));
        ASSERT_TRUE(Xdo::Click(shown->CentreX(), shown->CentreY()));
        ASSERT_TRUE(korvtest::e2e::CloseMenus(program)) << Dump(program);
    }
    // Asked once more after the clicks: nothing loaded, nothing moved, the
    // dialog still open.
    const std::optional<std::string> lines = program.Control().Ask("linecount");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, "0");
    EXPECT_EQ(juce::String(program.Control().Ask("speed").value_or("?")).getDoubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(MachineX(program), x);
    EXPECT_TRUE(program.Ui("Korvander Shift").value_or(UiSnapshot{}).Find("Korvander Shift")) << Dump(program);

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
