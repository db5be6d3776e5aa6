/*
 * Moves the six planar values between the dialog, the 4x4 matrix and a G10 L3 line, and flips the
 * two switches through the interpreter's executor. Apply makes its checks before it touches the
 * transformation, so a refused matrix costs no undo steps.
 */
#include "dialogs/transform/rules/MatrixEdit.h"

#include "dialogs/transform/rules/DialogText.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/CmdData.h"

#include <cmath>

namespace MatrixEdit {

PlanarValues FromMatrix(const Matrix4& m)
{
    return {m[0], m[1], m[3], m[4], m[5], m[7]};
}

PlanarValues Identity()
{
    return {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
}

TransformSteps::Outcome Apply(Interpreter::Transformation& t, const PlanarValues& v)
{
    for (const double value : v)
        if (!std::isfinite(value))
            return TransformSteps::Outcome::Refuse("The matrix values must be numbers; the transformation was left as it was.");
    // The six values sit in an otherwise unit matrix, so Z passes through and only A0*B1 - B0*A1
    // decides whether an inverse exists. For 1, 2, 0, 2, 4, 0 that is 1*4 - 2*2 = 0, which is
    // refused.
    const Matrix4 planar = {v[0], v[1], 0.0, v[2], v[3], v[4], 0.0, v[5], 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    Matrix4 inverse;
    if (!InvertMatrix4(planar, inverse))
        return TransformSteps::Outcome::Refuse(
            "This matrix cannot be inverted (it maps the plane onto a line or a point); the transformation and "
            "its undo steps were left as they were.");
    if (!t.SetMatrix(v[0], v[1], v[2], v[3], v[4], v[5]))
        return TransformSteps::Outcome::Refuse(TransformSteps::SingularText());
    return TransformSteps::Outcome::Changed();
}

juce::String G10L3Text(const PlanarValues& v)
{
    static const char* const kLetters[6] = {" D", " E", " F", " I", " J", " K"};
    juce::String text = "G10 L3";
    // The letters follow the order of PlanarValues. The identity gives "G10 L3 D1.0000 E0.0000
    // F0.0000 I0.0000 J1.0000 K0.0000".
    for (int i = 0; i < 6; ++i)
        text << kLetters[i] << DialogText::Fixed(v[static_cast<std::size_t>(i)], 4);
    return text;
}

namespace {

int ToggleSwitch(Interpreter::InterpCls& interp, int32_t type, int32_t current)
{
    // A state other than 1 counts as off and is switched to 1.
    const int32_t value = current == 1 ? 0 : 1;
    Interpreter::CmdData cmd(type, interp.runtime.GetProgramLine());
    cmd.args.intValue = value;
    interp.exec.ExecCmd(cmd);
    return value;
}

} // namespace

int ToggleTransformationSwitch(Interpreter::InterpCls& interp)
{
    ToggleSwitch(interp, Interpreter::kCmdTransformationEnable, interp.runtime.modal.transformationEnabled);
    // Read back from the modal state, so the caller learns what the interpreter holds after the
    // command, not merely what was asked for.
    return interp.runtime.modal.transformationEnabled;
}

int ToggleWarpSwitch(Interpreter::InterpCls& interp)
{
    ToggleSwitch(interp, Interpreter::kCmdWarpEnable, interp.runtime.modal.warpEnabled);
    return interp.runtime.modal.warpEnabled;
}

} // namespace MatrixEdit
