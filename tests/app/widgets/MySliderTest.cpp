// The numeric value field: values, text, buttons, drag, wheel, menu, reports.
#include "app/widgets/MySlider.h"
#include "KitTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using korvtest::gui::DrainMessages;
using kittest::KitTest;

// Stands for "no default value" as the last argument of SetRange, and also serves as bad input for
// ranges and values. NaN compares unequal to everything, itself included, so a check for it needs
// std::isnan, not EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reports land in heard only once a test has set slider.listener = &heard. Tests that check for
// silence therefore attach the listener before the call under test.
class NumericField : public KitTest {
protected:
    // Reads what the box shows, not the stored number, so the tests check both: the value can be
    // right while its text has the wrong number of decimals.
    juce::String Text(const MySliderBase& field) { return field.GetValueBox()->getText(); }

    // Types text into the value box and presses Return, as the user does.
    void Type(MySliderBase& field, const juce::String& text)
    {
        // Works through the label's own editor, so the text takes the same way into the field as
        // typed input. A failed ASSERT_NE leaves only this helper and the calling test goes on.
        // The editor pointer must not be used after Return, because the label drops its editor
        // when editing ends. The queue is drained so that callers can check value, text and
        // reports right away.
        juce::Label& box = *field.GetValueBox();
        box.showEditor();
        juce::TextEditor* editor = box.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr) << "the box is not editable";
        editor->setText(text, false);
        editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        DrainMessages();
    }
};

TEST_F(NumericField, NewFieldShowsZeroWithItsDefaults)
{
    MySlider slider;
    EXPECT_EQ(Text(slider), "0.0");
    EXPECT_EQ(slider.GetValue(), 0.0);
    const SliderRange& range = slider.GetRange();
    EXPECT_EQ(range.min, -100);
    EXPECT_EQ(range.max, 100);
    EXPECT_DOUBLE_EQ(range.interval, 0.1);
    EXPECT_DOUBLE_EQ(range.step, 0.1);
    EXPECT_DOUBLE_EQ(range.span, 200);
    // EXPECT_EQ could not check this, since NaN is not equal to NaN.
    EXPECT_TRUE(std::isnan(range.defaultValue));
    EXPECT_EQ(slider.GetIncrementButton()->getButtonText(), "+");
    EXPECT_EQ(slider.GetDecrementButton()->getButtonText(), "-");
    EXPECT_TRUE(slider.ExpressionsEnabled());
}

TEST_F(NumericField, AngleRangeClicksAndDecimals)
{
    MySlider slider;
    slider.width = 150;
    // The arguments are min, max, interval, step, span and default. The interval sets the grid and
    // the decimals shown (0.01 gives "12.50"), the step is what one button click adds, and the
    // span is what a drag of 250 pixels changes.
    slider.SetRange(-360, 360, 0.01, 1, 180, kNaN);
    slider.listener = &heard;
    slider.setBounds(0, 0, 150, 22);
    slider.SetValue(12.5);
    EXPECT_EQ(Text(slider), "12.50");
    EXPECT_TRUE(heard.reports.empty()) << "SetValue is silent";
    slider.GetIncrementButton()->triggerClick();
    DrainMessages();
    EXPECT_DOUBLE_EQ(slider.GetValue(), 13.5);
    EXPECT_EQ(Text(slider), "13.50");
    ASSERT_EQ(heard.Count("slider"), 1u);
    EXPECT_EQ(heard.reports[0].sender, static_cast<MyBaseComp*>(&slider));
    // triggerClick only posts the click, so both are still waiting when the queue is drained. They
    // are not merged: 13.5 goes down twice by 1 to 11.5, and two more reports join the first to
    // make three.
    slider.GetDecrementButton()->triggerClick();
    slider.GetDecrementButton()->triggerClick();
    DrainMessages();
    EXPECT_DOUBLE_EQ(slider.GetValue(), 11.5);
    EXPECT_EQ(heard.Count("slider"), 3u);
}

