/*
 * Shows the measuring settings and stores each edit at once. The constructor adds the widgets
 * section by section, filling the pin boxes and length fields from the settings. Pin boxes report
 * to myValueChanged, which turns the item id back into a pin; length fields report to
 * mySliderValueChanged, which looks the sender up in the table of fields. That table and RowRule
 * share one row index, so their orders must agree.
 */
#include "settings_ui/pages/Form_Settings_ProgramOptionsMeasure.h"

#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/MotionProgramPageRows.h"

namespace measure_options_page {

void FillPinBox(MyComboBox& box, int pin)
{
    using namespace MeasureOptionsPageRules;
    // The items are added before the selection at the end, which needs an item with the id of the
    // stored pin.
    box.addItem("---", kNoPinId);
    for (int input = 1; input <= kPinCount; ++input)
        box.addItem(juce::String(input), PinItemId(input));
    box.width = kPinBoxWidth;
    box.SetSelectedId(PinItemId(pin));
}

} // namespace measure_options_page

Form_Settings_ProgramOptionsMeasure::Form_Settings_ProgramOptionsMeasure(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    using namespace MeasureOptionsPageRules;
    using measure_options_page::FillPinBox;
    const juce::String units = GetUnitsText();
    auto heading = [this](MyLabel& label, const char* english) {
        label.SetText(Text(english));
        addAndMakeVisible(label);
    };
    // Sets up one length field from its rule, so the caption, the shown value and the later
    // storing come from the same RowRule entry.
    auto lengthRow = [this, &units](int row, bool unitLabel) {
        const MotionProgramRows::SliderRow& rule = RowRule(row);
        SetUpSliderRow(Field(row), rule, Caption(rule.caption), *settings, this, kSliderWidth);
        addAndMakeVisible(Field(row));
        if (unitLabel)
            SetUnitLabel(Field(row), units);
    };

    heading(sensor1Heading, "Sensor 1");
    sensor1Pin.captionLabel.setText(Caption("Input Pin"), juce::dontSendNotification);
    FillPinBox(sensor1Pin, settings->refSensorPin[0]);
    sensor1Pin.listener = this;
    addAndMakeVisible(sensor1Pin);
    heading(sensor2Heading, "Sensor 2");
    sensor2Pin.captionLabel.setText(Caption("Input Pin"), juce::dontSendNotification);
    FillPinBox(sensor2Pin, settings->refSensorPin[1]);
    sensor2Pin.listener = this;
    addAndMakeVisible(sensor2Pin);
    addAndMakeVisible(separator1);

    heading(probeHeading, "Probe Parameters");
    lengthRow(kProbeSizeXY, true);
    lengthRow(kSafeZ, true);
    lengthRow(kSafeXY, true);
    addAndMakeVisible(separator2);

    heading(fixedSensorHeading, "Fixed Sensor");
    // Init runs before the captions and values are set, as on the other pages that use a
    // three-value row.
    sensorPosition.Init(this);
    sensorPosition.captionLabel.setText(Caption("Sensor Position"), juce::dontSendNotification);
    for (int i = 0; i < 3; ++i) {
        // The rules of the three coordinates must follow one another from kSensorX on, in the
        // order of the fields: i = 2 takes the rule two after kSensorX and fills Field(2).
        const MotionProgramRows::SliderRow& rule = RowRule(kSensorX + i);
        sensorPosition.Field(i).captionLabel.setText(juce::String(rule.caption) + ":", juce::dontSendNotification);
        ShowSliderRow(sensorPosition.Field(i), rule, *settings);
    }
    addAndMakeVisible(sensorPosition);
    addAndMakeVisible(separator3);

    heading(movableSensorHeading, "Movable Sensor");
    lengthRow(kSizeZ, true);
}

Form_Settings_ProgramOptionsMeasure::~Form_Settings_ProgramOptionsMeasure() = default;

void Form_Settings_ProgramOptionsMeasure::myValueChanged(MyBaseComp* sender, int value)
{
    using namespace MeasureOptionsPageRules;
    // The value is an item id, not a pin number. PinOfItem reverses the PinItemId mapping used
    // when the box was filled, and array index 0 belongs to sensor 1.
    if (sender == &sensor1Pin)
        settings->refSensorPin[0] = PinOfItem(value);
    else if (sender == &sensor2Pin)
        settings->refSensorPin[1] = PinOfItem(value);
}

void Form_Settings_ProgramOptionsMeasure::mySliderValueChanged(MyBaseComp* sender)
{
    using namespace MeasureOptionsPageRules;
    // The addresses in the table differ, so at most one row matches. A new row needs its field at
    // the same index as its rule, or the edit would land in another setting.
    for (int row = 0; row < kRowCount; ++row)
        if (sender == fields[row])
            StoreSliderRow(*fields[row], RowRule(row), *settings);
}
