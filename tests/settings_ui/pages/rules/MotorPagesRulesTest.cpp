// The rules of the motor and motion pages, one table per page: a stored
// value shown in both unit modes, a shown value stored, and the floors and
// clamps of the fields; the rotary axes A, B and C never converted.
#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/AxisValueRules.h"
#include "settings_ui/pages/rules/BacklashRules.h"
#include "settings_ui/pages/rules/BoundPairRules.h"
#include "settings_ui/pages/rules/PageOkChecks.h"
#include "settings_ui/pages/rules/MotorChoiceRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using AxisValueRules::Quantity;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The axis numbers are indices into the nine-element arrays of SettingsData. Indices 3 to 5 are
// the rotary axes, which keep their values in inch mode, and kW = 8 is the last index, so a case
// on it also covers the end of a loop over the axes.
constexpr int kX = 0, kZ = 2, kA = 3, kC = 5, kW = 8;
constexpr int kMm = 0, kInch = 1;

// A row is used in both directions, so shown has to lie inside the field's range: a clamped value
// would not lead back to stored.
struct ValueCase {
    int axis;
    int units;
    double stored;
    double shown;
};

// Each case: the stored value shows as shown, and the shown value stores
// the stored one again.
void CheckTable(Quantity quantity, const std::vector<ValueCase>& table)
{
    for (const ValueCase& c : table) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " units " << c.units << " stored " << c.stored);
        // The tolerance is relative above 1 and absolute below it. A shown 2e7 may differ by 0.02,
        // while a stored 0 still gets 1e-9 and not a tolerance of zero.
        EXPECT_NEAR(AxisValueRules::ShowAxisValue(quantity, c.stored, c.axis, c.units), c.shown,
                    1e-9 * std::max(1.0, std::abs(c.shown)));
        const auto stored = AxisValueRules::StoreAxisValue(quantity, c.shown, c.axis, c.units);
        // A failed ASSERT returns from CheckTable alone: the remaining rows are skipped, but the
        // calling test goes on with its own checks. It also keeps the next line from dereferencing
        // an empty optional.
        ASSERT_TRUE(stored.has_value());
        EXPECT_NEAR(*stored, c.stored, 1e-9 * std::max(1.0, std::abs(c.stored)));
    }
}

// A record for the backlash tests, with no backlash on any axis. At 100 steps per millimetre the
// limit of 32000 steps is reached only at 320 mm, far beyond the field's maximum of 10, so the
// step limit stays out of the way unless a test changes the steps.
SettingsData Defaults()
{
    SettingsData s{};
    for (int i = 0; i < 9; ++i)
        s.motorStepsPerUnit[i] = 100;
    return s;
}

} // namespace

TEST(StepsPerUnitPageRules, ShownAndStoredInBothModes)
{
    // An inch holds 25.4 times the steps of a millimetre, so this quantity is multiplied for
    // display where the others are divided: 100 per millimetre shows as 2540, and 0.5 shows as
    // 12.7. The last row sits exactly on the upper end of the range and must pass unclamped.
    CheckTable(Quantity::StepsPerUnit, {
                                           {kX, kMm, 100, 100},
                                           {kX, kInch, 100, 2540},
                                           {kW, kInch, 0.5, 12.7},
                                           {kZ, 7, 100, 100}, // any units but 1 is millimetres
                                           {kA, kInch, 100, 100},
                                           {kC, kInch, 2.5, 2.5},
                                           {kX, kMm, 2e7, 2e7},
                                       });
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::StepsPerUnit, kX, kInch), "st/in");
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::StepsPerUnit, kX, kMm), "st/mm");
    // The degree sign is outside ASCII, so the expected text goes through fromUTF8; a plain char
    // literal is not a dependable way to build such a juce::String.
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::StepsPerUnit, kA, kInch), juce::String::fromUTF8("st/\xc2\xb0"));
}

