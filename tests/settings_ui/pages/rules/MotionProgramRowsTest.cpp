// The numeric rows of the Motion Advanced, Blend, Program Options, Home and
// Measure pages: one table per page over every row, what a stored value
// shows in millimetre and inch mode, what an entered value stores, the
// floors and the clamps; then every row against values at and beyond its
// range and values that are no number.
#include "settings_ui/pages/rules/HomeOptionsPageRules.h"
#include "settings_ui/pages/rules/MeasureOptionsPageRules.h"
#include "settings_ui/pages/rules/MotionAdvancedPageRules.h"
#include "settings_ui/pages/rules/MotionBlendPageRules.h"
#include "settings_ui/pages/rules/ProgramOptionsPageRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using MotionProgramRows::SliderRow;

namespace motion_program_rows_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMm = 0;
constexpr int kInch = 1;

// One table line with two separate checks: stored to shown, then entered to storedAfter. The shown
// and entered values are in the unit on the page, such as inches or degrees; stored and
// storedAfter are in the unit of the setting, such as millimetres or radians.
struct RowCase {
    const char* name;
    const SliderRow* row;
    int units;
    double stored;      // put into the field
    double shown;       // what the row shows for it
    double entered;     // a value the user enters
    double storedAfter; // what the field then holds
};

// Writes past the rules, without any clamp, so that a test can start from a value no page would
// store. A row without a real accessor must have an integer one, and the value must then fit into
// int32_t, because the cast only cuts off the fraction.
void PutStored(const SliderRow& row, SettingsData& s, double value)
{
    if (row.real != nullptr)
        row.real(s) = value;
    else
        row.integer(s) = static_cast<int32_t>(value);
}

void ExpectNear(double actual, double expected, const char* what, const char* name)
{
    // The tolerance grows with the expected value: 1e-9 up to 1, and 0.001 for 1000000. A fixed
    // 1e-9 would be needlessly strict for the large speeds and positions.
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what << ": " << name;
}

void RunTable(const std::vector<RowCase>& table)
{
    // Each line starts from a fresh struct, so no line depends on the one before. The units go in
    // first because ShownValue and Store read them from the struct. Store has to return true even
    // where the entered value is clamped.
    for (const RowCase& c : table) {
        SettingsData s{};
        s.units = c.units;
        PutStored(*c.row, s, c.stored);
        ExpectNear(MotionProgramRows::ShownValue(*c.row, s), c.shown, "shown", c.name);
        EXPECT_TRUE(MotionProgramRows::Store(*c.row, s, c.entered)) << c.name;
        ExpectNear(MotionProgramRows::StoredValue(*c.row, s), c.storedAfter, "stored", c.name);
    }
}

// Hands out the address of the row that RowRule refers to, so that row must outlive the tables
// built from it. The two functions below rely on the same.
const SliderRow* Advanced(int row)
{
    return &MotionAdvancedPageRules::RowRule(row);
}
const SliderRow* Options(int row)
{
    return &ProgramOptionsPageRules::RowRule(row);
}
const SliderRow* Measure(int row)
{
    return &MeasureOptionsPageRules::RowRule(row);
}

// Every numeric row of the five pages.
std::vector<const SliderRow*> AllRows()
{
    // The loops run to the pages' own counts, so a row added to one of them is covered without a
    // change here. A row with a function of its own, like Hysteresis, must be added by hand. The
    // pointers are gathered before use, so each call must return a lasting row, not one shared row
    // that is refilled.
    std::vector<const SliderRow*> rows;
    for (int r = 0; r < MotionAdvancedPageRules::kRowCount; ++r)
        rows.push_back(Advanced(r));
    rows.push_back(&MotionBlendPageRules::CamTolerance());
    for (int g = 0; g < MotionBlendPageRules::kGroupCount; ++g) {
        rows.push_back(&MotionBlendPageRules::BlendTolerance(g));
        rows.push_back(&MotionBlendPageRules::JoinAngle(g));
        rows.push_back(&MotionBlendPageRules::BreakAngle(g));
    }
    for (int r = 0; r < ProgramOptionsPageRules::kRowCount; ++r)
        rows.push_back(Options(r));
    for (int axis = 0; axis < HomeOptionsPageRules::kAxisCount; ++axis)
        rows.push_back(&HomeOptionsPageRules::Position(axis));
    rows.push_back(&HomeOptionsPageRules::Hysteresis());
    for (int r = 0; r < MeasureOptionsPageRules::kRowCount; ++r)
        rows.push_back(Measure(r));
    return rows;
}

} // namespace motion_program_rows_test

