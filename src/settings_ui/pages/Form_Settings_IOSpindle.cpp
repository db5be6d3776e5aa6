/*
 * Connects the spindle controls to the settings: the constructor fills them, and three handlers,
 * one per kind of control, write an edit back as it happens. Pins go through PinFromChoice and
 * numbers through the rule constant their field was built with. The PWM and RC servo toggles
 * depend on each other, so they go through ChooseSignal, and the page then brings the other
 * checkbox into line. The remaining toggles are stored directly.
 */
#include "settings_ui/pages/Form_Settings_IOSpindle.h"

#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/SpindlePageRules.h"

namespace SpindleRules = SpindlePageRules;
using IOPageRules::OnWhen;
using IOPageRules::PinFromChoice;
using IOPageRules::ToggleShown;
using IOPageRules::ToggleStored;

namespace {

constexpr int kSpindleSpeedWidth = 120;
constexpr int kSpindleEncoderWidth = 150;
constexpr int kSpindleToggleWidth = 120;
// Gives 150 + 20 = 170, the x of the encoder toggles, 20 past the width of the fields they share a
// line with.
constexpr int kSpindleOnEncoderLine = kSpindleEncoderWidth + 20;

} // namespace

Form_Settings_IOSpindle::Form_Settings_IOSpindle(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    AddPinChoice(onOffPin, Caption("Output Pin - On//Off"), IOPageRules::OutputPinItems(),
                 settings->ioOutputSpindlePin);
    AddPinChoice(directionPin, Caption("Output Pin - Direction"), IOPageRules::OutputPinItems(),
                 settings->ioOutputSpindleDirPin);
    // This box has its own item list, yet myValueChanged decodes it with the same PinFromChoice as
    // the other two. Both lists therefore have to number their pins alike.
    AddPinChoice(speedPin, Caption("Output Pin - Speed"), IOPageRules::SpeedPinItems(),
                 settings->ioOutputSpindleSpeedPin);
    AddField(speedMin, SpindleRules::kSpeedMin, kSpindleSpeedWidth);
    // Min and Max both join the speed pin's line, which is why both pass speedPin's height. Min
    // starts at 120 and is 120 wide, so it ends at 240 and leaves 40 before Max at 280.
    OnLineAbove(speedMin, 120, speedPin.height);
    AddField(speedMax, SpindleRules::kSpeedMax, kSpindleSpeedWidth);
    OnLineAbove(speedMax, 280, speedPin.height);

    AddToggle(usePwm, Caption("Use PWM"), 0, {}, ToggleShown(settings->ioOutputSpindleUsePWM, OnWhen::NotZero), true,
              25);
    AddField(pwmFreq, SpindleRules::kPwmFreq, kSpindleSpeedWidth);
    OnLineAbove(pwmFreq, 120, usePwm.height);
    AddToggle(useRc, Caption("Use RC Servo"), 0, {}, ToggleShown(settings->ioOutputSpindleUseRC, OnWhen::NotZero),
              true, 25);
    AddField(timeStart, SpindleRules::kTimeStart, kSpindleSpeedWidth);
    AddField(timeStop, SpindleRules::kTimeStop, kSpindleSpeedWidth);
    AddSeparator(encoderSeparator);

    AddHeading(encoderHeading, "Encoder");
    AddField(ppr, SpindleRules::kPPR, kSpindleEncoderWidth);
    AddToggle(reverse, {}, kSpindleToggleWidth, Text("Reverse"),
              ToggleShown(settings->ioSpindleReverse, OnWhen::NotZero), true, 150);
    OnLineAbove(reverse, kSpindleOnEncoderLine, ppr.height);
    AddField(indexPpr, SpindleRules::kIndexPPR, kSpindleEncoderWidth);
    AddToggle(indexInvert, {}, kSpindleToggleWidth, Text("Invert"),
              ToggleShown(settings->ioSpindleIdxInvert, OnWhen::NotZero), true, 150);
    OnLineAbove(indexInvert, kSpindleOnEncoderLine, indexPpr.height);
    AddField(debounce, SpindleRules::kDebounce, kSpindleEncoderWidth);
}

Form_Settings_IOSpindle::~Form_Settings_IOSpindle() = default;

// Each pin is stored by itself; a choice is not compared with the other two pins here.
void Form_Settings_IOSpindle::myValueChanged(MyBaseComp* sender, int value)
{
    if (sender == &onOffPin)
        settings->ioOutputSpindlePin = PinFromChoice(value);
    else if (sender == &directionPin)
        settings->ioOutputSpindleDirPin = PinFromChoice(value);
    else if (sender == &speedPin)
        settings->ioOutputSpindleSpeedPin = PinFromChoice(value);
}

// Min and Max are stored independently, so a Min above Max can exist while the user is still
// editing; the pair is checked on OK.
void Form_Settings_IOSpindle::mySliderValueChanged(MyBaseComp* sender)
{
    using IOPageRules::Store;
    if (sender == &speedMin)
        Store(SpindleRules::kSpeedMin, *settings, speedMin.GetValue());
    else if (sender == &speedMax)
        Store(SpindleRules::kSpeedMax, *settings, speedMax.GetValue());
    else if (sender == &timeStart)
        Store(SpindleRules::kTimeStart, *settings, timeStart.GetValue());
    else if (sender == &timeStop)
        Store(SpindleRules::kTimeStop, *settings, timeStop.GetValue());
    else if (sender == &pwmFreq)
        Store(SpindleRules::kPwmFreq, *settings, pwmFreq.GetValue());
    else if (sender == &ppr)
        Store(SpindleRules::kPPR, *settings, ppr.GetValue());
    else if (sender == &indexPpr)
        Store(SpindleRules::kIndexPPR, *settings, indexPpr.GetValue());
    else if (sender == &debounce)
        Store(SpindleRules::kDebounce, *settings, debounce.GetValue());
}

void Form_Settings_IOSpindle::myRadioButtonChanged(MyBaseComp* sender, int, bool state, int)
{
    if (sender == &usePwm) {
        // ChooseSignal updates the settings, and a true result means that the other checkbox has
        // to be cleared on screen. For example, ticking PWM while RC servo is ticked calls it with
        // Pwm and true, and option 0 of useRc then goes off.
        if (SpindleRules::ChooseSignal(*settings, SpindleRules::Signal::Pwm, state))
            useRc.SetOptionState(0, false);
    } else if (sender == &useRc) {
        // The same exchange in the other direction. Without the call on usePwm, both boxes could
        // appear ticked although the settings hold one signal.
        if (SpindleRules::ChooseSignal(*settings, SpindleRules::Signal::RcServo, state))
            usePwm.SetOptionState(0, false);
    } else if (sender == &reverse) {
        // Direction and index inversion do not depend on the signal choice, so no other control
        // needs an update.
        settings->ioSpindleReverse = ToggleStored(state);
    } else if (sender == &indexInvert) {
        settings->ioSpindleIdxInvert = ToggleStored(state);
    }
}
