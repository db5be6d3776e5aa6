/*
 * Builds the main window's layout around two placeholder panels and checks its toolbars, split
 * bars and panel sizes by pixel, partly with simulated clicks and drags. A test first writes its
 * settings and button files, then calls Build, which makes the command object and the layout on
 * top of it, and then puts the layout into a test window. Commands that get through reach a hook
 * that records their ids, so a refused click shows as an empty list. Settings, toolbar
 * expressions, interpreter and recorded ids are global, so the fixture puts back those that would
 * disturb the next test.
 */
#include "app/layout/MainLayouts.h"

#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "interpreter/Interp.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int>& HeardIds()
{
    // A function-local static, since the hook is a free function with no fixture to write to. It
    // outlives each test, so SetUp empties it.
    static std::vector<int> ids;
    return ids;
}

void Hear(int id)
{
    HeardIds().push_back(id);
}

class MainLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests overwrite these settings, and dragging a bar writes displayBar1 and
        // displayBar2 too, so each test starts from the same values here. A test that needs others
        // sets them after this and before Build.
        theToolbarExpressions.clear();
        HeardIds().clear();
        theSettings.displayToolbarButtons = 1;
        theSettings.displayToolbarSize = 42;
        theSettings.displayBar1 = 260;
        theSettings.displayBar2 = 260;
    }
    void Build()
    {
        // Command and layout get the same profile folder, the one in which the tests place their
        // Btn*.txt files. Those files must exist before this runs.
        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        command->SetHook(&Hear);
        layout = std::make_unique<Layout_Main>(command.get(), profile.Folder(), &view, &listing, nullptr);
    }
    void TearDown() override
    {
        // The layout was given a raw pointer to the command, so it goes first. The test window is
        // a local of the test body and is already gone by now.
        layout.reset();
        command.reset();
        theToolbarExpressions.clear();
    }

    // The button of an item id in a toolbar, or null.
    juce::ToolbarItemComponent* Item(Layout_Main::ToolbarPosition position, int itemId)
    {
        // Gives the first match only. Callers check for null before they click, as an id missing
        // from the bar is a normal result here.
        juce::Toolbar& toolbar = layout->GetToolbar(position);
        for (int i = 0; i < toolbar.getNumItems(); ++i)
            if (toolbar.getItemId(i) == itemId)
                return toolbar.getItemComponent(i);
        return nullptr;
    }

    korvtest::ShellProfile profile;
    // Declared before the layout, which receives their addresses: members are destroyed in reverse
    // order, so both panels outlive it.
    Placeholder view{"3D view"};
    Placeholder listing{"Program listing"};
    std::unique_ptr<Command> command;
    std::unique_ptr<Layout_Main> layout;
};

} // namespace

TEST_F(MainLayout, ToolbarsAroundTheSplit)
{
    KORV_REQUIRE_DISPLAY();
    Build();
    korvtest::gui::TestWindow window(*layout, 1000, 699);
    const juce::Toolbar& top = layout->GetToolbar(Layout_Main::ToolbarPosition::Top);
    const juce::Toolbar& left = layout->GetToolbar(Layout_Main::ToolbarPosition::Left);
    EXPECT_TRUE(top.isVisible());
    EXPECT_TRUE(left.isVisible());
    EXPECT_FALSE(layout->GetToolbar(Layout_Main::ToolbarPosition::Bottom).isVisible());
    EXPECT_FALSE(layout->GetToolbar(Layout_Main::ToolbarPosition::Right).isVisible());
    // The top bar takes displayToolbarSize, 42, as its height. The left bar starts below it and
    // ends one pixel past the layout's bottom edge: 699 - 42 + 1 = 658.
    EXPECT_EQ(top.getBounds(), juce::Rectangle<int>(0, 0, 1000, 42));
    EXPECT_EQ(left.getBounds(), juce::Rectangle<int>(0, 42, 42, 658));
    EXPECT_EQ(top.getNumItems(), 21);
    EXPECT_EQ(left.getNumItems(), 12);
    // The left column keeps displayBar1, the listing displayBar2.
    EXPECT_EQ(layout->Left().getBounds(), juce::Rectangle<int>(42, 42, 260, 658));
    // The split bar is 3 wide, so the right part starts at 42 + 260 + 3 = 305 and takes the
    // remaining 695.
    EXPECT_EQ(layout->Right().getBounds(), juce::Rectangle<int>(42 + 263, 42, 1000 - 42 - 263, 658));
    EXPECT_EQ(listing.getBounds().getWidth(), 260);
    EXPECT_EQ(listing.getRight(), layout->Right().getWidth());
    EXPECT_EQ(theSettings.displayBar1, 260);
}

