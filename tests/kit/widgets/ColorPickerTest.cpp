// The colour swatch with its selector.
#include "kit/widgets/MyColorPicker.h"
#include "KitTestSupport.h"

namespace {

using korvtest::gui::DrainMessages;
using kittest::KitTest;

// Follows a colour through the swatch and its pop-up selector. Setting it from code is silent; a
// change made in the selector updates the swatch and reaches the listener, alpha included. The
// selector exists just while its call-out box is open and can outlive the widget that opened it,
// so both orders of closing are tested.
class ColourPicker : public KitTest {};

TEST_F(ColourPicker, SwatchHoldsTheColourSilently)
{
    MyColorPicker picker;
    // Attached before the first colour is set, so a report from either setter would be recorded
    // once the messages are drained.
    picker.listener = &heard;
    picker.SetColour(0xFF3090BBu);
    EXPECT_EQ(picker.GetColour(), juce::Colour(0xFF3090BBu));
    picker.SetColourAndRefresh(juce::Colour(0x80FF0000u));
    EXPECT_EQ(picker.GetColour().getARGB(), 0x80FF0000u);
    DrainMessages();
    EXPECT_TRUE(heard.reports.empty());
    EXPECT_EQ(picker.GetStarButton().getBounds(), juce::Rectangle<int>(160, 0, 30, 22));
    picker.setSize(300, 30);
    // The button keeps its 30 pixels at the right and takes the full height; the swatch gets the
    // rest less a gap of 5: 300 - 30 - 5 = 265.
    EXPECT_EQ(picker.GetStarButton().getBounds(), juce::Rectangle<int>(270, 0, 30, 30));
    EXPECT_EQ(picker.getChildComponent(0)->getBounds(), juce::Rectangle<int>(0, 0, 265, 30));
    EXPECT_EQ(picker.GetOpenSelector(), nullptr);
}

TEST_F(ColourPicker, SelectorReportsEveryChangeWithAlpha)
{
    KORV_REQUIRE_DISPLAY();
    MyColorPicker picker;
    picker.SetColour(0xFF136C74u);
    picker.listener = &heard;
    korvtest::gui::TestWindow window(picker, 200, 22);
    // The click is delivered by a message, so the selector appears later and has to be waited for.
    // The wait is an ASSERT because the next line dereferences the pointer.
    picker.GetStarButton().triggerClick();
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return picker.GetOpenSelector() != nullptr; }));
    juce::ColourSelector& selector = *picker.GetOpenSelector();
    EXPECT_EQ(selector.getCurrentColour(), juce::Colour(0xFF136C74u));
    DrainMessages();
    EXPECT_TRUE(heard.reports.empty()) << "opening reports nothing";

    // The selector notifies its listeners by a message, so the report arrives during the draining
    // that follows.
    selector.setCurrentColour(juce::Colour(0x80102030u), juce::sendNotification);
    DrainMessages();
    ASSERT_EQ(heard.Count("value"), 1u);
    EXPECT_EQ(static_cast<juce::uint32>(heard.reports.back().value), 0x80102030u);
    EXPECT_EQ(picker.GetColour().getARGB(), 0x80102030u);

    auto* box = selector.findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE(box, nullptr);
    box->dismiss();
    // After the box has gone the picker has to return null, not a pointer to the deleted selector.
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return picker.GetOpenSelector() == nullptr; }));
}

TEST_F(ColourPicker, WidgetMayGoWhileTheSelectorIsOpen)
{
    KORV_REQUIRE_DISPLAY();
    // Becomes null by itself when the selector is deleted, which makes it usable after the picker
    // has gone.
    juce::Component::SafePointer<juce::ColourSelector> open;
    {
        MyColorPicker picker;
        picker.listener = &heard;
        korvtest::gui::TestWindow window(picker, 200, 22);
        picker.GetStarButton().triggerClick();
        ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return picker.GetOpenSelector() != nullptr; }));
        open = picker.GetOpenSelector();
    }
    // The window and the picker ended with the block above, but the selector lives on in its box.
    ASSERT_NE(open.getComponent(), nullptr);
    // The change must not reach the destroyed picker, nor the listener through it.
    open->setCurrentColour(juce::Colours::red, juce::sendNotification);
    DrainMessages();
    EXPECT_TRUE(heard.reports.empty());
    if (auto* box = open->findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    // Waits for the box to delete the selector, so no open box is carried into the next test.
    korvtest::gui::PumpUntil([&] { return open.getComponent() == nullptr; });
}

} // namespace
