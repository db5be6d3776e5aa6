// The buttons of the left column's panels as a user meets them: each takes
// a click anywhere on its area (no label lies over it), and its icon reads
// on its face at the icon's own size.
#include "kit/look/MyLookAndFeel.h"
#include "panels/base/PanelBase.h"
#include "panels/jog/JogPanel.h"
#include "panels/position/PositionPanels.h"
#include "panels/position/rules/PositionRules.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/gui/GuiTestSupport.h"
#include "JogButtons.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct PanelScope {
    PanelScope() : saved(theSettings)
    {
        LoadSettings();
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
    }
    ~PanelScope()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        theSettings = saved;
    }
    SettingsData saved;
    // The program's look-and-feel, as the main window installs it.
    MyLookAndFeel look;
};

// The points of the button's area that show (inside top), every 3 pixels
// and its last row and column, in the coordinates of top.
std::vector<juce::Point<int>> PointsOf(juce::Component& top, juce::Component& button)
{
    const juce::Rectangle<int> area =
        top.getLocalArea(&button, button.getLocalBounds()).getIntersection(top.getLocalBounds());
    std::vector<juce::Point<int>> points;
    for (int y = area.getY();; y = std::min(y + 3, area.getBottom() - 1)) {
        for (int x = area.getX();; x = std::min(x + 3, area.getRight() - 1)) {
            points.push_back({x, y});
            if (x == area.getRight() - 1)
                break;
        }
        if (y == area.getBottom() - 1)
            break;
    }
    return points;
}

// The point of the button's area where a click reaches something else.
std::optional<juce::Point<int>> CoveredPoint(juce::Component& top, juce::Component& button)
{
    for (const juce::Point<int> p : PointsOf(top, button)) {
        juce::Component* hit = top.getComponentAt(p);
        if (hit != &button && !button.isParentOf(hit))
            return p;
    }
    return std::nullopt;
}

class CountingListener final : public Comp_BasePanel::PanelListener {
public:
    void panelTitleClicked(Comp_BasePanel*, juce::Button*) override { ++titleClicks; }
    int titleClicks = 0;
};

} // namespace

TEST(PanelButtons, TheTitleButtonTakesAClickAnywhereOnIt)
{
    KORV_REQUIRE_DISPLAY();
    PanelScope scope;
    for (int fontSize : {20, 36, 60}) {
        theSettings.displayPositionSize = fontSize;
        Panels::RefreshList refresh;
        Comp_PositionPanel work(0, PanelRules::kPositionWork, refresh);
        korvtest::gui::TestWindow window(work, 300, work.GetPreferredHeight());
        ASSERT_GT(work.titleButton.getWidth(), 0);
        const auto covered = CoveredPoint(window.Top(), work.titleButton);
        EXPECT_FALSE(covered.has_value()) << "font " << fontSize << ": covered at " << covered->toString();

        // A click at its bottom-right corner reaches the panel's listener.
        Comp_BasePanel plain;
        CountingListener listener;
        plain.listener = &listener;
        korvtest::gui::TestWindow other(plain, 300, plain.GetPreferredHeight());
        const juce::Rectangle<int> b = plain.titleButton.getBounds().getIntersection(plain.getLocalBounds());
        other.Click(plain, {b.getRight() - 2, b.getBottom() - 2});
        EXPECT_EQ(listener.titleClicks, 1) << "font " << fontSize;
    }
}

