// The simple widgets of the kit: sizes, captions, reports.
#include "app/look/rules/ColorTables.h"
#include "app/look/rules/LookMetrics.h"
#include "app/widgets/MyAddressWidgets.h"
#include "app/widgets/MyColorPicker.h"
#include "app/widgets/MySlider.h"
#include "app/widgets/MyWidgets.h"
#include "KitTestSupport.h"

namespace {

using korvtest::gui::DrainMessages;
using kittest::KitTest;

// Adds nothing to KitTest but a group name for these tests. Most of them attach heard as the
// widget's listener, act on the widget, drain the message queue and then read the recorded
// reports. A check made before draining could miss a report that is still posted.
class SimpleWidgets : public KitTest {};

TEST_F(SimpleWidgets, NewWidgetsHaveTheirSizesAndEmptyCaptions)
{
    MySeparatorH separatorH;
    MySeparatorV separatorV;
    MyLabel label;
    MyTextEditor editor;
    MyTextMulti multi;
    MyComboBox combo;
    MyRadioButton radio;
    MyButton button;
    MySlider slider;
    MyIPComponent ip;
    MyMACComponent mac;
    MyColorPicker picker;
    // Holds the widgets by reference to their common base, so one loop can check the size fields,
    // labels and listener that all twelve share. These width and height are the kit's own members,
    // not the component bounds, which the test never sets.
    const struct { MyBaseComp& widget; int width, height; const char* name; } cases[] = {
        {separatorH, 0, 6, "MySeparatorH"}, {separatorV, 8, 22, "MySeparatorV"}, {label, 0, 22, "MyLabel"},
        {editor, 0, 22, "MyTextEditor"},    {multi, 0, 88, "MyTextMulti"},        {combo, 0, 22, "MyComboBox"},
        {radio, 0, 22, "MyRadioButton"},    {button, 0, 22, "MyButton"},          {slider, 0, 22, "MySlider"},
        {ip, 0, 22, "MyIPComponent"},       {mac, 0, 22, "MyMACComponent"},       {picker, 0, 22, "MyColorPicker"},
    };
    // All widgets fail on the same lines, so the name in the message is what tells them apart.
    for (const auto& c : cases) {
        EXPECT_EQ(c.widget.width, c.width) << c.name;
        EXPECT_EQ(c.widget.height, c.height) << c.name;
        EXPECT_TRUE(c.widget.captionLabel.getText().isEmpty()) << c.name;
        EXPECT_TRUE(c.widget.extraLabel.getText().isEmpty()) << c.name;
        EXPECT_EQ(c.widget.listener, nullptr) << c.name;
        EXPECT_EQ(c.widget.captionLabel.getJustificationType(), juce::Justification(juce::Justification::centredRight));
        // The caption takes the active text colour at an alpha of 230 out of 255, about 90 percent
        // opaque.
        EXPECT_EQ(c.widget.captionLabel.findColour(juce::Label::textColourId),
                  juce::Colour(paletteText.Active()).withAlpha(juce::uint8(230)))
            << c.name;
        EXPECT_FLOAT_EQ(c.widget.extraLabel.getFont().getHeight(), 12.0f) << c.name;
    }
}

// The caption is a child of the dialog and not of the editor, which would clip anything drawn to
// its left. It therefore has to be moved along: its right edge stays on the editor's left edge, at
// 100 and then at 120, and its top follows from 30 to 60.
TEST_F(SimpleWidgets, CaptionFollowsTheWidgetOnItsLeft)
{
    juce::Component dialog;
    dialog.setSize(400, 200);
    MyTextEditor editor;
    dialog.addAndMakeVisible(editor);
    editor.captionLabel.setText("Name", juce::dontSendNotification);
    editor.setBounds(100, 30, 150, 22);
    EXPECT_EQ(editor.captionLabel.getParentComponent(), &dialog);
    EXPECT_EQ(editor.captionLabel.getRight(), 100);
    EXPECT_EQ(editor.captionLabel.getY(), 30);
    EXPECT_EQ(editor.captionLabel.getHeight(), 22);
    // The caption must not run out of the dialog on the left, where it would be cut off.
    EXPECT_GE(editor.captionLabel.getX(), 0);
    editor.setTopLeftPosition(120, 60);
    EXPECT_EQ(editor.captionLabel.getRight(), 120);
    EXPECT_EQ(editor.captionLabel.getY(), 60);
}

// The groove is a shadow line with a light line next to it, both one pixel short of each end. At a
// width of 50, columns 0 and 49 stay transparent, as does row 3 below the lines.
TEST_F(SimpleWidgets, SeparatorsPaintAGroove)
{
    MySeparatorH h;
    h.setSize(50, 6);
    const juce::Image groove = korvtest::gui::Snapshot(h);
    EXPECT_EQ(groove.getPixelAt(10, 0), juce::Colour(paletteShadow.Active()));
    EXPECT_EQ(groove.getPixelAt(10, 1), juce::Colour(paletteLight.Active()));
    EXPECT_EQ(groove.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(groove.getPixelAt(49, 0).getAlpha(), 0);
    EXPECT_EQ(groove.getPixelAt(10, 3).getAlpha(), 0);
    h.setSize(2, 6);
    // One colour in the whole picture means that nothing was drawn on the background. With a pixel
    // left free at each end, a width of 2 has no room for a line.
    EXPECT_EQ(korvtest::gui::CountColours(korvtest::gui::Snapshot(h)), 1) << "2 pixels wide paints nothing";

    MySeparatorV v;
    v.setSize(8, 22);
    const juce::Image upright = korvtest::gui::Snapshot(v);
    // The same groove turned upright: shadow in column 0, light in column 1, and the top pixel
    // left free.
    EXPECT_EQ(upright.getPixelAt(0, 10), juce::Colour(paletteShadow.Active()));
    EXPECT_EQ(upright.getPixelAt(1, 10), juce::Colour(paletteLight.Active()));
    EXPECT_EQ(upright.getPixelAt(0, 0).getAlpha(), 0);
}

TEST_F(SimpleWidgets, LabelShowsAValueSilently)
{
    MyLabel label;
    label.SetText("12.5 mm");
    EXPECT_EQ(label.getText(), "12.5 mm");
    EXPECT_TRUE(label.getFont().isBold());
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 14.0f);
    EXPECT_EQ(label.getJustificationType(), juce::Justification(juce::Justification::centredLeft));
}

TEST_F(SimpleWidgets, EditorsReportChangesTheySignal)
{
    MyTextEditor editor;
    editor.listener = &heard;
    EXPECT_EQ(editor.findColour(juce::TextEditor::backgroundColourId), juce::Colour(0xFFF5F5F5u));
    // The second argument of setText decides whether a change message is sent. Without one the
    // listener hears nothing, even after the queue is drained.
    editor.setText("silent", false);
    DrainMessages();
    EXPECT_TRUE(heard.reports.empty());
    editor.setText("loud", true);
    DrainMessages();
    ASSERT_EQ(heard.Count("text"), 1u);
    EXPECT_EQ(heard.reports.back().text, "loud");
    EXPECT_EQ(heard.reports.back().sender, static_cast<MyBaseComp*>(&editor));
    // Inserting at the caret signals a change as typing does. The caret is behind "loud", so the
    // report carries the whole new text "louder", not just the two letters added.
    editor.insertTextAtCaret("er");
    DrainMessages();
    ASSERT_EQ(heard.Count("text"), 2u);
    EXPECT_EQ(heard.reports.back().text, "louder");

    MyTextMulti multi;
    multi.listener = &heard;
    EXPECT_TRUE(multi.isMultiLine());
    EXPECT_FALSE(multi.isReadOnly());
    EXPECT_TRUE(multi.getReturnKeyStartsNewLine());
    multi.insertTextAtCaret("G0 X0\nG1 X10");
    DrainMessages();
    EXPECT_EQ(heard.reports.back().text, "G0 X0\nG1 X10");
    // Both editors report to the same heard, so the sender is what shows that this report came
    // from the multi-line one.
    EXPECT_EQ(heard.reports.back().sender, static_cast<MyBaseComp*>(&multi));

    // Without a listener nothing is reported and nothing fails.
    editor.listener = nullptr;
    // Reports from the steps above are still recorded, so the check compares counts and does not
    // expect an empty list.
    const size_t before = heard.reports.size();
    editor.insertTextAtCaret("!");
    DrainMessages();
    EXPECT_EQ(heard.reports.size(), before);
}

// The kit's SetSelectedId is silent, while JUCE's setSelectedId with sendNotification acts like a
// choice by the user. The value reported is the item's ID and not its position: "mm" is at
// position 0 and reports 1.
TEST_F(SimpleWidgets, ComboBoxReportsChoicesButNotItsSetter)
{
    MyComboBox combo;
    combo.addItem("mm", 1);
    combo.addItem("inch", 2);
    combo.listener = &heard;
    combo.SetSelectedId(2);
    DrainMessages();
    EXPECT_TRUE(heard.reports.empty());
    EXPECT_EQ(combo.getSelectedId(), 2);
    combo.setSelectedId(1, juce::sendNotification);
    DrainMessages();
    ASSERT_EQ(heard.Count("value"), 1u);
    EXPECT_EQ(heard.reports.back().value, 1);
}

// AddOption takes the caption, the state, whether the option is exclusive, and its width. Grouping
// is worked out anew for the whole row with each option added. A button in a JUCE radio group
// cannot be clicked off, so a single exclusive option stays outside a group until a second one
// joins it.
TEST_F(SimpleWidgets, RadioRowGrouping)
{
    MyRadioButton row;
    row.AddOption("Metric", true, true, 90);
    EXPECT_EQ(row.GetOption(0)->getRadioGroupId(), 0) << "one exclusive option is a check box";
    row.AddOption("Imperial", false, true, 90);
    EXPECT_EQ(row.GetOption(0)->getRadioGroupId(), row.GetGroupId());
    EXPECT_EQ(row.GetOption(1)->getRadioGroupId(), row.GetGroupId());
    // JUCE reads group ID 0 as "in no group", so the row's own ID must differ from it.
    EXPECT_NE(row.GetGroupId(), 0);
    // Options are placed side by side by their widths: the second starts at 90, where the first
    // ends.
    EXPECT_EQ(row.GetOption(1)->getBounds(), juce::Rectangle<int>(90, 0, 90, 22));
    EXPECT_EQ(row.GetOption(0)->findColour(juce::ToggleButton::textColourId), juce::Colour(paletteText.Active()));

    MyRadioButton other;
    EXPECT_NE(other.GetGroupId(), row.GetGroupId());

    // An independent option added last frees the whole row.
    row.AddOption("Both", true, false, 90);
    for (int i = 0; i < row.GetOptionCount(); ++i)
        EXPECT_EQ(row.GetOption(i)->getRadioGroupId(), 0) << i;
    // The row has three options, 0 to 2. An index beyond either end gives null and not an error.
    EXPECT_EQ(row.GetOption(3), nullptr);
    EXPECT_EQ(row.GetOption(-1), nullptr);
}

// Independent options are drawn as check boxes, the options of an exclusive
// row as choices; the owner can draw a row it keeps to one choice as choices.
TEST_F(SimpleWidgets, RadioRowLookFollowsItsExclusiveFlag)
{
    // A property that was never set reads as false, so an option without the mark counts as a
    // choice.
    const auto checkBox = [](const MyRadioButton& row, int i) {
        return static_cast<bool>(row.GetOption(i)->getProperties()[LookMetrics::kCheckBoxProperty]);
    };
    MyRadioButton choices;
    choices.AddOption("Metric", true, true, 90);
    // Already drawn as a choice while it is alone, although RadioRowGrouping shows that it has no
    // group yet. The look follows the exclusive flag, not the group ID.
    EXPECT_FALSE(checkBox(choices, 0));
    choices.AddOption("Imperial", false, true, 90);
    EXPECT_FALSE(checkBox(choices, 0) || checkBox(choices, 1));

    MyRadioButton checks;
    checks.AddOption("X", false, false, 90);
    checks.AddOption("Y", false, false, 90);
    EXPECT_TRUE(checkBox(checks, 0) && checkBox(checks, 1));
    // Changes the look of options that were added before the call.
    checks.SetCheckBoxLook(false);
    EXPECT_FALSE(checkBox(checks, 0) || checkBox(checks, 1));
}

// One click gives two reports, off for the old option and then on for the new one. A listener that
// applies them in order ends with the chosen option on. Each report also carries the number of
// options in the row, here 3.
TEST_F(SimpleWidgets, ExclusiveRowClickReportsTheOptionTurnedOffFirst)
{
    MyRadioButton row;
    row.AddOption("XY", true, true, 60);
    row.AddOption("XZ", false, true, 60);
    row.AddOption("YZ", false, true, 60);
    row.listener = &heard;
    row.GetOption(1)->triggerClick();
    DrainMessages();
    ASSERT_EQ(heard.reports.size(), 2u);
    EXPECT_EQ(heard.reports[0].index, 0);
    EXPECT_FALSE(heard.reports[0].state);
    EXPECT_EQ(heard.reports[0].count, 3);
    EXPECT_EQ(heard.reports[1].index, 1);
    EXPECT_TRUE(heard.reports[1].state);
    EXPECT_EQ(heard.reports[1].sender, static_cast<MyBaseComp*>(&row));

    // The option already on reports itself again.
    heard.reports.clear();
    // Nothing is turned off this time, so there is one report where the first click gave two.
    row.GetOption(1)->triggerClick();
    DrainMessages();
    ASSERT_EQ(heard.reports.size(), 1u);
    EXPECT_EQ(heard.reports[0].index, 1);
    EXPECT_TRUE(heard.reports[0].state);
}

TEST_F(SimpleWidgets, IndependentOptionsAndSilentSetters)
{
    MyRadioButton row;
    row.AddOption("Mist", false, false, 80);
    row.AddOption("Flood", true, false, 80);
    row.listener = &heard;
    row.SetOptionState(0, true);
    // Indices outside the row are ignored: 7 and -1 change nothing and report nothing.
    row.SetOptionState(7, true);
    row.SetOptionState(-1, false);
    DrainMessages();
    EXPECT_TRUE(heard.reports.empty());
    EXPECT_TRUE(row.GetOption(0)->getToggleState());
    // Flood starts on, so the click turns it off and the report carries false. Mist, set on above
    // without a report, is not touched.
    row.GetOption(1)->triggerClick();
    DrainMessages();
    ASSERT_EQ(heard.reports.size(), 1u);
    EXPECT_EQ(heard.reports[0].index, 1);
    EXPECT_FALSE(heard.reports[0].state);
    EXPECT_TRUE(row.GetOption(0)->getToggleState()) << "independent options do not turn each other off";
}

TEST_F(SimpleWidgets, ButtonKeepsItsSizeAndReportsClicks)
{
    MyButton button;
    button.SetButtonText("Apply");
    button.setSize(200, 40);
    // The widget is 200 x 40, but the button inside it stays 80 x 25 in the top left corner and
    // does not stretch with it.
    EXPECT_EQ(button.GetButton().getBounds(), juce::Rectangle<int>(0, 0, 80, 25));
    EXPECT_EQ(button.GetButton().getButtonText(), "Apply");
    button.listener = &heard;
    button.GetButton().triggerClick();
    DrainMessages();
    ASSERT_EQ(heard.Count("button"), 1u);
    // The sender is the kit's widget, not the JUCE button inside it that took the click.
    EXPECT_EQ(heard.reports[0].sender, static_cast<MyBaseComp*>(&button));
}

TEST_F(SimpleWidgets, RealMouseClicksOnARowAndAButton)
{
    KORV_REQUIRE_DISPLAY();
    juce::Component page;
    MyRadioButton row;
    MyButton button;
    page.addAndMakeVisible(row);
    page.addAndMakeVisible(button);
    row.setBounds(0, 0, 240, 22);
    button.setBounds(0, 40, 120, 30);
    row.AddOption("Off", true, true, 80);
    row.AddOption("On", false, true, 80);
    row.listener = &heard;
    button.listener = &heard;
    // Declared last and so destroyed first, while the page and widgets it shows still exist.
    korvtest::gui::TestWindow window(page, 300, 100);
    // The point is relative to the option. The second option starts at 80, so this is (90, 11)
    // within the row.
    window.Click(*row.GetOption(1), {10, 11});
    DrainMessages();
    ASSERT_EQ(heard.Count("radio"), 2u);
    EXPECT_EQ(heard.reports[0].index, 0);
    EXPECT_EQ(heard.reports[1].index, 1);
    // The point is relative to the widget and falls in the middle of its 80 x 25 child.
    window.Click(button, {40, 12});
    DrainMessages();
    EXPECT_EQ(heard.Count("button"), 1u);
    // Outside the 80 x 25 child the widget does nothing.
    window.Click(button, {100, 12});
    DrainMessages();
    EXPECT_EQ(heard.Count("button"), 1u);
}

} // namespace