TEST(StepsPerUnitPageRules, TheFloorIsInTheShownUnit)
{
    // Nothing below 0.00001 shown: an entry of 0 is raised to it.
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::StepsPerUnit, 0, kX, kMm), 1e-5);
    // The clamp comes before the conversion: 0 is raised to 1e-5 steps per inch, and only then
    // divided by 25.4. The stored value, about 3.9e-7 per millimetre, is therefore smaller than
    // the floor itself.
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::StepsPerUnit, 0, kX, kInch), 1e-5 / 25.4);
    // The rotary axis skips the division even in inch mode, so the floor is stored as it is.
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::StepsPerUnit, -5, kA, kInch), 1e-5);
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::StepsPerUnit, 3e7, kX, kMm), 2e7);
    // The limits are the same numbers in both unit modes and apply to whatever unit is shown; only
    // the default is converted.
    const AxisValueRules::FieldRange range = AxisValueRules::AxisRange(Quantity::StepsPerUnit, kX, kInch);
    EXPECT_EQ(range.min, 1e-5);
    EXPECT_EQ(range.max, 2e7);
    EXPECT_EQ(range.interval, 1e-5);
    EXPECT_EQ(range.step, 1);
    EXPECT_EQ(range.span, 1000);
    // The default offered is the record's 100 steps per millimetre, in the unit shown.
    EXPECT_DOUBLE_EQ(range.defaultValue, 2540);
    EXPECT_DOUBLE_EQ(AxisValueRules::AxisRange(Quantity::StepsPerUnit, kX, kMm).defaultValue, 100);
    EXPECT_DOUBLE_EQ(AxisValueRules::AxisRange(Quantity::StepsPerUnit, kA, kInch).defaultValue, 100);
}

TEST(SpeedPageRules, ShownPerMinuteStoredPerSecond)
{
    // Showing multiplies by 60 and, for a linear axis in inches, divides by 25.4: 25.4 mm per
    // second is 1 inch per second, shown as 60. A stored 40 shows as about 94.49 inches per
    // minute.
    CheckTable(Quantity::Speed, {
                                    {kX, kMm, 100, 6000},
                                    {kX, kInch, 25.4, 60},
                                    {kZ, kMm, 40, 2400},
                                    {kW, kInch, 40, 40 / 25.4 * 60},
                                    {kA, kInch, 100, 6000}, // degrees per minute, never inches
                                    {kC, kMm, 0, 0},
                                });
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Speed, kX, kMm), "mm/min");
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Speed, kX, kInch), "in/min");
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Speed, kC, kInch), juce::String::fromUTF8("\xc2\xb0/min"));
}

TEST(SpeedPageRules, TheDefaultIsTheRecordsDefaultInTheShownUnit)
{
    // The record's default speed is 40 per second: the field offers it per minute.
    EXPECT_DOUBLE_EQ(AxisValueRules::AxisRange(Quantity::Speed, kX, kMm).defaultValue, 2400);
    // The default takes the same path as a stored value, so a field reset to it stores the
    // record's 40 per second again in either mode.
    EXPECT_DOUBLE_EQ(AxisValueRules::AxisRange(Quantity::Speed, kX, kInch).defaultValue, 40 / 25.4 * 60);
    EXPECT_DOUBLE_EQ(AxisValueRules::AxisRange(Quantity::Speed, kA, kInch).defaultValue, 2400);
    const AxisValueRules::FieldRange range = AxisValueRules::AxisRange(Quantity::Speed, kX, kMm);
    EXPECT_EQ(range.min, 0);
    EXPECT_EQ(range.max, 1000000);
    EXPECT_EQ(range.interval, 0.01);
    // A shown speed beyond the field's range stores its end.
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::Speed, 2e6, kX, kMm), 1000000.0 / 60);
    // Speed has a floor of plain 0, unlike steps per unit, so a negative entry stores a standstill
    // and not a tiny positive value.
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::Speed, -1, kX, kMm), 0);
}

TEST(AccelerationPageRules, ShownAndStoredInBothModes)
{
    // Acceleration stays per second squared, with no factor of 60; the inch conversion is the only
    // change, so 50.8 shows as 2.
    CheckTable(Quantity::Acceleration, {
                                           {kX, kMm, 25, 25},
                                           {kX, kInch, 25.4, 1},
                                           {kW, kInch, 50.8, 2},
                                           {kC, kInch, 7, 7}, // index 5 never converted
                                           {kA, kMm, 1e8, 1e8},
                                       });
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Acceleration, kX, kInch), juce::String::fromUTF8("in/s\xc2\xb2"));
    EXPECT_DOUBLE_EQ(AxisValueRules::AxisRange(Quantity::Acceleration, kX, kInch).defaultValue, 25 / 25.4);
    EXPECT_DOUBLE_EQ(AxisValueRules::AxisRange(Quantity::Acceleration, kA, kInch).defaultValue, 25);
    // The entry is cut to the field's maximum of 1e8, the same value that the table above stores
    // unchanged.
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::Acceleration, 2e8, kX, kMm), 1e8);
}

