#include "panels/base/rules/EditorFilter.h"

#include "core/ExprEval.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace PanelRules {

namespace {

// Removes the first c when it is not at the start, else the last of the
// later ones; caret to where it was. At most one character per call.
bool RemoveMisplacedSign(juce::String& r, juce::juce_wchar c, int& caret)
{
    const int first = r.indexOfChar(c);
    if (first < 0)
        return false;
    int remove = -1;
    if (first != 0)
        remove = first;
    else if (r.lastIndexOfChar(c) > 0)
        remove = r.lastIndexOfChar(c);
    if (remove < 0)
        return false;
    r = r.substring(0, remove) + r.substring(remove + 1);
    caret = remove;
    return true;
}

} // namespace

EditorText FilterEditorText(const juce::String& s, int caret, bool withEval, const juce::String& lastAccepted)
{
    const juce::String allowed = withEval ? "+-*/()0123456789.," : "+-0123456789.,";
    if (!s.containsOnly(allowed))
        return {lastAccepted, juce::jmax(0, caret - 1), true};
    juce::String r = s.replaceCharacter(',', '.');
    EditorText result{r, -1, false};
    if (withEval)
        return result;
    RemoveMisplacedSign(r, '-', result.caret);
    RemoveMisplacedSign(r, '+', result.caret);
    const int firstPoint = r.indexOfChar('.');
    if (firstPoint >= 0 && r.lastIndexOfChar('.') != firstPoint) {
        // A point typed next to the one there goes; a point that was a comma
        // gives way to the one the user typed as a point.
        const int remove = firstPoint == s.indexOfChar('.') ? r.lastIndexOfChar('.') : firstPoint;
        r = r.substring(0, remove) + r.substring(remove + 1);
        result.caret = remove;
    }
    result.text = r;
    return result;
}

std::optional<double> LeadingNumber(const juce::String& text)
{
    const std::string utf8 = text.toStdString();
    const char* start = utf8.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // strtod also reads "inf", "nan" and hexadecimal: none of them is typed here.
    const juce::String read = juce::String(start, static_cast<size_t>(end - start)).trim();
    if (end == start || !std::isfinite(value) || read.containsAnyOf("xXiInN"))
        return std::nullopt;
    return value;
}

std::optional<double> ReadEditorValue(const juce::String& text, bool withEval)
{
    if (!withEval)
        return LeadingNumber(text);
    double value = 0.0;
    if (!EvaluateExpressionText(text, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double CutToFourDecimals(double value)
{
    if (!(std::fabs(value) < 200000.0))
        return value;
    // A product that lies a rounding error below a whole number (25.4 x
    // 10000) is that number, not the one under it.
    const double scaled = value * 10000.0;
    const double nearest = std::round(scaled);
    return (std::fabs(scaled - nearest) < 1e-6 ? nearest : std::trunc(scaled)) / 10000.0;
}

} // namespace PanelRules