using namespace motion_program_rows_test;

TEST(MotionAdvancedPageRules, EveryRow)
{
    using namespace MotionAdvancedPageRules;
    // Clamping happens in the unit shown, before the conversion: 1000 inches is cut to 100 and
    // stored as 2540, and 0 is raised to 0.0001 inch and stored as 0.00254. Whole rows drop the
    // fraction, so 1000.7 becomes 1000 and 7.99 becomes 7, unlike the half-to-even rounding of the
    // input/output pages. Times and counts ignore the inch mode.
    RunTable({
        {"cycle time", Advanced(kCycleTime), kMm, 0.01, 0.01, 0.25, 0.25},
        {"cycle time, inch: a time", Advanced(kCycleTime), kInch, 0.01, 0.01, 0.002, 0.002},
        {"cycle time floor", Advanced(kCycleTime), kMm, 0.001, 0.001, 0.0004, 0.001},
        {"cycle time below its range shows the least", Advanced(kCycleTime), kMm, 0.0, 0.001, 0.0, 0.001},
        {"cycle time clamp", Advanced(kCycleTime), kMm, 2.0, 0.5, 9.0, 0.5},
        {"engine buffer", Advanced(kMotionEngineBuffer), kMm, 131072, 131072, 65536, 65536},
        {"engine buffer, inch: a count", Advanced(kMotionEngineBuffer), kInch, 131072, 131072, 1000.7, 1000},
        {"engine buffer clamps", Advanced(kMotionEngineBuffer), kMm, 5000000, 1048576, 10, 32},
        {"device buffer", Advanced(kDeviceBuffer), kInch, 64, 64, 200, 128},
        {"device buffer least", Advanced(kDeviceBuffer), kMm, 1, 4, 3.9, 4},
        {"max packet", Advanced(kDeviceMaxPacket), kInch, 5, 5, 21, 20},
        {"max packet least", Advanced(kDeviceMaxPacket), kMm, 0, 1, 7.99, 7},
        {"read ahead 500 in both modes", Advanced(kReadAhead), kInch, 500, 500, 1, 2},
        {"read ahead", Advanced(kReadAhead), kMm, 500, 500, 20000, 10000},
        {"curve tolerance", Advanced(kCurveTolerance), kMm, 0.05, 0.05, 0.0, 0.0001},
        {"curve tolerance, inch", Advanced(kCurveTolerance), kInch, 0.0254, 0.001, 0.002, 0.0508},
        {"curve tolerance, inch least", Advanced(kCurveTolerance), kInch, 0.0, 0.0001, 0.0, 0.00254},
        {"curve tolerance, inch clamp", Advanced(kCurveTolerance), kInch, 5080, 100, 1000, 2540},
    });
    // The flag for inches changes the label of a length only; a time keeps "sec" and a count has
    // no unit.
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Advanced(kCycleTime), true), "sec");
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Advanced(kReadAhead), true), "");
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Advanced(kCurveTolerance), true), "in");
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Advanced(kCurveTolerance), false), "mm");
}

