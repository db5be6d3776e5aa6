// The rules of the numeric value field.
#include "kit/widgets/rules/SliderRules.h"

#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The count starts at 7 places and loses one for each trailing zero: 0.25 is 0.2500000, five
// zeros, so 2 places. Whole tens go below zero, 1000 giving -3. The sign is ignored, and 0, NaN,
// infinity or an interval too small for 7 places gives 7.
TEST(SliderRules, DecimalsFollowTheInterval)
{
    const struct { double interval; int decimals; } cases[] = {
        {0, 7},     {1, 0},     {0.5, 1},   {0.25, 2},     {0.01, 2}, {0.001, 3}, {10, -1},
        {0.1, 1},   {0.0000001, 7}, {-0.5, 1}, {1e-9, 7},  {1000, -3}, {kNaN, 7}, {kInf, 7},
        {0.3, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderRules::DecimalsForInterval(c.interval), c.decimals) << c.interval;
}

TEST(SliderRules, RangeOfAnAngleField)
{
    SliderRange range;
    ASSERT_TRUE(SliderRules::ApplyRange(range, -360, 360, 0.01, 1, 180, kNaN));
    EXPECT_EQ(range.decimals, 2);
    EXPECT_EQ(range.step, 1);
    EXPECT_EQ(range.span, 180);
    // A drag of 250 pixels covers the span, here 180 and not the full width of 720. Half that
    // distance the other way, -125 pixels, gives -90.
    EXPECT_EQ(SliderRules::DragValue(range, 0, 250), 180);
    EXPECT_EQ(SliderRules::DragValue(range, 0, -125), -90);
}

// A step of 0 becomes the interval, and a span of 0 becomes max minus min, 100 - (-100) = 200.
TEST(SliderRules, ZeroStepAndSpanTakeIntervalAndWidth)
{
    SliderRange range;
    ASSERT_TRUE(SliderRules::ApplyRange(range, -100, 100, 0.1, 0, 0, kNaN));
    EXPECT_DOUBLE_EQ(range.step, 0.1);
    EXPECT_DOUBLE_EQ(range.span, 200);
    EXPECT_EQ(range.decimals, 1);
}

// The result tells whether the range changed, and the default is not part of that comparison. A
// call that differs only in its default is therefore dropped whole; the new default 7 gets in only
// together with the span going from 5 to 6.
TEST(SliderRules, SameRangeChangesNothingNotEvenTheDefault)
{
    SliderRange range;
    ASSERT_TRUE(SliderRules::ApplyRange(range, 0, 10, 0.5, 1, 5, 3));
    EXPECT_EQ(range.defaultValue, 3);
    EXPECT_FALSE(SliderRules::ApplyRange(range, 0, 10, 0.5, 1, 5, 7));
    EXPECT_EQ(range.defaultValue, 3);
    EXPECT_TRUE(SliderRules::ApplyRange(range, 0, 10, 0.5, 1, 6, 7));
    EXPECT_EQ(range.defaultValue, 7);
}

// A bound that isn't finite refuses the call and leaves the old range as it was. An interval, step
// or span that isn't finite, or a negative interval, is taken as 0 instead, and the usual
// replacements for 0 then apply.
TEST(SliderRules, RangesThatCannotBeHeldAreRefusedOrMended)
{
    SliderRange range;
    ASSERT_TRUE(SliderRules::ApplyRange(range, 0, 10, 0.5, 1, 5, kNaN));
    const SliderRange before = range;
    EXPECT_FALSE(SliderRules::ApplyRange(range, kNaN, 10, 0.5, 1, 5, kNaN));
    EXPECT_FALSE(SliderRules::ApplyRange(range, 0, kInf, 0.5, 1, 5, kNaN));
    EXPECT_EQ(range.min, before.min);
    EXPECT_EQ(range.max, before.max);

    ASSERT_TRUE(SliderRules::ApplyRange(range, 0, 10, kNaN, kNaN, kInf, kNaN));
    EXPECT_EQ(range.interval, 0);
    EXPECT_EQ(range.step, 0); // step 0 takes the interval, itself 0
    EXPECT_EQ(range.span, 10);
    EXPECT_EQ(range.decimals, 7);
    ASSERT_TRUE(SliderRules::ApplyRange(range, 0, 10, -2, 1, 0, kNaN));
    EXPECT_EQ(range.interval, 0);
}

// Values go to the nearest multiple of the interval, halves upwards (1.25 gives 1.5), and stay
// inside the range. Infinities end at the bounds, but NaN passes through, so a caller has to deal
// with it.
TEST(SliderRules, SnapAndClamp)
{
    SliderRange half;
    SliderRules::ApplyRange(half, 0, 10, 0.5, 0, 0, kNaN);
    const struct { double in, out; } cases[] = {
        {1.26, 1.5}, {1.24, 1.0}, {1.25, 1.5}, {-3, 0}, {42, 10}, {9.9, 10}, {kInf, 10}, {-kInf, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SliderRules::Constrain(half, c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(SliderRules::Constrain(half, kNaN)));

    // Snapping runs from min, not from 0.
    SliderRange offset;
    SliderRules::ApplyRange(offset, 0.3, 10, 1, 0, 0, kNaN);
    // 2.0 lies 1.7 intervals above min, which rounds to 2, so the result is 0.3 + 2 = 2.3.
    EXPECT_DOUBLE_EQ(SliderRules::Constrain(offset, 2.0), 2.3);

    // An inverted or empty range pins the value to min.
    SliderRange inverted;
    SliderRules::ApplyRange(inverted, 5, -5, 0, 1, 0, kNaN);
    EXPECT_EQ(SliderRules::Constrain(inverted, 0), 5);
    EXPECT_EQ(SliderRules::Constrain(inverted, 100), 5);
    EXPECT_FALSE(inverted.Movable());
    SliderRange empty;
    SliderRules::ApplyRange(empty, 2, 2, 0, 1, 0, kNaN);
    EXPECT_EQ(SliderRules::Constrain(empty, 7), 2);
    EXPECT_FALSE(empty.Movable());
}

// Exact halves go to the even digit, 2.5 to "2" and 3.5 to "4". Decimals below zero count as 0, so
// 1234.5678 is not rounded to tens. A negative value that rounds to zero loses its sign, and large
// values are written out without an exponent.
TEST(SliderRules, ValueText)
{
    const struct { double value; int decimals; const char* text; } cases[] = {
        {0, 1, "0.0"},        {12.5, 2, "12.50"},   {180, 2, "180.00"},  {2.5, 0, "2"},
        {3.5, 0, "4"},        {-2.5, 0, "-2"},      {1234.5678, -1, "1235"}, {1.26, 7, "1.2600000"},
        {-0.001, 2, "0.00"},  {-0.4, 0, "0"},       {-1.5, 1, "-1.5"},   {1e20, 2, "100000000000000000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderRules::FormatValue(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

// In such a locale the C functions would write "12,50" and stop reading "12.5" at 12. Both
// directions, and expressions too, have to keep the point.
TEST(SliderRules, ValueTextIgnoresTheLocale)
{
    korvtest::CommaLocale comma;
    if (!comma.Enter())
        KORV_SKIP_WITHOUT_PACKAGE("locales", "no locale with a decimal comma");
    EXPECT_EQ(SliderRules::FormatValue(12.5, 2), "12.50");
    EXPECT_EQ(SliderRules::ReadText("12.5", false), 12.5);
    EXPECT_EQ(SliderRules::ReadText("2*1.5", true), 3.0);
}

// Leading spaces and plus signs are skipped, a comma counts as a decimal point, and the number at
// the start is taken with the rest ignored. "12,5.7" ends at its second separator. Text without
// such a number gives no value, which is different from 0, and the words nan and inf are not
// numbers.
TEST(SliderRules, TypedTextWithoutExpressions)
{
    const struct { const char* text; std::optional<double> value; } cases[] = {
        {"+ 12,5", 12.5},   {"12,5", 12.5},  {"  ++ 3", 3.0},  {"-4.25", -4.25}, {"1.5mm", 1.5},
        {"7 8", 7.0},       {".5", 0.5},     {"-.5", -0.5},    {"2*3", 2.0},     {"12,5.7", 12.5},
        {"abc", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"-", std::nullopt},
        {"+", std::nullopt},   {"x5", std::nullopt}, {",", std::nullopt}, {"--5", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderRules::ReadText(c.text, false), c.value) << '"' << c.text << '"';
    // Digits beyond any double read as infinity, which the range then clamps.
    EXPECT_EQ(SliderRules::ReadText(juce::String::repeatedString("9", 400), false), kInf);
}

// The whole text is evaluated first. If that fails or isn't finite, the plain reading above
// decides: "1/0" falls back to its leading 1, while "sqrt(-1)" starts with a letter and gives
// nothing. "--1" is 1 here but has no value without expressions.
TEST(SliderRules, TypedTextWithExpressions)
{
    const struct { const char* text; std::optional<double> value; } cases[] = {
        {"2*3", 6.0},        {"+ 12,5", 12.5},    {"(1+2)*4", 12.0},  {"10/4", 2.5},
        {"abc", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {".", std::nullopt},
        {",", std::nullopt},   {"-", std::nullopt}, {"()", std::nullopt}, {"--1", 1.0},
        // A name nobody defined is not taken for 0; the leading number stays.
        {"2*abc", 2.0},      {"x=2; x*5", 10.0},
        // Not finite: the leading number, else nothing.
        {"1/0", 1.0},        {"sqrt(-1)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderRules::ReadText(c.text, true), c.value) << '"' << c.text << '"';
    const std::optional<double> pi = SliderRules::ReadText("PI", true);
    ASSERT_TRUE(pi.has_value());
    EXPECT_NEAR(*pi, M_PI, 1e-12);
}

// The fixed seed makes the same 1000 texts on each run, so a failure can be repeated. Lengths run
// from 0 to 23, which includes empty text. Infinity is allowed as an answer, NaN is not.
TEST(SliderRules, AnyTextGivesADefinedAnswer)
{
    juce::Random random(29);
    const char alphabet[] = "0123456789+-*/.,()eE ^%abcxyzPI\t;=";
    for (int i = 0; i < 1000; ++i) {
        juce::String text;
        const int length = random.nextInt(24);
        for (int k = 0; k < length; ++k)
            text += juce::String::charToString(static_cast<juce::juce_wchar>(alphabet[random.nextInt(sizeof alphabet - 1)]));
        for (bool expressions : {false, true}) {
            const std::optional<double> value = SliderRules::ReadText(text, expressions);
            if (value) {
                EXPECT_FALSE(std::isnan(*value)) << '"' << text << '"';
            }
        }
    }
}

// The plain wheel moves by the step, Shift by ten steps, the second flag by a tenth of a step and
// the third by the interval.
TEST(SliderRules, Wheel)
{
    SliderRange range;
    SliderRules::ApplyRange(range, -100, 100, 0.5, 1, 0, kNaN);
    EXPECT_EQ(SliderRules::WheelIncrement(range, false, false, false), 1);
    EXPECT_EQ(SliderRules::WheelIncrement(range, true, false, false), 10);
    EXPECT_EQ(SliderRules::WheelIncrement(range, false, true, false), 0.1);
    EXPECT_EQ(SliderRules::WheelIncrement(range, false, false, true), 0.5);
    EXPECT_EQ(SliderRules::WheelIncrement(range, true, true, true), 10) << "Shift wins";

    // The axis with the larger movement decides, and the vertical one wins a tie. Sideways
    // movement counts with its sign turned, so 0.5 to the right gives -1, and a reversed wheel
    // turns the result once more.
    const struct { float dx, dy; bool reversed; int direction; } cases[] = {
        {0, 0.5f, false, 1}, {0, -0.5f, false, -1}, {0, 0.5f, true, -1}, {0.5f, 0.1f, false, -1},
        {-0.5f, 0.1f, false, 1}, {0, 0, false, 0}, {0.2f, 0.2f, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderRules::WheelDirection(c.dx, c.dy, c.reversed), c.direction) << c.dx << " " << c.dy;
}

// The span is 200, so each pixel is worth 0.8: 25 pixels from 10 give 30, and 125 pixels give 110,
// held at 100. A drag starts at 5 pixels in either direction, and not at all when the last
// argument is false.
TEST(SliderRules, Drag)
{
    SliderRange range;
    SliderRules::ApplyRange(range, -100, 100, 0.1, 0, 0, kNaN);
    EXPECT_DOUBLE_EQ(SliderRules::DragValue(range, 10, 125), 100);
    EXPECT_DOUBLE_EQ(SliderRules::DragValue(range, 10, 25), 30);
    EXPECT_DOUBLE_EQ(SliderRules::DragValue(range, 10, -1000), -100);
    EXPECT_FALSE(SliderRules::DragStarted(100, 96, true));
    EXPECT_TRUE(SliderRules::DragStarted(100, 95, true));
    EXPECT_TRUE(SliderRules::DragStarted(100, 105, true));
    EXPECT_FALSE(SliderRules::DragStarted(100, 50, false));
}

// The button column is 40 pixels with a margin of 2 on each side, which leaves 36 for the buttons:
// two of 18 side by side, minus first, or stacked at half the height each with plus on top.
TEST(SliderRules, FieldLayout)
{
    // 150 x 22: a 40-pixel column, too low for stacked buttons.
    const SliderRules::FieldLayout wide = SliderRules::Layout(150, 22);
    EXPECT_EQ(wide.box, (KitRect{0, 0, 110, 22}));
    EXPECT_TRUE(wide.sideBySide);
    EXPECT_EQ(wide.minus, (KitRect{112, 0, 18, 22}));
    EXPECT_EQ(wide.plus, (KitRect{130, 0, 18, 22}));

    const SliderRules::FieldLayout tall = SliderRules::Layout(150, 50);
    EXPECT_FALSE(tall.sideBySide);
    EXPECT_EQ(tall.plus, (KitRect{112, 0, 36, 25}));
    EXPECT_EQ(tall.minus, (KitRect{112, 25, 36, 25}));

    // The column takes all 20 pixels, so the box has no width left. The 16 pixels inside the
    // margins are too few for two buttons next to each other, so they are stacked although the
    // field is low.
    const SliderRules::FieldLayout narrow = SliderRules::Layout(20, 22);
    EXPECT_EQ(narrow.box, (KitRect{0, 0, 0, 22}));
    EXPECT_FALSE(narrow.sideBySide);
    EXPECT_EQ(narrow.plus, (KitRect{2, 0, 16, 11}));

    // Negative sizes count as 0, so no rectangle gets a negative width or height.
    const SliderRules::FieldLayout none = SliderRules::Layout(-5, -5);
    EXPECT_EQ(none.box, (KitRect{0, 0, 0, 0}));
    EXPECT_EQ(none.plus.w, 0);
}

} // namespace
