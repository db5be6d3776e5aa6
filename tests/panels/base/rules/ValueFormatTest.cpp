/*
 * Checks the rules behind the panels' texts and numbers: how values, overrides and active codes
 * are shown, and how typed editor text is filtered and read back. The rule functions are called
 * directly, without a window, and compared with fixed answers. The code text tests start from
 * Modal and change that one state step by step, so later expectations there depend on earlier
 * assignments.
 */
#include "panels/base/rules/CodeTexts.h"
#include "panels/base/rules/EditorFilter.h"
#include "panels/base/rules/OverrideRules.h"
#include "panels/base/rules/ValueFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PanelRules;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct RowCase {
    double value;
    int code;
    const char* text;
};

TEST(ValueFormat, RowValues)
{
    // Codes 0 and 3 are decimal counts, and at 0 a tie goes to the even number: 2.5 gives 2, 3.5
    // gives 4. Code -1 shows a truth value and -2 a time in seconds, where 3725 is 3600 + 2 * 60 +
    // 5. Values that are not finite show dashes.
    const RowCase cases[] = {
        {12.3456, 3, "12.346"},  {-0.0004, 3, "-0.000"},      {12.5, 3, "12.500"},   {2.5, 0, "2"},
        {3.5, 0, "4"},           {-2.5, 0, "-2"},             {0.0, -1, "False"},    {0.1, -1, "True"},
        {kNaN, -1, "---"},       {0.0004, -2, "0.0"},         {-90.0, -2, "-01:30"}, {3725.0, -2, "1:02:05"},
        {1234567.0, 7, "1234567"}, {1234567.0, 0, "1234567"}, {24000.0, 8, "24000"}, {0.5, 9, "0.5"},
        {1e25, 3, "1e+25"},      {kInf, 3, "---"},            {1.0005, 3, "1.001"},
        // Beyond the 32-bit range a whole number is not shown as one.
        {3e9, 0, "---"},         {-3e9, 0, "---"},            {2147483647.0, 0, "2147483647"},
    };
    for (const RowCase& c : cases)
        EXPECT_EQ(FormatRowValue(c.value, c.code, "True", "False"), juce::String(c.text))
            << c.value << " code " << c.code;
}

TEST(ValueFormat, PanelValuesAndGeneralForm)
{
    EXPECT_EQ(FormatPanelValue(28.346456, 3), "28.346");
    EXPECT_EQ(FormatPanelValue(kNaN, 3), "---");
    EXPECT_EQ(FormatPanelValue(-kInf, 2), "---");
    EXPECT_EQ(FormatPanelValue(720.0, 0), "720");
    EXPECT_EQ(FormatGeneral(1234567.0, 0), "1.23457e+06");
}

TEST(OverrideRules, ButtonsAndStartState)
{
    struct Click {
        OverrideButton button;
        double before, after;
    };
    // A click moves by 10 percent within 1 to 250. From 1 an increase lands on 10, not 11, and 5
    // minus 10 is held at 1. Fractions do not survive a step: 100.04 goes to 90, not 90.04.
    const Click clicks[] = {
        {OverrideButton::Increase, 1.0, 10.0},   {OverrideButton::Increase, 5.0, 15.0},
        {OverrideButton::Decrease, 5.0, 1.0},    {OverrideButton::Increase, 245.0, 250.0},
        {OverrideButton::Increase, 250.0, 250.0}, {OverrideButton::Reset, 37.0, 100.0},
        {OverrideButton::Decrease, 100.04, 90.0},
    };
    for (const Click& c : clicks)
        EXPECT_DOUBLE_EQ(OverrideAfterClick(c.button, c.before), c.after) << c.before;
    EXPECT_FALSE(OverrideControlsShownFor(1.0));
    EXPECT_FALSE(OverrideControlsShownFor(0.995));
    EXPECT_TRUE(OverrideControlsShownFor(1.2));
    // The argument is a factor, not a percentage: 3.0 means 300, held at 250, and 0.001 means 0.1,
    // raised to 1.
    EXPECT_DOUBLE_EQ(SliderPercentFor(3.0), 250.0);
    EXPECT_DOUBLE_EQ(SliderPercentFor(0.001), 1.0);
}

TEST(OverrideRules, FeedAndSpindleValues)
{
    // The value goes from per second to per minute, so 10 gives 600; with 1 as second argument it
    // is also divided by 25.4, giving 23.622047.
    EXPECT_NEAR(FeedPanelValue(10.0, 1), 23.622047, 1e-6);
    EXPECT_DOUBLE_EQ(FeedPanelValue(10.0, 0), 600.0);
    EXPECT_DOUBLE_EQ(SpindlePanelValue(2, 5.0, -1.0, 1200.0, 3000.0), -1200.0);
    EXPECT_DOUBLE_EQ(SpindlePanelValue(1, 5.0, -1.0, 1200.0, 3000.0), 5.0);
    EXPECT_DOUBLE_EQ(SpindlePanelValue(0, 5.0, -1.0, 1200.0, 3000.0), 3000.0);
}

