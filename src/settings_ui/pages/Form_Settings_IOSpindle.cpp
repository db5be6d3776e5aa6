#include "settings_ui/pages/Form_Settings_IOSpindle.h"

#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/SpindlePageRules.h"

using namespace SpindlePageRules;
using IOPageRules::OnWhen;
using IOPageRules::PinFromChoice;
using IOPageRules::ToggleShown;
using IOPageRules::ToggleStored;

namespace {

constexpr int kSpeedWidth = 120;
constexpr int kEncoderWidth = 150;
constexpr int kToggleRowWidth = 120;
constexpr int kOnEncoderLine = kEncoderWidth + 20;

} // namespace

Form_Settings_IOSpindle::Form_Settings_IOSpindle(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    AddPinChoice(onOffPin, Caption("Output Pin - On//Off"), IOPageRules::OutputPinItems(),
                 settings->ioOutputSpindlePin);
    AddPinChoice(directionPin, Caption("Output Pin - Direction"), IOPageRules::OutputPinItems(),
                 settings->ioOutputSpindleDirPin);
    AddPinChoice(speedPin, Caption("Output Pin - Speed"), IOPageRules::SpeedPinItems(),
                 settings->ioOutputSpindleSpeedPin);
    AddField(speedMin, kSpeedMin, kSpeedWidth);
    OnLineAbove(speedMin, 120, speedPin.height);
    AddField(speedMax, kSpeedMax, kSpeedWidth);
    OnLineAbove(speedMax, 280, speedPin.height);

    AddToggle(usePwm, Caption("Use PWM"), 0, {}, ToggleShown(settings->ioOutputSpindleUsePWM, OnWhen::NotZero), true,
              25);
    AddField(pwmFreq, kPwmFreq, kSpeedWidth);
    OnLineAbove(pwmFreq, 120, usePwm.height);
    AddToggle(useRc, Caption("Use RC Servo"), 0, {}, ToggleShown(settings->ioOutputSpindleUseRC, OnWhen::NotZero),
              true, 25);
    AddField(timeStart, kTimeStart, kSpeedWidth);
    AddField(timeStop, kTimeStop, kSpeedWidth);
    AddSeparator(encoderSeparator);

    AddHeading(encoderHeading, "Encoder");
    AddField(ppr, kPPR, kEncoderWidth);
    AddToggle(reverse, {}, kToggleRowWidth, Text("Reverse"), ToggleShown(settings->ioSpindleReverse, OnWhen::NotZero),
              true, 150);
    OnLineAbove(reverse, kOnEncoderLine, ppr.height);
    AddField(indexPpr, kIndexPPR, kEncoderWidth);
    AddToggle(indexInvert, {}, kToggleRowWidth, Text("Invert"),
              ToggleShown(settings->ioSpindleIdxInvert, OnWhen::NotZero), true, 150);
    OnLineAbove(indexInvert, kOnEncoderLine, indexPpr.height);
    AddField(debounce, kDebounce, kEncoderWidth);
}

Form_Settings_IOSpindle::~Form_Settings_IOSpindle() = default;

void Form_Settings_IOSpindle::myValueChanged(MyBaseComp* sender, int value)
{
    if (sender == &onOffPin)
        settings->ioOutputSpindlePin = PinFromChoice(value);
    else if (sender == &directionPin)
        settings->ioOutputSpindleDirPin = PinFromChoice(value);
    else if (sender == &speedPin)
        settings->ioOutputSpindleSpeedPin = PinFromChoice(value);
}

void Form_Settings_IOSpindle::mySliderValueChanged(MyBaseComp* sender)
{
    using IOPageRules::Store;
    if (sender == &speedMin)
        Store(kSpeedMin, *settings, speedMin.GetValue());
    else if (sender == &speedMax)
        Store(kSpeedMax, *settings, speedMax.GetValue());
    else if (sender == &timeStart)
        Store(kTimeStart, *settings, timeStart.GetValue());
    else if (sender == &timeStop)
        Store(kTimeStop, *settings, timeStop.GetValue());
    else if (sender == &pwmFreq)
        Store(kPwmFreq, *settings, pwmFreq.GetValue());
    else if (sender == &ppr)
        Store(kPPR, *settings, ppr.GetValue());
    else if (sender == &indexPpr)
        Store(kIndexPPR, *settings, indexPpr.GetValue());
    else if (sender == &debounce)
        Store(kDebounce, *settings, debounce.GetValue());
}

void Form_Settings_IOSpindle::myRadioButtonChanged(MyBaseComp* sender, int, bool state, int)
{
    if (sender == &usePwm) {
        if (ChooseSignal(*settings, Signal::Pwm, state))
            useRc.SetOptionState(0, false);
    } else if (sender == &useRc) {
        if (ChooseSignal(*settings, Signal::RcServo, state))
            usePwm.SetOptionState(0, false);
    } else if (sender == &reverse) {
        settings->ioSpindleReverse = ToggleStored(state);
    } else if (sender == &indexInvert) {
        settings->ioSpindleIdxInvert = ToggleStored(state);
    }
}
