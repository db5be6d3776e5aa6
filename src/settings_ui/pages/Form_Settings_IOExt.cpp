/*
 * Lays out the auxiliary interface fields and stores each edit as it happens. A number field is
 * built and stored through one rule constant of IOExtPageRules, so the constructor and
 * mySliderValueChanged must name the same rule for the same field. The toggles have no such rule:
 * they read their setting through ToggleShown and write it through ToggleStored.
 */
#include "settings_ui/pages/Form_Settings_IOExt.h"

#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/IOExtPageRules.h"

namespace ExtRules = IOExtPageRules;
using IOPageRules::OnWhen;
using IOPageRules::ToggleShown;
using IOPageRules::ToggleStored;

namespace {

constexpr int kExtFieldWidth = 150;

} // namespace

Form_Settings_IOExt::Form_Settings_IOExt(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    AddHeading(i2cHeading, "I2C");
    AddField(i2cFreq, ExtRules::kI2CFreq, kExtFieldWidth);
    AddSeparator(i2cSeparator);

    AddHeading(txHeading, "TX");
    AddField(baudRate, ExtRules::kBaudRate, kExtFieldWidth);
    AddSeparator(txSeparator);

    AddHeading(encoderHeading, "Encoder");
    AddField(encPpr, ExtRules::kEncPPR, kExtFieldWidth);
    // This toggle passes NotZero where the two SEL toggles below pass One, so keep the argument
    // that belongs to each setting when copying a line.
    AddToggle(encReverse, {}, 120, Text("Reverse"), ToggleShown(settings->ioEncReverse, OnWhen::NotZero), true, 150);
    // The x is 150 + 20 = 170, which is 20 past the width given to encPpr. That field must be
    // added just before, since the toggle joins its line.
    OnLineAbove(encReverse, kExtFieldWidth + 20, encPpr.height);
    AddSeparator(encoderSeparator);

    AddHeading(servoHeading, "RCServo");
    AddField(servoLo, ExtRules::kServoLo, kExtFieldWidth);
    AddField(servoHi, ExtRules::kServoHi, kExtFieldWidth);
    AddSeparator(servoSeparator);

    AddHeading(extHeading, "Ext");
    AddField(extFreq, ExtRules::kExtFreq, kExtFieldWidth);
    AddToggle(sel1Invert, Caption("SEL1 Pin"), 0, Text("Invert"), ToggleShown(settings->ioExtSEL1Invert, OnWhen::One),
              true, 110);
    AddToggle(sel2Invert, Caption("SEL2 Pin"), 0, Text("Invert"), ToggleShown(settings->ioExtSEL2Invert, OnWhen::One),
              true, 110);
}

Form_Settings_IOExt::~Form_Settings_IOExt() = default;

// The two servo limits are stored one at a time and not compared here, so either can be edited
// first; their order is checked on OK.
void Form_Settings_IOExt::mySliderValueChanged(MyBaseComp* sender)
{
    using IOPageRules::Store;
    if (sender == &i2cFreq)
        Store(ExtRules::kI2CFreq, *settings, i2cFreq.GetValue());
    else if (sender == &baudRate)
        Store(ExtRules::kBaudRate, *settings, baudRate.GetValue());
    else if (sender == &encPpr)
        Store(ExtRules::kEncPPR, *settings, encPpr.GetValue());
    else if (sender == &servoLo)
        Store(ExtRules::kServoLo, *settings, servoLo.GetValue());
    else if (sender == &servoHi)
        Store(ExtRules::kServoHi, *settings, servoHi.GetValue());
    else if (sender == &extFreq)
        Store(ExtRules::kExtFreq, *settings, extFreq.GetValue());
}

// Each toggle has a single option, so the sender and the state are enough and the index and count
// stay unnamed.
void Form_Settings_IOExt::myRadioButtonChanged(MyBaseComp* sender, int, bool state, int)
{
    if (sender == &encReverse)
        settings->ioEncReverse = ToggleStored(state);
    else if (sender == &sel1Invert)
        settings->ioExtSEL1Invert = ToggleStored(state);
    else if (sender == &sel2Invert)
        settings->ioExtSEL2Invert = ToggleStored(state);
}
