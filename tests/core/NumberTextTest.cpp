/*
 * Checks how numbers are written as text and read back, independent of the locale in effect.
 * Written text is compared with printf's six decimals after trailing zeros are cut, over tables,
 * seeded random values and exact rounding ties; NaN yields no text. The tests also pin down the
 * counts returned, since callers advance their pointers by them, and what is left in a buffer or
 * output variable after a refusal. The last test repeats the main checks under a locale with a
 * decimal comma.
 */
#include "core/NumberText.h"

#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Not for NaN, which writes nothing and so leaves no text to measure. Each use also checks the
// returned length against strlen.
std::string NumberString(double value)
{
    char text[kNumberTextSize];
    const int length = SPrintNumber(text, value);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text))) << value;
    return std::string(text, static_cast<std::size_t>(length));
}

// The reference text: printf's "%.6f" in the "C" locale, trailing zeros cut
// down to one digit after the point.
std::string ReferenceText(double value)
{
    char text[kNumberTextSize];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string s = text;
    // In 2.500000 the last character that is not 0 is the 5, and the rest is cut. In 2.000000 it
    // is the point itself, so one place more is kept, giving 2.0. A text without a point, such as
    // inf, stays whole.
    const std::size_t point = s.find('.');
    if (point != std::string::npos) {
        std::size_t last = s.find_last_not_of('0');
        if (last < point + 1)
            last = point + 1;
        s.erase(last + 1);
    }
    return s;
}

} // namespace

TEST(SPrintNumber, TextTable)
{
    struct Case { double value; const char* text; };
    // Rounding can carry through all the nines, 9.9999996 to 10.0, and a negative value that
    // rounds to zero keeps its sign as -0.0.
    const Case cases[] = {
        {2.0, "2.0"}, {2.5, "2.5"}, {0.0, "0.0"}, {-0.0, "-0.0"},
        {0.0000001, "0.0"}, {-0.0000001, "-0.0"}, {123.4560001, "123.456"},
        {-0.000001, "-0.000001"}, {1000.0, "1000.0"}, {0.1 + 0.2, "0.3"},
        {-12.75, "-12.75"}, {0.0000005000001, "0.000001"}, {9.9999996, "10.0"},
        {1e15, "1000000000000000.0"}, {123456789.123456789, "123456789.123457"},
        {kInf, "inf"}, {-kInf, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberString(c.value), c.text) << c.value;
}

TEST(SPrintNumber, MatchesPrintfInTheCLocale)
{
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // From values that round to zero up to numbers with some forty whole digits.
    std::uniform_int_distribution<int> exponent(-12, 40);
    for (int i = 0; i < 20000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        ASSERT_EQ(NumberString(value), ReferenceText(value)) << value;
    }
    // A decimal like 0.0000005 has no exact double; the nearest one lies to one side of the tie
    // and decides the rounding.
    for (double value : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), 1e300,
                         0.0000005, -0.0000005, 0.0000015, 2.5e-7})
        EXPECT_EQ(NumberString(value), ReferenceText(value)) << value;
}

