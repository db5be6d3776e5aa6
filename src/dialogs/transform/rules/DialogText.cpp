/*
 * Turns keys into translated captions and converts numbers to and from text with a '.' point
 * whatever the locale. ReadWholeNumber checks the form of the entire word before converting it, so
 * "12abc" is refused rather than read as 12.
 */
#include "dialogs/transform/rules/DialogText.h"

#include "core/NumberText.h"
#include "settings/LanguageFile.h"
#include "settings/Translator.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace DialogText {

juce::String Tr(const juce::String& key)
{
    if (const Translator* translator = theTranslator)
        return translator->Translate(key);
    return LanguageFile::DefaultText(key);
}

juce::String Caption(const juce::String& key)
{
    return Tr(key) + ":";
}

juce::String Fixed(double value, int decimals)
{
    std::ostringstream out;
    // With a global locale that uses a decimal comma, the stream would otherwise write "1,5" for
    // 1.5.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(decimals < 0 ? 0 : decimals);
    out << value;
    return juce::String(out.str());
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool ReadWholeNumber(std::string_view text, double& value)
{
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    std::size_t digits = 0;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        if (IsDigit(text[pos]))
            ++digits;
        else if (text[pos] == '.' && !point)
            point = true;
        else
            break;
    }
    // Digits on either side of the point will do: ".5" and "5." pass, while "." and "-" fail here.
    if (digits == 0)
        return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        std::size_t exponentDigits = 0;
        while (pos < text.size() && IsDigit(text[pos])) {
            ++pos;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    // Catches what the scan stopped at, such as the second point of "1.2.3".
    if (pos != text.size())
        return false;
    // A string_view need not end in a NUL, which c_str() supplies.
    const std::string number(text);
    value = StrToDouble(number.c_str());
    return true;
}

} // namespace DialogText
