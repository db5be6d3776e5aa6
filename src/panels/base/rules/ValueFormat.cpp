/*
 * Writes numbers as text for the panels, choosing between fixed decimals, the general form, whole
 * numbers, durations and a pair of texts. FormatRowValue sorts out the special codes and hands the
 * rest to FormatPanelValue, which falls back to FormatGeneral.
 */
#include "panels/base/rules/ValueFormat.h"

#include "core/DisplayText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace PanelRules {

juce::String FormatGeneral(double value, int precision)
{
    if (!std::isfinite(value))
        return "---";
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", precision > 0 ? precision : 6, value);
    return juce::String(text);
}

namespace {

juce::String FormatFixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Half away from zero on the decimal digit, not on the binary fraction
    // printf would see: 12.5 -> 12.500, 0.0005 -> 0.001.
    const double rounded = std::round(value * scale) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    return juce::String(text);
}

} // namespace

juce::String FormatPanelValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return "---";
    // Below 1e20 the longest result has 20 digits, a sign, a point and six decimals, which fits
    // the 64 characters of FormatFixed.
    if (decimals >= 1 && decimals <= 6 && std::fabs(value) < 1e20)
        return FormatFixed(value, decimals);
    return FormatGeneral(value, decimals);
}

juce::String FormatRowValue(double value, int formatCode, const juce::String& trueText,
                            const juce::String& falseText)
{
    // Tested before the codes, so that NaN does not read as the false text.
    if (!std::isfinite(value))
        return "---";
    if (formatCode == kFormatBool)
        return value > 0.0 ? trueText : falseText;
    if (formatCode == kFormatDuration)
        return FormatDuration(value);
    if (formatCode == kFormatWhole) {
        // 2.5 gives 2 and 3.5 gives 4. The range is tested before the cast, because converting a
        // double that does not fit an int32_t is undefined.
        const double whole = std::nearbyint(value); // the default mode rounds ties to even
        if (whole < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
            whole > static_cast<double>(std::numeric_limits<int32_t>::max()))
            return "---";
        return juce::String(static_cast<int32_t>(whole));
    }
    return FormatPanelValue(value, formatCode);
}

} // namespace PanelRules