TEST(BacklashPageRules, ShownAndStoredInBothModes)
{
    CheckTable(Quantity::Backlash, {
                                       {kX, kMm, 0.05, 0.05},
                                       {kX, kInch, 6.4, 6.4 / 25.4},
                                       {kA, kInch, 0.5, 0.5},
                                       {kW, kInch, 2.54, 0.1},
                                   });
    // The maximum of 10 counts in the shown unit, so in inch mode it stands for 254 mm. The
    // interval of 0.00001 gives the field its five decimals.
    const AxisValueRules::FieldRange range = AxisValueRules::AxisRange(Quantity::Backlash, kX, kInch);
    EXPECT_EQ(range.min, 0);
    EXPECT_EQ(range.max, 10);
    EXPECT_EQ(range.interval, 0.00001);
    EXPECT_EQ(range.step, 0.01);
    EXPECT_EQ(range.span, 5);
    EXPECT_EQ(range.defaultValue, 0);
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Backlash, kZ, kMm), "mm");
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Backlash, kA, kMm), juce::String::fromUTF8("\xc2\xb0"));
}

// An entry is held to 32000 motor steps. With 5000 steps per millimetre, 10 mm would be 50000
// steps, so 32000 / 5000 = 6.4 mm is stored and limited is set.
TEST(BacklashPageRules, TheStepLimitTheModeAndTheSimulatorOffsets)
{
    struct Case {
        double stepsPerUnit;
        double entered; // millimetres
        double stored;
        bool limited;
    };
    // The last two rows cover unusable step counts. An infinite one leaves room for 32000 /
    // infinity = 0 mm, so the entry is limited to 0; a NaN sets no limit and the entry is kept as
    // typed.
    const Case table[] = {
        {5000, 10, 6.4, true},   // 32000 steps at 5000 per millimetre
        {1000, 10, 10, false},   // every entry up to the maximum is taken
        {3200, 10, 10, false},   // exactly 32000 steps is still allowed
        {kInf, 1, 0, true},      // a copy beyond its range: no NaN, no infinity
        {kNaN, 1, 1, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.stepsPerUnit);
        SettingsData s = Defaults();
        s.motorStepsPerUnit[kX] = c.stepsPerUnit;
        // SetBacklash changes the record directly and returns only what happened along the way, so
        // both the record and the result have to be checked.
        const BacklashRules::BacklashEdit edit = BacklashRules::SetBacklash(s, kX, c.entered);
        EXPECT_DOUBLE_EQ(s.motorBacklash[kX], c.stored);
        EXPECT_EQ(edit.limited, c.limited);
        EXPECT_TRUE(std::isfinite(s.motorBacklash[kX]));
    }
    // 6.4 mm shows 0.25197 in (the field's five decimals).
    EXPECT_NEAR(AxisValueRules::ShowAxisValue(Quantity::Backlash, 6.4, kX, kInch), 0.25197, 5e-6);
}

// OnOpen returns whether some axis has backlash and, if none does, also resets the mode in the
// record. Opening the page can therefore change the settings before anything is edited.
TEST(BacklashPageRules, OpeningWithoutBacklashSwitchesTheModeOff)
{
    SettingsData s = Defaults();
    s.motorBacklashType = 2;
    EXPECT_FALSE(BacklashRules::OnOpen(s));
    EXPECT_EQ(s.motorBacklashType, 0);

    s.motorBacklashType = 2;
    // The value is put on the last axis alone, so a search that ended before index 8 would switch
    // the mode off here.
    s.motorBacklash[kW] = 0.01;
    EXPECT_TRUE(BacklashRules::OnOpen(s));
    EXPECT_EQ(s.motorBacklashType, 2);

    s.motorBacklash[kW] = kNaN; // counts as backlash: not equal to 0
    EXPECT_TRUE(BacklashRules::AnyAxisHasBacklash(s));
}