TEST(MotionBlendPageRules, EveryRow)
{
    using namespace MotionBlendPageRules;
    // Angles are stored in radians and shown in degrees: pi / 2 shows as 90, and 4.0, about 229
    // degrees, shows as the limit 180. The ABC tolerance is in degrees on both sides, so 25.4
    // stays 25.4 in inch mode where the XYZ tolerance shows 1.
    RunTable({
        {"CAM tolerance", &CamTolerance(), kMm, 0.001, 0.001, 0.5, 0.5},
        {"CAM tolerance, inch", &CamTolerance(), kInch, 25.4, 1, 0.01, 0.254},
        {"CAM tolerance clamp", &CamTolerance(), kMm, -1, 0, 200, 100},
        {"XYZ tolerance, inch", &BlendTolerance(0), kInch, 25.4, 1, 2, 50.8},
        {"ABC tolerance, inch: degrees", &BlendTolerance(1), kInch, 25.4, 25.4, 2, 2},
        {"ABC tolerance", &BlendTolerance(1), kMm, 1.5, 1.5, 0.25, 0.25},
        {"UVW tolerance, inch", &BlendTolerance(2), kInch, 2.54, 0.1, 1, 25.4},
        {"UVW tolerance", &BlendTolerance(2), kMm, 1.5, 1.5, 101, 100},
        {"XYZ join pi/2 shows 90", &JoinAngle(0), kMm, kPi / 2, 90, 45, kPi / 4},
        {"ABC join, inch: an angle", &JoinAngle(1), kInch, kPi / 2, 90, 180, kPi},
        {"UVW join clamp", &JoinAngle(2), kMm, 4.0, 180, -10, 0},
        {"XYZ break", &BreakAngle(0), kMm, 3 * kPi / 4, 135, 90, kPi / 2},
        {"ABC break, inch", &BreakAngle(1), kInch, kPi, 180, 30, kPi / 6},
        {"UVW break", &BreakAngle(2), kMm, 0, 0, 200, kPi},
    });
    // The two bytes are the degree sign in UTF-8.
    EXPECT_EQ(MotionProgramRows::UnitLabel(BlendTolerance(1), true), "\xc2\xb0");
    EXPECT_EQ(MotionProgramRows::UnitLabel(BlendTolerance(0), true), "in");
    EXPECT_EQ(MotionProgramRows::UnitLabel(BreakAngle(2), true), "\xc2\xb0");
}

TEST(MotionBlendPageRules, OnlyAnOptionTurnedOnStores)
{
    SettingsData s{};
    s.motionBlendBacklash = 1;
    // In a group where one option replaces another, the option going out reports too. It must
    // store nothing, or it could overwrite the choice of the one coming on.
    EXPECT_FALSE(MotionBlendPageRules::ChooseBacklash(s, 2, false));
    // Options 3 and -1 do not exist and are refused even when turned on, so the stored 1 is still
    // there.
    EXPECT_FALSE(MotionBlendPageRules::ChooseBacklash(s, 3, true));
    EXPECT_FALSE(MotionBlendPageRules::ChooseBacklash(s, -1, true));
    EXPECT_EQ(s.motionBlendBacklash, 1);
    EXPECT_TRUE(MotionBlendPageRules::ChooseBacklash(s, 2, true));
    EXPECT_EQ(s.motionBlendBacklash, 2);
}

TEST(ProgramOptionsPageRules, EveryRow)
{
    using namespace ProgramOptionsPageRules;
    // Speeds along linear axes convert like lengths: 100 in/min is stored as 2540 mm/min. The
    // least entry is 0.001 in the unit shown, so 0 entered in inch mode is stored as 0.0254. The
    // ABC speed and the spindle speed are never converted, and the spindle alone may be 0.
    RunTable({
        {"traverse", Options(kTraverse), kMm, 2400, 2400, 6000, 6000},
        {"traverse, inch 2540 shows 100", Options(kTraverse), kInch, 2540, 100, 100, 2540},
        {"traverse 0.001 above the floor", Options(kTraverse), kMm, 2400, 2400, 0.001, 0.001},
        {"traverse least", Options(kTraverse), kMm, 0, 0.001, 0, 0.001},
        {"traverse, inch least", Options(kTraverse), kInch, 0, 0.001, 0, 0.0254},
        {"traverse ABC, inch: degrees", Options(kTraverseABC), kInch, 2540, 2540, 100, 100},
        {"feed, inch", Options(kFeed), kInch, 254, 10, 20, 508},
        {"feed clamp", Options(kFeed), kMm, 2e6, 1000000, 3e6, 1000000},
        {"home, inch", Options(kHome), kInch, 100, 100 / 25.4, 1, 25.4},
        {"probe", Options(kProbe), kMm, 100, 100, 50, 50},
        {"spindle 24000 in both modes", Options(kSpindle), kInch, 24000, 24000, 0, 0},
        {"spindle, no floor", Options(kSpindle), kMm, 24000, 24000, 0, 0},
    });
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Options(kTraverse), true), "in/min");
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Options(kFeed), false), "mm/min");
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Options(kTraverseABC), true), "\xc2\xb0/min");
    EXPECT_EQ(MotionProgramRows::UnitLabel(*Options(kSpindle), true), "RPM");
}

