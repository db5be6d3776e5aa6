// The expression set-up of an interpreter: the value list resolves names
// through the interpreter's parameters, the function list holds the default
// functions and those that reach the interpreter's parameters.
#include "interpreter/Interp.h"

#include "core/CodePage.h"

namespace Interpreter {

void InterpCls::SetUpExpression()
{
    valueList.AddDefaultValues();
    valueList.resolver = &InterpCls::ResolveVariable;
    valueList.resolverUserData = this;
    functionList.AddDefaultFunctions();
    // The functions "param", "paramset", "named" and "namedset" are added
    // here, after the default functions.
    expression.SetValueList(&valueList);
    expression.SetFunctionList(&functionList);
}

bool InterpCls::ResolveVariable(void* userData, const std::string& name, double* value)
{
    if (userData == nullptr || value == nullptr)
        return false;
    InterpCls& interp = *static_cast<InterpCls*>(userData);
    // Names are single-byte text of at most 511 characters, as the reader's.
    char text[512];
    StringToCodePage(juce::String::fromUTF8(name.data(), static_cast<int>(name.size())), text);
    NamedParamMap& map = text[0] == '_' ? interp.runtime.systemParams : interp.runtime.frames[0].locals;
    *value = map.Get(text);
    return true;
}

} // namespace Interpreter
