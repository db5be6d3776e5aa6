#pragma once
// The script context of an interpreter: the JavaScript text collected for the
// current script block, and the G-code lines the script generated, which the
// interpreter reads before it reads on in the program.
#include "interpreter/LineList.h"

#include <memory>

struct duk_hthread; // the engine's context (duk_context)

namespace Interpreter {

class InterpCls;

inline constexpr int kScriptErrorSize = 512; // bytes of the error text, terminator included

class ScriptCls {
public:
    // Empty source and output, no engine, no error, Utils and Math enabled,
    // Program, GCode and Misc as given; then CreateContext.
    ScriptCls(InterpCls* interpreter, bool enableProgramObject, bool enableGCodeObject, bool enableMiscObject);
    // Frees the error text, the engine and both texts.
    ~ScriptCls();
    ScriptCls(const ScriptCls&) = delete;
    ScriptCls& operator=(const ScriptCls&) = delete;

    // Clears output ready and the error text, replaces the engine context,
    // empties the source and the output and sets the read index to 0.
    void CreateContext();

    LineListCls source;                // script text of the current block, one line per script line
    LineListCls output;                // G-code lines the script generated
    int readIndex;                     // next output line the interpreter reads
    InterpCls* interp;
    duk_hthread* context;              // null when none could be created
    std::unique_ptr<char[]> errorText; // kScriptErrorSize bytes; null when there is no error
    unsigned char outputReady;         // set after a successful evaluation
    unsigned char enableUtils;
    unsigned char enableMath;
    unsigned char enableProgram;
    unsigned char enableGCode;
    unsigned char enableMisc;
};

} // namespace Interpreter
