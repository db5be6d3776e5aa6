// Stand-in for user M-code scripts and temporary subs until they are
// written: no M code has a script (its built-in action runs), and no
// temporary sub can be started.
#include "interpreter/Interp.h"
#include "interpreter/LineExec.h"

namespace Interpreter {

bool LineExecCls::ExecMCodeScript(int)
{
    return false;
}

SubCls* LineExecCls::BeginTempSub()
{
    return nullptr;
}

SubCls* LineExecCls::CallTextAsSub(const juce::String&)
{
    return nullptr;
}

SubCls* LineExecCls::PushTempSub(SubReturnCallback)
{
    return nullptr;
}

} // namespace Interpreter
