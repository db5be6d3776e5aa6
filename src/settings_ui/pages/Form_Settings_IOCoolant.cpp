/*
 * Both pin boxes are filled from the settings and write every new choice straight back, so the
 * page keeps no pin value of its own.
 */
#include "settings_ui/pages/Form_Settings_IOCoolant.h"

#include "settings/SettingsData.h"

Form_Settings_IOCoolant::Form_Settings_IOCoolant(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    AddHeading(mistHeading, "Mist");
    AddPinChoice(mistPin, Caption("Output Pin - Mist"), IOPageRules::OutputPinItems(), settings->ioOutputMistPin);
    AddHeading(floodHeading, "Flood");
    AddPinChoice(floodPin, Caption("Output Pin - Flood"), IOPageRules::OutputPinItems(), settings->ioOutputFloodPin);
}

Form_Settings_IOCoolant::~Form_Settings_IOCoolant() = default;

// The sender's address tells which box changed; a sender that is neither box leaves the settings
// as they are.
void Form_Settings_IOCoolant::myValueChanged(MyBaseComp* sender, int value)
{
    if (sender == &mistPin)
        settings->ioOutputMistPin = IOPageRules::PinFromChoice(value);
    else if (sender == &floodPin)
        settings->ioOutputFloodPin = IOPageRules::PinFromChoice(value);
}