// modeEnabled follows whether backlash exists, not whether the mode is on: after the new 0.2 it is
// true while motorBacklashType is still 0. The earlier mode 1 is not restored, so it has to be
// chosen again.
TEST(BacklashPageRules, TheLastBacklashToZeroForcesTheModeOffAndANewOneLeavesItOff)
{
    SettingsData s = Defaults();
    s.motorBacklash[kZ] = 0.1;
    s.motorBacklashType = 1;
    BacklashRules::BacklashEdit edit = BacklashRules::SetBacklash(s, kZ, 0);
    // modeForcedOff reports the change made by this one call, which is why the second edit returns
    // it as false although the mode is still off.
    EXPECT_TRUE(edit.modeForcedOff);
    EXPECT_FALSE(edit.modeEnabled);
    EXPECT_EQ(s.motorBacklashType, 0);
    edit = BacklashRules::SetBacklash(s, kZ, 0.2);
    EXPECT_FALSE(edit.modeForcedOff);
    EXPECT_TRUE(edit.modeEnabled);
    EXPECT_EQ(s.motorBacklashType, 0);
}

TEST(BacklashPageRules, SimulatorOffsets)
{
    SettingsData s = Defaults();
    // The simulator's offset follows an edit by its sign. The positive offset on X moves to the
    // new backlash of 0.2, while the negative one on Z becomes 0 and not 0.3.
    s.simBacklash[kX] = 0.05; // engaged
    s.simBacklash[kZ] = -0.05;
    BacklashRules::SetBacklash(s, kX, 0.2);
    BacklashRules::SetBacklash(s, kZ, 0.3);
    EXPECT_DOUBLE_EQ(s.simBacklash[kX], 0.2);
    EXPECT_EQ(s.simBacklash[kZ], 0);

    for (int i = 0; i < 9; ++i)
        s.simBacklash[i] = 1;
    BacklashRules::OnModeReport(s, 0, false); // the option turned off: no mode taken
    EXPECT_EQ(s.motorBacklashType, 0);
    // A mode is taken from a report only if it is one of the options: 2 is stored, and the 7 that
    // follows leaves that 2 in place.
    BacklashRules::OnModeReport(s, 2, true);
    EXPECT_EQ(s.motorBacklashType, 2);
    BacklashRules::OnModeReport(s, 7, true); // no such option
    EXPECT_EQ(s.motorBacklashType, 2);
    // The offsets belong to the mode that was in force, so after the reports no axis keeps its 1.
    for (double offset : s.simBacklash)
        EXPECT_EQ(offset, 0);
    s.simBacklash[kW] = 1;
    // A report about the simulation itself stores its flag and clears the offsets as well, shown
    // here on the last axis.
    BacklashRules::OnSimulationReport(s, 1, true);
    EXPECT_EQ(s.simBacklashEnabled, 1);
    EXPECT_EQ(s.simBacklash[kW], 0);
}

TEST(LimitsPageRules, ShownAndStoredInBothModes)
{
    // Bounds may be negative, unlike the other quantities, and the range is symmetric: a stored
    // -10 is kept, and -2e6 is cut to -1000000 further down.
    CheckTable(Quantity::Bound, {
                                    {kX, kInch, 200, 200 / 25.4},
                                    {kX, kInch, 254, 10},
                                    {kZ, kMm, -10, -10},
                                    {kA, kInch, -90, -90},
                                    {kX, kMm, 1000000, 1000000},
                                });
    // 200 mm shows 7.874 in at four decimals.
    EXPECT_NEAR(AxisValueRules::ShowAxisValue(Quantity::Bound, 200, kX, kInch), 7.874, 5e-5);
    EXPECT_EQ(AxisValueRules::AxisRange(Quantity::Bound, kX, kMm).interval, 0.0001);
    EXPECT_DOUBLE_EQ(*AxisValueRules::StoreAxisValue(Quantity::Bound, -2e6, kX, kMm), -1000000);
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Bound, kX, kInch), "in");
    EXPECT_EQ(AxisValueRules::UnitText(Quantity::Bound, kC, kInch), juce::String::fromUTF8("\xc2\xb0"));
}