// Values go to the nearest multiple of the interval: 1.26 / 0.5 = 2.52 rounds to 3, giving 1.5,
// and 1.24 / 0.5 = 2.48 rounds to 2, giving 1.0. The text keeps the interval's one decimal even
// for a whole number. 99 is limited to the maximum of 10.
TEST_F(NumericField, SnappingToHalves)
{
    MySlider slider;
    slider.SetRange(0, 10, 0.5, 0, 0, kNaN);
    slider.SetValue(1.26);
    EXPECT_EQ(slider.GetValue(), 1.5);
    EXPECT_EQ(Text(slider), "1.5");
    slider.SetValue(1.24);
    EXPECT_EQ(slider.GetValue(), 1.0);
    EXPECT_EQ(Text(slider), "1.0");
    slider.SetValue(99);
    EXPECT_EQ(slider.GetValue(), 10);
}

// With evaluation off the box reads just the leading number. A blank after the sign is skipped and
// a comma counts as the decimal point, so "+ 12,5" is 12.5, while "2*3" stops at the star and
// gives 2. The same text gives 6 in TypedExpression.
TEST_F(NumericField, TypedTextWithoutExpressions)
{
    theSettings.displayDoEval = 0;
    MySlider slider;
    EXPECT_FALSE(slider.ExpressionsEnabled());
    slider.listener = &heard;
    Type(slider, "+ 12,5");
    EXPECT_DOUBLE_EQ(slider.GetValue(), 12.5);
    EXPECT_EQ(Text(slider), "12.5");
    EXPECT_EQ(heard.Count("slider"), 1u);
    Type(slider, "2*3");
    EXPECT_DOUBLE_EQ(slider.GetValue(), 2.0);
    // Out of range shows the clamped value.
    Type(slider, "1000");
    EXPECT_DOUBLE_EQ(slider.GetValue(), 100.0);
    EXPECT_EQ(Text(slider), "100.0");
}

TEST_F(NumericField, TypedExpression)
{
    MySlider slider;
    slider.listener = &heard;
    Type(slider, "2*3");
    EXPECT_DOUBLE_EQ(slider.GetValue(), 6.0);
    EXPECT_EQ(Text(slider), "6.0");
    EXPECT_EQ(heard.Count("slider"), 1u);
}

// A typo must never move an axis to 0: text without a number keeps the
// value, reports nothing and marks the field until the next edit.
TEST_F(NumericField, TextWithoutANumberKeepsTheValueAndMarksTheField)
{
    // Runs with evaluation off and on, because both ways of reading the text must refuse the same
    // typos.
    for (int expressions : {0, 1}) {
        theSettings.displayDoEval = expressions;
        MySlider slider;
        slider.SetRange(-500, 500, 0.001, 0, 0, kNaN);
        // 42.125 is 42 + 1/8, which a double holds exactly, so the checks below can use EXPECT_EQ
        // and would notice even a tiny change. The interval of 0.001 gives the three decimals to
        // show it.
        slider.SetValue(42.125);
        // heard outlives the slider of each pass. Without this the report of "7" from the first
        // pass would break the check for no reports in the second.
        heard.reports.clear();
        slider.listener = &heard;
        // Taken before the first typo, as the reference for both the marked outline and its return
        // to normal.
        const juce::Colour normalOutline = slider.GetValueBox()->findColour(juce::Label::outlineColourId);
        for (const char* typo : {"abc", "", "x", "-", "+", ",", ".", "mm"}) {
            Type(slider, typo);
            EXPECT_EQ(slider.GetValue(), 42.125) << '"' << typo << "\" with expressions " << expressions;
            EXPECT_EQ(Text(slider), "42.125") << typo;
            EXPECT_TRUE(slider.IsTextRejected()) << typo;
        }
        EXPECT_TRUE(heard.reports.empty());
        EXPECT_NE(slider.GetValueBox()->findColour(juce::Label::outlineColourId), normalOutline);
        // One valid entry takes the new value, clears the mark, restores the outline and sends the
        // single report of this pass.
        Type(slider, "7");
        EXPECT_EQ(slider.GetValue(), 7);
        EXPECT_FALSE(slider.IsTextRejected());
        EXPECT_EQ(slider.GetValueBox()->findColour(juce::Label::outlineColourId), normalOutline);
        EXPECT_EQ(heard.Count("slider"), 1u);
    }
}

