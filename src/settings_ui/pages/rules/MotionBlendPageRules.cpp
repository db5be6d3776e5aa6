/*
 * Supplies the slider rows of the blend page and stores its backlash choice. Each per-group
 * function keeps one static table indexed by axis group, and the three entries of a table differ
 * only in the array element they edit and, for the tolerance, in conversion and unit. The rows are
 * shared constants; only the settings record passed to an accessor or to ChooseBacklash changes.
 */
#include "settings_ui/pages/rules/MotionBlendPageRules.h"

namespace MotionBlendPageRules {

using MotionProgramRows::Conversion;
using MotionProgramRows::kNoFloor;
using MotionProgramRows::SliderRow;

namespace {

// The limits apply to the number shown, so the same 100 allows 100 mm, 100 in or 100 degrees
// depending on the row's conversion.
constexpr MotionProgramRows::Range kToleranceRange = {0, 100, 0.0001, 1, 10, 1.5};
constexpr MotionProgramRows::Range kJoinRange = {0, 180, 1, 1, 180, 0};
// Both angle ranges are in degrees, although the fields hold radians: the default of 135 is shown
// without conversion.
constexpr MotionProgramRows::Range kBreakRange = {0, 180, 1, 1, 180, 135};

} // namespace

const SliderRow& CamTolerance()
{
    // The interval is ten times finer than that of the blend tolerances, so this row cannot share
    // kToleranceRange.
    static const SliderRow row = {"CAM Tolerance", {0, 100, 0.00001, 1, 10, 0.001}, Conversion::Length, kNoFloor,
                                  [](SettingsData& s) -> double& { return s.motionCAMTolerance; }, nullptr, true, ""};
    return row;
}

const SliderRow& BlendTolerance(int group)
{
    // Group 1 (ABC) must stay at Conversion::None: as a length, a tolerance of 2.54 degrees would
    // show as 0.1 in inch mode.
    static const SliderRow rows[kGroupCount] = {
        {"Blend Tolerance", kToleranceRange, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionBlendTolerance[0]; }, nullptr, true, ""},
        {"Blend Tolerance", kToleranceRange, Conversion::None, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionBlendTolerance[1]; }, nullptr, false, "\xc2\xb0"},
        {"Blend Tolerance", kToleranceRange, Conversion::Length, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionBlendTolerance[2]; }, nullptr, true, ""},
    };
    return rows[group];
}

const SliderRow& JoinAngle(int group)
{
    // A shown 90 is stored as 90 / 180 * pi, about 1.5708.
    static const SliderRow rows[kGroupCount] = {
        {"Join Angle", kJoinRange, Conversion::Angle, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionJoinAngle[0]; }},
        {"Join Angle", kJoinRange, Conversion::Angle, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionJoinAngle[1]; }},
        {"Join Angle", kJoinRange, Conversion::Angle, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionJoinAngle[2]; }},
    };
    return rows[group];
}

const SliderRow& BreakAngle(int group)
{
    static const SliderRow rows[kGroupCount] = {
        {"Break Angle", kBreakRange, Conversion::Angle, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionBreakAngle[0]; }, nullptr, false, "\xc2\xb0"},
        {"Break Angle", kBreakRange, Conversion::Angle, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionBreakAngle[1]; }, nullptr, false, "\xc2\xb0"},
        {"Break Angle", kBreakRange, Conversion::Angle, kNoFloor,
         [](SettingsData& s) -> double& { return s.motionBreakAngle[2]; }, nullptr, false, "\xc2\xb0"},
    };
    return rows[group];
}

bool ChooseBacklash(SettingsData& settings, int index, bool on)
{
    // The index is checked before the write, so motionBlendBacklash receives only 0 to 2 from
    // here. Without the test of on, a report that the former option went off could overwrite the
    // new choice.
    if (!on || index < 0 || index >= kBacklashOptions)
        return false;
    settings.motionBlendBacklash = index;
    return true;
}

} // namespace MotionBlendPageRules
