#pragma once
// The shift dialog's "Copy From" choices: shifts that move the program's
// extents or their centre to zero, to the machine position or to the
// position of the selected program line.
#include "core/AxisVector.h"

#include <optional>

namespace Interpreter {
class UtilsCls;
}

namespace ShiftSources {

enum Choice : int {
    kZero = 1,
    kExtentsToZero = 2,
    kExtentsToPosition = 3,
    kExtentsToLine = 4,
    kCenterToZero = 5,
    kCenterToPosition = 6,
    kCenterToLine = 7,
};
inline constexpr int kFirstChoice = kZero;
inline constexpr int kLastChoice = kCenterToLine;

// The translation key of a choice's item; null for another id.
const char* ItemKey(int choice);

// What the choices start from, each present or not.
struct Inputs {
    bool hasExtents = false;
    AxisVector extentMin{}, extentMax{}; // the preview's feed extents
    bool hasPosition = false;
    AxisVector position{};               // the machine position
    bool hasLine = false;
    AxisVector line{};                   // the selected line's position
};

// The extents and the machine position converted to work coordinates
// (through the inverse transformation and every offset of the modal state);
// the line's position stays as it is.
Inputs ToWork(const Inputs& machine, const Interpreter::UtilsCls& utils);

// The shift (millimetres) of a choice; nothing when the choice is unknown or
// an input it needs is missing or has an unset component.
std::optional<Vec3> ShiftFor(int choice, const Inputs& inputs);

} // namespace ShiftSources