// Follows one running count through the three kinds of notification, so the steps depend on their
// order. Counter uses the field's own listener interface, not the kit's listener member that fills
// heard.
TEST_F(NumericField, NotificationKinds)
{
    struct Counter : MySliderBase::Listener {
        int calls = 0;
        void sliderValueChanged(MySliderBase*) override { ++calls; }
    } counter;
    MySliderBase field;
    field.addListener(&counter);
    field.SetValue(3, MySliderBase::kNotifyNone);
    DrainMessages();
    EXPECT_EQ(counter.calls, 0);
    field.SetValue(4, MySliderBase::kNotifyNow);
    EXPECT_EQ(counter.calls, 1) << "at once, before SetValue returns";
    field.SetValue(5, MySliderBase::kNotifyLater);
    // A kind given as the plain number 7 acts like kNotifyLater here: the count stays at 1 until
    // the queue is drained. The changes to 5 and 6 then share one report, which takes the count to
    // 2.
    field.SetValue(6, 7);
    EXPECT_EQ(counter.calls, 1);
    DrainMessages();
    EXPECT_EQ(counter.calls, 2) << "one posted update for both";
    field.SetValue(6, MySliderBase::kNotifyNow);
    EXPECT_EQ(counter.calls, 2) << "an unchanged value reports nothing";
    // A report at once cancels a pending one.
    field.SetValue(7, MySliderBase::kNotifyLater);
    // This report takes the count from 2 to 3 at once. If the one pending for 7 were still
    // delivered, draining the queue would make it 4.
    field.SetValue(8, MySliderBase::kNotifyNow);
    DrainMessages();
    EXPECT_EQ(counter.calls, 3);
    field.removeListener(&counter);
}

TEST_F(NumericField, SettersAndTheValueObjectAreSilent)
{
    MySlider slider;
    slider.listener = &heard;
    slider.SetRange(0, 50, 1, 0, 0, 25);
    slider.SetValue(20);
    // A juce::Value tells its listeners through a posted message, so the field follows only after
    // the queue is drained. That holds for each assignment in this test.
    slider.GetValueObject() = 30.0;
    DrainMessages();
    EXPECT_EQ(slider.GetValue(), 30);
    EXPECT_EQ(Text(slider), "30");
    slider.GetValueObject() = 80.0;
    DrainMessages();
    EXPECT_EQ(slider.GetValue(), 50) << "adopted within the range";
    // NaN is ignored and the field keeps its 50.
    slider.GetValueObject() = kNaN;
    DrainMessages();
    EXPECT_EQ(slider.GetValue(), 50);
    // Text assigned to the value object converts to the number 0, which lies in the range and is
    // adopted. This differs from text typed into the box, where input without a number keeps the
    // old value.
    slider.GetValueObject() = "not a number";
    DrainMessages();
    EXPECT_EQ(slider.GetValue(), 0);
    EXPECT_TRUE(heard.reports.empty());
}

TEST_F(NumericField, RangesThatCannotBeHeld)
{
    MySlider slider;
    slider.SetValue(5);
    // One NaN bound refuses the whole range, so -100 to 100 stays in force. The infinity below is
    // then limited to 100, while a NaN value is dropped and leaves 5.
    slider.SetRange(kNaN, 10, 1, 1, 0, kNaN);
    EXPECT_EQ(slider.GetRange().min, -100) << "refused";
    slider.SetValue(kNaN);
    EXPECT_EQ(slider.GetValue(), 5);
    slider.SetValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(slider.GetValue(), 100);

    // Inverted: pinned to min, and the wheel and drags do nothing.
    slider.SetRange(10, -10, 0, 1, 0, kNaN);
    EXPECT_EQ(slider.GetValue(), 10);
    slider.SetValue(0);
    EXPECT_EQ(slider.GetValue(), 10);
    // With a step of 1 the click would lead to 11 or, limited to the upper bound, to -10. The
    // value has to stay pinned at 10.
    slider.GetIncrementButton()->triggerClick();
    DrainMessages();
    EXPECT_EQ(slider.GetValue(), 10);

    // No interval: seven decimals, no snapping.
    slider.SetRange(0, 1, 0, 0.1, 0, kNaN);
    // Rounded to seven decimals, 0.123456789 becomes 0.1234568, because the digits after the
    // seventh are 89.
    slider.SetValue(0.123456789);
    EXPECT_EQ(Text(slider), "0.1234568");
}

