// The covered-button check: what it finds in a window and what it leaves.
#include "app/snapshot/HitTest.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A window page with a plain button at the top and, below it, buttons that a label overlaps, lets
// clicks through to, or covers while they are disabled, plus a hidden one. Buttons go in before
// the labels because JUCE puts later children in front.
struct Page : juce::Component {
    Page()
    {
        for (juce::TextButton* b : {&free, &covered, &underGlass, &disabled, &hidden})
            addAndMakeVisible(*b);
        free.setBounds(0, 0, 80, 26);
        // Its centre is (40, 53), which lies inside the label's area of x 0 to 200 and y 42 to 72,
        // although the top two rows of the button stay free.
        covered.setBounds(0, 40, 80, 26);
        cover.setBounds(0, 42, 200, 30); // as a value label over a title button
        addAndMakeVisible(cover);
        underGlass.setBounds(0, 80, 80, 26);
        glass.setBounds(0, 80, 200, 30);
        // Neither the label nor its children take the mouse, so a click here falls through to the
        // button behind.
        glass.setInterceptsMouseClicks(false, false);
        addAndMakeVisible(glass);
        disabled.setBounds(0, 120, 80, 26);
        disabled.setEnabled(false);
        addAndMakeVisible(disabledCover);
        disabledCover.setBounds(0, 120, 80, 26);
        hidden.setBounds(0, 160, 80, 26);
        // Has to follow addAndMakeVisible, which would show the button again.
        hidden.setVisible(false);
        addAndMakeVisible(viewport);
        viewport.setBounds(100, 0, 100, 60);
        content.setSize(100, 400);
        content.addAndMakeVisible(scrolledAway);
        scrolledAway.setBounds(0, 300, 80, 26); // out of the viewport's view
        // False leaves ownership with the page: content is a member and must not be deleted by the
        // viewport.
        viewport.setViewedComponent(&content, false);
        setSize(300, 200);
    }

    juce::TextButton free{"free"}, covered{"covered"}, underGlass{"under glass"}, disabled{"disabled"},
        hidden{"hidden"}, scrolledAway{"scrolled away"};
    juce::Label cover{"cover", "value"}, glass{"glass"}, disabledCover{"disabled cover"};
    juce::Viewport viewport;
    juce::Component content;
};

TEST(HitTest, FindsTheButtonACoveringLabelTakesTheClicksOf)
{
    KORV_REQUIRE_DISPLAY();
    Page page;
    korvtest::gui::TestWindow window(page, page.getWidth(), page.getHeight());
    const std::vector<UiSnapshot::CoveredButton> found = UiSnapshot::FindCoveredButtons(window.Top());
    // One finding means that the disabled, hidden and scrolled-away buttons are not reported,
    // although none of them can be clicked either.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].button.getComponent(), &page.covered);
    EXPECT_TRUE(found[0].name.endsWith("/covered")) << found[0].name;
    EXPECT_TRUE(found[0].foundName.endsWith("/cover")) << found[0].foundName;
    EXPECT_EQ(found[0].centre, window.Top().getLocalPoint(&page.covered, page.covered.getLocalBounds().getCentre()));

    EXPECT_TRUE(UiSnapshot::ClickReaches(page.free));
    EXPECT_FALSE(UiSnapshot::ClickReaches(page.covered));
    EXPECT_TRUE(UiSnapshot::ClickReaches(page.underGlass)); // the label lets clicks through
    EXPECT_TRUE(UiSnapshot::ClickReaches(page.glass));      // and so lies in the page

    // The disabled button still has its label in front, so the empty result also shows again that
    // it does not count.
    page.cover.setVisible(false);
    EXPECT_TRUE(UiSnapshot::FindCoveredButtons(window.Top()).empty());
}

} // namespace
