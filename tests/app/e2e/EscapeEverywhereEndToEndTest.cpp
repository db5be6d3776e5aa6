// Escape engages the emergency stop whichever part of the window was
// clicked last and lies under the pointer (no window manager gives the
// window the focus): the 3D view with its own OpenGL window, the listing,
// the MDI line, the panels, the toolbars, the tab bar and the title bar.
// The red button releases it between the parts.
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiDump;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

constexpr const char* kButton = "Layout_Main/Toolbar/Emergency Stop";

bool EStopIs(ProgramSession& program, bool engaged)
{
    return program.WaitForReply("isestop", [engaged](const std::string& r) { return r == (engaged ? "1" : "0"); });
}

struct Part {
    const char* name;    // what the failure names
    const char* pattern; // the item clicked
    // Where in it, as fractions of its width and height (an empty place:
    // no button under the pointer).
    double fx, fy;
};

const Part kParts[] = {
    {"3D view", "Layout_MainRight/Comp_OpenGL", 0.5, 0.5},
    {"listing", "Comp_GCode/ListBox", 0.5, 0.5},
    {"MDI line", "Comp_GCode/Comp_MDI", 0.5, 0.5},
    {"simulation slider", "Comp_GCode/Comp_Sim", 0.5, 0.5},
    {"position panels", "Layout_MainLeft/Comp_PositionTab/Comp_TabViewport", 0.5, 0.5},
    {"state panels", "Layout_MainLeft/Comp_StateTab/Comp_TabViewport", 0.5, 0.95},
    {"jog panel", "Layout_MainLeft/jog", 0.8, 0.5},
    {"left toolbar", "Layout_Main/Toolbar#2", 0.5, 0.97},
    {"top toolbar", "Layout_Main/Toolbar", 0.97, 0.5},
    {"tab bar", "MainForm/ButtonBar", 0.6, 0.5},
    {"title bar", "main", 0.75, 0.01},
    {"3D view again", "Layout_MainRight/Comp_OpenGL", 0.3, 0.7},
};

} // namespace

TEST(EscapeEverywhereEndToEnd, EscapeEngagesTheEStopAfterAClickOnEveryPartOfTheWindow)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();
    for (const Part& part : kParts) {
        SCOPED_TRACE(part.name);
        const std::optional<UiItem> item = program.WaitForItem(part.pattern, [](const UiItem& i) { return i.w > 0; });
        ASSERT_TRUE(item) << program.Why();
        const int x = item->x + static_cast<int>(item->w * part.fx);
        const int y = item->y + static_cast<int>(item->h * part.fy);
        ASSERT_TRUE(Xdo::Click(x, y));
        ASSERT_TRUE(Xdo::Key("Escape"));
        const bool engaged = EStopIs(program, true);
        EXPECT_TRUE(engaged) << program.Why() << UiDump(program);
        if (!engaged)
            continue;
        // Released by the red button for the next part.
        ASSERT_TRUE(program.ClickItem(kButton)) << program.Why();
        ASSERT_TRUE(EStopIs(program, false)) << program.Why();
    }
    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
