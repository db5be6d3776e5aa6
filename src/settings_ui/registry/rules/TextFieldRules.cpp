/*
 * Checks an edit by building the text it would leave and counting that text's UTF-16 units.
 */
#include "settings_ui/registry/rules/TextFieldRules.h"

#include <algorithm>

namespace TextFieldRules {

int Utf16Length(const juce::String& text)
{
    int units = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        units += p.getAndAdvance() >= 0x10000 ? 2 : 1;
    return units;
}

bool FitsAfterInsert(const juce::String& current, int selectionStart, int selectionEnd, const juce::String& inserted,
                     int maxUnits)
{
    // Selection positions count characters, not units. They may come reversed or out of range: 5
    // and 2 in a text of 4 become the range 2 to 4.
    const int length = current.length();
    const int start = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int end = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    const juce::String result = current.substring(0, start) + inserted + current.substring(end);
    return Utf16Length(result) <= maxUnits;
}

juce::String TooLongMessage(const juce::String& fieldName, int maxUnits)
{
    return fieldName + " takes at most " + juce::String(maxUnits) + " characters; the text was not taken.";
}

} // namespace TextFieldRules