TEST(SPrintNumber, ExactHalvesAndModestValuesMatchPrintf)
{
    // Dyadic values hold exact halves of a millionth (1/128 = 0.0078125);
    // printf rounds them to even, and so must the integer path.
    std::mt19937_64 random(777);
    for (int bits = 1; bits <= 30; ++bits) {
        // A million is 2^6 times 15625, so a value lies exactly between two millionths only if its
        // reduced denominator is 128. 0.0078125 is midway between 0.007812 and 0.007813 and goes
        // to the even 0.007812. Numerators up to 2^40 fit a double's 53 bits, so ldexp yields the
        // quotient exactly.
        std::uniform_int_distribution<long long> numerator(-(1LL << 40), 1LL << 40);
        for (int i = 0; i < 400; ++i) {
            const double value = std::ldexp(static_cast<double>(numerator(random)), -bits);
            ASSERT_EQ(NumberString(value), ReferenceText(value)) << value;
        }
    }
    // Values as programs and records carry them, and the edges of the
    // integer path (2^40 and just beyond).
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
    for (int i = 0; i < 20000; ++i) {
        const double value = coordinate(random);
        ASSERT_EQ(NumberString(value), ReferenceText(value)) << value;
    }
    for (double value : {0.0078125, -0.0078125, 0.0000025, 1.0000005, 1099511627776.0, 1099511627775.9999,
                         1099511627777.5, 2199023255552.25, 4.9e-7, 5.1e-7, 0.9999995, 999999.9999995})
        EXPECT_EQ(NumberString(value), ReferenceText(value)) << value;
    // Every count of decimals and of whole digits, the zeros inside kept
    // and those at the end cut.
    for (double value : {0.1, 0.12, 0.103, 0.1204, 0.00001, 0.000101, 10.00001, 99.99, 100.0, 101.000102, 7.5,
                         12345678.5, 123456789012.25, -3.05, -40.0004})
        EXPECT_EQ(NumberString(value), ReferenceText(value)) << value;
}

TEST(SPrintNumber, NaNWritesNothing)
{
    char text[16];
    std::memset(text, 'x', sizeof text);
    // Not even a terminating NUL is written for NaN, so a caller has to go by the returned 0 and
    // must not read the buffer as a string.
    EXPECT_EQ(SPrintNumber(text, kNaN), 0);
    EXPECT_EQ(SPrintNumber(text, sizeof text, -kNaN), 0);
    for (char c : text)
        EXPECT_EQ(c, 'x');
}

TEST(SPrintNumber, CallersAdvanceByTheResult)
{
    char line[64];
    char* p = line;
    const char* end = line + sizeof line;
    for (double v : {1.5, kNaN, -2.0}) {
        // BufPrintf moves p itself, while SPrintNumber only returns a count for the caller to add.
        // For NaN that is 0, so the next Y follows the bare one directly.
        BufPrintf(p, end, "%s", p == line ? "X" : " Y");
        p += SPrintNumber(p, static_cast<std::size_t>(end - p), v);
    }
    EXPECT_STREQ(line, "X1.5 Y Y-2.0");
}

TEST(SPrintNumber, LargestValuesFitAndShortBuffersGetNoCutNumber)
{
    const std::string largest = NumberString(-std::numeric_limits<double>::max());
    // Sign, 309 whole digits and the closing .0 make 312 characters; the constant has to be larger
    // to hold the NUL too.
    EXPECT_EQ(largest.size(), 1u + 309u + 2u);
    EXPECT_LT(largest.size(), kNumberTextSize);
    EXPECT_EQ(largest.substr(largest.size() - 2), ".0");

    // Room for five characters and the NUL, just enough for 12.25. A number that does not fit
    // leaves an empty string, since its first digits alone would read as another value.
    char small[6];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(SPrintNumber(small, 123.25), 0); // "123.25" needs 7 bytes
    EXPECT_STREQ(small, "");
    EXPECT_EQ(SPrintNumber(small, 12.25), 5);
    EXPECT_STREQ(small, "12.25");
    EXPECT_EQ(SPrintNumber(small, 0, 1.0), 0);
    EXPECT_EQ(SPrintNumber(nullptr, 10, 1.0), 0);
}

TEST(SPrintNumber, RoomyAndTightBuffersGetOneText)
{
    // With room for the longest text the number is written in place,
    // otherwise through a copy: the same text and length either way.
    for (double value : {0.0, -0.0, 1.5, -2.0 / 3.0, 1099511627777.5, 1e300, -std::numeric_limits<double>::max(),
                         4.9e-324, kInf, -kInf}) {
        const std::string text = NumberString(value);
        // Exactly the text and its NUL, the smallest buffer that can succeed.
        std::string tight(text.size() + 1, 'x');
        EXPECT_EQ(SPrintNumber(tight.data(), tight.size(), value), static_cast<int>(text.size())) << value;
        EXPECT_EQ(std::string(tight.c_str()), text) << value;
        std::string roomy(kNumberTextSize + 40, 'x');
        EXPECT_EQ(SPrintNumber(roomy.data(), roomy.size(), value), static_cast<int>(text.size())) << value;
        EXPECT_EQ(std::string(roomy.c_str()), text) << value;
    }
}

