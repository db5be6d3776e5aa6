/*
 * Runs the three motion limits from one table, kMotionFields. The constructor walks it to set up
 * each slider, and the change handler walks it again to find the sender and store its value. Both
 * take range and quantity from the same entry, so showing and storing stay each other's reverse. A
 * further limit needs a slider member and a table entry, but no new branch.
 */
#include "settings_ui/pages/Form_Settings_Motion.h"

#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/AxisValueRules.h"

namespace {

constexpr int kMotionFieldWidth = 150;

// Pointers to members name a slider and its setting without an object, so the table can be
// constexpr; this->* and settings->* supply the object later.
struct MotionMotionField {
    MySlider Form_Settings_Motion::*field;
    double SettingsData::*key;
    AxisValueRules::Quantity quantity;
    const char* caption;
};

// Acceleration and deceleration share a quantity and so get the same range and unit text; they
// differ in slider, setting and caption.
constexpr MotionMotionField kMotionFields[] = {
    {&Form_Settings_Motion::speed, &SettingsData::motionMaxSpeed, AxisValueRules::Quantity::Speed, "Maximum Speed"},
    {&Form_Settings_Motion::acceleration, &SettingsData::motionMaxAcceleration, AxisValueRules::Quantity::Acceleration,
     "Max Acceleration"},
    {&Form_Settings_Motion::deceleration, &SettingsData::motionMaxDeceleration, AxisValueRules::Quantity::Acceleration,
     "Max Deceleration"},
};

} // namespace

Form_Settings_Motion::Form_Settings_Motion(Form_Settings* dialog) : Form_SettingsBase(*dialog, kTreePath)
{
    for (const MotionMotionField& entry : kMotionFields) {
        MySlider& field = this->*entry.field;
        const AxisValueRules::FieldRange range = AxisValueRules::MotionRange(entry.quantity, settings->units);
        field.captionLabel.setText(Caption(entry.caption), juce::dontSendNotification);
        field.width = kMotionFieldWidth;
        field.SetRange(range.min, range.max, range.interval, range.step, range.span, range.defaultValue);
        SetUnitLabel(field, AxisValueRules::MotionUnitText(entry.quantity, settings->units));
        // Speed is stored per second but shown per minute: a stored 10 reads as 600 before any
        // inch conversion.
        field.SetValue(AxisValueRules::ShowValue(range, entry.quantity, settings->*entry.key, settings->units == 1));
        field.listener = this;
        addAndMakeVisible(field);
    }
}

Form_Settings_Motion::~Form_Settings_Motion() = default;

void Form_Settings_Motion::mySliderValueChanged(MyBaseComp* sender)
{
    for (const MotionMotionField& entry : kMotionFields) {
        MySlider& field = this->*entry.field;
        if (sender != &field)
            continue;
        const AxisValueRules::FieldRange range = AxisValueRules::MotionRange(entry.quantity, settings->units);
        // Converts back to the stored unit. If StoreValue returns nothing, the previous setting is
        // kept.
        if (const auto stored = AxisValueRules::StoreValue(range, entry.quantity, field.GetValue(), settings->units == 1))
            settings->*entry.key = *stored;
        return;
    }
}
