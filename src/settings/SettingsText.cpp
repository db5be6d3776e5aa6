#include "settings/SettingsText.h"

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

// The decimal number at the start of s (after blanks), as the text from_chars
// reads: an optional '-', digits with an optional fraction, and an exponent
// only when it has digits. Empty when s does not begin with a number.
struct DecimalPrefix
{
    std::string text;
    bool negative = false;
    long long decimalExponent = 0; // position of the leading non-zero digit
    bool allZero = true;
};

DecimalPrefix ScanDecimal(const std::string& s)
{
    DecimalPrefix out;
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        out.negative = s[i++] == '-';
    const size_t start = i;
    long long intDigits = 0, leadingFractionZeros = 0;
    bool seenNonZero = false;
    size_t digits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++digits)
    {
        seenNonZero = seenNonZero || s[i] != '0';
        if (seenNonZero)
            ++intDigits;
    }
    if (i < s.size() && s[i] == '.')
    {
        for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits)
        {
            if (!seenNonZero && s[i] == '0')
                ++leadingFractionZeros;
            seenNonZero = seenNonZero || s[i] != '0';
        }
    }
    if (digits == 0)
        return DecimalPrefix{};
    size_t end = i;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negativeExponent = s[j++] == '-';
        if (j < s.size() && IsDigit(s[j]))
        {
            for (; j < s.size() && IsDigit(s[j]); ++j)
                if (exponent < 100000000)
                    exponent = exponent * 10 + (s[j] - '0');
            if (negativeExponent)
                exponent = -exponent;
            end = j;
        }
    }
    out.text = (out.negative ? "-" : "") + s.substr(start, end - start);
    out.allZero = !seenNonZero;
    out.decimalExponent = (intDigits > 0 ? intDigits : -leadingFractionZeros) + exponent;
    return out;
}

} // namespace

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
    char buffer[16] = {'0', 'x'};
    const auto result = std::to_chars(buffer + 2, buffer + sizeof(buffer), static_cast<uint32_t>(argb), 16);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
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
    const auto prefix = ScanDecimal(text.toStdString());
    if (prefix.text.empty())
        return 0.0;
    double value = 0.0;
    const auto* begin = prefix.text.data();
    const auto result = std::from_chars(begin, begin + prefix.text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large saturates to the largest finite value, so that what is
        // read can always be written back; too small becomes zero.
        const double magnitude = (!prefix.allZero && prefix.decimalExponent > 0)
                                     ? std::numeric_limits<double>::max() : 0.0;
        return prefix.negative ? -magnitude : magnitude;
    }
    return result.ec == std::errc() ? value : 0.0;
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