TEST(HomeOptionsPageRules, EveryRow)
{
    using namespace HomeOptionsPageRules;
    // Three lines for each of the nine axes and three for the hysteresis, 30 in all. The table
    // keeps the address of each axis's row until RunTable reads it, so Position must return a
    // separate row per axis.
    std::vector<RowCase> table;
    static const char* const kNames[kAxisCount] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};
    for (int axis = 0; axis < kAxisCount; ++axis) {
        // Axes 3 to 5 are A, B and C. In inch mode their 90 stays 90 and an entered 2 stays 2,
        // while a linear axis shows 25.4 as 1 and stores 2 as 50.8.
        const bool rotary = axis >= 3 && axis <= 5;
        table.push_back({kNames[axis], &Position(axis), kMm, 25.4, 25.4, -12.5, -12.5});
        // Rotary axes are never converted.
        table.push_back({kNames[axis], &Position(axis), kInch, rotary ? 90 : 25.4, rotary ? 90.0 : 1.0, 2,
                         rotary ? 2 : 50.8});
        // Positions are signed, so the limit of 1000000 is checked on both sides.
        table.push_back({kNames[axis], &Position(axis), kMm, 3e6, 1000000, -3e6, -1000000});
    }
    table.push_back({"hysteresis", &Hysteresis(), kMm, 2, 2, 0.5, 0.5});
    table.push_back({"hysteresis, inch", &Hysteresis(), kInch, 2.54, 0.1, 1, 25.4});
    table.push_back({"hysteresis least", &Hysteresis(), kMm, -1, 0, -5, 0});
    RunTable(table);
}

TEST(HomeOptionsPageRules, APlaceTakenGoesBackToNone)
{
    using namespace HomeOptionsPageRules;
    SettingsData s{};
    // The result is the place the axis holds after the call, which is what its box then has to
    // show.
    EXPECT_EQ(ChooseOrder(s, 0, OrderItemId(1)), 1); // X first
    // The axis that already holds a place keeps it. The later one falls back to 0, so no two axes
    // share a place other than "none".
    EXPECT_EQ(ChooseOrder(s, 1, OrderItemId(1)), 0); // Y asks for the same place
    EXPECT_EQ(s.homeOrder[0], 1);
    EXPECT_EQ(s.homeOrder[1], 0);
    EXPECT_EQ(ChooseOrder(s, 1, OrderItemId(2)), 2);
    EXPECT_EQ(ChooseOrder(s, 1, kNoPlaceId), 0); // "---"
    EXPECT_EQ(s.homeOrder[1], 0);
    EXPECT_EQ(ChooseOrder(s, 9, OrderItemId(3)), 0); // no such axis: nothing
    // Place 9 has id 19 and comes back as 9. The end at 0 is not symmetrical: place 0 gives id 1,
    // while id 10 also reads back as place 0.
    EXPECT_EQ(OrderItemId(0), 1);
    EXPECT_EQ(OrderItemId(9), 19);
    EXPECT_EQ(OrderPlace(10), 0);
    EXPECT_EQ(OrderPlace(19), 9);
}

