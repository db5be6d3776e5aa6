#include "kit/windows/PaintBufferKeeper.h"

#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Records what area each paint pass covered.
class PaintLog : public juce::Component {
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::white);
        areas.push_back(g.getClipBounds());
    }
    std::vector<juce::Rectangle<int>> areas;
};

} // namespace

// The keeper's one-pixel repaints reach the window's paint on the desktop,
// often enough that the framework never drops the window's paint buffer.
TEST(PaintBufferKeeper, RepaintsOnePixelOfTheWindowWithinTheFrameworksHoldTime)
{
    KORV_REQUIRE_DISPLAY();
    static_assert(PaintBufferKeeper::kIntervalMs < 3000, "the framework drops its paint buffer after 3 s");
    PaintLog log;
    korvtest::gui::TestWindow window(log, 200, 100);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return !log.areas.empty(); }));

    PaintBufferKeeper keeper(window.Top());
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return keeper.RepaintsAsked() >= 2; }, 4 * PaintBufferKeeper::kIntervalMs));
    const auto onePixel = [&] {
        return std::count(log.areas.begin(), log.areas.end(), juce::Rectangle<int>(0, 0, 1, 1)) >= 1;
    };
    EXPECT_TRUE(korvtest::gui::PumpUntil(onePixel));
}