TEST(LimitsPageRules, TheTwoPagesKeysAndCaptions)
{
    // Both pages share the same rules, and BoundKeys supplies what differs: the texts and pointers
    // to the record's member arrays. A new pair of bounds needs its own set of keys, not its own
    // logic.
    const BoundPairRules::BoundKeys& limits = BoundPairRules::MotorLimits();
    const BoundPairRules::BoundKeys& range = BoundPairRules::MotionRange();
    EXPECT_STREQ(limits.treePath, "Set/Motors:Limits");
    EXPECT_STREQ(range.treePath, "Set/Motion:Range");
    EXPECT_STREQ(limits.rowCaptionKey, "Set/Motors/Motor");
    EXPECT_STREQ(range.rowCaptionKey, "Set/Motion:Range/Axis");
    SettingsData s{};
    (s.*limits.lower)[kZ] = 1;
    (s.*range.upperOn)[kZ] = 1;
    // The values were written through the member pointers and are read back by name, so a key
    // pointing at the wrong array shows up here. The last of the three checks that the motor
    // page's lower bound did not land in the motion page's array.
    EXPECT_EQ(s.motorLimitNeg[kZ], 1);
    EXPECT_EQ(s.motionLimitPosAct[kZ], 1);
    EXPECT_EQ(s.motionLimitNeg[kZ], 0);
    // Any nonzero flag such as 5 shows as on, but switching one on stores exactly 1.
    EXPECT_TRUE(BoundPairRules::FlagShownOn(5));
    EXPECT_EQ(BoundPairRules::FlagFromState(true), 1);
    EXPECT_EQ(AxisValueRules::AxisRowCaption("Axis", kW), "Axis W:");
}

TEST(LimitsPageRules, OkRefusesALowerBoundAboveItsUpperBoundWhileBothAreOn)
{
    SettingsData s{};
    s.units = 0;
    // An empty message means that OK may go ahead.
    EXPECT_EQ(PageOkChecks::FirstRefusal(s).message, "");

    s.motorLimitNeg[kZ] = 50;
    s.motorLimitPos[kZ] = 40;
    EXPECT_EQ(PageOkChecks::FirstRefusal(s).message, ""); // neither bound applies
    s.motorLimitNegAct[kZ] = 1;
    EXPECT_EQ(PageOkChecks::FirstRefusal(s).message, ""); // the upper one does not apply
    s.motorLimitPosAct[kZ] = 1;
    // The pair is refused only now, with both flags set and 50 above 40. The two steps before it
    // hold the same numbers with no flag or one flag and pass.
    EXPECT_EQ(BoundPairRules::FirstInvertedAxis(s, BoundPairRules::MotorLimits()), kZ);
    EXPECT_EQ(PageOkChecks::FirstRefusal(s).message,
              "Limits, Motor Z: Limit - 50 mm is above Limit + 40 mm. Correct one of them or switch one off; "
              "nothing was changed.");

    EXPECT_EQ(BoundPairRules::InvertedBoundsText(s, BoundPairRules::MotorLimits()),
              "Limits, Motor Z: Limit - 50 mm is above Limit + 40 mm.");
    // Each set of keys is checked on its own: the inverted motor limits do not count against the
    // motion range.
    EXPECT_EQ(BoundPairRules::InvertedBoundsText(s, BoundPairRules::MotionRange()), "");

    s.motorLimitNeg[kZ] = 40; // equal bounds are in order
    EXPECT_EQ(PageOkChecks::FirstRefusal(s).message, "");

    // The motor limits on Z are still on but equal, so they pass and the refusal comes from the
    // motion range. The text converts the stored millimetres to the unit in use: 254 becomes 10 in
    // and 25.4 becomes 1 in.
    s.units = 1;
    s.motionLimitNeg[kX] = 254;
    s.motionLimitPos[kX] = 25.4;
    s.motionLimitNegAct[kX] = 1;
    s.motionLimitPosAct[kX] = 1;
    EXPECT_EQ(PageOkChecks::FirstRefusal(s).message,
              "Range, Axis X: Range - 10 in is above Range + 1 in. Correct one of them or switch one off; "
              "nothing was changed.");
}