TEST(HomeOptionsPageRules, ADirectionPairIsAChoiceOfAtMostOne)
{
    using namespace HomeOptionsPageRules;
    SettingsData s{};
    s.homeDir[2] = -1;
    // Toggle 1 stands for +1 and toggle 0 for -1. Both live in one number, so turning one on
    // replaces the other in the same step, and turning it off leaves 0.
    EXPECT_EQ(ChooseDirection(s, 2, 1, true), 1);
    EXPECT_EQ(s.homeDir[2], 1);
    EXPECT_EQ(ChooseDirection(s, 2, 1, false), 0);
    EXPECT_EQ(ChooseDirection(s, 2, 0, true), -1);
    EXPECT_EQ(ChooseDirection(s, 2, 0, false), 0);
    s.homeDir[8] = 1;
    // An unknown toggle returns the stored direction as it is, so the caller can still show the
    // result.
    EXPECT_EQ(ChooseDirection(s, 8, 5, true), 1); // no such toggle: unchanged
}

TEST(MeasureOptionsPageRules, EveryRow)
{
    using namespace MeasureOptionsPageRules;
    // The probe size and the safe distances stop at 0, while the sensor position and size Z may be
    // negative: -0.1 inch is stored as -2.54. A stored safe Z of 3 shows as 3 / 25.4, about 0.1181
    // inch.
    RunTable({
        {"probe size", Measure(kProbeSizeXY), kMm, 2, 2, -1, 0},
        {"probe size, inch", Measure(kProbeSizeXY), kInch, 25.4, 1, 0.5, 12.7},
        {"safe Z, inch 3 shows 0.1181", Measure(kSafeZ), kInch, 3, 3 / 25.4, 1, 25.4},
        {"safe Z never below 0", Measure(kSafeZ), kMm, -3, 0, -3, 0},
        {"safe XY", Measure(kSafeXY), kMm, 10, 10, 2e6, 1000000},
        {"sensor X, inch", Measure(kSensorX), kInch, -25.4, -1, -2, -50.8},
        {"sensor Y", Measure(kSensorY), kMm, 5, 5, -5, -5},
        {"sensor Z, inch", Measure(kSensorZ), kInch, 254, 10, 1, 25.4},
        {"size Z takes negative values", Measure(kSizeZ), kMm, 1.6, 1.6, -1000000, -1000000},
        {"size Z clamp", Measure(kSizeZ), kMm, -5e6, -1000000, -5e6, -1000000},
        {"size Z, inch", Measure(kSizeZ), kInch, 1.27, 0.05, -0.1, -2.54},
    });
    // A pin's id is 1000 plus its number, and 0 or a negative pin gives id 1 for "none". These ids
    // differ from those of the input/output pages, which start at 10, so the two sets of
    // conversions cannot be mixed.
    EXPECT_EQ(PinItemId(3), 1003);
    EXPECT_EQ(PinItemId(0), 1);
    EXPECT_EQ(PinItemId(-2), 1);
    EXPECT_EQ(PinItemId(9), 1009); // no such item: the box shows none
    EXPECT_EQ(PinOfItem(1), 0);
    EXPECT_EQ(PinOfItem(1008), 8);
}