TEST(FPrintNumber, WritesTheSameTextAndNothingForNaN)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FPrintNumber(file, 2.0), 3);
    EXPECT_EQ(FPrintNumber(file, kNaN), 0);
    EXPECT_EQ(FPrintNumber(file, -0.0000001), 4);
    EXPECT_EQ(FPrintNumber(file, std::numeric_limits<double>::max()), 311);
    std::rewind(file);
    char text[400] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const std::string expected = "2.0-0.0" + NumberString(std::numeric_limits<double>::max());
    EXPECT_EQ(std::string(text, n), expected);
    EXPECT_EQ(FPrintNumber(nullptr, 1.0), -1);
}

TEST(BufPrintf, AdvancesTheCursorAndRefusesWhatDoesNotFit)
{
    char buffer[12];
    char* cursor = buffer;
    const char* end = buffer + sizeof buffer;
    EXPECT_EQ(BufPrintf(cursor, end, "G%d", 1), 2);
    EXPECT_EQ(cursor, buffer + 2);
    EXPECT_EQ(BufPrintf(cursor, end, " X%s", "10"), 4);
    EXPECT_STREQ(buffer, "G1 X10");
    // Five bytes and the NUL fit in the six left; six do not.
    EXPECT_EQ(BufPrintf(cursor, end, "%s", "123456"), -1);
    EXPECT_EQ(cursor, buffer + 6);
    EXPECT_STREQ(buffer, "G1 X10");
    EXPECT_EQ(BufPrintf(cursor, end, "%s", "12345"), 5);
    EXPECT_EQ(cursor, buffer + 11);
    // One byte is left and takes the NUL, so an empty text succeeds with 0, as distinct from -1
    // for a refusal. With the cursor at the end even the NUL has no place.
    EXPECT_EQ(BufPrintf(cursor, end, "%s", ""), 0);
    EXPECT_STREQ(buffer, "G1 X1012345");
    char* full = buffer + sizeof buffer;
    EXPECT_EQ(BufPrintf(full, end, "x"), -1);
}

TEST(IntToHex, Table)
{
    struct Case { std::uint32_t value; const char* text; };
    const Case cases[] = {{0, "0"}, {9, "9"}, {10, "a"}, {255, "ff"}, {0x10, "10"},
                          {0xE9, "e9"}, {0x10060, "10060"}, {0xFFFFFFFFu, "ffffffff"}, {0xABCDEF01u, "abcdef01"}};
    for (const Case& c : cases)
        EXPECT_EQ(IntToHex(c.value), juce::String(c.text)) << c.value;
}