// A menu is built only for a finite default: NaN and infinity both return false, and with NaN the
// menu is seen to stay empty. The item shows the default with the interval's decimals, so 180 at
// 0.01 reads "180.00".
TEST_F(NumericField, DefaultMenu)
{
    MySlider slider;
    juce::PopupMenu none;
    EXPECT_FALSE(slider.BuildDefaultMenu(none));
    EXPECT_EQ(none.getNumItems(), 0);
    slider.SetRange(-360, 360, 0.01, 1, 180, 180);
    juce::PopupMenu menu;
    ASSERT_TRUE(slider.BuildDefaultMenu(menu));
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.getItem().text, "Default: 180.00");
    EXPECT_EQ(items.getItem().itemID, 1);
    EXPECT_TRUE(items.getItem().isEnabled);
    ASSERT_TRUE(items.next());
    EXPECT_TRUE(items.getItem().isSeparator);
    // The span changes here too, from 180 to 100, so this is a new range beyond its default. Had
    // it not been taken over, the old default of 180 would still build a menu and the check would
    // fail.
    slider.SetRange(-360, 360, 0.01, 1, 100, std::numeric_limits<double>::infinity());
    juce::PopupMenu infinite;
    EXPECT_FALSE(slider.BuildDefaultMenu(infinite));
}

// At a width of 150 the box takes 110, then come a gap of 2, 36 for the buttons and 2 left over.
// At height 22 the 36 is split into two buttons of 18, minus on the left. At height 60 each button
// is 36 wide and 30 high, with plus on top.
TEST_F(NumericField, LayoutOfBoxAndButtons)
{
    MySlider slider;
    slider.setSize(150, 22);
    EXPECT_TRUE(slider.AreButtonsSideBySide());
    EXPECT_EQ(slider.GetValueBox()->getBounds(), juce::Rectangle<int>(0, 0, 110, 22));
    EXPECT_EQ(slider.GetDecrementButton()->getBounds(), juce::Rectangle<int>(112, 0, 18, 22));
    EXPECT_EQ(slider.GetIncrementButton()->getBounds(), juce::Rectangle<int>(130, 0, 18, 22));
    slider.setSize(150, 60);
    EXPECT_FALSE(slider.AreButtonsSideBySide());
    EXPECT_EQ(slider.GetIncrementButton()->getBounds(), juce::Rectangle<int>(112, 0, 36, 30));
    EXPECT_EQ(slider.GetDecrementButton()->getBounds(), juce::Rectangle<int>(112, 30, 36, 30));
}

// The slider itself is never disabled, only its parent. Enablement is inherited in JUCE, so the
// field has to react to a change further up and restore editing by single click when the parent is
// enabled again.
TEST_F(NumericField, DisabledFieldIsNotEditable)
{
    juce::Component dialog;
    MySlider slider;
    dialog.addAndMakeVisible(slider);
    EXPECT_TRUE(slider.GetValueBox()->isEditableOnSingleClick());
    EXPECT_FALSE(slider.GetValueBox()->isEditableOnDoubleClick());
    dialog.setEnabled(false);
    EXPECT_FALSE(slider.GetValueBox()->isEditableOnSingleClick());
    dialog.setEnabled(true);
    EXPECT_TRUE(slider.GetValueBox()->isEditableOnSingleClick());
}

