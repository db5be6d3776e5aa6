/*
 * Holds the constant rows for the program speeds, each tying a caption, range, unit and floor to
 * one double field of the settings record.
 */
#include "settings_ui/pages/rules/ProgramOptionsPageRules.h"

namespace ProgramOptionsPageRules {

using MotionProgramRows::Conversion;
using MotionProgramRows::SliderRow;

const SliderRow& RowRule(int row)
{
    // Entries follow enum Row, and the index is not checked. The minimum of 0.001 is off the 0.01
    // grid, so FieldMinimum gives 0 for the speed rows and a typed 100 stays 100; Store still
    // raises 0 to 0.001. The spindle row starts at 0 without a floor, so 0 can be stored there. In
    // inch mode a feed of 100 in/min is stored as 2540.
    static const SliderRow kRows[kRowCount] = {
        {"Traverse Speed", {0.001, 1000000, 0.01, 1, 2500, 2400}, Conversion::Length, kSpeedFloor,
         [](SettingsData& s) -> double& { return s.speedTraverse; }, nullptr, true, "/min"},
        {"Traverse Speed ABC", {0.001, 1000000, 0.01, 1, 2500, 2400}, Conversion::None, kSpeedFloor,
         [](SettingsData& s) -> double& { return s.speedTraverseABC; }, nullptr, false, "\xc2\xb0/min"},
        {"Feed Speed", {0.001, 1000000, 0.01, 1, 2500, 2100}, Conversion::Length, kSpeedFloor,
         [](SettingsData& s) -> double& { return s.speedFeed; }, nullptr, true, "/min"},
        {"Home Speed", {0.001, 1000000, 0.01, 1, 2500, 100}, Conversion::Length, kSpeedFloor,
         [](SettingsData& s) -> double& { return s.speedHome; }, nullptr, true, "/min"},
        {"Probe Speed", {0.001, 1000000, 0.01, 1, 2500, 100}, Conversion::Length, kSpeedFloor,
         [](SettingsData& s) -> double& { return s.speedProbe; }, nullptr, true, "/min"},
        {"Spindle Speed", {0, 1000000, 0.01, 1, 10000, 24000}, Conversion::None, MotionProgramRows::kNoFloor,
         [](SettingsData& s) -> double& { return s.speedSpindle; }, nullptr, false, "RPM"},
    };
    return kRows[row];
}

} // namespace ProgramOptionsPageRules
