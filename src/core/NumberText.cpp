#include "core/NumberText.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

namespace {

// The value times 10^6, rounded to the nearest integer and ties to even as
// printf rounds, from the exact binary value: value = mantissa * 2^exponent.
// False for values from 2^40 on (and inf, NaN), where the product could pass
// what the integer arithmetic here holds.
bool ScaledMicros(double value, std::uint64_t& micros)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0x7FF)
        return false;
    if (biased != 0)
        mantissa |= std::uint64_t(1) << 52;
    // Subnormals share the smallest exponent.
    const int exponent = (biased != 0 ? biased : 1) - 1075;
    if (exponent > -13)
        return false;
    const int shift = -exponent;
    if (mantissa == 0 || shift >= 127) {
        micros = 0; // zero, or far below half a millionth
        return true;
    }
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
    const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
    std::uint64_t quotient = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 remainder = scaled & (one - 1);
    const unsigned __int128 half = one >> 1;
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        ++quotient;
    micros = quotient;
    return true;
}

// The two decimal digits of every number below 100, one pair after another.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of value (1 for 0).
int DigitCount(std::uint64_t value)
{
    int count = 1;
    while (value >= 10000) {
        value /= 10000;
        count += 4;
    }
    return count + (value >= 10) + (value >= 100) + (value >= 1000);
}

// The decimal digits of value into out (no terminator); their count. Two
// digits a step, written in place from the last: a coordinate's digits cost
// a division each otherwise, and a copy through a buffer a call.
int WriteDigits(char* out, std::uint64_t value)
{
    const int count = DigitCount(value);
    char* at = out + count;
    while (value >= 100) {
        at -= 2;
        std::memcpy(at, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10)
        std::memcpy(at - 2, kDigitPairs + 2 * value, 2);
    else
        at[-1] = static_cast<char>('0' + value);
    return count;
}

// The helpers below write at text, which has room for kNumberTextSize bytes.

// NumberText for values below 2^40: the whole part, the point and the six
// decimals without trailing zeros (one kept), all from integer arithmetic,
// far faster than the general conversion. -1 for other values.
int FastNumberText(char* text, double value)
{
    std::uint64_t micros = 0;
    if (!ScaledMicros(value, micros))
        return -1;
    int length = 0;
    if (std::signbit(value))
        text[length++] = '-';
    length += WriteDigits(text + length, micros / 1000000u);
    text[length++] = '.';
    // The six decimals as three pairs, then the trailing zeros cut down to
    // one digit.
    const auto fraction = static_cast<std::uint32_t>(micros % 1000000u);
    char* const decimals = text + length;
    std::memcpy(decimals, kDigitPairs + 2 * (fraction / 10000u), 2);
    std::memcpy(decimals + 2, kDigitPairs + 2 * (fraction / 100u % 100u), 2);
    std::memcpy(decimals + 4, kDigitPairs + 2 * (fraction % 100u), 2);
    int count = 6;
    while (count > 1 && decimals[count - 1] == '0')
        --count;
    length += count;
    text[length] = '\0';
    return length;
}

// The "%.6lf" text of a finite or infinite value. std::to_chars never
// consults the locale, unlike printf. Returns the length.
int FormatFixed6(char* text, double value)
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

int NumberText(char* text, double value)
{
    const int fast = FastNumberText(text, value);
    return fast >= 0 ? fast : TrimTrailingZeros(text, FormatFixed6(text, value));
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
    if (buffer == nullptr || size == 0)
        return 0;
    // Where the longest text fits it is written in place: most callers
    // give that much room, and the copy showed in long record dumps.
    if (size >= kNumberTextSize)
        return NumberText(buffer, value);
    char text[kNumberTextSize];
    const int length = NumberText(text, value);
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
