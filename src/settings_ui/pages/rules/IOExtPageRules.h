#pragma once
// The I2C, TX, Enc, RC page's values: whole numbers only (frequencies in Hz,
// the baud rate, encoder pulses, the RC servo pulse limits in µs), and the
// check OK makes of the RC servo limits.
#include "settings_ui/pages/rules/IOPageRules.h"
#include "settings_ui/pages/rules/PageOkChecks.h"

namespace IOExtPageRules {

inline constexpr const char* kTreePath = "Set/Input//Output:I2C, TX, Enc, RC";

extern const IOPageRules::WholeField kI2CFreq;   // ioI2CFreq
extern const IOPageRules::WholeField kBaudRate;  // ioTXBaudRate
extern const IOPageRules::WholeField kEncPPR;    // ioEncPPR
extern const IOPageRules::WholeField kServoLo;   // ioOutputRCServoLo
extern const IOPageRules::WholeField kServoHi;   // ioOutputRCServoHi
extern const IOPageRules::WholeField kExtFreq;   // ioExtFreq

// OK refuses an RC servo low limit above the high one.
PageOkChecks::Refusal CheckServoRange(const SettingsData& copy);

} // namespace IOExtPageRules