TEST(MotionPageRules, ShownAndStoredInBothModes)
{
    struct Case {
        Quantity quantity;
        int units;
        double stored;
        double shown;
    };
    const Case table[] = {
        {Quantity::Speed, kMm, 40, 2400},  {Quantity::Speed, kMm, 20, 1200},
        {Quantity::Speed, kInch, 25.4, 60}, {Quantity::Acceleration, kInch, 25.4, 1},
        {Quantity::Acceleration, kInch, 50.8, 2}, {Quantity::Acceleration, kMm, 25, 25},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.stored);
        // These fields belong to no axis, so there is no rotary exception. The range is built once
        // and handed to ShowValue and StoreValue, with a flag for inches in place of the axis and
        // units.
        const AxisValueRules::FieldRange range = AxisValueRules::MotionRange(c.quantity, c.units);
        EXPECT_DOUBLE_EQ(AxisValueRules::ShowValue(range, c.quantity, c.stored, c.units == 1), c.shown);
        EXPECT_DOUBLE_EQ(*AxisValueRules::StoreValue(range, c.quantity, c.shown, c.units == 1), c.stored);
    }
    const AxisValueRules::FieldRange speed = AxisValueRules::MotionRange(Quantity::Speed, kInch);
    EXPECT_EQ(speed.span, 10000);
    EXPECT_EQ(speed.max, 1000000);
    EXPECT_DOUBLE_EQ(speed.defaultValue, 40 / 25.4 * 60);
    EXPECT_EQ(AxisValueRules::MotionRange(Quantity::Acceleration, kMm).max, 1e8);
    EXPECT_EQ(AxisValueRules::MotionRange(Quantity::Acceleration, kMm).defaultValue, 25);
    EXPECT_EQ(AxisValueRules::MotionUnitText(Quantity::Speed, kInch), "in/min");
    EXPECT_EQ(AxisValueRules::MotionUnitText(Quantity::Acceleration, kMm), juce::String::fromUTF8("mm/s\xc2\xb2"));
}

TEST(MotorPageRules, AxisChoicesTogglesAndStepWidth)
{
    const auto items = MotorChoiceRules::OutputAxisItems();
    // Ten items are the nine axes and the "---" for no axis, which has id 1. Axis n has id 10 + n,
    // so W, at index 8, has 18.
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].text, "---");
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[9].text, "W");
    EXPECT_EQ(items[9].id, 18);
    struct Case {
        int32_t order;
        int id;
    };
    // Every negative order counts as no axis, here -1 and -7. Order 9 is past the last axis and
    // gives 0, the id that JUCE combo boxes reserve for nothing selected.
    for (const Case& c : {Case{-1, 1}, Case{-7, 1}, Case{0, 10}, Case{8, 18}, Case{9, 0}}) {
        EXPECT_EQ(MotorChoiceRules::OutputAxisId(c.order), c.id) << c.order;
    }
    EXPECT_EQ(MotorChoiceRules::OutputOrderFromId(1), -1);
    EXPECT_EQ(MotorChoiceRules::OutputOrderFromId(18), 8);
    EXPECT_EQ(MotorChoiceRules::OutputOrderFromId(10), 0);
    // The two kinds of switch read their value differently: 2 leaves a toggle off but shows an
    // option as on.
    EXPECT_TRUE(MotorChoiceRules::ToggleShownOn(1));
    EXPECT_FALSE(MotorChoiceRules::ToggleShownOn(2));
    EXPECT_TRUE(MotorChoiceRules::OptionShownOn(2));
    EXPECT_FALSE(MotorChoiceRules::OptionShownOn(0));

    struct Width {
        double value;
        int32_t stored;
    };
    // Widths are held to 1 through 250 and halves round to the even neighbour: 12.5 gives 12, 13.5
    // gives 14. The infinities end at the limits too, which matters because converting an infinite
    // double to an integer is undefined.
    for (const Width& w : {Width{0, 1}, Width{300, 250}, Width{12.5, 12}, Width{13.5, 14}, Width{7.4, 7},
                           Width{-kInf, 1}, Width{kInf, 250}}) {
        EXPECT_EQ(*MotorChoiceRules::StepWidthFromValue(w.value), w.stored) << w.value;
    }
    // NaN has no nearest limit, so there is no value to store and the caller has to handle the
    // empty optional.
    EXPECT_FALSE(MotorChoiceRules::StepWidthFromValue(kNaN).has_value());
    EXPECT_EQ(MotorChoiceRules::StepWidthShown(0), 1);
    EXPECT_EQ(MotorChoiceRules::StepWidthShown(1000), 250);
}

