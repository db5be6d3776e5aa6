#pragma once
// The planar part of the program transformation as the matrix dialog shows
// it (x' = A0.x + B0.y + C0, y' = A1.x + B1.y + C1), its G10 L3 line, and
// the switches M55 and M56 as the dialogs flip them.
#include "dialogs/transform/rules/TransformSteps.h"

#include <array>

namespace Interpreter {
class InterpCls;
}

namespace MatrixEdit {

// A0, B0, C0, A1, B1, C1: matrix elements 0, 1, 3, 4, 5, 7.
using PlanarValues = std::array<double, 6>;

PlanarValues FromMatrix(const Matrix4& m);
// 1, 0, 0, 0, 1, 0.
PlanarValues Identity();

// Replaces the matrix by the six values (Transformation::SetMatrix: the
// undo list emptied, no step made). Checked first: values that are not
// finite, or a map without an inverse, are refused with a message and
// leave the matrix and the undo list as they were.
TransformSteps::Outcome Apply(Interpreter::Transformation& t, const PlanarValues& values);

// "G10 L3 D" A0 " E" B0 " F" C0 " I" A1 " J" B1 " K" C1, each with four
// decimals.
juce::String G10L3Text(const PlanarValues& values);

// Flips the transformation switch (M55) or the warp switch (M56) of interp
// through its executor, as the G-code does; returns the new state (1 on).
int ToggleTransformationSwitch(Interpreter::InterpCls& interp);
int ToggleWarpSwitch(Interpreter::InterpCls& interp);

} // namespace MatrixEdit
