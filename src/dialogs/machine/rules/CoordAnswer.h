#pragma once
// The target coordinates dialog without its window: the "Copy From"
// sources, display units, and the eighteen named parameters its OK writes
// into the machine interpreter ("_coord_x_dlg" .. "_coord_w_dlg" in
// millimetres and degrees, "_coord_x_en_dlg" .. "_coord_w_en_dlg" 0 or 1),
// which the "To ..." command scripts read after the dialog has closed.
#include "core/AxisVector.h"

#include <array>
#include <optional>
#include <string>

namespace Interpreter {
class NamedParamMap;
class UtilsCls;
} // namespace Interpreter

namespace CoordAnswer {

using Values = std::array<double, 9>; // X Y Z A B C U V W
using Ticks = std::array<bool, 9>;

enum Source : int {
    kZero = 1,
    kAbsolutePosition = 2,
    kWorkPosition = 3,
    kWorkOffset = 4,
    kProgramExtents = 5,
    kProgramCenter = 6,
    kProgramLine = 7,
};
inline constexpr int kFirstSource = kZero;
inline constexpr int kLastSource = kProgramLine;

// The translation key of a source's item; null for another id.
const char* SourceKey(int source);

// The names of the value and enable parameters of axis 0 .. 8.
std::string ValueParameter(int axis);
std::string EnableParameter(int axis);

// What the sources read, each in machine coordinates unless said otherwise.
struct Inputs {
    AxisVector machine = AxisVector{}.SetUnset();    // the machine position
    AxisVector workOffset = AxisVector{}.SetUnset(); // the G92 offset
    bool hasPreview = false;                         // a loaded preview and a listing exist
    AxisVector extentMin{}, extentMax{};             // the preview's feed extents
    AxisVector line = AxisVector{}.SetUnset();       // the selected line's position, as it is
};

// Whether the item of a source is offered: 1 to 4 always, 5 and 6 with a
// preview, 7 also only when the line's position has all nine axes set.
bool IsOffered(int source, const Inputs& inputs);

// The nine values a source gives in display units (inches for the linear
// axes when inch is set); nothing when the source is unknown, needs a
// preview that is not there, or any axis is unset. utils converts machine
// positions to work coordinates with the program transformation applied.
std::optional<Values> ValuesOf(int source, const Inputs& inputs, const Interpreter::UtilsCls& utils, bool inch);

// Writes the answer: the shown values back in millimetres and degrees, then
// the ticks as 1 or 0.
void Write(Interpreter::NamedParamMap& parameters, const Values& shown, const Ticks& ticks, bool inch);

} // namespace CoordAnswer
