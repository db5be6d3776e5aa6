/*
 * Ties each spindle field's caption, range and unit to a member of the settings record, and adds
 * two rules that work on the caller's copy: one keeps the PWM and RC flags from being on together,
 * the other hands the two speeds and their captions to the shared range check.
 */
#include "settings_ui/pages/rules/SpindlePageRules.h"

namespace SpindlePageRules {

using IOPageRules::RealField;
using IOPageRules::WholeField;

const RealField kSpeedMin{"Min", {0, 1000000, 0.1, 100, 10000, 1200}, &SettingsData::ioOutputSpindleSpeedMin, ""};
const RealField kSpeedMax{"Max", {0, 1000000, 0.1, 100, 10000, 24000}, &SettingsData::ioOutputSpindleSpeedMax, ""};
const WholeField kPwmFreq{"Freq", {10, 500000, 1, 1000, 10000, 12000}, &SettingsData::ioOutputSpindleUsePWMFreq, ""};
const RealField kTimeStart{"Start Time", {0, 30, 0.1, 1, 30, 0}, &SettingsData::ioOutputSpindleTimeStart, "s"};
const RealField kTimeStop{"Stop Time", {0, 30, 0.1, 1, 30, 0}, &SettingsData::ioOutputSpindleTimeStop, "s"};
const WholeField kPPR{"PPR", {0, 6000, 1, 1, 6000, 100}, &SettingsData::ioSpindlePPR, ""};
const WholeField kIndexPPR{"Index PPR", {0, 6000, 1, 1, 6000, 1}, &SettingsData::ioSpindleIdxPPR, ""};
// The unit is the micro sign as two UTF-8 bytes; the "s" is no hex digit, so it ends the escape.
const WholeField kDebounce{"Debounce", {0, 50000, 1, 100, 10000, 1000}, &SettingsData::ioSpindleIdxDebounce,
                           "\xc2\xb5s"};

bool ChooseSignal(SettingsData& copy, Signal signal, bool on)
{
    int32_t& chosen = signal == Signal::Pwm ? copy.ioOutputSpindleUsePWM : copy.ioOutputSpindleUseRC;
    int32_t& other = signal == Signal::Pwm ? copy.ioOutputSpindleUseRC : copy.ioOutputSpindleUsePWM;
    chosen = IOPageRules::ToggleStored(on);
    if (!on)
        return false;
    // Reached only when switching on; switching off returned above, so both flags may be 0.
    other = 0;
    return true;
}

PageOkChecks::Refusal CheckSpeedRange(const SettingsData& copy)
{
    return PageOkChecks::LowerAboveUpper(kTreePath, kSpeedMin.caption, copy.ioOutputSpindleSpeedMin,
                                         kSpeedMax.caption, copy.ioOutputSpindleSpeedMax, 1);
}

} // namespace SpindlePageRules
