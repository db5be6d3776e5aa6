/*
 * Sets up a script context's flags and brings its texts, error and read position to their starting
 * state through CreateContext.
 */
#include "interpreter/Script.h"

namespace Interpreter {

ScriptCls::ScriptCls(InterpCls* interpreter, bool enableProgramObject, bool enableGCodeObject,
                     bool enableMiscObject)
    : readIndex(0), interp(interpreter), context(nullptr), outputReady(0),
      enableUtils(1), enableMath(1), enableProgram(enableProgramObject ? 1 : 0),
      enableGCode(enableGCodeObject ? 1 : 0), enableMisc(enableMiscObject ? 1 : 0)
{
    CreateContext();
}

ScriptCls::~ScriptCls() = default;

void ScriptCls::CreateContext()
{
    outputReady = 0;
    errorText.reset();
    source.Clear();
    output.Clear();
    // Goes back together with the emptied output, since an old index would lie beyond its lines.
    readIndex = 0;
}

} // namespace Interpreter
