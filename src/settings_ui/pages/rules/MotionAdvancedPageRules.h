#pragma once
// "Set/Motion:Advanced": the controller's cycle time, the buffers, the
// packet size, the planner's read-ahead and the curve tolerance. Counts and
// times are never converted; the curve tolerance is a length.
#include "settings_ui/pages/rules/MotionProgramRows.h"

namespace MotionAdvancedPageRules {

enum Row { kCycleTime, kMotionEngineBuffer, kDeviceBuffer, kDeviceMaxPacket, kReadAhead, kCurveTolerance, kRowCount };

inline constexpr int kSliderWidth = 150;
inline constexpr double kCycleTimeFloor = 0.001;
inline constexpr double kCurveToleranceFloor = 0.0001;

// The row's rule, in row order (a separator stands between the packet and
// the read-ahead).
const MotionProgramRows::SliderRow& RowRule(int row);

} // namespace MotionAdvancedPageRules
