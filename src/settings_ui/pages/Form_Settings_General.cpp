/*
 * Loads the profile's general settings into their fields and stores edits as they are signalled.
 * Description, notes, units and machine type go directly into the settings. The password takes
 * another path: typed text is handed to the dialog and the settings only have their
 * passwordEntered mark cleared.
 */
#include "settings_ui/pages/Form_Settings_General.h"

#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/GeneralPageRules.h"

Form_Settings_General::Form_Settings_General(Form_Settings* owner)
    : Form_SettingsBase(*owner, kTreePath), dialog(owner)
{
    using namespace GeneralPageRules;

    description.captionLabel.setText(Caption("Description"), juce::dontSendNotification);
    description.setText(GetSettingText(settings->description), false);
    LimitTextField(description, kDescriptionMax, Text("Description"));
    description.listener = this;
    addAndMakeVisible(description);

    units.captionLabel.setText(Caption("Units"), juce::dontSendNotification);
    // Units are stored as the option index, 0 for metric and 1 for imperial. With any other stored
    // value neither option starts selected.
    units.AddOption(Text("Metric (mm)"), settings->units == 0, true, 110);
    units.AddOption(Text("Imperial (in)"), settings->units == 1, true, 110);
    units.listener = this;
    addAndMakeVisible(units);

    machineType.captionLabel.setText(Caption("Machine Type"), juce::dontSendNotification);
    for (const MachineType& type : MachineTypes())
        machineType.addItem(type.text, type.id);
    // The stored machine type is the list id itself, so the ids in MachineTypes must stay stable.
    machineType.SetSelectedId(settings->machineType);
    machineType.listener = this;
    addAndMakeVisible(machineType);

    notes.captionLabel.setText(Caption("Notes"), juce::dontSendNotification);
    notes.height = 160;
    notes.setText(GetSettingText(settings->notes), false);
    LimitTextField(notes, kNotesMax, Text("Notes"));
    notes.listener = this;
    addAndMakeVisible(notes);

    addAndMakeVisible(passwordSeparator);

    password.captionLabel.setText(Caption("Password"), juce::dontSendNotification);
    password.setPasswordCharacter(kPasswordBullet);
    LimitTextField(password, kPasswordMax, Text("Password"));
    password.listener = this;
    addAndMakeVisible(password);
}

Form_Settings_General::~Form_Settings_General() = default;

void Form_Settings_General::myTextChanged(MyBaseComp* sender, const juce::String& text)
{
    if (sender == &description) {
        SetSettingText(settings->description, text);
    } else if (sender == &notes) {
        SetSettingText(settings->notes, text);
    } else if (sender == &password && text != passwordText) {
        // Remembered first, so a repeated signal with the same text does nothing. After "a" is
        // typed, a second signal with "a" is ignored, while emptying the field differs from "a"
        // and is passed on as an empty text.
        passwordText = text;
        dialog->SetTypedPassword(text);
        settings->passwordEntered = 0;
    }
}

void Form_Settings_General::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    // Only the option being switched on counts. In a change from metric to imperial, a report of
    // index 0 going off is skipped and index 1 going on stores 1.
    if (sender == &units && state && (index == 0 || index == 1))
        settings->units = index;
}

void Form_Settings_General::myValueChanged(MyBaseComp* sender, int value)
{
    if (sender == &machineType)
        settings->machineType = value;
}
