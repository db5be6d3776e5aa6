#pragma once
// "Set/Program Options:Home": per axis its place in the home order, its
// home direction and its home position, and the home switch hysteresis.
// Axes 0..8 are X Y Z A B C U V W; the positions of A, B and C are degrees
// and never converted.
#include "settings_ui/pages/rules/MotionProgramRows.h"

namespace HomeOptionsPageRules {

inline constexpr int kAxisCount = 9;
inline constexpr int kHysteresisWidth = 120;

// The order boxes: "---" is item 1 (place 0), "1" .. "9" items 11 .. 19.
inline constexpr int kNoPlaceId = 1;
inline constexpr int kFirstPlaceId = 11;
inline constexpr int kPlaceCount = 9;
// The item a stored place selects: 1 for 0, else place + 10 (no item for a
// place outside 1..9: the box shows no selection).
int OrderItemId(int place);
// The place of a chosen item: 0 for an id up to 10, else id - 10.
int OrderPlace(int itemId);
// Item itemId chosen for axis: a place that another axis (or this one)
// already holds is refused and the axis gets none. Stores the place and
// answers it (0 when the box must go back to "---").
int ChooseOrder(SettingsData& settings, int axis, int itemId);

// The direction toggles of a pair: index 0 "-", 1 "+". A toggle turned off
// leaves no direction (0); "+" on gives 1, "-" on gives -1. Answers the
// direction stored (the toggles then show it: "-" on for -1, "+" for 1).
int ChooseDirection(SettingsData& settings, int axis, int index, bool on);

// The position of axis (a length for X Y Z U V W, degrees for A B C).
const MotionProgramRows::SliderRow& Position(int axis);
const MotionProgramRows::SliderRow& Hysteresis();

} // namespace HomeOptionsPageRules
