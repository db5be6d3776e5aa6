// The Machine menu's script commands through the window, on the simulated
// controller: "Machine/Home" on a fresh profile (no axis set to home) says
// so and where to set it, and with Ctrl and Alt held while the item is
// chosen it opens the script file with the desktop's editor instead of
// moving the machine. The machine's place is read over the control socket.
#include "app/e2e/MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::QueryNumber;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

bool Stands(ProgramSession& program)
{
    return program.WaitForReply("speed", [](const std::string& r) { return juce::String(r).getDoubleValue() == 0.0; });
}

bool AlertGone(ProgramSession& program)
{
    return korvtest::e2e::WaitUntil([&] {
        const std::optional<UiSnapshot> now = program.Ui();
        if (!now)
            return false;
        for (const UiItem& item : now->items)
            if (item.type == "juce::AlertWindow")
                return false;
        return true;
    });
}

bool ChooseHome(ProgramSession& program)
{
    return korvtest::e2e::ChooseMenuItem(program, "Machine", "Home");
}

} // namespace

TEST(MachineScriptsEndToEnd, HomeWithNoAxisSetToHomeSaysSoAndWhereToSetIt)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(Stands(program)) << program.Why();
    const double x = QueryNumber(program, "posmachinex");

    ASSERT_TRUE(ChooseHome(program)) << program.Why();
    // The alert window, named by its title.
    const std::optional<UiItem> alert = program.WaitForItem("Home", [](const UiItem& item) {
        return item.type == "juce::AlertWindow" && item.text.find("No axis is set to home") != std::string::npos;
    });
    ASSERT_TRUE(alert) << program.Why();
    EXPECT_EQ(alert->text.rfind("Home", 0), 0u) << alert->text; // titled as the command
    EXPECT_NE(alert->text.find("on the page \"Home\" under \"Program Options\" of the settings"), std::string::npos)
        << alert->text;
    EXPECT_EQ(QueryNumber(program, "posmachinex"), x);
    EXPECT_EQ(program.Control().Ask("isestop").value_or(""), "0");

    // Closed with its button, the machine is as it was.
    const std::optional<UiItem> ok = program.WaitForItem("Home/OK");
    ASSERT_TRUE(ok) << program.Why();
    ASSERT_TRUE(Xdo::Click(ok->CentreX(), ok->CentreY()));
    EXPECT_TRUE(AlertGone(program));
    EXPECT_EQ(program.Control().Ask("isestop").value_or(""), "0");
    EXPECT_EQ(QueryNumber(program, "posmachinex"), x);

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(MachineScriptsEndToEnd, CtrlAndAltHeldOnHomeOpenItsScriptInsteadOfMovingTheMachine)
{
    KORV_REQUIRE_E2E();
    // The desktop's opener is a fake that records the file it was given.
    korvtest::TempDir bin;
    korvtest::TempDir out;
    const juce::File record = out.file("opened.txt");
    const juce::File opener = bin.file("xdg-open");
    ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.getFullPathName()
                                           + ".part\"\n/bin/mv \"" + record.getFullPathName() + ".part\" \""
                                           + record.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true));
    ProgramSession::Options options;
    const char* path = std::getenv("PATH");
    options.environment["PATH"] = bin.dir().getFullPathName().toStdString() + ":" + (path != nullptr ? path : "");
    ProgramSession program(options);
    const juce::File script = program.Profile().getChildFile("Scripts/_Home.gcode");
    ASSERT_TRUE(script.getParentDirectory().createDirectory());
    ASSERT_TRUE(script.replaceWithText("G0 X7\n", false, false, "\n"));
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(Stands(program)) << program.Why();
    const double x = QueryNumber(program, "posmachinex");
    ASSERT_NE(x, 7.0);
    const double workX = program.Control().Param("_x").value_or(std::nan(""));

    // Ctrl and Alt held while the item is chosen: the file goes to the
    // editor, and nothing moves.
    ASSERT_TRUE(program.FocusMainWindow());
    ASSERT_TRUE(Xdo::KeyDown("ctrl+alt"));
    const bool chosen = ChooseHome(program);
    // The command either opens the file or moves the machine: whichever
    // shows first ends the wait.
    korvtest::e2e::WaitUntil([&] { return record.existsAsFile() || QueryNumber(program, "posmachinex") != x; });
    const bool opened = record.existsAsFile();
    ASSERT_TRUE(Xdo::KeyUp("ctrl+alt"));
    ASSERT_TRUE(chosen) << program.Why();
    ASSERT_TRUE(opened) << program.Output();
    EXPECT_EQ(record.loadFileAsString().trim(), script.getFullPathName());
    ASSERT_TRUE(Stands(program)) << program.Why();
    EXPECT_EQ(QueryNumber(program, "posmachinex"), x);
    EXPECT_EQ(program.Control().Param("_x").value_or(std::nan("")), workX);
    EXPECT_EQ(script.loadFileAsString().toStdString(), "G0 X7\n"); // the user's script, untouched

    // Without them the same item runs the script on the machine.
    ASSERT_TRUE(ChooseHome(program)) << program.Why();
    EXPECT_TRUE(program.WaitForReply("posmachinex", [](const std::string& r) {
        return std::abs(juce::String(r).getDoubleValue() - 7.0) < 1e-6;
    })) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