Interpreter::ModalState Modal()
{
    Interpreter::ModalState m{};
    m.motionMode = 10;
    m.coordinateSystem = 1;
    m.currentTool = 3;
    m.feedPerMinute = 1000.0;
    m.spindleSpeed = 12000.0;
    return m;
}

TEST(CodeTexts, GCodes)
{
    Interpreter::ModalState m = Modal();
    EXPECT_EQ(ActiveGCodeText(m), "G01 G08 G15 G17 G21 G40 G54 G64 G90 G90.1 G90.2 G94 G97 G99 ");
    // The motion mode is ten times the code number, so 10 reads G01 and 382 reads G38.2; the -1
    // below adds no motion code.
    m.motionMode = 382;
    m.coordinateSystem = 7;
    m.plane = 2;
    m.cycleReturnMode = 5;
    EXPECT_EQ(ActiveGCodeText(m), "G38.2 G08 G15 G18 G21 G40 G59 P7 G64 G90 G90.1 G90.2 G94 G97 G98 ");
    m.motionMode = -1;
    m.cutterCompensation = 9; // not a listed mode: nothing
    EXPECT_TRUE(ActiveGCodeText(m).startsWith("G08 G15 G18 G21 G59 P7 "));
}

TEST(CodeTexts, MCodesAndOthers)
{
    Interpreter::ModalState m = Modal();
    EXPECT_EQ(ActiveMCodeText(m), "M05 M09 ");
    m.mist = 1;
    m.flood = 1;
    m.spindle = 1;
    m.feedOverrideEnabled = 1;
    m.customScriptsEnabled = 1;
    EXPECT_EQ(ActiveMCodeText(m), "M03 M07 M08 M50 M57 ");
    EXPECT_EQ(OtherCodeText(m), "F1000.0 S12000 T3");
    m.feedMode = 1;
    EXPECT_EQ(OtherCodeText(m), "Finv  S12000 T3");
    m.feedMode = 2;
    m.units = 1;
    m.feedPerRevolution = 2.54;
    m.currentTool = -1;
    // With units 1 the feed is divided by 25.4, so 2.54 reads 0.1, and a tool of -1 leaves out the
    // T word.
    EXPECT_EQ(OtherCodeText(m), "F0.1 S12000");
}

struct FilterCase {
    const char* typed;
    int caret;
    bool eval;
    const char* last;
    const char* text;
    bool refused;
};

TEST(EditorFilter, Table)
{
    // The last column separates two outcomes. A letter, or an operator without eval, is refused
    // and the last text comes back. A misplaced sign or second decimal point is dropped without a
    // refusal, and a comma turns into a point if none is there yet.
    const FilterCase cases[] = {
        {"12a", 3, false, "12", "12", true},     {"1,5", 3, false, "1", "1.5", false},
        {"1-5", 2, false, "15", "15", false},    {"--5", 1, false, "-5", "-5", false},
        {"1.5.", 4, false, "1.5", "1.5", false}, {",1.5", 1, false, "1.5", "1.5", false},
        {"2*(3+4)", 7, true, "", "2*(3+4)", false}, {"1,5", 3, true, "1", "1.5", false},
        {"2a", 2, true, "2", "2", true},         {"2*3", 3, false, "2", "2", true},
        {"+1+", 3, false, "+1", "+1", false},
    };
    for (const FilterCase& c : cases) {
        const EditorText out = FilterEditorText(c.typed, c.caret, c.eval, c.last);
        EXPECT_EQ(out.text, juce::String(c.text)) << c.typed;
        EXPECT_EQ(out.refused, c.refused) << c.typed;
    }
    EXPECT_EQ(FilterEditorText("12a", 3, false, "12").caret, 2);
}

TEST(EditorFilter, ReadingValues)
{
    EXPECT_EQ(ReadEditorValue("2*3", true).value_or(-1), 6.0);
    EXPECT_FALSE(ReadEditorValue("2*(", true).has_value());
    EXPECT_EQ(ReadEditorValue("12.5abc", false).value_or(-1), 12.5);
    EXPECT_FALSE(ReadEditorValue("abc", false).has_value());
    EXPECT_FALSE(ReadEditorValue("", false).has_value());
    EXPECT_FALSE(LeadingNumber("inf").has_value());
    EXPECT_DOUBLE_EQ(CutToFourDecimals(25.4), 25.4);
    EXPECT_DOUBLE_EQ(CutToFourDecimals(42.333333), 42.3333);
    // Digits are cut toward zero, not rounded, so this gives -1.2345 and not -1.2346. The large
    // value below keeps its fifth decimal.
    EXPECT_DOUBLE_EQ(CutToFourDecimals(-1.23456), -1.2345);
    EXPECT_DOUBLE_EQ(CutToFourDecimals(250000.12345), 250000.12345);
}

} // namespace
