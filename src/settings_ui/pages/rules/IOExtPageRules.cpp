/*
 * Binds each numeric field of the page to one int setting, with its caption, range and default, so
 * that the shared IOPageRules functions can show, clamp and round it.
 */
#include "settings_ui/pages/rules/IOExtPageRules.h"

namespace IOExtPageRules {

using IOPageRules::WholeField;

const WholeField kI2CFreq{"Frequency", {1000, 3400000, 1, 10000, 1000000, 400000}, &SettingsData::ioI2CFreq, ""};
const WholeField kBaudRate{"Baudrate", {1200, 2000000, 1, 1, 2000000, 115200}, &SettingsData::ioTXBaudRate, ""};
const WholeField kEncPPR{"PPR", {0, 6000, 1, 1, 6000, 100}, &SettingsData::ioEncPPR, ""};
const WholeField kServoLo{"RC Servo Lo", {200, 3000, 1, 10, 1000, 800}, &SettingsData::ioOutputRCServoLo, ""};
const WholeField kServoHi{"RC Servo Hi", {200, 3000, 1, 10, 1000, 2400}, &SettingsData::ioOutputRCServoHi, ""};
const WholeField kExtFreq{"Frequency", {1000, 10000000, 1, 10000, 1000000, 100000}, &SettingsData::ioExtFreq, ""};

// Each servo limit is clamped on its own to 200 to 3000, so a low limit of 2500 beside a high one
// of 2400 can be stored; only a check of the pair finds it.
PageOkChecks::Refusal CheckServoRange(const SettingsData& copy)
{
    return PageOkChecks::LowerAboveUpper(kTreePath, kServoLo.caption, copy.ioOutputRCServoLo, kServoHi.caption,
                                         copy.ioOutputRCServoHi, 0);
}

} // namespace IOExtPageRules
