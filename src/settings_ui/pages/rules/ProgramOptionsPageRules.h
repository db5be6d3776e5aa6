#pragma once
// "Set/Program Options": the program speeds (stored per minute: linear ones
// in millimetres, shown in inches with units 1; the rotary traverse in
// degrees and the spindle in revolutions, never converted), the folders
// searched for subprograms and the programs G-code may start.
#include "settings_ui/pages/rules/MotionProgramRows.h"

namespace ProgramOptionsPageRules {

enum Row { kTraverse, kTraverseABC, kFeed, kHome, kProbe, kSpindle, kRowCount };

inline constexpr int kSliderWidth = 150;
inline constexpr double kSpeedFloor = 0.0001; // rows 1 to 5 after the store
inline constexpr int kFoldersMax = 5199;      // the record's 5200 less the terminator
inline constexpr int kWhitelistMax = 1039;    // 1040 less the terminator
inline constexpr int kTextHeight = 80;

// The row's rule (a separator stands before the spindle speed).
const MotionProgramRows::SliderRow& RowRule(int row);

} // namespace ProgramOptionsPageRules
