/*
 * Starts the executor without a pending chain and frees any remaining chain.
 */
#include "interpreter/exec/LineExec.h"

namespace Interpreter {

LineExecCls::LineExecCls(InterpCls* interpreter)
    : interp(interpreter)
{
    chainStart.SetUnset();
}

LineExecCls::~LineExecCls()
{
    ClearPending();
}

} // namespace Interpreter
