#pragma once
// The Spindle page's values (speeds in revolutions per minute and times in
// seconds, never converted), the choice between a PWM and an RC-servo speed
// signal, and the check OK makes of the speed range. The Coolant page's pin
// choices are the plain output pin choices of IOPageRules.
#include "settings_ui/pages/rules/IOPageRules.h"
#include "settings_ui/pages/rules/PageOkChecks.h"

namespace SpindlePageRules {

inline constexpr const char* kTreePath = "Set/Input//Output:Spindle";

extern const IOPageRules::RealField kSpeedMin;   // ioOutputSpindleSpeedMin
extern const IOPageRules::RealField kSpeedMax;   // ioOutputSpindleSpeedMax
extern const IOPageRules::WholeField kPwmFreq;   // ioOutputSpindleUsePWMFreq
extern const IOPageRules::RealField kTimeStart;  // ioOutputSpindleTimeStart, s
extern const IOPageRules::RealField kTimeStop;   // ioOutputSpindleTimeStop, s
extern const IOPageRules::WholeField kPPR;       // ioSpindlePPR
extern const IOPageRules::WholeField kIndexPPR;  // ioSpindleIdxPPR
extern const IOPageRules::WholeField kDebounce;  // ioSpindleIdxDebounce, µs

// The speed signal: switching one kind on switches the other off (true:
// the other's option is to be shown off); switching one off changes
// nothing else.
enum class Signal { Pwm, RcServo };
bool ChooseSignal(SettingsData& copy, Signal signal, bool on);

// OK refuses a lowest speed above the highest one.
PageOkChecks::Refusal CheckSpeedRange(const SettingsData& copy);

} // namespace SpindlePageRules
