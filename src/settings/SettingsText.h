#pragma once
// Text forms of setting values in the store, independent of the locale:
//   integers  decimal, "-" for negative values; read as the leading integer
//             (0 when the text does not begin with one), limited to int32
//   doubles   up to 20 significant digits without trailing zeros, exponent
//             form only for very large or small magnitudes (0.1 is written
//             0.10000000000000000555); read as the leading decimal number with
//             optional fraction and exponent (0 when there is none)
//   colours   "0x" + lower-case hex without leading zeros (0x80 for
//             0x00000080); read by shifting in every hex digit of the text in
//             order, keeping the low 32 bits, and skipping everything else
#include <juce_core/juce_core.h>

#include <cstdint>

namespace SettingsText {

juce::String FormatInt(int32_t value);
juce::String FormatDouble(double value);
juce::String FormatColour(int32_t argb);

int32_t ParseInt(const juce::String& text);
double ParseDouble(const juce::String& text);
int32_t ParseColour(const juce::String& text);

// How much of a text the number readings take: all of it (blanks around it
// aside), only its start ("12abc" reads 12), or nothing (no digits: "NaN",
// "inf", "abc" and the empty text, which read as 0).
enum class NumberForm { Whole, Leading, None };
NumberForm IntForm(const juce::String& text);
NumberForm DoubleForm(const juce::String& text);

} // namespace SettingsText