TEST_F(MainLayout, SplitsOfFourHundredAndThreeHundred)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayToolbarButtons = 0;
    theSettings.displayBar1 = 300;
    Build();
    korvtest::gui::TestWindow window(*layout, 400, 300);
    // No toolbar: the split fills the layout.
    EXPECT_EQ(layout->Left().getWidth(), 300);
    // 300 for the left part and 3 for the bar leave 400 - 303 = 97.
    EXPECT_EQ(layout->Right().getX(), 303);
    EXPECT_EQ(layout->Right().getWidth(), 97);
    layout->setSize(300, 300);
    // At a width of 300 the stored 300 no longer fits: the left part falls back to 150, and 300 -
    // 150 - 3 = 147 remain for the right.
    EXPECT_EQ(layout->Left().getWidth(), 150);
    EXPECT_EQ(layout->Right().getWidth(), 147);
}

TEST_F(MainLayout, TheRightToolbarShowsForASeparatorAlone)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayToolbarButtons = 0;
    profile.File("BtnRight.txt").replaceWithText("---\n");
    Build();
    korvtest::gui::TestWindow window(*layout, 800, 600);
    const juce::Toolbar& right = layout->GetToolbar(Layout_Main::ToolbarPosition::Right);
    EXPECT_TRUE(right.isVisible());
    EXPECT_EQ(right.getNumItems(), 1);
    // A separator counts as an item and has the id -1, so one "---" line is enough to make the bar
    // visible.
    EXPECT_EQ(right.getItemId(0), -1);
    EXPECT_EQ(right.getBounds(), juce::Rectangle<int>(800 - 42, 0, 42, 601));
    EXPECT_FALSE(layout->GetToolbar(Layout_Main::ToolbarPosition::Top).isVisible());
}

TEST_F(MainLayout, AClickRunsTheCommandOnlyWhenItIsEnabled)
{
    KORV_REQUIRE_DISPLAY();
    profile.File("BtnBottom.txt").replaceWithText("Machine.Start\nexpr \"paramset(4000, 42)\" \"Set\"\n");
    Build();
    korvtest::gui::TestWindow window(*layout, 1000, 700);
    // The enabled states are worked out before the first click, because they decide which commands
    // get through.
    command->UpdateStates(0, 0);
    layout->resized();

    // "File/Open ..." is enabled while nothing runs.
    juce::ToolbarItemComponent* open = Item(Layout_Main::ToolbarPosition::Top, 3);
    ASSERT_NE(open, nullptr);
    window.Click(*open, {10, 10});
    korvtest::gui::DrainMessages();
    EXPECT_EQ(HeardIds(), std::vector<int>({3}));

    // "Machine/Start" without a program is refused: the hook hears nothing.
    HeardIds().clear();
    // The button from the file carries an extra bit, 0x40000000, on top of the command id 230,
    // while the built-in buttons of the top bar have the plain id.
    juce::ToolbarItemComponent* start = Item(Layout_Main::ToolbarPosition::Bottom, 230 | 0x40000000);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isShowing());
    // Called directly instead of by mouse: a disabled component could swallow the click, and the
    // refusal behind it would go untested.
    layout->buttonClicked(start);
    EXPECT_TRUE(HeardIds().empty());

    // The emergency stop always gets through.
    juce::ToolbarItemComponent* estop = Item(Layout_Main::ToolbarPosition::Top, 229);
    ASSERT_NE(estop, nullptr);
    window.Click(*estop, {10, 10});
    korvtest::gui::DrainMessages();
    EXPECT_EQ(HeardIds(), std::vector<int>({229}));

    // An expression button evaluates its expression.
    theInterp.runtime.numbered[4000] = 0.0;
    // Expression buttons have the top bit set, which makes the int negative. The low part is not
    // the line number: this expression is on the second line of its file, the one in the next test
    // on the first, and both have 0x80000001.
    juce::ToolbarItemComponent* expression = Item(Layout_Main::ToolbarPosition::Bottom, static_cast<int>(0x80000001u));
    ASSERT_NE(expression, nullptr);
    window.Click(*expression, {10, 10});
    korvtest::gui::DrainMessages();
    EXPECT_EQ(theInterp.runtime.numbered[4000], 42.0);
}

TEST_F(MainLayout, AFailingExpressionDoesNothing)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayToolbarButtons = 0;
    profile.File("BtnTop.txt").replaceWithText("expr \"[[[\"\n");
    Build();
    korvtest::gui::TestWindow window(*layout, 600, 400);
    // The button is made even though its text cannot be evaluated; the failure comes only with the
    // click.
    juce::ToolbarItemComponent* expression = Item(Layout_Main::ToolbarPosition::Top, static_cast<int>(0x80000001u));
    ASSERT_NE(expression, nullptr);
    window.Click(*expression, {10, 10});
    korvtest::gui::DrainMessages();
    EXPECT_TRUE(HeardIds().empty());
}

