/*
 * Shows the motor settings and writes each edit back to them at once. The constructor fills the
 * widgets from the settings and makes the page their listener; the callbacks then find the widget
 * by its address and store the one value behind it, ignoring a sender they do not know. Nothing is
 * collected when the page closes, so the settings are the state that counts. MotorChoiceRules
 * converts in both directions, for showing and for storing.
 */
#include "settings_ui/pages/Form_Settings_Motors.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/MotorChoiceRules.h"

namespace {

constexpr int kMotorsFieldWidth = 150;
constexpr int kMotorsEnableColumn = 90;
constexpr int kMotorsToggleX[2] = {150, 250};
constexpr int kMotorsToggleWidth = 90;
constexpr int kMotorsToggleColumn = 110;

// Ties an option's index to its settings field, for the constructor and the callback alike. The
// cases must stay in the order of kEnableOptions: index 2 is "On E-Stop" and motorEnableEStop.
// Another index gives null, which the callback checks; the constructor's loop stays within 0 to 3.
int32_t* MotorsEnableKey(SettingsData& s, int option)
{
    switch (option) {
    case 0:
        return &s.motorEnable;
    case 1:
        return &s.motorEnableInvert;
    case 2:
        return &s.motorEnableEStop;
    case 3:
        return &s.motorEnableDynamic;
    default:
        return nullptr;
    }
}

} // namespace

Form_Settings_03Motors::Form_Settings_03Motors(Form_Settings* dialog) : Form_SettingsBase(*dialog, kTreePath)
{
    stepWidth.captionLabel.setText(Caption("Step Width"), juce::dontSendNotification);
    stepWidth.width = kMotorsFieldWidth;
    stepWidth.SetRange(MotorChoiceRules::kStepWidthMin, MotorChoiceRules::kStepWidthMax, 1, 1, 100, MotorChoiceRules::kStepWidthDefault);
    SetUnitLabel(stepWidth, juce::String::fromUTF8("\xc2\xb5s"));
    stepWidth.SetValue(MotorChoiceRules::StepWidthShown(settings->motorStepWidth));
    // Attached after the stored width is in, so filling the field does not come back as an edit.
    stepWidth.listener = this;
    addAndMakeVisible(stepWidth);

    enablePin.captionLabel.setText(Caption("Enable Pin"), juce::dontSendNotification);
    static const char* const kEnableOptions[4] = {"Enable", "Invert", "On E-Stop", "Dynamic"};
    for (int option = 0; option < 4; ++option)
        enablePin.AddOption(Text(kEnableOptions[option]), MotorChoiceRules::OptionShownOn(*MotorsEnableKey(*settings, option)), false,
                            kMotorsEnableColumn);
    enablePin.listener = this;
    addAndMakeVisible(enablePin);

    addAndMakeVisible(separator2);

    // The cells at 150 and 250 repeat the positions in kMotorsToggleX; move both together.
    header.Init({{0, 100, Text("Motor")}, {150, 100, {}}, {250, 100, {}}});
    addAndMakeVisible(header);

    const juce::String output = Text("Axis Output");
    for (int i = 0; i < kOutputCount; ++i) {
        MotorAxisRow& row = outputs[static_cast<size_t>(i)];
        row.SetCaption(output + " " + juce::String(i + 1) + ":");
        MyComboBox& axis = row.AddChoice(0, 100, this);
        for (const MotorChoiceRules::Item& item : MotorChoiceRules::OutputAxisItems())
            axis.addItem(item.text, item.id);
        axis.SetSelectedId(MotorChoiceRules::OutputAxisId(settings->motorOutputOrder[i]));
        // Reverse is added before Invert because the callback tells them apart by CheckIndexOf,
        // which has to match kReverse 0 and kInvert 1.
        row.AddCheck(kMotorsToggleX[kReverse], kMotorsToggleWidth, Text("Reverse"), kMotorsToggleColumn,
                     MotorChoiceRules::ToggleShownOn(settings->motorOutputReverse[i]), this);
        row.AddCheck(kMotorsToggleX[kInvert], kMotorsToggleWidth, Text("Invert"), kMotorsToggleColumn,
                     MotorChoiceRules::ToggleShownOn(settings->motorOutputInvert[i]), this);
        addAndMakeVisible(row);
    }
}

Form_Settings_03Motors::~Form_Settings_03Motors() = default;

void Form_Settings_03Motors::mySliderValueChanged(MyBaseComp* sender)
{
    if (sender != &stepWidth)
        return;
    // A value the rules turn down gives no width, and the stored one stays.
    if (const auto width = MotorChoiceRules::StepWidthFromValue(stepWidth.GetValue()))
        settings->motorStepWidth = *width;
}

void Form_Settings_03Motors::myRadioButtonChanged(MyBaseComp* sender, int index, bool on, int)
{
    if (sender == &enablePin) {
        if (int32_t* key = MotorsEnableKey(*settings, index))
            *key = on ? 1 : 0;
        return;
    }
    for (int i = 0; i < kOutputCount; ++i) {
        // The index is negative when the box is not in this row. Index 1 found in row 4 writes
        // motorOutputInvert[4], the output captioned 5.
        const int which = outputs[static_cast<size_t>(i)].CheckIndexOf(sender);
        if (which < 0)
            continue;
        (which == kReverse ? settings->motorOutputReverse : settings->motorOutputInvert)[i] = on ? 1 : 0;
        return;
    }
}

void Form_Settings_03Motors::myValueChanged(MyBaseComp* sender, int id)
{
    // A row has a single choice, so its index can only be 0. Outputs are stored independently:
    // choosing an axis that another output already has leaves that other output unchanged.
    for (int i = 0; i < kOutputCount; ++i)
        if (outputs[static_cast<size_t>(i)].ChoiceIndexOf(sender) == 0) {
            settings->motorOutputOrder[i] = MotorChoiceRules::OutputOrderFromId(id);
            return;
        }
}
