/*
 * Maps sensor input pins to choice-box item ids and back, and supplies the slider rows for the
 * probe and sensor lengths. Both pin functions use the same offset of 1000, so a positive pin
 * survives the round trip, and no pin shares an id with the "---" item. The rows are constant data
 * whose accessors point into whatever settings record the caller passes.
 */
#include "settings_ui/pages/rules/MeasureOptionsPageRules.h"

namespace MeasureOptionsPageRules {

using MotionProgramRows::Conversion;
using MotionProgramRows::kNoFloor;
using MotionProgramRows::SliderRow;

int PinItemId(int pin)
{
    // Pin 3 becomes item 1003, while 0 and negative pins select "---".
    return pin > 0 ? pin + 1000 : kNoPinId;
}

int PinOfItem(int itemId)
{
    // Item 1 ("---") falls under the limit and gives pin 0; item 1008 gives pin 8.
    return itemId <= 1000 ? 0 : itemId - 1000;
}

const SliderRow& RowRule(int row)
{
    // The entries must stand in the order of enum Row, since the index is used unchecked. X, Y and
    // Z leave the unit members at their defaults, so UnitLabel returns an empty text for them.
    static const SliderRow kRows[kRowCount] = {
        {"Probe Size XY", {0, 1000000, 0.0001, 1, 1000, 0}, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.probeSensorSizeXY; }, nullptr, true, ""},
        {"Safe Z Distance", {0, 1000000, 0.0001, 1, 1000, 3}, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.probeSensorDistZ; }, nullptr, true, ""},
        {"Safe XY Distance", {0, 1000000, 0.0001, 1, 1000, 10}, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.probeSensorDistXY; }, nullptr, true, ""},
        {"X", {-1000000, 1000000, 0.0001, 1, 1000, 0}, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.probeSensorPos[0]; }},
        {"Y", {-1000000, 1000000, 0.0001, 1, 1000, 0}, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.probeSensorPos[1]; }},
        {"Z", {-1000000, 1000000, 0.0001, 1, 1000, 0}, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.probeSensorPos[2]; }},
        {"Size Z", {-1000000, 1000000, 0.0001, 1, 1000, 1.6}, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.probeSensorSizeZ; }, nullptr, true, ""},
    };
    return kRows[row];
}

} // namespace MeasureOptionsPageRules
