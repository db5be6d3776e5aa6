/*
 * Finds letters, reads numbers, and splits, trims and shortens strings for the reader's blocks.
 * The number readers start at an index and hand back the index where their run of characters
 * ended, so a caller can walk through a block by chaining calls. A failed letter search gives -1,
 * which the readers refuse as a start, so search and read can be joined without a check between
 * them. Decimal numbers first try a quick exact conversion and fall back to StrToDouble. Nothing
 * here keeps state between calls.
 */
#include "converters/gerber/GerberText.h"

#include "core/NumberText.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Covers the -1 of a failed FindGerberLetter as well as an index past the end; an empty text has
// no valid index.
bool OutsideText(const std::string& text, int index)
{
    return text.empty() || index < 0 || static_cast<size_t>(index) >= text.size();
}

// Powers of ten that are exact doubles.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a coordinate's text as strtod reads it, for the texts most
// files hold: an optional sign, digits with at most one point, at most 15
// significant digits. Then the digits are an exact integer and one division
// by an exact power of ten rounds as strtod does. False for any other text.
bool ReadPlainDecimal(const std::string& digits, double& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-'))
        negative = digits[i++] == '-';
    std::uint64_t mantissa = 0;
    int significant = 0, decimals = 0;
    bool point = false, anyDigit = false;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (!IsDigit(c))
            return false;
        anyDigit = true;
        decimals += point ? 1 : 0;
        // Leading zeros do not use up the 15 digits, but those after the point still count as
        // decimals: "0.00125" gives mantissa 125 and 5 decimals, so 125 / 1e5.
        if (mantissa == 0 && c == '0')
            continue;
        // 15 digits stay below 2^53, so the conversion to double loses nothing.
        if (++significant > 15)
            return false;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // A lone sign or point has no digit, and more than 22 decimals would index past the table.
    if (!anyDigit || decimals > 22)
        return false;
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

int FindGerberLetter(const std::string& text, char letter, int from)
{
    if (from < 0)
        return -1;
    // A letter at the very end counts as not found, so a returned index can be read without a
    // further bounds test.
    const size_t at = text.find(letter, static_cast<size_t>(from));
    if (at == std::string::npos || at + 1 >= text.size())
        return -1;
    return static_cast<int>(at + 1);
}

bool ParseGerberInt(const std::string& text, int index, int& value, int& next)
{
    if (OutsideText(text, index)) {
        value = -1;
        next = -1;
        return false;
    }
    size_t end = static_cast<size_t>(index);
    // The run takes in later signs too, so for "12-5" the value is 12 while `next` lies after the
    // 5.
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '+' || text[end] == '-'))
        ++end;
    // Read as atoi reads: one optional sign, then the digits up to the first
    // other character.
    size_t i = static_cast<size_t>(index);
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long magnitude = 0;
    for (; i < end && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Pinning the magnitude one above INT_MAX keeps long digit runs from overflowing and still
        // lets a negative one reach INT_MIN.
        if (magnitude > INT_MAX)
            magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(signedValue > INT_MAX ? INT_MAX : signedValue < INT_MIN ? INT_MIN : signedValue);
    next = static_cast<int>(end);
    return true;
}

bool ParseGerberNumber(const std::string& text, int index, int minDigits, double& value, int& next)
{
    if (OutsideText(text, index)) {
        value = 0.0;
        next = -1;
        return false;
    }
    std::string digits;
    size_t end = static_cast<size_t>(index);
    for (; end < text.size(); ++end) {
        const char c = text[end];
        // Blanks join the digits around them: "1 2 5" reads as 125, and `next` also passes blanks
        // behind the number.
        if (c == ' ' || c == '\t')
            continue;
        if (!IsDigit(c) && c != '+' && c != '-' && c != '.')
            break;
        digits += c;
    }
    // With minDigits 5, "-12" becomes "-12000"; a decimal point counts as one of the characters.
    if (minDigits > 0) {
        const size_t sign = !digits.empty() && (digits[0] == '+' || digits[0] == '-') ? 1 : 0;
        if (digits.size() - sign < static_cast<size_t>(minDigits))
            digits.append(static_cast<size_t>(minDigits) - (digits.size() - sign), '0');
    }
    if (digits.empty())
        value = 0.0;
    else if (!ReadPlainDecimal(digits, value))
        value = StrToDouble(digits.c_str());
    next = static_cast<int>(end);
    return true;
}

bool ParseGerberDouble(const std::string& text, int index, double& value, int& next)
{
    return ParseGerberNumber(text, index, 0, value, next);
}

std::vector<std::string> GerberSplit(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        // A separator at the end leaves one last empty piece, as "a," gives "a" and "".
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string GerberTrim(const std::string& text, const char* characters)
{
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string GerberTrimWhite(const std::string& text)
{
    return GerberTrim(text, " \t\r\n\f\v");
}

bool GerberStartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so it needs no length test.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string GerberQuote(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    return text.substr(0, limit) + "...";
}
