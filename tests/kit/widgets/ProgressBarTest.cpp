// The kit's progress bar draws only while it has something to show.
#include "kit/widgets/MyProgressBar.h"
#include "KitTestSupport.h"

namespace {

using korvtest::gui::PumpUntil;
using kittest::KitTest;

class ProgressBar : public KitTest {
protected:
    void SetUp() override
    {
        bar.setSize(120, 20);
        bar.setVisible(true);
    }
    MyProgressBar bar;
};

TEST_F(ProgressBar, AStillBarDrawsNothingUntilItsValueChanges)
{
    EXPECT_FALSE(bar.IsDrawing());
    bar.SetValue(0.5);
    EXPECT_TRUE(bar.IsDrawing()); // on its way up
    ASSERT_TRUE(PumpUntil([&] { return !bar.IsDrawing(); }));
    EXPECT_DOUBLE_EQ(bar.GetShownValue(), 0.5);
    bar.SetValue(0.25);
    EXPECT_FALSE(bar.IsDrawing());
    EXPECT_DOUBLE_EQ(bar.GetShownValue(), 0.25);
    bar.SetValue(0.0);
    EXPECT_FALSE(bar.IsDrawing());
    EXPECT_DOUBLE_EQ(bar.GetShownValue(), 0.0);
}

TEST_F(ProgressBar, ABusyBarMovesForAsLongAsItIsBusyAndShowing)
{
    for (double busy : {1.0, 100.0, -1.0}) {
        bar.SetValue(busy);
        EXPECT_TRUE(bar.IsDrawing()) << busy;
        // Frames pass, and it goes on moving.
        const juce::uint32 start = juce::Time::getMillisecondCounter();
        PumpUntil([&] { return juce::Time::getMillisecondCounter() - start > 100; });
        EXPECT_TRUE(bar.IsDrawing()) << busy;
        bar.setVisible(false);
        EXPECT_FALSE(bar.IsDrawing()) << busy;
        bar.setVisible(true);
        EXPECT_TRUE(bar.IsDrawing()) << busy;
        bar.SetValue(0.0);
        EXPECT_FALSE(bar.IsDrawing()) << busy;
    }
}

TEST_F(ProgressBar, AHiddenBarTakesItsValueAtOnceAndShowsIt)
{
    bar.setVisible(false);
    bar.SetValue(0.75);
    EXPECT_FALSE(bar.IsDrawing());
    EXPECT_DOUBLE_EQ(bar.GetShownValue(), 0.75);
    bar.setVisible(true);
    EXPECT_FALSE(bar.IsDrawing());
    // What a screen reader is told (JUCE hands the handler out only for a
    // component on the screen).
    const std::unique_ptr<juce::AccessibilityHandler> handler = bar.createAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->getValueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(handler->getValueInterface()->getCurrentValue(), 0.75);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::progressBar);
}

} // namespace
