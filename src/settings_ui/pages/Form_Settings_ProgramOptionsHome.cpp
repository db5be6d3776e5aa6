/*
 * Shows the homing settings of the axes and writes each edit back to the settings as it happens.
 * The constructor fills three stacked rows of order boxes, direction pairs and position fields,
 * where the axis number is row * 3 + column, and then the hysteresis field. The page listens to
 * these widgets; a handler finds the axis by comparing the sender's address with the widget of
 * each axis in turn. Order and direction choices pass through rule functions, and their result
 * decides what the widget shows next.
 */
#include "settings_ui/pages/Form_Settings_ProgramOptionsHome.h"

#include "core/AxisVector.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/MotionProgramPageRows.h"

namespace home_options_page {

const char* const kPartCaptions[3] = {"1:", "2:", "3:"};

juce::String AxisCaption(int axis)
{
    using namespace HomeOptionsPageRules;
    return juce::String::charToString(GetAxisLetter(axis)) + ":";
}

} // namespace home_options_page

Form_Settings_ProgramOptionsHome::MyCombo3::MyCombo3()
{
    using namespace HomeOptionsPageRules;
    AttachCaptionLeft(*this);
}

Form_Settings_ProgramOptionsHome::MyCombo3::~MyCombo3() = default;

void Form_Settings_ProgramOptionsHome::MyCombo3::Init(MyBaseComp::Listener* page)
{
    using namespace HomeOptionsPageRules;
    captionLabel.setText({}, juce::dontSendNotification);
    for (int i = 0; i < 3; ++i) {
        MyComboBox& box = boxes[i];
        box.captionLabel.setText(home_options_page::kPartCaptions[i], juce::dontSendNotification);
        // "---" has an id of its own because the places are listed by OrderItemId; SetValues uses
        // the same mapping to find the item again.
        box.addItem("---", kNoPlaceId);
        for (int place = 1; place <= kPlaceCount; ++place)
            box.addItem(juce::String(place), OrderItemId(place));
        box.listener = page;
        box.setBounds(MySlider3::kFieldX[i], 0, MySlider3::kFieldWidth, height);
        addAndMakeVisible(box);
    }
}

void Form_Settings_ProgramOptionsHome::MyCombo3::SetValues(int a, int b, int c)
{
    using namespace HomeOptionsPageRules;
    // The items must exist before one can be selected, so Init has to run first.
    boxes[0].SetSelectedId(OrderItemId(a));
    boxes[1].SetSelectedId(OrderItemId(b));
    boxes[2].SetSelectedId(OrderItemId(c));
}

Form_Settings_ProgramOptionsHome::MyRadioPair3::MyRadioPair3()
{
    using namespace HomeOptionsPageRules;
    AttachCaptionLeft(*this);
}

Form_Settings_ProgramOptionsHome::MyRadioPair3::~MyRadioPair3() = default;

void Form_Settings_ProgramOptionsHome::MyRadioPair3::Init(MyBaseComp::Listener* page)
{
    using namespace HomeOptionsPageRules;
    captionLabel.setText({}, juce::dontSendNotification);
    for (int i = 0; i < 3; ++i) {
        MyRadioButton& pair = pairs[i];
        pair.captionLabel.setText(home_options_page::kPartCaptions[i], juce::dontSendNotification);
        // The order of the two calls fixes the option indices: 0 is "-" and 1 is "+". SetValues
        // and myRadioButtonChanged both rely on that.
        pair.AddOption("-", false, false, kColumn);
        pair.AddOption("+", false, false, kColumn);
        pair.listener = page;
        pair.setBounds(MySlider3::kFieldX[i], 0, MySlider3::kFieldWidth, height);
        addAndMakeVisible(pair);
    }
}

void Form_Settings_ProgramOptionsHome::MyRadioPair3::SetValues(int a, int b, int c)
{
    using namespace HomeOptionsPageRules;
    const int values[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        // A value that is neither -1 nor 1 leaves both toggles off. With values 1, 0, -1 the first
        // pair ticks "+", the second nothing and the third "-".
        pairs[i].SetOptionState(0, values[i] == -1);
        pairs[i].SetOptionState(1, values[i] == 1);
    }
}

