/*
 * Limits the user's expression lines to a bounded list, then evaluates that list in place and
 * weeds out the lines that fail.
 */
#include "app/refresh/rules/UiExpressionList.h"

namespace UiTick {

juce::StringArray BoundedExpressions(const juce::StringArray& lines, juce::String* dropped)
{
    juce::StringArray kept;
    int tooLong = 0;
    int beyond = 0;
    for (const juce::String& line : lines) {
        // An over-long line takes no place among the kMaxLines: of 300 short lines and one too
        // long, 256 are kept, 44 count as beyond.
        if (line.length() > kMaxLineLength)
            ++tooLong;
        else if (kept.size() >= kMaxLines)
            ++beyond;
        else
            kept.add(line);
    }
    if (dropped != nullptr) {
        juce::StringArray reasons;
        if (tooLong > 0)
            reasons.add(juce::String(tooLong) + " line(s) longer than " + juce::String(kMaxLineLength)
                        + " characters left out");
        if (beyond > 0)
            reasons.add(juce::String(beyond) + " line(s) beyond the first " + juce::String(kMaxLines) + " left out");
        *dropped = reasons.joinIntoString("; ");
    }
    return kept;
}

int EvaluateExpressions(juce::StringArray& lines, const EvaluateFn& evaluate)
{
    int removed = 0;
    for (int i = 0; i < lines.size();) {
        // An empty evaluate counts as failure, so it empties the list.
        if (evaluate && evaluate(lines[i])) {
            ++i;
            continue;
        }
        lines.remove(i);
        ++removed;
    }
    return removed;
}

} // namespace UiTick
