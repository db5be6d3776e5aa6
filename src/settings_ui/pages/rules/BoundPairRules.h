#pragma once
// The two pages of per-axis bounds, the motor limits ("Set/Motors:Limits")
// and the motion range ("Set/Motion:Range"): the keys each edits, and the
// check that refuses OK while an axis has both bounds on with the lower one
// above the upper one (the motion code would be left no room to move).
#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/PageOkChecks.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace BoundPairRules {

struct BoundKeys {
    const char* treePath;      // the page
    const char* headerKey;     // English header text under the page's path
    const char* rowCaptionKey; // full translation key of the row caption
    double (SettingsData::*lower)[9];
    int32_t (SettingsData::*lowerOn)[9];
    double (SettingsData::*upper)[9];
    int32_t (SettingsData::*upperOn)[9];
};

const BoundKeys& MotorLimits();
const BoundKeys& MotionRange();

// A flag shows on when it is not 0; a check box stores 1 or 0.
inline bool FlagShownOn(int32_t flag) { return flag != 0; }
inline int32_t FlagFromState(bool on) { return on ? 1 : 0; }

// The first axis of the page with both bounds on and the lower above the
// upper, or -1.
int FirstInvertedAxis(const SettingsData& copy, const BoundKeys& keys);

// What the page says while the first such axis has its bounds the wrong way
// round (empty when none): the page, the axis row and both bound fields with
// their shown values.
juce::String InvertedBoundsText(const SettingsData& copy, const BoundKeys& keys);

// The settings dialog's OK checks of the two pages (PageOkChecks::Checks):
// while the first such axis stands, why OK cannot take the copy (the page,
// the axis row and both bound fields with their shown values), with the
// page to show.
PageOkChecks::Refusal CheckMotorLimits(const SettingsData& copy);
PageOkChecks::Refusal CheckMotionRange(const SettingsData& copy);

} // namespace BoundPairRules
