// The rules of the control and input/output pages: what a field shows for a
// stored value and stores for a reported one, the toggles, the pin choices,
// the jog step in both unit modes, the potentiometer constants, the spindle
// signal choice and what OK refuses.
#include "settings_ui/pages/rules/IOExtPageRules.h"
#include "settings_ui/pages/rules/IOPageRules.h"
#include "settings_ui/pages/rules/JoggingPageRules.h"
#include "settings_ui/pages/rules/PageOkChecks.h"
#include "settings_ui/pages/rules/SpindlePageRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace IOPageRules;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The first two numbers are the limits and the last is the default: the tests below expect 0 and
// 6000 at the ends and 100 for NaN.
const FieldRange kWhole{0, 6000, 1, 1, 6000, 100};
const FieldRange kReal{0, 30, 0.1, 1, 30, 0};

} // namespace

TEST(IOPageRules, ShownValuesAreClampedAndNaNShowsTheDefault)
{
    // Infinities can be ordered, so clamping takes them to the nearer limit. NaN has no place in
    // that order and needs a case of its own.
    struct Case {
        double stored, shown;
    } const cases[] = {
        {250, 250}, {-3, 0}, {6001, 6000}, {1e300, 6000}, {-kInf, 0}, {kInf, 6000}, {kNaN, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownValue(kWhole, c.stored), c.shown) << c.stored;
}

TEST(IOPageRules, WholeFieldsStoreTheNearestIntegerHalvesToEven)
{
    // 2.5 lies midway and goes to the even 2, and 3.5 goes to 4; std::round would turn 2.5 into 3.
    // An empty result means there is nothing to store, which differs from storing 0.
    struct Case {
        double reported;
        std::optional<int32_t> stored;
    } const cases[] = {
        {2.5, 2}, {3.5, 4}, {2.4999, 2}, {5999.5, 6000}, {7000, 6000}, {-1, 0}, {-kInf, 0}, {kInf, 6000},
        {kNaN, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredWhole(kWhole, c.reported), c.stored) << c.reported;
    // A range beyond int32 never converts out of it.
    const FieldRange huge{-1e12, 1e12, 1, 1, 1, 0};
    // 1e11 is inside this field's range but above the int32 maximum of about 2.1e9. Converting
    // such a double to int32_t is undefined, so the value must be limited before the cast.
    EXPECT_EQ(StoredWhole(huge, 1e11), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(StoredWhole(huge, -1e11), std::numeric_limits<int32_t>::min());
}

TEST(IOPageRules, RealFieldsStoreClampedAndNeverNaN)
{
    // The comparison is exact, so a value inside the range has to come back without any rounding.
    EXPECT_EQ(StoredReal(kReal, 12.3), 12.3);
    EXPECT_EQ(StoredReal(kReal, -0.1), 0.0);
    EXPECT_EQ(StoredReal(kReal, 31), 30.0);
    EXPECT_EQ(StoredReal(kReal, kInf), 30.0);
    EXPECT_EQ(StoredReal(kReal, kNaN), std::nullopt);

    SettingsData copy{};
    copy.ioOutputSpindleTimeStart = 4;
    // The result tells whether the setting was written. On NaN it is false and the earlier 4
    // survives.
    EXPECT_FALSE(Store(SpindlePageRules::kTimeStart, copy, kNaN));
    EXPECT_EQ(copy.ioOutputSpindleTimeStart, 4);
    // A clamped value still counts as stored: 99 becomes 30 and the result is true.
    EXPECT_TRUE(Store(SpindlePageRules::kTimeStart, copy, 99));
    EXPECT_EQ(copy.ioOutputSpindleTimeStart, 30);
    copy.ioSpindlePPR = 7;
    // This setting is a whole number, so 12.5 goes through the half-to-even rule and becomes 12.
    EXPECT_TRUE(Store(SpindlePageRules::kPPR, copy, 12.5));
    EXPECT_EQ(copy.ioSpindlePPR, 12);
}

TEST(IOPageRules, TooltipsGiveTheDefaultWithTheFieldsDecimalsAndUnit)
{
    // The expected texts have none, one and three decimals; the three match the 0.001 interval of
    // the millimetre step.
    EXPECT_EQ(DefaultTooltip(JoggingPageRules::kTimeout.range, "ms"), "Default: 5000 ms");
    EXPECT_EQ(DefaultTooltip(SpindlePageRules::kSpeedMax.range, ""), "Default: 24000.0");
    EXPECT_EQ(DefaultTooltip(JoggingPageRules::StepRange(false), "mm"), "Default: 0.100 mm");
    // In inch mode the default of 0.1 mm is given in inches.
    EXPECT_EQ(DefaultTooltip(JoggingPageRules::StepRange(true), "in"), "Default: 0.0039 in");
}

TEST(IOPageRules, Toggles)
{
    // The two ways of reading a switch agree on 0 and 1 and part on 2 and -1. Each field must
    // therefore keep the OnWhen it was given, or a stored 2 changes its meaning.
    struct Case {
        int32_t stored;
        bool one, notZero;
    } const cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {-1, false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ToggleShown(c.stored, OnWhen::One), c.one) << c.stored;
        EXPECT_EQ(ToggleShown(c.stored, OnWhen::NotZero), c.notZero) << c.stored;
    }
    // Storing writes only 0 or 1, so an odd value such as 2 is gone after the first click.
    EXPECT_EQ(ToggleStored(true), 1);
    EXPECT_EQ(ToggleStored(false), 0);
}

TEST(IOPageRules, PinChoices)
{
    // The id of a pin is 10 plus its number, and "---" stands for pin 0. The offset is needed
    // because a JUCE combo box uses id 0 for "nothing selected".
    const auto& pins = OutputPinItems();
    ASSERT_EQ(pins.size(), 9u);
    EXPECT_EQ(pins[0].text, "---");
    EXPECT_EQ(pins[0].id, 10);
    EXPECT_EQ(pins[8].text, "8");
    EXPECT_EQ(pins[8].id, 18);
    // This list offers only ---, 1, 2 and 6, so the position in the list is not the pin: entry 3
    // is pin 6 with id 16.
    const auto& speed = SpeedPinItems();
    ASSERT_EQ(speed.size(), 4u);
    EXPECT_EQ(speed[3].text, "6");
    EXPECT_EQ(speed[3].id, 16);

    // Pin 3 has id 13 among the outputs but 0 among the speed pins, which do not offer it. Adding
    // 10 to the largest int32 would overflow, so a stored value has to be checked or matched
    // before an id is made from it.
    struct Case {
        int32_t stored;
        int outputId, speedId;
    } const cases[] = {
        {0, 10, 10}, {1, 11, 11}, {2, 12, 12}, {3, 13, 0}, {6, 16, 16}, {8, 18, 0}, {9, 0, 0}, {-1, 0, 0},
        {std::numeric_limits<int32_t>::max(), 0, 0}, {std::numeric_limits<int32_t>::min(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PinChoiceId(pins, c.stored), c.outputId) << c.stored;
        EXPECT_EQ(PinChoiceId(speed, c.stored), c.speedId) << c.stored;
    }
    // The way back subtracts 10. Id 0, an empty selection, also gives pin 0 and not -10.
    EXPECT_EQ(PinFromChoice(10), 0);
    EXPECT_EQ(PinFromChoice(0), 0);
    EXPECT_EQ(PinFromChoice(11), 1);
    EXPECT_EQ(PinFromChoice(16), 6);
    EXPECT_EQ(PinFromChoice(18), 8);
}

TEST(IOPageRules, TheLinesOfTheInputOutputPage)
{
    const auto& groups = LineGroups();
    ASSERT_EQ(groups.size(), 4u);
    // 36 is 8 inputs, 8 outputs, 9 limits and 11 jog lines; the LineFlag checks below show the
    // ends of the input, limit and jog groups.
    EXPECT_EQ(groups[0].count + groups[1].count + groups[2].count + groups[3].count, 36);
    EXPECT_STREQ(groups[2].caption, "Limit Pin");
    EXPECT_EQ(LineCaptionSuffix(LineGroup::Input, 0), " 1:");
    EXPECT_EQ(LineCaptionSuffix(LineGroup::Limit, 8), " 9:");
    EXPECT_EQ(LineCaptionSuffix(LineGroup::Jog, 7), " 8:");
    EXPECT_EQ(LineCaptionSuffix(LineGroup::Jog, 8), " SHIFT:");
    EXPECT_EQ(LineCaptionSuffix(LineGroup::Jog, 9), " ALT1:");
    EXPECT_EQ(LineCaptionSuffix(LineGroup::Jog, 10), " ALT2:");

    SettingsData copy{};
    // The addresses are compared, not the values: LineFlag points into the copy it was given, so
    // writing through the pointer changes that copy, and the pointer must not outlive it.
    EXPECT_EQ(LineFlag(copy, LineGroup::Input, 7), &copy.ioInputInvert[7]);
    EXPECT_EQ(LineFlag(copy, LineGroup::Output, 0), &copy.ioOutputInvert[0]);
    EXPECT_EQ(LineFlag(copy, LineGroup::Limit, 8), &copy.ioLimitInvert[8]);
    EXPECT_EQ(LineFlag(copy, LineGroup::Jog, 10), &copy.ioJogInvert[10]);
    // The first index past a group has to give null, as the address would otherwise lie outside
    // that group's array.
    EXPECT_EQ(LineFlag(copy, LineGroup::Input, 8), nullptr);
    EXPECT_EQ(LineFlag(copy, LineGroup::Limit, 9), nullptr);
    EXPECT_EQ(LineFlag(copy, LineGroup::Jog, 11), nullptr);
    EXPECT_EQ(LineFlag(copy, LineGroup::Jog, -1), nullptr);
}

TEST(JoggingPageRules, TheStepInBothUnitModes)
{
    using namespace JoggingPageRules;
    const FieldRange mm = StepRange(false);
    EXPECT_EQ(mm.min, 0.001);
    EXPECT_EQ(mm.max, 25);
    EXPECT_EQ(mm.interval, 0.001);
    EXPECT_EQ(mm.step, 1);
    EXPECT_EQ(mm.span, 25);
    EXPECT_EQ(mm.defaultValue, 0.1);
    const FieldRange in = StepRange(true);
    // The limit is the millimetre one converted, about 0.984 inch. The interval below is not
    // converted: it is a round 0.0001, where 0.001 / 25.4 would be about 0.00004.
    EXPECT_DOUBLE_EQ(in.max, 25 / 25.4);
    EXPECT_DOUBLE_EQ(in.defaultValue, 0.1 / 25.4);
    EXPECT_EQ(in.interval, 0.0001);

    // The setting is in millimetres in both modes. 2.54 shows as 0.1 inch, but 25.4 does not show
    // as 1 inch: the 25 mm limit holds first, which leaves 25 / 25.4.
    struct Case {
        double stored;
        bool inch;
        double shown;
    } const shown[] = {
        {2.54, true, 0.1}, {2.54, false, 2.54}, {25.4, true, 25 / 25.4}, {0, false, 0.001}, {0, true, 0.001 / 25.4},
        {kNaN, false, 0.1}, {kNaN, true, 0.1 / 25.4}, {1e9, false, 25},
    };
    for (const Case& c : shown)
        EXPECT_DOUBLE_EQ(ShownStep(c.stored, c.inch), c.shown) << c.stored << " " << c.inch;

    // The same limits on the way back: 0.5 inch is stored as 12.7 mm, 1 inch would be 25.4 and is
    // cut to 25, and -5 is raised to 0.001.
    struct Store {
        double shown;
        bool inch;
        std::optional<double> stored;
    } const stores[] = {
        {0.5, true, 12.7}, {0.5, false, 0.5}, {0.0001, true, 0.00254}, {0.0004, false, 0.001}, {-5, true, 0.001},
        {1, true, 25}, {30, false, 25}, {kInf, true, 25}, {kNaN, true, std::nullopt},
    };
    for (const Store& c : stores) {
        const std::optional<double> stored = StoredStep(c.shown, c.inch);
        ASSERT_EQ(stored.has_value(), c.stored.has_value()) << c.shown;
        if (stored) {
            // Multiplying by 25.4 leaves rounding errors in the last digits, so the comparison
            // needs a small tolerance.
            EXPECT_NEAR(*stored, *c.stored, 1e-12) << c.shown << " " << c.inch;
        }
    }
}

TEST(JoggingPageRules, PotCentreGivesFiniteConstantsForEveryValueItAccepts)
{
    using namespace JoggingPageRules;
    SettingsData copy{};
    // With the whole quotient q = 1023 / 167 = 6, R1 is 2 * log(q - 1) = 2 * log(5) and R0 is 167
    // / (q - 2) = 41.75.
    ASSERT_TRUE(StorePotCenter(copy, 167));
    EXPECT_EQ(copy.jogPotCenter, 167);
    EXPECT_DOUBLE_EQ(copy.jogPotCenterR1, 2 * std::log(5.0));
    EXPECT_DOUBLE_EQ(copy.jogPotCenterR0, 41.75);
    // Here q = 1023 / 100 = 10, which gives 2 * log(9) and 100 / 8 = 12.5.
    ASSERT_TRUE(StorePotCenter(copy, 100));
    EXPECT_DOUBLE_EQ(copy.jogPotCenterR1, 2 * std::log(9.0));
    EXPECT_DOUBLE_EQ(copy.jogPotCenterR0, 12.5);

    for (int c = 1; c <= 1023; ++c) {
        ASSERT_TRUE(StorePotCenter(copy, c));
        EXPECT_EQ(copy.jogPotCenter, c);
        EXPECT_TRUE(std::isfinite(copy.jogPotCenterR0)) << c;
        EXPECT_TRUE(std::isfinite(copy.jogPotCenterR1)) << c;
        // The plain formula gives 2 * log(1) = 0 when q is 2, so centres in that zone need other
        // constants.
        EXPECT_NE(copy.jogPotCenterR1, 0.0) << c;
        // 341 is the last centre with q = 3. From 342 on q is 2 and R0 would divide by zero; from
        // 512 on q is 1 and R1 would be the logarithm of 0. Beyond 341 the test therefore asks
        // only for finite constants and an R1 other than 0.
        if (c <= 341) { // the whole quotient's constants where they are finite
            const int q = 1023 / c;
            EXPECT_DOUBLE_EQ(copy.jogPotCenterR1, 2 * std::log(q - 1.0)) << c;
            EXPECT_DOUBLE_EQ(copy.jogPotCenterR0, static_cast<double>(c) / (q - 2)) << c;
        }
    }
    // What the field reports is a whole centre within 1 .. 1023.
    ASSERT_TRUE(StorePotCenter(copy, 166.5));
    // 166.5 goes to the even neighbour 166, as in the other whole fields.
    EXPECT_EQ(copy.jogPotCenter, 166);
    ASSERT_TRUE(StorePotCenter(copy, -50));
    EXPECT_EQ(copy.jogPotCenter, 1);
    ASSERT_TRUE(StorePotCenter(copy, 1e9));
    EXPECT_EQ(copy.jogPotCenter, 1023);
    EXPECT_TRUE(std::isfinite(copy.jogPotCenterR0) && std::isfinite(copy.jogPotCenterR1));
    // NaN is refused before the centre is written, so the 1023 stored above remains.
    EXPECT_FALSE(StorePotCenter(copy, kNaN));
    EXPECT_EQ(copy.jogPotCenter, 1023);
}

TEST(JoggingPageRules, StepModes)
{
    using namespace JoggingPageRules;
    EXPECT_STREQ(ModeValueCaption(true), "Step Distance");
    EXPECT_STREQ(ModeValueCaption(false), "Speed Factor");
    SettingsData copy{};
    copy.ioMPGModeValue[3] = 2.54;
    EXPECT_EQ(ShownModeValue(copy, 3), 2.54); // never converted
    // NaN shows 0 here, unlike the jog step, which falls back to 0.1.
    copy.ioMPGModeValue[4] = kNaN;
    EXPECT_EQ(ShownModeValue(copy, 4), 0);
    copy.ioMPGModeValue[5] = 1e6;
    EXPECT_EQ(ShownModeValue(copy, 5), 25);
    EXPECT_TRUE(StoreModeValue(copy, 6, 0.125));
    EXPECT_EQ(copy.ioMPGModeValue[6], 0.125);
    EXPECT_TRUE(StoreModeValue(copy, 0, 40));
    EXPECT_EQ(copy.ioMPGModeValue[0], 25);
    EXPECT_FALSE(StoreModeValue(copy, 0, kNaN));
    // The modes run from 0 to 6. An index outside must be refused before it reaches the array.
    EXPECT_FALSE(StoreModeValue(copy, 7, 1));
    EXPECT_FALSE(StoreModeValue(copy, -1, 1));
}

TEST(SpindlePageRules, OneSpeedSignalAtATime)
{
    using SpindlePageRules::ChooseSignal;
    using SpindlePageRules::Signal;
    // Switching one signal on clears the other, and the result tells the caller that the other
    // toggle must go out. Switching one off leaves the other alone: 1, 1 with PWM switched off
    // gives 0, 1. In the last row the odd value 2 becomes 1 for the signal chosen and 0 for the
    // other.
    struct Case {
        int32_t pwm, rc;
        Signal clicked;
        bool on;
        int32_t pwmAfter, rcAfter;
        bool otherOff;
    } const cases[] = {
        {0, 1, Signal::Pwm, true, 1, 0, true},      {1, 0, Signal::Pwm, false, 0, 0, false},
        {1, 1, Signal::Pwm, false, 0, 1, false},    {1, 0, Signal::RcServo, true, 0, 1, true},
        {0, 1, Signal::RcServo, false, 0, 0, false}, {2, 2, Signal::RcServo, true, 0, 1, true},
    };
    for (const Case& c : cases) {
        SettingsData copy{};
        copy.ioOutputSpindleUsePWM = c.pwm;
        copy.ioOutputSpindleUseRC = c.rc;
        EXPECT_EQ(ChooseSignal(copy, c.clicked, c.on), c.otherOff);
        EXPECT_EQ(copy.ioOutputSpindleUsePWM, c.pwmAfter);
        EXPECT_EQ(copy.ioOutputSpindleUseRC, c.rcAfter);
    }
}

TEST(PageOkChecks, LowerBoundsAboveUpperBoundsAreRefusedWithTheFieldsNamed)
{
    SettingsData copy{};
    // Both pairs start in order, so each refusal below comes from the one bound changed just
    // before it.
    copy.ioOutputSpindleSpeedMin = 1200;
    copy.ioOutputSpindleSpeedMax = 24000;
    copy.ioOutputRCServoLo = 800;
    copy.ioOutputRCServoHi = 2400;
    EXPECT_FALSE(PageOkChecks::FirstRefusal(copy).Refused());

    copy.ioOutputSpindleSpeedMin = 24000; // equal bounds stand
    EXPECT_FALSE(PageOkChecks::FirstRefusal(copy).Refused());
    copy.ioOutputSpindleSpeedMin = 25000.5;
    PageOkChecks::Refusal refusal = PageOkChecks::FirstRefusal(copy);
    ASSERT_TRUE(refusal.Refused());
    EXPECT_EQ(refusal.treePath, "Set/Input//Output:Spindle");
    EXPECT_EQ(refusal.message,
              "Spindle: Min (25000.5) is above Max (24000.0). Lower Min or raise Max; nothing was changed.");

    // Now both pairs are out of order, but only one refusal is returned at a time. The RC servo
    // pair is reported once the spindle pair is put right.
    copy.ioOutputRCServoLo = 2500;
    EXPECT_EQ(PageOkChecks::FirstRefusal(copy).treePath, "Set/Input//Output:Spindle"); // the first page first
    copy.ioOutputSpindleSpeedMin = 0;
    refusal = PageOkChecks::FirstRefusal(copy);
    ASSERT_TRUE(refusal.Refused());
    EXPECT_EQ(refusal.treePath, "Set/Input//Output:I2C, TX, Enc, RC");
    EXPECT_EQ(refusal.message, "I2C, TX, Enc, RC: RC Servo Lo (2500) is above RC Servo Hi (2400). Lower RC Servo Lo "
                               "or raise RC Servo Hi; nothing was changed.");

    copy.ioOutputRCServoLo = 800;
    // "Min above Max" is false when Min is NaN. A check written the other way round, as "not (Min
    // <= Max)", would refuse here.
    copy.ioOutputSpindleSpeedMin = kNaN; // no bound to compare: nothing refused
    EXPECT_FALSE(PageOkChecks::FirstRefusal(copy).Refused());
}
