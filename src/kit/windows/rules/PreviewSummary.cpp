/*
 * Turns the state of a preview into one line of text. Describe tests busy, then problem, then
 * loaded, so an earlier state hides the later ones.
 */
#include "kit/windows/rules/PreviewSummary.h"

#include <cmath>

namespace PreviewSummary {

namespace SummaryText {

juce::String Number(double value)
{
    if (!std::isfinite(value))
        return "?";
    const double rounded = std::round(value * 1000.0) / 1000.0;
    // A value such as -0.0002 rounds to negative zero, which equals 0.0 and is replaced by it, so
    // no "-0" appears. Zeros go before the point: "12.500" becomes "12.5" and "12.000" becomes
    // "12".
    juce::String text(rounded == 0.0 ? 0.0 : rounded, 3);
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    return text;
}

juce::String Span(const char* axis, double low, double high)
{
    return juce::String(axis) + " " + Number(low) + " .. " + Number(high);
}

} // namespace SummaryText

juce::String Describe(const Facts& facts)
{
    if (facts.busy)
        return "Preview being made";
    // Only the reason's first line is used, which keeps the result to one line.
    if (facts.problem.isNotEmpty())
        return "Preview failed: " + facts.problem.upToFirstOccurrenceOf("\n", false, false);
    if (!facts.loaded)
        return {};
    return "Preview: " + juce::String(facts.points) + " points of " + juce::String(facts.lines) + " lines, "
           + SummaryText::Span("X", facts.minX, facts.maxX) + ", " + SummaryText::Span("Y", facts.minY, facts.maxY)
           + ", " + SummaryText::Span("Z", facts.minZ, facts.maxZ) + ", path " + SummaryText::Number(facts.length)
           + " mm";
}

} // namespace PreviewSummary
