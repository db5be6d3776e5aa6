#pragma once
// The steps the mirror, rotate, scale, shift, matrix and point-pair dialogs
// make of the program transformation, as plain functions over an
// Interpreter::Transformation (the dialogs pass theInterp's; tests their
// own). A step composes its matrix S after the current one (M <- S.M) and
// pushes the state before it onto the undo list; a step that would leave
// the matrix without an inverse, or that is given a value that is not a
// finite number, is refused with a message and changes nothing.
#include "interpreter/exec/Transformation.h"

#include <juce_core/juce_core.h>

namespace TransformSteps {

// What an edit did: whether the transformation changed, and the message of
// a refused edit (empty when there was none).
struct Outcome {
    bool changed = false;
    juce::String error;

    bool Refused() const { return error.isNotEmpty(); }
    static Outcome Changed() { return {true, {}}; }
    static Outcome Unchanged() { return {false, {}}; }
    static Outcome Refuse(const juce::String& why) { return {false, why}; }
};

// The message of a step whose result has no inverse.
juce::String SingularText();

// diag(-1 for each axis set, else 1; 1).
Matrix4 MirrorMatrix(bool x, bool y, bool z);
// The rotation about Z by degrees, counter-clockwise seen from +Z.
Matrix4 RotationMatrix(double degrees);
// diag(x, y, z, 1).
Matrix4 ScaleMatrix(double x, double y, double z);
// The translation by (x, y, z).
Matrix4 ShiftMatrix(double x, double y, double z);

// One step with S; refused when S holds a value that is not finite or the
// product has no inverse.
Outcome Compose(Interpreter::Transformation& t, const Matrix4& step);

// No axis: no step. Otherwise the mirror step.
Outcome Mirror(Interpreter::Transformation& t, bool x, bool y, bool z);
// Always a step, also for 0 degrees.
Outcome Rotate(Interpreter::Transformation& t, double degrees);
// No step when all three factors are exactly 1 (Transformation::AddScale).
Outcome Scale(Interpreter::Transformation& t, double x, double y, double z);
// Millimetres; no step when all three are 0.
Outcome Shift(Interpreter::Transformation& t, double x, double y, double z);

} // namespace TransformSteps
