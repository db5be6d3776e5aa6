/*
 * Pins down the text form of single setting values: doubles, integers and colours, each with a
 * Format and a Parse function. Writing has one exact form, while reading is lenient: it takes what
 * it can from the text and yields 0 where there is nothing usable. The last test repeats some
 * double cases under a locale with a decimal comma, which must change nothing.
 */
#include "settings/SettingsText.h"

#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <limits>

using namespace SettingsText;

// Twenty digits show the stored binary value, hence the long tail of 0.1. Zeros are dropped only
// after the decimal point, so 2400 stays whole. The exponent form starts below 1e-4 and where the
// digits no longer suffice, as for 1e21.
TEST(SettingsValueText, DoublesUseTwentySignificantDigitsWithoutTrailingZeros)
{
    const struct { double value; const char* text; } cases[] = {
        {0.1, "0.10000000000000000555"},
        {2400, "2400"},
        {0, "0"},
        {-20, "-20"},
        {1.5, "1.5"},
        {-0.15, "-0.14999999999999999445"},
        {1e-05, "1.0000000000000000818e-05"},
        {2000000000, "2000000000"},
        {1e21, "1e+21"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDouble(c.value), c.text) << c.value;
}

TEST(SettingsValueText, EveryWrittenDoubleReadsBackExactly)
{
    // Includes the smallest subnormal, 4.9e-324, and the largest finite double, so both ends of
    // the range are tried.
    const double values[] = {0.1, 1.0 / 3.0, -6.283185307179586, 2.356194490192345, 1e-300, 4.9e-324,
                             std::numeric_limits<double>::max(), -std::numeric_limits<double>::min(),
                             123456789.123456789, 0.52359879, -0.5235987755982988};
    for (double v : values)
    {
        const double back = ParseDouble(FormatDouble(v));
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << FormatDouble(v);
    }
}

// Reading stops at the first character that does not fit: "0x10" gives the 0 before the x. An
// exponent counts only with digits, so "2e+" is 2. Too large a number becomes the largest finite
// double, not infinity, and the words inf and nan read as 0.
TEST(SettingsValueText, DoubleReadingTakesTheLeadingDecimalNumber)
{
    const struct { const char* text; double value; } cases[] = {
        {"12.5", 12.5}, {"  -3", -3}, {"+4", 4}, {"1.5mm", 1.5}, {".5", 0.5}, {"5.", 5},
        {"1e3", 1000}, {"1E-2x", 0.01}, {"2e", 2}, {"2e+", 2}, {"abc", 0}, {"", 0}, {"-", 0},
        {".", 0}, {"0x10", 0}, {"inf", 0}, {"nan", 0}, {"1,5", 1}, {"1e999", std::numeric_limits<double>::max()},
        {"-1e999", -std::numeric_limits<double>::max()}, {"1e-999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDouble(c.text), c.value) << c.text;
}

TEST(SettingsValueText, IntegersReadTheLeadingIntegerAndSaturate)
{
    // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int.
    const struct { const char* text; int32_t value; } cases[] = {
        {"42", 42}, {"-17", -17}, {" 8", 8}, {"+9", 9}, {"2.9", 2}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"-", 0}, {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1}, {"99999999999999999999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
    EXPECT_EQ(FormatInt(-5), "-5");
    EXPECT_EQ(FormatInt(131072), "131072");
}

// The colour is an int32_t whose top bit may be set, so it has to be printed as unsigned:
// 0xff136c74 is negative as an integer.
TEST(SettingsValueText, ColoursAreLowerCaseHexWithoutLeadingZeros)
{
    EXPECT_EQ(FormatColour(static_cast<int32_t>(0xff136c74u)), "0xff136c74");
    EXPECT_EQ(FormatColour(0x80), "0x80");
    EXPECT_EQ(FormatColour(0), "0x0");
    EXPECT_EQ(FormatColour(static_cast<int32_t>(0x80F0E68Cu)), "0x80f0e68c");
}

// Each hex digit moves the value up by four bits and other characters are passed over, so "g-1-2"
// gives 0x12. With nine digits the first is pushed out: "0x1ff136c74" ends as 0xff136c74.
TEST(SettingsValueText, ColourReadingShiftsInEveryHexDigit)
{
    const struct { const char* text; uint32_t value; } cases[] = {
        {"0xff136c74", 0xff136c74u}, {"0x80", 0x80u}, {"ff0000", 0x00ff0000u}, {"0x80ff0000", 0x80ff0000u},
        {"0xff556B2f", 0xff556b2fu}, {"0x1ff136c74", 0xff136c74u}, {"0xzz", 0u}, {"", 0u}, {"g-1-2", 0x12u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(ParseColour(c.text)), c.value) << c.text;
}

TEST(SettingsValueText, IndependentOfTheProcessLocale)
{
    korvtest::CommaLocale comma;
    // Without such a locale the checks below would prove nothing.
    if (!comma.Enter())
        KORV_SKIP_WITHOUT_PACKAGE("locales", "no locale with a decimal comma can be had");
    EXPECT_EQ(FormatDouble(2.5), "2.5");
    EXPECT_EQ(FormatDouble(0.1), "0.10000000000000000555");
    EXPECT_EQ(ParseDouble("2.5"), 2.5);
    // The comma ends the number even where the locale uses it as the decimal sign.
    EXPECT_EQ(ParseDouble("2,5"), 2.0);
}
