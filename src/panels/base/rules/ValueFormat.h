#pragma once
// How the state panels write numbers: the big panel values, the value rows
// of the state pages (whole numbers, decimals, true/false, durations) and
// the override percentages. Plain functions, no window.
#include <juce_core/juce_core.h>

namespace PanelRules {

// Format codes of a value row.
inline constexpr int kFormatBool = -1;
inline constexpr int kFormatDuration = -2;
inline constexpr int kFormatWhole = 0;

// Fixed point with 1..6 decimals, the last one rounded half away from zero
// ("---" for NaN and the infinities). Other decimal counts and magnitudes
// of 1e20 or more take the general form.
juce::String FormatPanelValue(double value, int decimals);

// The general %g form with precision (6 when precision is not positive).
juce::String FormatGeneral(double value, int precision);

// The text of a value row: "---" for a non-finite value; the two texts for
// kFormatBool (true when above 0); a duration of seconds; a whole number
// rounded half to even ("---" beyond the 32-bit range); else decimals.
juce::String FormatRowValue(double value, int formatCode, const juce::String& trueText,
                            const juce::String& falseText);

} // namespace PanelRules
