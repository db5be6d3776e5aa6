/*
 * Builds 4x4 step matrices and applies them to a program transformation, reporting the result as
 * an Outcome. Mirror, Rotate and Shift go through Compose, which tries the product on a scratch
 * matrix before the transformation records the step. Scale makes the same trial itself, because it
 * hands its factors to AddScale instead of a matrix. The matrices are row-major, with the
 * translation in elements 3, 7 and 11.
 */
#include "dialogs/transform/rules/TransformSteps.h"

#include <algorithm>
#include <cmath>

namespace TransformSteps {

namespace {

constexpr double kPi = 3.141592653589793;

bool AllFinite(const Matrix4& m)
{
    return std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
}

juce::String NotANumberText()
{
    return "The values must be numbers; the transformation was left as it was.";
}

} // namespace

juce::String SingularText()
{
    return "The resulting transformation cannot be inverted; it was left as it was.";
}

Matrix4 MirrorMatrix(bool x, bool y, bool z)
{
    Matrix4 m = IdentityMatrix4();
    m[0] = x ? -1.0 : 1.0;
    m[5] = y ? -1.0 : 1.0;
    m[10] = z ? -1.0 : 1.0;
    return m;
}

Matrix4 RotationMatrix(double degrees)
{
    // For 90 degrees m[1] is -1 and m[4] is 1, so (1, 0) goes to (0, 1). The cosine comes out near
    // 6e-17, not exactly 0.
    const double r = degrees * kPi / 180.0;
    Matrix4 m = IdentityMatrix4();
    m[0] = std::cos(r);
    m[1] = -std::sin(r);
    m[4] = std::sin(r);
    m[5] = std::cos(r);
    return m;
}

Matrix4 ScaleMatrix(double x, double y, double z)
{
    Matrix4 m = IdentityMatrix4();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

Matrix4 ShiftMatrix(double x, double y, double z)
{
    Matrix4 m = IdentityMatrix4();
    m[3] = x;
    m[7] = y;
    m[11] = z;
    return m;
}

Outcome Compose(Interpreter::Transformation& t, const Matrix4& step)
{
    // Needed here as well as in the callers, since a matrix can be passed in directly.
    if (!AllFinite(step))
        return Outcome::Refuse(NotANumberText());
    // Checked first so that a refused step leaves the undo list alone.
    Matrix4 inverse;
    if (!InvertMatrix4(MultiplyMatrix4(step, t.matrix), inverse))
        return Outcome::Refuse(SingularText());
    return t.ComposeStep(step) ? Outcome::Changed() : Outcome::Refuse(SingularText());
}

Outcome Mirror(Interpreter::Transformation& t, bool x, bool y, bool z)
{
    // Without this an identity step would land on the undo list.
    if (!x && !y && !z)
        return Outcome::Unchanged();
    return Compose(t, MirrorMatrix(x, y, z));
}

Outcome Rotate(Interpreter::Transformation& t, double degrees)
{
    if (!std::isfinite(degrees))
        return Outcome::Refuse(NotANumberText());
    return Compose(t, RotationMatrix(degrees));
}

Outcome Scale(Interpreter::Transformation& t, double x, double y, double z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return Outcome::Refuse(NotANumberText());
    // An exact comparison: a factor of 1.0000001 still counts as a step.
    if (x == 1.0 && y == 1.0 && z == 1.0)
        return Outcome::Unchanged();
    Matrix4 inverse;
    // A factor of 0 flattens an axis and is refused here, while a negative factor has an inverse
    // and mirrors that axis.
    if (!InvertMatrix4(MultiplyMatrix4(ScaleMatrix(x, y, z), t.matrix), inverse))
        return Outcome::Refuse(SingularText());
    return t.AddScale(x, y, z) ? Outcome::Changed() : Outcome::Refuse(SingularText());
}

Outcome Shift(Interpreter::Transformation& t, double x, double y, double z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return Outcome::Refuse(NotANumberText());
    if (x == 0.0 && y == 0.0 && z == 0.0)
        return Outcome::Unchanged();
    return Compose(t, ShiftMatrix(x, y, z));
}

} // namespace TransformSteps
