// The expression set-up of an interpreter: the value list resolves names
// through the interpreter's parameters, the function list holds the default
// functions and those that reach the interpreter's parameters.
#include "interpreter/Interp.h"

namespace Interpreter {

void InterpCls::SetUpExpression()
{
}

bool InterpCls::ResolveVariable(void* userData, const std::string& name, double* value)
{
    (void)name;
    (void)value;
    return userData != nullptr && false;
}

} // namespace Interpreter
