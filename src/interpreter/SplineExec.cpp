// Stand-in for the spline moves until they are written: a spline line is
// refused with the dialect's own message rather than silently skipped.
#include "interpreter/Interp.h"
#include "interpreter/LineExec.h"

namespace Interpreter {

namespace {

int NotYet(InterpCls* interp, const char* functionName)
{
    return interp->error.LogError(1, functionName, true, "Not implemented in this version");
}

} // namespace

int LineExecCls::Cmd_MoveCubicSpline(int, const AxisVector&, const Vec3&, const Vec3&, uint8_t)
{
    return NotYet(interp, "Interpreter::LineExecCls::Cmd_MoveCubicSpline");
}

int LineExecCls::Cmd_MoveQuadraticSpline(int, const AxisVector&, const Vec3&, uint8_t)
{
    return NotYet(interp, "Interpreter::LineExecCls::Cmd_MoveQuadraticSpline");
}

int LineExecCls::Cmd_MoveNURBSSplineAdd(const AxisVector&, double, double, uint8_t)
{
    return NotYet(interp, "Interpreter::LineExecCls::Cmd_MoveNURBSSplineAdd");
}

int LineExecCls::EmitNURBSSpline(int, int, uint8_t)
{
    return NotYet(interp, "Interpreter::LineExecCls::EmitNURBSSpline");
}

} // namespace Interpreter
