// Stand-in for running script blocks until the script engine is bound: a
// complete block fails, so that a program never runs on as if its script
// had done its work.
#include "interpreter/Interp.h"
#include "interpreter/LineExec.h"

namespace Interpreter {

bool LineExecCls::RunScriptBlock(std::string& errorText)
{
    interp->script.source.Clear();
    errorText = "Not implemented in this version";
    return false;
}

} // namespace Interpreter