TEST_F(NumericField, ALookAndFeelChangeKeepsTheValue)
{
    MySlider slider;
    slider.SetValue(12.3);
    // A SafePointer turns null when its component is deleted. Comparing plain pointers would prove
    // less, as the new label could be allocated at the old address.
    juce::Component::SafePointer<juce::Label> before(slider.GetValueBox());
    juce::LookAndFeel_V4 other;
    slider.setLookAndFeel(&other);
    EXPECT_EQ(before.getComponent(), nullptr) << "a new value box";
    ASSERT_NE(slider.GetValueBox(), nullptr);
    EXPECT_EQ(Text(slider), "12.3");
    // other is declared after slider and so is destroyed first. JUCE requires that no component
    // still uses a look-and-feel when it is deleted.
    slider.setLookAndFeel(nullptr);
}

// ---- Real mouse events under Xvfb

class NumericFieldOnScreen : public NumericField {
protected:
    // The slider and window are created after the display check, so they may still be null if it
    // ends the set-up. The resets in TearDown accept null pointers.
    void SetUp() override
    {
        NumericField::SetUp();
        KORV_REQUIRE_DISPLAY();
        slider = std::make_unique<MySlider>();
        slider->SetRange(-360, 360, 0.01, 1, 180, kNaN);
        slider->listener = &heard;
        window = std::make_unique<korvtest::gui::TestWindow>(*slider, 150, 60);
    }
    // The window was given a reference to the slider, so it has to go first.
    void TearDown() override
    {
        window.reset();
        slider.reset();
        NumericField::TearDown();
    }

    // In the button's own coordinates, as the window's mouse calls take a component and a point
    // within it. Computed at each call, so it follows a new layout.
    juce::Point<int> PlusCentre() { return slider->GetIncrementButton()->getLocalBounds().getCentre(); }

    std::unique_ptr<MySlider> slider;
    std::unique_ptr<korvtest::gui::TestWindow> window;
};

TEST_F(NumericFieldOnScreen, DragOf250PixelsChangesBySpan)
{
    juce::TextButton& plus = *slider->GetIncrementButton();
    const juce::Point<int> start = PlusCentre();
    window->Press(plus, start);
    // The drag starts after more than 4 pixels, from where it then is.
    window->DragTo(plus, start.translated(0, -5));
    EXPECT_EQ(slider->GetValue(), 0);
    // A span of 180 over 250 pixels is 0.72 per pixel. The drag counts from 5 pixels up, where it
    // started, so the last move to 255 covers 250 pixels and gives 180. Counted from the press it
    // would be 183.6.
    for (int dy = 10; dy <= 255; dy += 5)
        window->DragTo(plus, start.translated(0, -dy));
    EXPECT_NEAR(slider->GetValue(), 180, 1e-9);
    EXPECT_EQ(plus.getState(), juce::Button::buttonDown);
    window->Release(plus, start.translated(0, -255));
    DrainMessages();
    EXPECT_NEAR(slider->GetValue(), 180, 1e-9) << "the click that ends a drag does nothing";
    // Released. Whether it shows the hover look depends on where the display's
    // real pointer is (JUCE asks the X server), which other tests sharing the
    // display move: only the pressed look is this test's to check.
    EXPECT_NE(plus.getState(), juce::Button::buttonDown);
    // The loop makes 50 moves. The low bound shows that reports arrive during the drag, not just
    // at its end, without demanding one per move.
    EXPECT_GT(heard.Count("slider"), 10u);
}

TEST_F(NumericFieldOnScreen, DownwardDragLowersAndClamps)
{
    juce::TextButton& minus = *slider->GetDecrementButton();
    const juce::Point<int> start = minus.getLocalBounds().getCentre();
    window->Press(minus, start);
    window->DragTo(minus, start.translated(0, 6));
    // The drag counts from 6 pixels down, so 1200 would mean 1194 * 0.72, about 860 below 0. The
    // limit of -360 is reached after 500 pixels, and further moves must leave the value there.
    for (int dy = 20; dy <= 1200; dy += 20)
        window->DragTo(minus, start.translated(0, dy));
    EXPECT_EQ(slider->GetValue(), -360);
    window->Release(minus, start.translated(0, 1200));
}

TEST_F(NumericFieldOnScreen, ClickOnAButtonSteps)
{
    window->Click(*slider->GetIncrementButton(), PlusCentre());
    DrainMessages();
    EXPECT_DOUBLE_EQ(slider->GetValue(), 1.0);
    EXPECT_EQ(Text(*slider), "1.00");
    EXPECT_EQ(heard.Count("slider"), 1u);
}

