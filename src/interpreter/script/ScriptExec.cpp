// Runs a complete script block in the interpreter's script context; its
// GCode.Add lines are read by the run cycle before the next program line.
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"

namespace Interpreter {

bool LineExecCls::RunScriptBlock(std::string& errorText)
{
    ScriptCls& script = interp->script;
    if (script.Run())
        return true;
    errorText = script.GetErrorText();
    return false;
}

} // namespace Interpreter