Form_Settings_ProgramOptionsHome::Form_Settings_ProgramOptionsHome(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    using namespace HomeOptionsPageRules;
    using home_options_page::AxisCaption;
    const char* const captions[3] = {"Order", "Direction", "Position"};
    for (int row = 0; row < 3; ++row) {
        MyCombo3& combos = order[row];
        // Init comes first because it blanks the row caption, sets the part captions and adds the
        // items; run later, it would undo the captions below.
        combos.Init(this);
        // The group's caption stands beside its first row; the two rows under it get an empty one.
        combos.captionLabel.setText(row == 0 ? Caption(captions[0]) : juce::String(), juce::dontSendNotification);
        // Row 1 with i = 2 is axis 5, the same box that OrderBox(5) returns as order[1].boxes[2].
        for (int i = 0; i < 3; ++i)
            combos.boxes[i].captionLabel.setText(AxisCaption(row * 3 + i), juce::dontSendNotification);
        combos.SetValues(settings->homeOrder[row * 3], settings->homeOrder[row * 3 + 1], settings->homeOrder[row * 3 + 2]);
        addAndMakeVisible(combos);
    }
    addAndMakeVisible(separator1);
    for (int row = 0; row < 3; ++row) {
        MyRadioPair3& pairs = direction[row];
        pairs.Init(this);
        pairs.captionLabel.setText(row == 0 ? Caption(captions[1]) : juce::String(), juce::dontSendNotification);
        for (int i = 0; i < 3; ++i)
            pairs.pairs[i].captionLabel.setText(AxisCaption(row * 3 + i), juce::dontSendNotification);
        pairs.SetValues(settings->homeDir[row * 3], settings->homeDir[row * 3 + 1], settings->homeDir[row * 3 + 2]);
        addAndMakeVisible(pairs);
    }
    addAndMakeVisible(separator2);
    for (int row = 0; row < 3; ++row) {
        MySlider3& fields = position[row];
        fields.Init(this);
        fields.captionLabel.setText(row == 0 ? Caption(captions[2]) : juce::String(), juce::dontSendNotification);
        for (int i = 0; i < 3; ++i) {
            fields.Field(i).captionLabel.setText(AxisCaption(row * 3 + i), juce::dontSendNotification);
            // Position(axis) describes the field here and again in mySliderValueChanged, so
            // showing and storing use one rule.
            ShowSliderRow(fields.Field(i), Position(row * 3 + i), *settings);
        }
        addAndMakeVisible(fields);
    }
    addAndMakeVisible(separator3);
    SetUpSliderRow(hysteresis, Hysteresis(), Caption(Hysteresis().caption), *settings, this, kHysteresisWidth);
    addAndMakeVisible(hysteresis);
    SetUnitLabel(hysteresis, GetUnitsText());
}

Form_Settings_ProgramOptionsHome::~Form_Settings_ProgramOptionsHome() = default;

void Form_Settings_ProgramOptionsHome::myValueChanged(MyBaseComp* sender, int value)
{
    using namespace HomeOptionsPageRules;
    for (int axis = 0; axis < HomeOptionsPageRules::kAxisCount; ++axis) {
        MyComboBox& box = OrderBox(axis);
        if (sender != &box)
            continue;
        // The result 0 means that the axis has no place. If the user picked "---" the box already
        // shows that, so it is reset only after a real place was refused.
        if (ChooseOrder(*settings, axis, value) == 0 && value != kNoPlaceId)
            box.SetSelectedId(kNoPlaceId); // a place taken by another axis: this one gets none
        return;
    }
}

void Form_Settings_ProgramOptionsHome::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    using namespace HomeOptionsPageRules;
    for (int axis = 0; axis < HomeOptionsPageRules::kAxisCount; ++axis) {
        MyRadioButton& pair = DirectionPair(axis);
        if (sender != &pair)
            continue;
        // The two toggles are independent, so a click can leave both ticked. Both are set again
        // from the one stored value, which ticks at most one of them.
        const int stored = ChooseDirection(*settings, axis, index, state);
        pair.SetOptionState(0, stored == -1);
        pair.SetOptionState(1, stored == 1);
        return;
    }
}

void Form_Settings_ProgramOptionsHome::mySliderValueChanged(MyBaseComp* sender)
{
    using namespace HomeOptionsPageRules;
    // The hysteresis field belongs to no axis and is handled before the search through the axes.
    if (sender == &hysteresis) {
        StoreSliderRow(hysteresis, Hysteresis(), *settings);
        return;
    }
    // The sender is a single field inside a three-value row, not the row itself, so the comparison
    // goes through PositionField.
    for (int axis = 0; axis < HomeOptionsPageRules::kAxisCount; ++axis)
        if (sender == &PositionField(axis))
            StoreSliderRow(PositionField(axis), Position(axis), *settings);
}
