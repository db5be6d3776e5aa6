#pragma once
// Texts of the program dialogs: translated captions, numbers with a fixed
// count of decimals whatever the locale, and strict reading of the numbers
// in point files.
#include <juce_core/juce_core.h>

#include <string_view>

namespace DialogText {

// The active language's text of key; the text after the key's last '/'
// while no translator exists.
juce::String Tr(const juce::String& key);
// Tr(key) followed by ":".
juce::String Caption(const juce::String& key);

// value in fixed notation with exactly decimals digits after a '.' point,
// rounded half away from zero as printf's "%.*f" rounds the binary value;
// a negative value keeps its sign when it rounds to zero ("-0.0000").
juce::String Fixed(double value, int decimals);

// True when text is a whole decimal number: an optional sign, digits with at
// most one '.', at least one digit, an optional exponent ("e" or "E", an
// optional sign, digits), nothing before or after. The value is read with
// '.' as the decimal point whatever the locale and may be infinite when the
// exponent is out of range.
bool ReadWholeNumber(std::string_view text, double& value);

// Whether c separates words on a line of a point file: blank, tab, vertical
// tab, form feed or carriage return.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace DialogText
