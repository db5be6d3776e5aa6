#pragma once
// The import script: the profile's "Scripts.txt", run in its own JavaScript
// context while an ImportWriter writes a program. The writer offers its
// header, layer changes, retracts, plunges and moves to the script's hooks
// (onImportHeader, onImportLayerChange, onImportMoveUp, onImportMoveDown,
// onImportMoveTraverse, onImportMoveFeed, onImportMoveArc, onImportFooter);
// a move hook that returns true replaces the writer's own lines.
//
// Script globals: msg, addGCodeLine, moveTraverse, moveFeed, setSpindleOn,
// setSpindleOff, setMistOn, setFloodOn, setMistFloodOff; the objects
// Position (the move's target, read and write), Settings and State (read
// only), and the shared Include, Debug, Print, Utils and Math. Values are in
// output units (inches when the writer writes inches).
//
// Each context belongs to its writer: the functions act on the writer that
// owns the context they run in, so two imports never share a context.
// Every call into the script runs under the engine's time limit (the
// writer's ScriptTimeoutMs) and stops when its thread is asked to exit. A script that fails to load, or a hook
// that throws, runs out of time or is stopped, ends the script; the writer
// then records the failure and carries on without it.
#include "script/ScriptEngine.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>

class ImportWriter;
struct AxisVector;

class ImportScript {
public:
    // Largest script file read.
    static constexpr juce::int64 kMaxScriptBytes = 16 * 1024 * 1024;

    // Creates the context for writer and runs the script file. Null, with
    // nothing written, when there is no script file (empty path, missing, a
    // folder). Null after a failure too: the writer then holds the failure
    // and the program the line "; Script error : Failed to create a script
    // engine" or ";Script error: " with the engine's text.
    static std::unique_ptr<ImportScript> Open(ImportWriter& writer, const juce::File& scriptFile);
    // "Scripts.txt" in the profile folder of theSettings; empty without a
    // profile.
    static juce::File ProfileScriptFile();

    ~ImportScript();
    ImportScript(const ImportScript&) = delete;
    ImportScript& operator=(const ImportScript&) = delete;

    // The hooks. A hook the script does not define returns false quietly.
    // The results are the script's truth value of what the hook returned.
    void CallHeader(const juce::String& sourceName);
    bool CallLayerChange(const juce::String& layerName, int toolNumber, double toolDiameter);
    bool CallHook(const char* hook);
    // Sets Position to target (nine values, output units) and calls the hook
    // with values (count of them; the nine of target when values is null).
    bool CallMove(const char* hook, const AxisVector& target, const double* values = nullptr, int count = 0);

    // A call failed: the script has ended and must not be called again.
    bool Failed() const { return failed; }
    const juce::String& ErrorText() const { return errorText; }

private:
    ImportScript(ImportWriter& writer);
    bool Load(const juce::File& scriptFile);
    bool RegisterBindings();
    bool CallFunction(const char* hook, int argumentCount, void (*pushArguments)(duk_context*, void*), void* user);
    void NoteFailure(const std::string& text);

    friend struct ImportScriptBindings;

    ImportWriter& writer;
    Script::Engine engine;
    double position[9];
    bool failed = false;
    juce::String errorText;
};

// The writer whose script context was created last and still exists; null
// when no import script runs. The bindings themselves find their writer
// through their own context.
extern std::atomic<ImportWriter*> theImportWriter;