TEST(LimitSwitchesPageRules, InputChoices)
{
    const auto items = MotorChoiceRules::LimitInputItems();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].text, "---");
    EXPECT_EQ(items[9].text, "9");
    EXPECT_EQ(items[9].id, 1009);
    struct Case {
        int32_t pin;
        int id;
    };
    // Pin n has id 1000 + n, so pin 9 has 1009. Zero and negative pins both mean no input, while
    // pin 10 is past the list and gives 0.
    for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{1, 1001}, Case{9, 1009}, Case{10, 0}}) {
        EXPECT_EQ(MotorChoiceRules::LimitInputId(c.pin), c.id) << c.pin;
    }
    EXPECT_EQ(MotorChoiceRules::LimitPinFromId(1), 0);
    EXPECT_EQ(MotorChoiceRules::LimitPinFromId(1009), 9);
    // Id 1000 would be pin 0, which is the same as no input.
    EXPECT_EQ(MotorChoiceRules::LimitPinFromId(1000), 0);
}

TEST(DriversPageRules, TheModelTestAndTheFields)
{
    EXPECT_TRUE(MotorChoiceRules::IsDriverModel(52));
    // Only the low 16 bits decide the model: 3 * 65536 + 52 leaves 52 once the upper part is
    // dropped. A comparison of the whole number would miss it.
    EXPECT_TRUE(MotorChoiceRules::IsDriverModel(3 * 65536 + 52));
    EXPECT_FALSE(MotorChoiceRules::IsDriverModel(0)); // the simulation
    EXPECT_FALSE(MotorChoiceRules::IsDriverModel(50));
    EXPECT_FALSE(MotorChoiceRules::IsDriverModel(53));
    const auto items = MotorChoiceRules::MicrosteppingItems();
    ASSERT_EQ(items.size(), 6u);
    // The divisor doubles with each item: index 3 is 1/8 and index 5 is 1/32. Ids are the index
    // plus one, as 0 cannot be an item's id.
    EXPECT_EQ(items[3].text, "1/8");
    EXPECT_EQ(items[3].id, 4);
    EXPECT_EQ(items[5].text, "1/32");
    EXPECT_EQ(MotorChoiceRules::CurrentShown(3), 2.5);
    // A stored NaN must still show something, here 0.5, whereas an entered NaN stores nothing.
    // Other values are held to 0 through 2.5 in the field.
    EXPECT_EQ(MotorChoiceRules::CurrentShown(kNaN), 0.5);
    EXPECT_EQ(MotorChoiceRules::CurrentShown(-1), 0);
    EXPECT_EQ(*MotorChoiceRules::CurrentFromValue(9), 2.5);
    EXPECT_FALSE(MotorChoiceRules::CurrentFromValue(kNaN).has_value());
}

TEST(MotorPagesBadValues, EveryStoredValueShowsWithinItsFieldAndNothingStoresNaN)
{
    const Quantity quantities[] = {Quantity::StepsPerUnit, Quantity::Speed, Quantity::Acceleration,
                                   Quantity::Backlash, Quantity::Bound};
    const double stored[] = {kNaN, kInf, -kInf, 1e300, -1e300, 0, -1};
    for (Quantity q : quantities)
        for (int axis = 0; axis < 9; ++axis)
            for (int units : {0, 1, -4})
                for (double s : stored) {
                    const AxisValueRules::FieldRange range = AxisValueRules::AxisRange(q, axis, units);
                    const double shown = AxisValueRules::ShowAxisValue(q, s, axis, units);
                    // This has to come before the range checks and ends the whole test on failure,
                    // since a NaN would fail both comparisons without saying why.
                    ASSERT_TRUE(std::isfinite(shown));
                    EXPECT_GE(shown, range.min);
                    EXPECT_LE(shown, range.max);
                    // The raw bad value is passed in as if it had been typed, not the cleaned
                    // value shown above. Infinities and 1e300 are cut to an end of the range and
                    // stay finite; NaN alone is refused.
                    const auto back = AxisValueRules::StoreAxisValue(q, s, axis, units);
                    if (std::isnan(s)) {
                        EXPECT_FALSE(back.has_value());
                    } else {
                        ASSERT_TRUE(back.has_value());
                        EXPECT_TRUE(std::isfinite(*back));
                    }
                }
    // A stored NaN shows the field's default.
    EXPECT_DOUBLE_EQ(AxisValueRules::ShowAxisValue(Quantity::Speed, kNaN, kX, kMm), 2400);
    // Unlike NaN, a stored -1 can be ordered against the range, so it is raised to the floor and
    // does not show the default of 100.
    EXPECT_DOUBLE_EQ(AxisValueRules::ShowAxisValue(Quantity::StepsPerUnit, -1, kX, kMm), 1e-5);
}
