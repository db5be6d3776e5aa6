/*
 * Walks the text once by character pointer and cuts a line at each end it meets.
 */
#include "core/TextLines.h"

juce::StringArray SplitTextLines(const juce::String& text)
{
    juce::StringArray lines;
    juce::String::CharPointerType p = text.getCharPointer();
    juce::String::CharPointerType lineStart = p;
    for (;;) {
        const juce::juce_wchar c = *p;
        if (c == 0 || c == '\n' || c == '\r') {
            lines.add(juce::String(lineStart, p));
            if (c == 0)
                break;
            ++p;
            // Takes "\r\n" as one end; otherwise "a\r\nb" would give an empty line between a and
            // b.
            if (c == '\r' && *p == '\n')
                ++p;
            lineStart = p;
            continue;
        }
        ++p;
    }
    return lines;
}
