/*
 * Loads the motor driver microstepping and current into two fields and writes changes back.
 * Whether the fields can be edited is decided once, in the constructor, from the primary device in
 * the settings. Microstepping is stored as the list id itself, while the current is converted in
 * both directions by MotorChoiceRules.
 */
#include "settings_ui/pages/Form_Settings_Drivers.h"

#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/MotorChoiceRules.h"

namespace {

constexpr int kDriversFieldWidth = 150;

} // namespace

Form_Settings_Drivers::Form_Settings_Drivers(Form_Settings* dialog) : Form_SettingsBase(*dialog, kTreePath)
{
    const bool driverModel = MotorChoiceRules::IsDriverModel(settings->connectionPrimaryDevice);

    microstepping.captionLabel.setText(Caption("Microstepping"), juce::dontSendNotification);
    microstepping.width = kDriversFieldWidth;
    for (const MotorChoiceRules::Item& item : MotorChoiceRules::MicrosteppingItems())
        microstepping.addItem(item.text, item.id);
    // No mapping is made between setting and list, so the ids from MicrosteppingItems are also the
    // stored values; changing an id changes what saved settings mean.
    microstepping.SetSelectedId(settings->driverMicrostepping);
    microstepping.setEnabled(driverModel);
    microstepping.listener = this;
    addAndMakeVisible(microstepping);

    current.captionLabel.setText(Caption("Current"), juce::dontSendNotification);
    current.width = kDriversFieldWidth;
    current.SetRange(MotorChoiceRules::kCurrentMin, MotorChoiceRules::kCurrentMax, 0.01, 0.1, 2.5, MotorChoiceRules::kCurrentDefault);
    current.SetValue(MotorChoiceRules::CurrentShown(settings->driverCurrent));
    current.setEnabled(driverModel);
    current.listener = this;
    addAndMakeVisible(current);
}

Form_Settings_Drivers::~Form_Settings_Drivers() = default;

void Form_Settings_Drivers::myValueChanged(MyBaseComp* sender, int id)
{
    if (sender == &microstepping)
        settings->driverMicrostepping = id;
}

void Form_Settings_Drivers::mySliderValueChanged(MyBaseComp* sender)
{
    if (sender != &current)
        return;
    // The conversion can yield no value; the stored current is then left unchanged.
    if (const auto value = MotorChoiceRules::CurrentFromValue(current.GetValue()))
        settings->driverCurrent = *value;
}
