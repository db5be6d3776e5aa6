#pragma once
// Text fields of the settings record are fixed UTF-16 arrays: a page's
// editor takes a text only when the whole of it fits (a paste that is too
// long is refused with a message, never cut). Lengths count UTF-16 code
// units, as the record stores them (a character beyond U+FFFF takes two).
#include <juce_core/juce_core.h>

namespace TextFieldRules {

int Utf16Length(const juce::String& text);

// Whether replacing the characters [selectionStart, selectionEnd) of current
// with inserted leaves a text of at most maxUnits code units.
bool FitsAfterInsert(const juce::String& current, int selectionStart, int selectionEnd, const juce::String& inserted,
                     int maxUnits);

// The message for a refused text: "<field> takes at most <max> characters;
// the text was not taken." (never the text itself, which may be secret).
juce::String TooLongMessage(const juce::String& fieldName, int maxUnits);

} // namespace TextFieldRules
