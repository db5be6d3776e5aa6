#pragma once
// "Set/Motion:Blend": the CAM tolerance, how backlash is treated while
// blending, and per axis group (XYZ, ABC, UVW) the blend tolerance with the
// join and break angles. The XYZ and UVW tolerances and the CAM tolerance
// are lengths; the ABC tolerance is in degrees and never converted; the
// angles are kept in radians and shown in degrees.
#include "settings_ui/pages/rules/MotionProgramRows.h"

namespace MotionBlendPageRules {

inline constexpr int kGroupCount = 3;
inline constexpr const char* kGroupNames[kGroupCount] = {"XYZ", "ABC", "UVW"};
inline constexpr int kSliderWidth = 150;
inline constexpr int kBacklashColumn = 90;
inline constexpr int kBacklashOptions = 3; // Disable, Precise, Loose

const MotionProgramRows::SliderRow& CamTolerance();
const MotionProgramRows::SliderRow& BlendTolerance(int group);
const MotionProgramRows::SliderRow& JoinAngle(int group);
const MotionProgramRows::SliderRow& BreakAngle(int group);

// A click on option index of the Blend Backlash choice: an option turned on
// stores its index; "off" reports and other indexes change nothing. True
// when it stored.
bool ChooseBacklash(SettingsData& settings, int index, bool on);

} // namespace MotionBlendPageRules