TEST(StrToDouble, ParsesLikeStrtodInTheCLocale)
{
    struct Case { const char* text; double value; int consumed; };
    // The count starts at the beginning of the text, so two blanks and -2.5e3 make 8. If no number
    // is found it is 0, even after blanks. An exponent without digits is not taken: 1e ends after
    // the 1.
    const Case cases[] = {
        {"1.5mm", 1.5, 3}, {"0x10", 16, 4}, {"  -2.5e3x", -2500, 8}, {"+.5", 0.5, 3},
        {"1,5", 1, 1}, {"abc", 0, 0}, {"", 0, 0}, {"   ", 0, 0}, {"-", 0, 0}, {".", 0, 0},
        {"0x1p4", 16, 5}, {"1e", 1, 1}, {"1e+", 1, 1}, {"\t7\n", 7, 2}, {"12.", 12, 3},
        {"INF", kInf, 3}, {"-infinity!", -kInf, 9},
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        const double value = StrToDouble(c.text, &end);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
    // Kept out of the table because NaN compares unequal even to itself.
    const char* nanText = "nan(123)x";
    const char* end = nullptr;
    EXPECT_TRUE(std::isnan(StrToDouble(nanText, &end)));
    EXPECT_EQ(*end, 'x');
    EXPECT_EQ(StrToDouble("42"), 42.0);
    EXPECT_EQ(StrToDouble(nullptr, &end), 0.0);
    EXPECT_EQ(end, nullptr);
}

TEST(StrToDouble, ReportsRangeErrorsAsStrtodDoes)
{
    // Cleared before each call, since library functions do not reset errno on success and an older
    // ERANGE would be taken for a new one.
    errno = 0;
    EXPECT_EQ(StrToDouble("1e400"), kInf);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(StrToDouble("-1e400"), -kInf);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(StrToDouble("2.5"), 2.5);
    EXPECT_EQ(errno, 0);
}

TEST(ParseIntStrict, Table)
{
    struct Case { const char* text; bool ok; int value; };
    // An empty text or a lone sign counts as 0. The smallest int is written as -2147483647 - 1
    // because 2147483648 by itself does not fit an int.
    const Case cases[] = {
        {"-12", true, -12}, {"+7", true, 7}, {"0", true, 0}, {"", true, 0}, {"+", true, 0}, {"-", true, 0},
        {"007", true, 7}, {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {"1-2", false, 0}, {"12a", false, 0}, {"--1", false, 0}, {"+-1", false, 0}, {" 1", false, 0},
        {"1.0", false, 0}, {"1e3", false, 0}, {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // Must still be 555 after a refusal, which tells an untouched output from a parsed 0.
        int out = 555;
        EXPECT_EQ(ParseIntStrict(juce::String(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 555) << c.text;
    }
}

TEST(ParseDoubleStrict, Table)
{
    struct Case { const char* text; bool ok; double value; };
    // Digits may be missing on one side of the point, as in -.5 and +3., but not on both. The sign
    // of -0 goes unchecked, since both zeros compare equal.
    const Case cases[] = {
        {"-.5", true, -0.5}, {"1.25", true, 1.25}, {"+3.", true, 3.0}, {"", true, 0.0}, {"12", true, 12.0},
        {"-0", true, 0.0}, {"1.2.3", false, 0}, {"1e5", false, 0}, {"3.-2", false, 0}, {"12,5", false, 0},
        {" 1", false, 0}, {"1-", false, 0}, {"..", false, 0}, {"inf", false, 0}, {"0x1", false, 0},
    };
    for (const Case& c : cases) {
        double out = 555.0;
        EXPECT_EQ(ParseDoubleStrict(juce::String(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 555.0) << c.text;
    }
}

TEST(NumberTextLocale, DecimalCommaLocaleChangesNothing)
{
    korvtest::CommaLocale locale;
    if (!locale.Enter())
        KORV_SKIP_WITHOUT_PACKAGE("locales", "no locale with a decimal comma available");
    // Shows that the C library now writes a comma; if the locale had not taken effect, the checks
    // below would pass without testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5") << "the locale is not in effect";

    EXPECT_EQ(NumberString(2.5), "2.5");
    EXPECT_EQ(NumberString(-1234.0625), "-1234.0625");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FPrintNumber(file, 0.75), 4);
    std::rewind(file);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(text, "0.75");

    const char* input = "1.5mm";
    const char* end = nullptr;
    EXPECT_EQ(StrToDouble(input, &end), 1.5);
    EXPECT_EQ(end, input + 3);
    // The comma ends the number even in this locale: only the 1 is read, and end points at the
    // comma.
    input = "1,5";
    EXPECT_EQ(StrToDouble(input, &end), 1.0);
    EXPECT_EQ(end, input + 1);

    double d = 0;
    EXPECT_TRUE(ParseDoubleStrict("-.5", d));
    EXPECT_EQ(d, -0.5);
}
