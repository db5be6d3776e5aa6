#pragma once
// The shift dialog's "Copy From" choices: shifts that move the program's
// extents or their centre to the work zero, to the machine position or to
// the position of the selected program line.
//
// A shift step is added after the whole transformation (M <- T.M), so it
// moves the points the preview shows: machine coordinates, with every step
// made so far. Every input is taken in those coordinates, so the chosen
// point ends where it was asked to, whatever steps came before.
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

// What the choices start from, each present or not, all in machine
// coordinates.
struct Inputs {
    bool hasExtents = false;
    AxisVector extentMin{}, extentMax{}; // the preview's feed extents
    bool hasPosition = false;
    AxisVector position{};               // the machine position
    bool hasLine = false;
    AxisVector line{};                   // the selected line's tool-path position
    AxisVector workZero{};               // where "zero" is (WorkZero)
};

// The machine position of the work origin: every offset of the modal state
// applied to the work point zero, without the program transformation (the
// point a program's zero is cut at before any step).
AxisVector WorkZero(const Interpreter::UtilsCls& utils);

// The shift (millimetres) of a choice; nothing when the choice is unknown or
// an input it needs is missing or has an unset component.
std::optional<Vec3> ShiftFor(int choice, const Inputs& inputs);

} // namespace ShiftSources
