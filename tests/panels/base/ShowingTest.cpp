// Whether a panel is on the screen, answered as the framework answers it,
// inside a refresh round (where each window is asked once) and outside.
#include "panels/base/PanelBase.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct RoundProbe : Panels::Refreshable {
    std::function<void()> during;
    void refresh() override { during(); }
};

TEST(PanelShowing, AnswersAsTheFrameworkInAndOutsideARefreshRound)
{
    KORV_REQUIRE_DISPLAY();
    juce::Component content, child, grandchild, offDesktop;
    content.addAndMakeVisible(child);
    child.addAndMakeVisible(grandchild);
    offDesktop.setVisible(true);
    korvtest::gui::TestWindow window(content, 200, 100);
    ASSERT_NE(window.Peer(), nullptr);

    RoundProbe probe;
    Panels::RefreshList list;
    list.Register(&probe);
    const struct { juce::Component& asked; juce::Component* hidden; const char* what; } cases[] = {
        {grandchild, nullptr, "on the screen"},
        {grandchild, &child, "its parent hidden"},
        {child, &child, "hidden itself"},
        {content, nullptr, "the window's content"},
        {offDesktop, nullptr, "in no window"},
    };
    for (const auto& c : cases) {
        if (c.hidden != nullptr)
            c.hidden->setVisible(false);
        const bool framework = c.asked.isShowing();
        EXPECT_EQ(Panels::IsShowing(c.asked), framework) << c.what;
        int rounds = 0;
        probe.during = [&] {
            ++rounds;
            // Asked twice in one round: the window's answer is kept.
            EXPECT_EQ(Panels::IsShowing(c.asked), framework) << c.what;
            EXPECT_EQ(Panels::IsShowing(c.asked), framework) << c.what;
        };
        list.RefreshAll();
        EXPECT_EQ(rounds, 1);
        if (c.hidden != nullptr)
            c.hidden->setVisible(true);
    }
    EXPECT_TRUE(Panels::IsShowing(grandchild));
    list.Unregister(&probe);
}

} // namespace
