// Stand-in for the canned cycles until they are written: a cycle line is
// refused with the dialect's own message rather than silently skipped.
#include "interpreter/Interp.h"
#include "interpreter/LineExec.h"

namespace Interpreter {

int LineExecCls::Cmd_CycleDrilling(int, CycleState&, uint8_t)
{
    return interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_CycleDrilling", true,
                                  "Not implemented in this version");
}

int LineExecCls::Cmd_CycleSpiralPocket(int, CycleState&, uint8_t)
{
    return interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_CycleSpiralPocket", true,
                                  "Not implemented in this version");
}

} // namespace Interpreter
