#pragma once
// The Jogging page's values: the jog step (a length, shown in inches in
// inch mode), the time-out, the potentiometer centre with the two curve
// constants derived from it, and the handwheel with its seven step modes.
#include "settings_ui/pages/rules/IOPageRules.h"

namespace JoggingPageRules {

using IOPageRules::FieldRange;

inline constexpr int kStepModes = 7;

// The step distance field: 0.001 .. 25 mm by 0.001; in inch mode the same
// lengths in inches by 0.0001 (0.001 in would snap a stored 0.1 mm to
// 0.102 mm), with the default in inches too.
FieldRange StepRange(bool inch);
// The stored step (mm) as the field shows it; NaN shows the default.
double ShownStep(double storedMillimetres, bool inch);
// The step stored for a shown one: in millimetres, never below 0.001 nor
// above 25 (the range the settings loader keeps); nothing for NaN.
std::optional<double> StoredStep(double shown, bool inch);

extern const IOPageRules::WholeField kTimeout;   // jogTimeout, ms
extern const IOPageRules::WholeField kPotCenter; // jogPotCenter
extern const IOPageRules::WholeField kMpgPPR;    // ioMPGPPR
// The value of a step mode, a step distance or a speed factor, stored as
// entered (no unit conversion).
extern const FieldRange kModeValueRange;

// Stores the centre the field reported (a whole number 1 .. 1023) and the
// curve constants of that centre, as the settings loader derives them:
// finite for every centre the field accepts. False for NaN.
bool StorePotCenter(SettingsData& copy, double reported);

// The caption key of a step mode's value field: "Step Distance" when the
// mode's checkbox is on, else "Speed Factor".
const char* ModeValueCaption(bool stepDistance);

// The step mode's value as the field shows it, and the value stored for a
// reported one (index outside 0 .. 6: nothing).
double ShownModeValue(const SettingsData& copy, int mode);
bool StoreModeValue(SettingsData& copy, int mode, double reported);

} // namespace JoggingPageRules