TEST(MotionProgramRows, ValuesAtAndBeyondTheRangeAndNoNumbers)
{
    const double strange[] = {kNaN, kInf, -kInf, 1e300, -1e300, 4e9, -4e9, 0.0};
    for (const SliderRow* row : AllRows()) {
        for (int units : {kMm, kInch}) {
            for (double value : strange) {
                SettingsData s{};
                s.units = units;
                // A whole row cannot hold these values: casting NaN, an infinity or 4e9 to int32_t
                // is undefined. Such a row gets 0 for the first two and at most 2e9 either way for
                // the rest, which still lies beyond its range.
                if (row->real != nullptr)
                    row->real(s) = value;
                else
                    row->integer(s) = static_cast<int32_t>(std::isfinite(value) ? std::clamp(value, -2e9, 2e9) : 0);
                // Whatever is stored, the row must show a finite number within its limits, since a
                // slider cannot stand at NaN.
                const double shown = MotionProgramRows::ShownValue(*row, s);
                EXPECT_TRUE(std::isfinite(shown)) << row->caption << " " << value;
                EXPECT_GE(shown, row->range.min) << row->caption << " " << value;
                EXPECT_LE(shown, row->range.max) << row->caption << " " << value;

                // An entry that is no number stores nothing.
                const double before = MotionProgramRows::StoredValue(*row, s);
                EXPECT_FALSE(MotionProgramRows::Store(*row, s, kNaN));
                const double after = MotionProgramRows::StoredValue(*row, s);
                // The setting itself may hold NaN here, which is unequal to itself, so "unchanged"
                // needs the separate isnan branch.
                EXPECT_TRUE((std::isnan(before) && std::isnan(after)) || before == after) << row->caption;

                // Any number stores the value the range allows, never NaN.
                ASSERT_TRUE(MotionProgramRows::Store(*row, s, value == value ? value : 0.0));
                // Infinity counts as a number and is clamped, so what is stored must be finite for
                // each value in the list. NaN was replaced by 0 in the call above.
                const double stored = MotionProgramRows::StoredValue(*row, s);
                EXPECT_TRUE(std::isfinite(stored)) << row->caption << " " << value;
                // ToShown converts the stored value back so that it can be held against the limits
                // of the unit shown. The 1e-9 allows for rounding on the way there and back.
                const double shownBack = MotionProgramRows::ToShown(*row, stored, units == kInch);
                EXPECT_GE(shownBack, row->range.min - 1e-9) << row->caption << " " << value;
                EXPECT_LE(shownBack, row->range.max + 1e-9) << row->caption << " " << value;
                // The floor is in the unit of the setting, not the one shown, so it is compared
                // with the stored value in both modes and without a tolerance.
                EXPECT_GE(stored, row->floor) << row->caption;
            }
        }
    }
}

TEST(MotionProgramRows, AFieldMinimumOffTheGridMovesOntoIt)
{
    // The speeds: 0.001 with an interval of 0.01 would make 100 snap to 100.001.
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldMinimum(*Options(ProgramOptionsPageRules::kTraverse)), 0.0);
    // A minimum that already is a multiple of its interval stays where it is, as do the negative
    // and the whole ones below.
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldMinimum(*Advanced(MotionAdvancedPageRules::kCycleTime)), 0.001);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldMinimum(*Advanced(MotionAdvancedPageRules::kMotionEngineBuffer)), 32);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldMinimum(*Advanced(MotionAdvancedPageRules::kCurveTolerance)), 0.0001);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldMinimum(*Measure(MeasureOptionsPageRules::kSizeZ)), -1000000);
    // The move onto the grid may only go down. A field minimum above the row's own would make the
    // least permitted value impossible to reach; an entry in the small gap below is raised again
    // by Store.
    for (const SliderRow* row : AllRows())
        EXPECT_LE(MotionProgramRows::FieldMinimum(*row), row->range.min) << row->caption;
}

TEST(MotionProgramRows, ADefaultIsGivenInTheUnitShown)
{
    // The reference stays valid because RowRule refers to a lasting row, not to a temporary.
    const SliderRow& traverse = *Options(ProgramOptionsPageRules::kTraverse);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(traverse, false), 2400);
    // 2400 mm/min is about 94.49 in/min. The ABC and spindle defaults below keep their number in
    // inch mode.
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(traverse, true), 2400 / 25.4);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(*Options(ProgramOptionsPageRules::kTraverseABC), true), 2400);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(*Options(ProgramOptionsPageRules::kSpindle), true), 24000);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(*Advanced(MotionAdvancedPageRules::kCurveTolerance), true),
                     0.05 / 25.4);
    // The default is in degrees, as shown: 135 corresponds to the 3 * pi / 4 radians that the
    // blend table stores.
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(MotionBlendPageRules::BreakAngle(0), true), 135);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(MotionBlendPageRules::BlendTolerance(1), true), 1.5);
    EXPECT_DOUBLE_EQ(MotionProgramRows::FieldDefault(*Measure(MeasureOptionsPageRules::kSizeZ), true), 1.6 / 25.4);
}
