#include "core/NumberText.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

namespace {

// The "%.6lf" text of a finite or infinite value. std::to_chars never
// consults the locale, unlike printf. Returns the length.
int FormatFixed6(char (&text)[kNumberTextSize], double value)
{
    const auto result = std::to_chars(text, text + kNumberTextSize - 1, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return 0; // cannot happen: the buffer holds the longest double
    *result.ptr = '\0';
    return static_cast<int>(result.ptr - text);
}

// Cuts trailing zeros after the point, keeping one digit after it. Texts
// without a point ("inf") stay whole.
int TrimTrailingZeros(char* text, int length)
{
    int cut = -1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '.')
            cut = i + 2;
        else if (cut >= 0 && text[i] != '0')
            cut = i + 1;
    }
    if (cut >= 0 && cut < length) {
        text[cut] = '\0';
        return cut;
    }
    return length;
}

int NumberText(char (&text)[kNumberTextSize], double value)
{
    return TrimTrailingZeros(text, FormatFixed6(text, value));
}

// The "C" locale, made once, for strtod_l: the process locale is never read.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool HasOnly(const juce::String& text, const char* allowed)
{
    return text.containsOnly(allowed);
}

// A sign may stand only at the first position.
bool SignOnlyFirst(const juce::String& text)
{
    return text.substring(1).indexOfAnyOf("+-") < 0;
}

} // namespace

int SPrintNumber(char* buffer, std::size_t size, double value)
{
    if (std::isnan(value))
        return 0;
    char text[kNumberTextSize];
    const int length = NumberText(text, value);
    if (buffer == nullptr || size == 0)
        return 0;
    if (static_cast<std::size_t>(length) >= size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, text, static_cast<std::size_t>(length) + 1);
    return length;
}

int FPrintNumber(std::FILE* file, double value)
{
    if (file == nullptr)
        return -1;
    if (std::isnan(value))
        return 0;
    char text[kNumberTextSize];
    const int length = NumberText(text, value);
    if (std::fwrite(text, 1, static_cast<std::size_t>(length), file) != static_cast<std::size_t>(length))
        return -1;
    return length;
}

int BufPrintf(char*& cursor, const char* end, const char* format, ...)
{
    if (cursor == nullptr || end == nullptr || format == nullptr || cursor >= end)
        return -1;
    const std::size_t room = static_cast<std::size_t>(end - cursor);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(cursor, room, format, args);
    va_end(args);
    if (written < 0 || static_cast<std::size_t>(written) >= room) {
        *cursor = '\0';
        return -1;
    }
    cursor += written;
    return written;
}

juce::String IntToHex(std::uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    char text[9];
    int pos = 8;
    text[pos] = '\0';
    do {
        text[--pos] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return juce::String(text + pos);
}

double StrToDouble(const char* text, const char** end)
{
    if (text == nullptr) {
        if (end != nullptr)
            *end = text;
        return 0.0;
    }
    char* stop = nullptr;
    const locale_t c = CLocale();
    // newlocale of "C" does not fail in practice; without it strtod is the
    // nearest reading there is.
    const double value = c != static_cast<locale_t>(nullptr) ? strtod_l(text, &stop, c) : std::strtod(text, &stop);
    if (end != nullptr)
        *end = stop;
    return value;
}

bool ParseIntStrict(const juce::String& text, int& out)
{
    if (!HasOnly(text, "+-0123456789") || !SignOnlyFirst(text))
        return false;
    const juce::String digits = text.trimCharactersAtStart("+-");
    const bool negative = text.startsWithChar('-');
    // Accumulate toward the sign so that INT_MIN fits; fail beyond the range
    // rather than wrap.
    long long value = 0;
    for (auto p = digits.getCharPointer(); !p.isEmpty(); ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + (negative ? 1 : 0))
            return false;
    }
    out = static_cast<int>(negative ? -value : value);
    return true;
}

bool ParseDoubleStrict(const juce::String& text, double& out)
{
    if (!HasOnly(text, "+-0123456789.") || !SignOnlyFirst(text))
        return false;
    if (text.indexOfChar('.') != text.lastIndexOfChar('.'))
        return false;
    out = text.getDoubleValue();
    return true;
}
