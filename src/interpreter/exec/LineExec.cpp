#include "interpreter/exec/LineExec.h"

namespace Interpreter {

LineExecCls::LineExecCls(InterpCls* interpreter)
    : interp(interpreter), pendingNewest(nullptr), pendingOldest(nullptr)
{
    chainStart.SetUnset();
}

LineExecCls::~LineExecCls()
{
    ClearPending();
}

} // namespace Interpreter
