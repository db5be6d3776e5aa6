#pragma once
// The script context of an interpreter: the JavaScript text collected for the
// current script block, the engine heap it runs in, and the G-code lines the
// script generated, which the interpreter reads before it reads on in the
// program.
//
// A context registers the globals "Include", "Debug" and "Print", the
// objects "Utils" and "Math", and, as its constructor is told, "Program" (the
// interpreter's numbered and named parameters), "GCode" (generated lines) and
// "Misc" (a colour of the camera image). The heap lives from one
// CreateContext to the next, so globals of one block stay visible to later
// blocks of the same run.
//
// Scripts run under the limits of Script::Limits: a block that loops for
// longer than the time limit, exhausts the heap's memory limit or is stopped
// (RequestStop, or the running juce::Thread asked to exit) fails with a clear
// error text, as a block that throws does.
#include "interpreter/LineList.h"
#include "script/ScriptEngine.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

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

    // Clears output ready and the error text, drops the engine heap, empties
    // the source and the output and sets the read index to 0. A new heap
    // (with the current limits, the globals and the enabled objects
    // registered) is made when the next block is prepared or evaluated. When
    // no heap can be made, context stays null and every Prepare fails with
    // "Context not valid".
    void CreateContext();

    // Checks the collected block: false with "Context not valid" or "Block
    // too large" (more than one chunk of source), the source and the output
    // then emptied.
    bool Prepare();
    // Runs the source as one script in the global scope. False with the
    // error text (the thrown value's text, or why the script was stopped) and
    // an empty output; true with the output indexed and outputReady set.
    bool Evaluate();
    // Prepare and, when that succeeds, Evaluate; the source is emptied in
    // both cases. The interpreter reports a failure as "Script error: %s"
    // with GetErrorText().
    bool Run();

    // Registers an object whose "parent" is this context. Engine calls that
    // throw: use while the context is being created.
    void RegisterObject(duk_context* ctx, const char* name, const Script::FunctionEntry* table, std::size_t count);

    // The last error text; "" when there is none.
    const char* GetErrorText() const { return errorText ? errorText.get() : ""; }

    // Limits of the heap: the memory limit applies at once, the time limit
    // from the next evaluation; output bytes is the most text GCode.Add
    // collects for one block.
    void SetLimits(const Script::Limits& heapLimits, std::size_t outputLimit);
    const Script::Limits& GetLimits() const { return limits; }
    std::size_t GetOutputLimit() const { return outputLimitBytes; }

    // Makes the running block fail as soon as possible (any thread); later
    // blocks fail too until the next CreateContext.
    void RequestStop();

    // The engine of this context; null before its first block and when
    // none could be created.
    Script::Engine* GetEngine() const { return engine.get(); }

    LineListCls source;                // script text of the current block, one line per script line
    LineListCls output;                // G-code lines the script generated
    int readIndex;                     // next output line the interpreter reads
    InterpCls* interp;
    duk_hthread* context;              // null before the first block, or when none could be created
    std::unique_ptr<char[]> errorText; // kScriptErrorSize bytes; null when there is no error
    unsigned char outputReady;         // set after a successful evaluation
    unsigned char enableUtils;
    unsigned char enableMath;
    unsigned char enableProgram;
    unsigned char enableGCode;
    unsigned char enableMisc;

private:
    void SetError(const char* text, std::size_t length);
    void SetError(const std::string& text) { SetError(text.data(), text.size()); }
    void EmptyTexts();
    void ResetEngine();
    // Makes the heap CreateContext asked for, once.
    void MakeWantedEngine();
    std::string SourceText() const;

    std::unique_ptr<Script::Engine> engine;
    Script::Limits limits;
    std::size_t outputLimitBytes;
    bool engineWanted = false; // CreateContext asked for a heap not made yet
    std::atomic<bool> stopRequested{false};
};

// Registers "Program", "GCode" and "Misc" of a context as its flags say
// (ScriptBindings.cpp). Engine calls that throw.
void RegisterInterpreterObjects(ScriptCls& script, duk_context* ctx);

// Runs the profile's "Kinematics.txt" in theKinematicsScript: creates its
// context anew, reads the file into the source and evaluates it, within
// kKinematicsStartTimeoutMs. When a file that exists cannot be read (too
// large, a line too long), or its text fails to prepare or to evaluate (an
// error, the time limit), it creates the context anew, posts "ERROR:
// Kinematics failed to initialize" and a line that names the file and the
// reason to the log and returns false (the main window then shows its
// warning). True otherwise, also for a missing or empty file. The source is
// empty afterwards.
inline constexpr int kKinematicsStartTimeoutMs = 2000;
bool RunKinematicsScript(const juce::File& file);

} // namespace Interpreter

// Builds theKinematicsScript when the library loads: interpreter theInterp,
// Utils and Math only.
Interpreter::ScriptCls& InitTheKinematicsScript();
// The context that runs "Kinematics.txt".
extern Interpreter::ScriptCls& theKinematicsScript;