// The feed and the spindle panel: their override buttons and title.
TEST(PanelButtons, TheOverrideButtonsTakeAClickAnywhereOnThem)
{
    KORV_REQUIRE_DISPLAY();
    PanelScope scope;
    Comp_FeedPanel feedPanel;
    Comp_SpindlePanel spindlePanel;
    struct Case {
        Comp_BasePanelOvrd& panel;
        double& factor;
    };
    for (const Case& c : {Case{feedPanel, theSettings.speedFeedOverride},
                          Case{spindlePanel, theSettings.speedSpindleOverride}}) {
        Comp_BasePanelOvrd& panel = c.panel;
        SCOPED_TRACE(panel.getComponentID());
        c.factor = 1.0;
        panel.SetOverride(1.0);
        panel.SetControlsVisible(true);
        korvtest::gui::TestWindow window(panel, 380, panel.GetPreferredHeight());
        for (juce::Button* button : {static_cast<juce::Button*>(&panel.titleButton),
                                     static_cast<juce::Button*>(&panel.resetButton),
                                     static_cast<juce::Button*>(&panel.decreaseButton),
                                     static_cast<juce::Button*>(&panel.increaseButton)}) {
            ASSERT_TRUE(button->isShowing()) << button->getComponentID();
            const auto covered = CoveredPoint(window.Top(), *button);
            EXPECT_FALSE(covered.has_value()) << button->getComponentID() << " covered at " << covered->toString();
        }
        // Increase clicked one pixel above its bottom edge, then Reset.
        const juce::Rectangle<int> increase = panel.increaseButton.getBounds();
        window.Click(panel, {increase.getCentreX(), increase.getBottom() - 1});
        EXPECT_NEAR(c.factor, 1.1, 1e-9);
        const juce::Rectangle<int> reset = panel.resetButton.getBounds();
        window.Click(panel, {reset.getX() + 1, reset.getBottom() - 1});
        EXPECT_NEAR(c.factor, 1.0, 1e-9);
        // The title button hides the controls and shows them again.
        const juce::Rectangle<int> title = panel.titleButton.getBounds();
        window.Click(panel, {title.getX() + 1, title.getBottom() - 2});
        EXPECT_FALSE(panel.AreControlsVisible());
        window.Click(panel, {title.getX() + 1, title.getBottom() - 2});
        EXPECT_TRUE(panel.AreControlsVisible());
    }
}

// The percentage is drawn in the values' bold face at 36.
TEST(PanelButtons, ThePercentageIsTheLargeValueFont)
{
    PanelScope scope;
    Comp_FeedPanel feed;
    EXPECT_FLOAT_EQ(feed.percentLabel.getFont().getHeight(), 36.0f);
    EXPECT_EQ(feed.percentLabel.getFont().getTypefaceName(), feed.valueFont.getTypefaceName());
    EXPECT_TRUE(feed.percentLabel.getFont().isBold());
}

// The axis letter on a position panel's title button, the jog panel's icon
// and the jog block's arrows stand out from their button faces in every
// colour set, and the letter is drawn at its own size.
TEST(PanelButtons, TitleLettersAndJogArrowsReadOnTheirButtons)
{
    KORV_REQUIRE_DISPLAY();
    PanelScope scope;
    for (int set = 0; set < 4; ++set) {
        theSettings.displayColorSet = set;
        Panels::RefreshList refresh;
        Comp_PositionPanel work(0, PanelRules::kPositionWork, refresh);
        korvtest::gui::TestWindow window(work, 300, work.GetPreferredHeight());
        const korvtest::gui::Ink letter =
            korvtest::gui::MeasureInk(korvtest::gui::Snapshot(work.titleButton), Panels::PanelGradientColour());
        EXPECT_GE(letter.contrast, 4.5) << "set " << set;
        EXPECT_GE(letter.bounds.getHeight(), 12) << "set " << set;
        EXPECT_GE(letter.bounds.getWidth(), 8) << "set " << set;

        Comp_Jog jog(nullptr);
        korvtest::gui::TestWindow jogWindow(jog, 500, 120);
        for (const char* name : {"X+", "X+ Step", "X- Step", "X-"}) {
            Comp_JogDrawableButton* button = panelstest::FindButton(jog, name);
            ASSERT_NE(button, nullptr) << name;
            const korvtest::gui::Ink arrow =
                korvtest::gui::MeasureInk(korvtest::gui::Snapshot(*button), Panels::PanelGradientColour());
            EXPECT_GE(arrow.contrast, 3.0) << name << " set " << set;
        }
    }
}