// Pressing a bar and letting go without moving never moves it; a drag
// moves it by the distance, whichever panel keeps its size.
TEST_F(MainLayout, DraggingABarNeverMovesItByItself)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayToolbarButtons = 0;
    Build();
    korvtest::gui::TestWindow window(*layout, 1000, 600);
    Layout_MainRight& right = layout->Right();
    juce::Component* rightBar = nullptr;
    juce::Component* mainBar = nullptr;
    for (juce::Component* child : right.getChildren())
        if (dynamic_cast<PanelManagerBar*>(child) != nullptr)
            rightBar = child;
    for (juce::Component* child : layout->getChildren())
        if (dynamic_cast<PanelManagerBar*>(child) != nullptr)
            mainBar = child;
    ASSERT_NE(rightBar, nullptr);
    ASSERT_NE(mainBar, nullptr);

    for (juce::Component* bar : {rightBar, mainBar}) {
        // Repeated because a wrong grab offset would shift the bar at each press, even with the
        // mouse still.
        for (int round = 0; round < 3; ++round) {
            const int before = bar->getX();
            window.Press(*bar, {1, 100});
            window.DragTo(*bar, {1, 100});
            window.Release(*bar, {1, 100});
            EXPECT_EQ(bar->getX(), before) << "round " << round;
        }
        const int before = bar->getX();
        window.Press(*bar, {1, 100});
        // Positions are relative to the bar: from 1 to -9 is 10 pixels to the left.
        window.DragTo(*bar, {-9, 100});
        window.Release(*bar, {-9, 100});
        EXPECT_EQ(bar->getX(), before - 10);
    }
    // The listing grew by exactly the distance.
    EXPECT_EQ(listing.getWidth(), 270);
    EXPECT_EQ(theSettings.displayBar2, 270);
    // The main bar went left as well, so the left column shrank from 260 to 250. The listing keeps
    // its 270 through that second drag, and the view takes up the difference.
    EXPECT_EQ(theSettings.displayBar1, 250);
}

TEST_F(MainLayout, TheViewEndsUpOnePixelInsideItsArea)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayToolbarButtons = 0;
    Build();
    korvtest::gui::TestWindow window(*layout, 1000, 600);
    Layout_MainRight& right = layout->Right();
    right.resized();
    // The correction does not happen inside resized() but later, from the message loop, so the
    // test pumps messages until it is done.
    EXPECT_TRUE(right.IsCorrectionPending());
    EXPECT_TRUE(korvtest::gui::PumpUntil([&right] { return !right.IsCorrectionPending(); }));
    EXPECT_EQ(view.getY(), 1);
    // One pixel is left free at the top and one at the bottom, hence the 2.
    EXPECT_EQ(view.getHeight(), right.getHeight() - 2);

    // Without the listing the view takes the whole area.
    right.Split().SetSecondVisible(false);
    right.resized();
    EXPECT_TRUE(korvtest::gui::PumpUntil([&right] { return !right.IsCorrectionPending(); }));
    EXPECT_EQ(view.getWidth(), right.getWidth());
    EXPECT_FALSE(listing.isVisible());
}

// A layout again of an area that did not change (a full refresh after a
// program was opened) leaves the corrected view as it is: every change of
// its size makes the 3D view's renderer rebuild its buffers.
TEST_F(MainLayout, ALayoutThatChangesNothingLeavesTheViewAlone)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayToolbarButtons = 0;
    Build();
    korvtest::gui::TestWindow window(*layout, 1000, 600);
    Layout_MainRight& right = layout->Right();
    right.resized();
    ASSERT_TRUE(korvtest::gui::PumpUntil([&right] { return !right.IsCorrectionPending(); }));
    const juce::Rectangle<int> settled = view.getBounds();

    struct SizeLog : juce::ComponentListener {
        int changes = 0;
        void componentMovedOrResized(juce::Component&, bool, bool) override { ++changes; }
    } log;
    // Attached only after the view has settled, so the count holds nothing from the first layout.
    view.addComponentListener(&log);
    right.resized();
    layout->resized();
    EXPECT_EQ(view.getBounds(), settled);
    EXPECT_TRUE(korvtest::gui::PumpUntil([&right] { return !right.IsCorrectionPending(); }));
    EXPECT_EQ(view.getBounds(), settled);
    EXPECT_EQ(log.changes, 0);

    // A real change still stretches the view first and corrects it after.
    layout->setSize(900, 600);
    // Checked before any message is pumped, while the view still has its stretched bounds.
    EXPECT_EQ(view.getY(), 0);
    EXPECT_TRUE(korvtest::gui::PumpUntil([&right] { return !right.IsCorrectionPending(); }));
    EXPECT_EQ(view.getY(), 1);
    EXPECT_EQ(view.getHeight(), right.getHeight() - 2);
    // The view belongs to the fixture and outlives the local log, so the listener must be removed
    // here. The checks since it was added are EXPECTs, which do not leave the test early and skip
    // this.
    view.removeComponentListener(&log);
}
