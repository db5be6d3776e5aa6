// Stand-in for O-word execution until subroutines and control flow are
// written: an O-word line (and M98, M99, G65) is refused with a clear message.
// It must never succeed without moving the line counter, or the run would
// read the same line forever.
#include "interpreter/Interp.h"
#include "interpreter/LineExec.h"

namespace Interpreter {

int LineExecCls::ExecOWord()
{
    return interp->error.LogError(1, "Interpreter::LineExecCls::ExecOWord", true, "Not implemented in this version");
}

} // namespace Interpreter
