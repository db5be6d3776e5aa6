#pragma once
// "Set/Program Options:Measure": the input pins of the two sensors, the
// probe's size and safe distances, the fixed sensor's position and the
// movable sensor's size Z. Every number is a length.
#include "settings_ui/pages/rules/MotionProgramRows.h"

namespace MeasureOptionsPageRules {

inline constexpr int kSliderWidth = 120;
inline constexpr int kPinBoxWidth = 80;

// The pin boxes: "---" is item 1 (none), "1" .. "8" items 1001 .. 1008.
inline constexpr int kNoPinId = 1;
inline constexpr int kFirstPinId = 1001;
inline constexpr int kPinCount = 8;
// The item a stored pin selects: pin + 1000 above 0 (no item above 8), else 1.
int PinItemId(int pin);
// The pin of a chosen item: 0 for an id up to 1000, else id - 1000.
int PinOfItem(int itemId);

enum Row { kProbeSizeXY, kSafeZ, kSafeXY, kSensorX, kSensorY, kSensorZ, kSizeZ, kRowCount };
const MotionProgramRows::SliderRow& RowRule(int row);

} // namespace MeasureOptionsPageRules
