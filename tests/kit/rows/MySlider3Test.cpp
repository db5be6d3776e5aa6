// The three-value row: its captions, ranges and values, and who hears an edit.
#include "kit/rows/MySlider3.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a row of three number fields through its public calls and through typed edits. An edit
// travels from a field's value box to the field and on to the listener given to Init, with the
// field as the sender and not the row. Owner stores the senders in order, so a test can check both
// who reported and how often.
struct Owner : MyBaseComp::Listener {
    std::vector<const MyBaseComp*> senders;
    void mySliderValueChanged(MyBaseComp* sender) override { senders.push_back(sender); }
};

TEST(MySlider3, InitGivesTheFieldsNumberedCaptionsAndAnEmptyRowCaption)
{
    Owner owner;
    MySlider3 row;
    // A caption set beforehand shows that Init clears it and does not merely leave it empty.
    row.captionLabel.setText("before", juce::dontSendNotification);
    row.Init(&owner);
    EXPECT_EQ(row.captionLabel.getText(), "");
    EXPECT_EQ(row.First().captionLabel.getText(), "1:");
    EXPECT_EQ(row.Second().captionLabel.getText(), "2:");
    EXPECT_EQ(row.Third().captionLabel.getText(), "3:");
    EXPECT_EQ(row.Second().getBounds(), juce::Rectangle<int>(158, 0, 110, 22));
    EXPECT_EQ(row.Third().getParentComponent(), &row);
    EXPECT_EQ(row.width, 0);
    EXPECT_EQ(row.height, 22);
}

TEST(MySlider3, SetRangeWithStepAndSpan0TakesTheIntervalAndTheWholeRange)
{
    MySlider3 row;
    row.Init(nullptr);
    // The two zeros stand for step and span: the step becomes the interval 0.5 and the span 150 -
    // (-50) = 200. The last argument is the default value. One call has to reach all three fields.
    row.SetRange(-50, 150, 0.5, 0, 0, 1);
    for (int i = 0; i < 3; ++i) {
        const SliderRange& range = row.Field(i).GetRange();
        EXPECT_EQ(range.step, 0.5);
        EXPECT_EQ(range.span, 200.0);
        EXPECT_EQ(range.defaultValue, 1.0);
        EXPECT_EQ(range.decimals, 1);
    }
}

TEST(MySlider3, SetValuesClampsAndReportsNothing)
{
    Owner owner;
    MySlider3 row;
    row.Init(&owner);
    row.SetRange(-10, 10, 0.1, 0, 0, 0);
    // -20 and 99 are cut to the limits, and 3.14159 is rounded to the 0.1 interval.
    row.SetValues(-20, 3.14159, 99);
    EXPECT_EQ(row.First().GetValue(), -10.0);
    EXPECT_DOUBLE_EQ(row.Second().GetValue(), 3.1);
    EXPECT_EQ(row.Third().GetValue(), 10.0);
    EXPECT_TRUE(owner.senders.empty());
}

TEST(MySlider3, AnEditOfTheSecondFieldReportsOnceWithItAsTheSender)
{
    KORV_REQUIRE_DISPLAY();
    Owner owner;
    MySlider3 row;
    row.Init(&owner);
    // Declared after the row, so the window is destroyed first and does not outlive the component
    // it shows.
    korvtest::gui::TestWindow window(row, 430, 22);
    row.Second().GetValueBox()->setText("4.5", juce::sendNotificationSync);
    // The edit is sent synchronously; handling the queued messages as well lets a second, late
    // report show up in the count.
    korvtest::gui::DrainMessages();
    ASSERT_EQ(owner.senders.size(), 1u);
    EXPECT_EQ(owner.senders[0], static_cast<const MyBaseComp*>(&row.Second()));
    // An owner can turn the sender into a position from 0 to 2; a component that is not one of the
    // fields gives -1.
    EXPECT_EQ(row.IndexOf(owner.senders[0]), 1);
    EXPECT_EQ(row.IndexOf(&row), -1);
    EXPECT_EQ(row.Second().GetValue(), 4.5);
}

TEST(MySlider3, WithoutAnOwnerEditsOnlyChangeTheFields)
{
    KORV_REQUIRE_DISPLAY();
    MySlider3 row;
    row.Init(nullptr);
    korvtest::gui::TestWindow window(row, 430, 22);
    // The null owner is passed on to the fields, which must therefore cope without a listener when
    // edited.
    EXPECT_EQ(row.First().listener, nullptr);
    row.First().GetValueBox()->setText("7", juce::sendNotificationSync);
    korvtest::gui::DrainMessages();
    EXPECT_EQ(row.First().GetValue(), 7.0);
}

} // namespace
