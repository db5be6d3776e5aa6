/*
 * Holds the constant rows that tie each advanced motion setting to its field, range, conversion
 * and floor. A row names either a double field or an int field and leaves the other accessor null,
 * which is how the shared store code knows what to write.
 */
#include "settings_ui/pages/rules/MotionAdvancedPageRules.h"

namespace MotionAdvancedPageRules {

using MotionProgramRows::Conversion;
using MotionProgramRows::SliderRow;

const SliderRow& RowRule(int row)
{
    // Entries follow enum Row, and row must lie within 0 to kRowCount - 1. The int rows drop the
    // fraction only after the range limit: for Read Ahead, 1.5 is first raised to 2, and 2.9 is
    // stored as 2.
    static const SliderRow kRows[kRowCount] = {
        {"Cycle Time", {0.001, 0.5, 0.001, 0.001, 0.5, 0.001}, Conversion::None, kCycleTimeFloor,
         [](SettingsData& s) -> double& { return s.cycleTime; }, nullptr, false, "sec"},
        {"Motion Engine Buffer", {32, 1048576, 1, 256, 32768, 131072}, Conversion::None, MotionProgramRows::kNoFloor,
         nullptr, [](SettingsData& s) -> int32_t& { return s.motionEngineBuffer; }},
        {"Device Buffer", {4, 128, 1, 1, 128, 128}, Conversion::None, MotionProgramRows::kNoFloor, nullptr,
         [](SettingsData& s) -> int32_t& { return s.deviceBuffer; }},
        {"Device Max Packet", {1, 20, 1, 1, 20, 5}, Conversion::None, MotionProgramRows::kNoFloor, nullptr,
         [](SettingsData& s) -> int32_t& { return s.deviceMaxPacket; }},
        {"Read Ahead", {2, 10000, 1, 10, 1000, 500}, Conversion::None, MotionProgramRows::kNoFloor, nullptr,
         [](SettingsData& s) -> int32_t& { return s.readAhead; }},
        {"Curve Tolerance", {0.0001, 100, 0.0001, 0.1, 2, 0.05}, Conversion::Length, kCurveToleranceFloor,
         [](SettingsData& s) -> double& { return s.curveTolerance; }, nullptr, true, ""},
    };
    return kRows[row];
}

} // namespace MotionAdvancedPageRules
