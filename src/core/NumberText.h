#pragma once
// Numbers to text and text to numbers, independent of the process locale:
// the decimal point is always '.', whatever LC_NUMERIC says. The number text
// is what the interpreter's profile tables, the CSV export and the import
// writers contain.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Room for the longest number text: a sign, the 309 integer digits of the
// largest double, the point, six decimals and the terminating NUL.
inline constexpr std::size_t kNumberTextSize = 320;

// Writes value as "%.6lf" with a '.' point and trailing zeros cut down to one
// digit after the point ("2.0", "2.5", "-0.0", "123.456", "-0.000001";
// infinities as "inf" and "-inf"), NUL-terminated, and returns its length.
// NaN writes nothing, not even the NUL, and returns 0, so that a caller that
// advances its write position by the result adds no characters. A text that
// does not fit in size bytes is not written either (the buffer then holds an
// empty text when size > 0) and 0 is returned: a cut number would read back
// as another value.
int SPrintNumber(char* buffer, std::size_t size, double value);

template <std::size_t N>
int SPrintNumber(char (&buffer)[N], double value)
{
    return SPrintNumber(buffer, N, value);
}

// Writes the same text to an open C stream and returns its length; NaN writes
// nothing and returns 0. Returns -1 for a null stream or a failed write.
int FPrintNumber(std::FILE* file, double value);

// Formats like snprintf at cursor, never writing at or beyond end, and
// advances cursor by the number of bytes written (the NUL not counted).
// Returns that number, or -1 when formatting fails or the text does not fit;
// then cursor stays and the text there is empty. Decimal numbers in the
// format follow the process locale: write numbers with SPrintNumber.
int BufPrintf(char*& cursor, const char* end, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Lower-case hexadecimal digits without prefix or leading zeros ("0" for 0).
juce::String IntToHex(std::uint32_t value);

// Parses exactly as strtod does in the "C" locale (leading white space, a
// sign, decimal digits with fraction and exponent, the "0x" form, "inf" and
// "nan"), with '.' as decimal point whatever the locale. When end is not null
// it receives the position just after the number, or text when nothing was
// parsed. errno is set as strtod sets it (ERANGE). A null text reads as 0.
double StrToDouble(const char* text, const char** end = nullptr);

// True when text holds only "+-0123456789" with a sign at most at the first
// position and the value fits an int; out then holds the decimal reading (an
// empty text or a lone sign gives 0). Otherwise false and out is unchanged.
bool ParseIntStrict(const juce::String& text, int& out);

// True when text holds only "+-0123456789." with a sign at most at the first
// position and at most one '.'; out then holds the locale-independent reading
// (an empty text gives 0.0). No exponent form. Otherwise false, out unchanged.
bool ParseDoubleStrict(const juce::String& text, double& out);
