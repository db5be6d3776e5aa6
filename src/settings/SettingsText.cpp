#include "settings/SettingsText.h"

#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace SettingsText {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number at the start of s (after blanks): an optional sign,
// digits with an optional fraction, and an exponent only when it has digits.
// Empty when s does not begin with one. Cutting the text to this keeps the
// hexadecimal, "inf" and "nan" forms of strtod out of the reading.
std::string DecimalPrefix(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && IsDigit(s[i]); ++i)
            ++digits;
    if (digits == 0)
        return {};
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && IsDigit(s[j]))
        {
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            end = j;
        }
    }
    return s.substr(start, end - start);
}

// Where the leading integer of s ends (after blanks, a sign and digits), or
// npos when s does not begin with one.
size_t IntegerEnd(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const size_t digits = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    return i > digits ? i : std::string::npos;
}

// Whole when only blanks follow the number that ends at end.
NumberForm FormAfter(const std::string& s, size_t end)
{
    if (end == std::string::npos)
        return NumberForm::None;
    while (end < s.size() && IsSpace(s[end]))
        ++end;
    return end == s.size() ? NumberForm::Whole : NumberForm::Leading;
}

} // namespace

NumberForm IntForm(const juce::String& text)
{
    const auto s = text.toStdString();
    return FormAfter(s, IntegerEnd(s));
}

NumberForm DoubleForm(const juce::String& text)
{
    const auto s = text.toStdString();
    const auto prefix = DecimalPrefix(s);
    if (prefix.empty())
        return NumberForm::None;
    // The prefix starts after the leading blanks.
    size_t start = 0;
    while (start < s.size() && IsSpace(s[start]))
        ++start;
    return FormAfter(s, start + prefix.size());
}

juce::String FormatInt(int32_t value)
{
    return juce::String(value);
}

juce::String FormatDouble(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 20);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}

juce::String FormatColour(int32_t argb)
{
    return "0x" + IntToHex(static_cast<uint32_t>(argb));
}

int32_t ParseInt(const juce::String& text)
{
    const auto s = text.toStdString();
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // Beyond the int32 range the value saturates; the cap keeps the
    // accumulator from overflowing on long digit runs.
    long long value = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
    {
        value = value * 10 + (s[i] - '0');
        if (value > 1LL << 32)
            value = 1LL << 32;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double ParseDouble(const juce::String& text)
{
    const auto prefix = DecimalPrefix(text.toStdString());
    if (prefix.empty())
        return 0.0;
    const double value = StrToDouble(prefix.c_str());
    // Too large saturates to the largest finite value, so that what is read
    // can always be written back and read again.
    if (std::isinf(value))
        return value < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return value;
}

int32_t ParseColour(const juce::String& text)
{
    uint32_t value = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance());
        if (digit >= 0)
            value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

} // namespace SettingsText
