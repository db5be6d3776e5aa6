// A click right after a modal dialog closed is taken: one click on the main
// window's close button ends the program after the tool table closed, by
// its title bar's close button or by its own buttons, and one click on the
// menu bar opens its menu.
#include "MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiSnapshot;

constexpr const char* kToolTable = "Korvander ToolTable";

bool ToolTableShows(ProgramSession& program)
{
    const std::optional<UiSnapshot> ui = program.Ui(kToolTable);
    return ui && ui->Find(kToolTable) != nullptr;
}

// Opens the tool table through its menu and closes it with the control
// named closer; why says what failed.
bool OpenAndCloseTheToolTable(ProgramSession& program, const std::string& closer, std::string& why)
{
    if (!korvtest::e2e::ChooseSubmenuItem(program, "Machine", "Tools", "Edit Tool Table ...")
        || !korvtest::e2e::WaitUntil([&] { return ToolTableShows(program); })) {
        why = "the tool table did not open: " + program.Why();
        return false;
    }
    if (!program.ClickItemUntil(std::string(kToolTable) + "/" + closer, [&] { return !ToolTableShows(program); })) {
        why = "the tool table's " + closer + " did not close it: " + program.Why();
        return false;
    }
    return true;
}

} // namespace

TEST(ClickAfterDialogEndToEnd, OneClickOnTheCloseButtonQuitsAfterTheToolTableClosed)
{
    KORV_REQUIRE_E2E();
    for (const std::string closer : {"close", "ToolTable/Cancel", "ToolTable/OK"}) {
        SCOPED_TRACE(closer);
        ProgramSession program;
        ASSERT_TRUE(program.Start()) << program.Why();
        std::string why;
        ASSERT_TRUE(OpenAndCloseTheToolTable(program, closer, why)) << why;

        ASSERT_TRUE(program.ClickItem("main/close")) << program.Why();
        EXPECT_EQ(program.Process().Wait(korvtest::e2e::kWaitMs), 0) << program.Output();
    }
}

TEST(ClickAfterDialogEndToEnd, OneClickOnTheMenuBarOpensItsMenuAfterTheToolTableClosed)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    std::string why;
    ASSERT_TRUE(OpenAndCloseTheToolTable(program, "close", why)) << why;

    ASSERT_TRUE(program.ClickItem("File")) << program.Why();
    EXPECT_TRUE(program.WaitUntilUi("menu/Exit", [](const korvtest::e2e::UiItem& i) { return i.Reachable(); }))
        << program.Why();
    EXPECT_TRUE(korvtest::e2e::CloseMenus(program));
    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
