#include "settings_ui/pages/Form_Settings_IOExt.h"

#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/IOExtPageRules.h"

using namespace IOExtPageRules;
using IOPageRules::OnWhen;
using IOPageRules::ToggleShown;
using IOPageRules::ToggleStored;

namespace {

constexpr int kFieldWidth = 150;

} // namespace

Form_Settings_IOExt::Form_Settings_IOExt(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    AddHeading(i2cHeading, "I2C");
    AddField(i2cFreq, kI2CFreq, kFieldWidth);
    AddSeparator(i2cSeparator);

    AddHeading(txHeading, "TX");
    AddField(baudRate, kBaudRate, kFieldWidth);
    AddSeparator(txSeparator);

    AddHeading(encoderHeading, "Encoder");
    AddField(encPpr, kEncPPR, kFieldWidth);
    AddToggle(encReverse, {}, 120, Text("Reverse"), ToggleShown(settings->ioEncReverse, OnWhen::NotZero), true, 150);
    OnLineAbove(encReverse, kFieldWidth + 20, encPpr.height);
    AddSeparator(encoderSeparator);

    AddHeading(servoHeading, "RCServo");
    AddField(servoLo, kServoLo, kFieldWidth);
    AddField(servoHi, kServoHi, kFieldWidth);
    AddSeparator(servoSeparator);

    AddHeading(extHeading, "Ext");
    AddField(extFreq, kExtFreq, kFieldWidth);
    AddToggle(sel1Invert, Caption("SEL1 Pin"), 0, Text("Invert"), ToggleShown(settings->ioExtSEL1Invert, OnWhen::One),
              true, 110);
    AddToggle(sel2Invert, Caption("SEL2 Pin"), 0, Text("Invert"), ToggleShown(settings->ioExtSEL2Invert, OnWhen::One),
              true, 110);
}

Form_Settings_IOExt::~Form_Settings_IOExt() = default;

void Form_Settings_IOExt::mySliderValueChanged(MyBaseComp* sender)
{
    using IOPageRules::Store;
    if (sender == &i2cFreq)
        Store(kI2CFreq, *settings, i2cFreq.GetValue());
    else if (sender == &baudRate)
        Store(kBaudRate, *settings, baudRate.GetValue());
    else if (sender == &encPpr)
        Store(kEncPPR, *settings, encPpr.GetValue());
    else if (sender == &servoLo)
        Store(kServoLo, *settings, servoLo.GetValue());
    else if (sender == &servoHi)
        Store(kServoHi, *settings, servoHi.GetValue());
    else if (sender == &extFreq)
        Store(kExtFreq, *settings, extFreq.GetValue());
}

void Form_Settings_IOExt::myRadioButtonChanged(MyBaseComp* sender, int, bool state, int)
{
    if (sender == &encReverse)
        settings->ioEncReverse = ToggleStored(state);
    else if (sender == &sel1Invert)
        settings->ioExtSEL1Invert = ToggleStored(state);
    else if (sender == &sel2Invert)
        settings->ioExtSEL2Invert = ToggleStored(state);
}