TEST_F(NumericFieldOnScreen, WheelWithEachModifier)
{
    // The step is 1 and the interval 0.05, so the cases stay apart: Shift is ten steps, Ctrl a
    // tenth of a step and Alt one interval. Both 0.1 and 0.05 lie on the grid, so snapping does
    // not hide them.
    slider->SetRange(-100, 100, 0.05, 1, 0, kNaN);
    juce::Label& box = *slider->GetValueBox();
    juce::TextButton& plus = *slider->GetIncrementButton();
    const struct { juce::ModifierKeys keys; double change; const char* name; } cases[] = {
        {{}, 1.0, "none"},
        {juce::ModifierKeys::shiftModifier, 10.0, "Shift"},
        {juce::ModifierKeys::ctrlModifier, 0.1, "Ctrl"},
        {juce::ModifierKeys::altModifier, 0.05, "Alt"},
    };
    for (const auto& c : cases) {
        slider->SetValue(0);
        window->Wheel(plus, PlusCentre(), 0, 0.2f, c.keys);
        EXPECT_NEAR(slider->GetValue(), c.change, 1e-9) << c.name << " up";
        // Two notches down from +change: the first returns to 0, the second reaches -change.
        window->Wheel(plus, PlusCentre(), 0, -0.2f, c.keys);
        window->Wheel(plus, PlusCentre(), 0, -0.2f, c.keys);
        EXPECT_NEAR(slider->GetValue(), -c.change, 1e-9) << c.name << " down, through 0 into negative values";
    }
    // Over the value box the wheel does nothing.
    slider->SetValue(0);
    window->Wheel(box, {10, 10}, 0, 0.2f);
    EXPECT_EQ(slider->GetValue(), 0);
}

TEST_F(NumericFieldOnScreen, DisabledFieldPassesTheWheelOn)
{
    struct Parent : juce::Component {
        int wheels = 0;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    };
    // Closes the fixture's window before the slider moves to another parent. The reset in TearDown
    // then finds nothing left to do.
    window.reset();
    Parent parent;
    parent.addAndMakeVisible(*slider);
    slider->setBounds(0, 0, 150, 22);
    korvtest::gui::TestWindow onParent(parent, 200, 60);
    slider->setEnabled(false);
    onParent.Wheel(*slider->GetIncrementButton(), PlusCentre(), 0, 0.2f);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(parent.wheels, 1) << "once, though it arrives twice";
    slider->setEnabled(true);
    // Enabled again, the field uses the wheel itself: the value goes up by the step of 1 and the
    // parent's count stays at 1.
    onParent.Wheel(*slider->GetIncrementButton(), PlusCentre(), 0, 0.2f);
    EXPECT_EQ(slider->GetValue(), 1);
    EXPECT_EQ(parent.wheels, 1);
    // The fixture owns the slider and it outlives the local parent, so it is detached before the
    // parent goes.
    parent.removeChildComponent(slider.get());
}

TEST_F(NumericFieldOnScreen, RightClickShowsTheDefaultOnly)
{
    // An open menu is a desktop component of its own, so the count shows whether one is up. It is
    // taken after the test window has opened, which is therefore included.
    const int before = juce::Desktop::getInstance().getNumComponents();
    juce::TextButton& plus = *slider->GetIncrementButton();
    window->Click(plus, PlusCentre(), juce::ModifierKeys::rightButtonModifier);
    DrainMessages();
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), before) << "no default, no menu";
    // A new default needs a new range: the same range changes nothing.
    slider->SetRange(-360, 360, 0.01, 1, 200, 180);
    window->Click(plus, PlusCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return juce::Desktop::getInstance().getNumComponents() > before; }));
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu closes asynchronously. Waiting for the old count keeps it from reaching into the
    // tear-down.
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return juce::Desktop::getInstance().getNumComponents() == before; }));
    EXPECT_EQ(slider->GetValue(), 0) << "the right click on a button does not step";
    EXPECT_TRUE(heard.reports.empty());
}

} // namespace
