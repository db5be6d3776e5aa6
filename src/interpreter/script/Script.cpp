#include "interpreter/script/Script.h"

#include "interpreter/Interp.h"
#include "script/ScriptFunctions.h"

#include <algorithm>
#include <cstring>

namespace Interpreter {

namespace {

// Most G-code text one block may generate: a script that adds lines in an
// endless loop fails here long before the time limit would stop it.
constexpr std::size_t kDefaultOutputLimit = 256u * 1024u * 1024u;

} // namespace

ScriptCls::ScriptCls(InterpCls* interpreter, bool enableProgramObject, bool enableGCodeObject,
                     bool enableMiscObject)
    : readIndex(0), interp(interpreter), context(nullptr), outputReady(0), enableUtils(1), enableMath(1),
      enableProgram(enableProgramObject ? 1 : 0), enableGCode(enableGCodeObject ? 1 : 0),
      enableMisc(enableMiscObject ? 1 : 0), outputLimitBytes(kDefaultOutputLimit)
{
    CreateContext();
}

ScriptCls::~ScriptCls()
{
    errorText.reset();
    ResetEngine();
}

void ScriptCls::ResetEngine()
{
    context = nullptr;
    engine.reset();
}

void ScriptCls::EmptyTexts()
{
    source.Clear();
    output.Clear();
    readIndex = 0;
}

void ScriptCls::CreateContext()
{
    outputReady = 0;
    errorText.reset();
    ResetEngine();
    stopRequested.store(false, std::memory_order_relaxed);
    // Most runs hold no script block: the heap is made when the first block
    // is prepared, not with every interpreter set up for a run.
    engineWanted = true;
    EmptyTexts();
}

void ScriptCls::MakeWantedEngine()
{
    if (!engineWanted)
        return;
    engineWanted = false;
    auto created = std::make_unique<Script::Engine>(limits, this);
    if (created->Context() == nullptr)
        return;
    auto registerAll = [this](duk_context* ctx) {
        Script::RegisterGlobalFunctions(ctx);
        if (enableUtils != 0)
            Script::RegisterUtils(ctx, this);
        if (enableMath != 0)
            Script::RegisterMath(ctx, this);
        RegisterInterpreterObjects(*this, ctx);
    };
    std::string failure;
    if (!created->Run(registerAll, failure))
        return;
    // Watched from here on: a stop asked for before the first block ends
    // that block, as it would have with a heap made beforehand.
    created->WatchStopFlag(&stopRequested);
    engine = std::move(created);
    context = engine->Context();
}

void ScriptCls::RegisterObject(duk_context* ctx, const char* name, const Script::FunctionEntry* table,
                               std::size_t count)
{
    Script::RegisterObject(ctx, name, table, count, this);
}

void ScriptCls::SetLimits(const Script::Limits& heapLimits, std::size_t outputLimit)
{
    limits = heapLimits;
    outputLimitBytes = outputLimit;
    if (engine)
        engine->SetLimits(limits);
}

void ScriptCls::RequestStop()
{
    stopRequested.store(true, std::memory_order_relaxed);
}

void ScriptCls::SetError(const char* text, std::size_t length)
{
    if (!errorText)
        errorText = std::make_unique<char[]>(kScriptErrorSize);
    const std::size_t kept = std::min<std::size_t>(length, kScriptErrorSize - 1);
    std::memcpy(errorText.get(), text, kept);
    errorText[kept] = '\0';
}

bool ScriptCls::Prepare()
{
    errorText.reset();
    MakeWantedEngine();
    if (context == nullptr) {
        SetError(std::string("Context not valid"));
    } else {
        source.BuildLineIndex();
        if (source.GetChunkCount() > 1)
            SetError(std::string("Block too large"));
    }
    if (errorText) {
        EmptyTexts();
        return false;
    }
    return true;
}

std::string ScriptCls::SourceText() const
{
    std::string text;
    const int lines = source.GetLineCount();
    for (int line = 0; line < lines; ++line) {
        text.append(source.GetLineView(line));
        text.push_back('\n');
    }
    return text;
}

bool ScriptCls::Evaluate()
{
    output.Clear();
    readIndex = 0;
    outputReady = 0;
    MakeWantedEngine();
    if (!engine || context == nullptr) {
        SetError(std::string("Context not valid"));
        return false;
    }
    std::string failure;
    const bool ok = engine->Evaluate(SourceText(), "script", failure);
    // After an engine fault the heap is gone; later blocks of this run
    // fail with "Context not valid" until the context is created anew.
    context = engine->Context();
    if (!ok) {
        SetError(failure);
        output.Clear();
        readIndex = 0;
        return false;
    }
    output.BuildLineIndex();
    outputReady = 1;
    return true;
}

bool ScriptCls::Run()
{
    const bool ok = Prepare() && Evaluate();
    source.Clear();
    return ok;
}

// ---------------------------------------------------------------------------
// "Kinematics.txt"

namespace {

// The log line that names the file and why it did not initialise the
// kinematics, after the line every failure posts.
bool KinematicsFailed(ScriptCls& script, const juce::File& file, const juce::String& why)
{
    script.CreateContext();
    Script::PostLog("ERROR: Kinematics failed to initialize");
    Script::PostLog("Kinematics script " + file.getFullPathName() + " left out: " + why);
    return false;
}

} // namespace

bool RunKinematicsScript(const juce::File& file)
{
    ScriptCls& script = theKinematicsScript;
    script.CreateContext();
    if (!file.existsAsFile())
        return true;
    FileRead::Failure failure = FileRead::Failure::None;
    script.source.LoadFile(file.getFullPathName(), &failure, FileRead::kMaxTableBytes);
    if (failure != FileRead::Failure::None)
        return KinematicsFailed(script, file, FileRead::Describe(failure, FileRead::kMaxTableBytes));
    if (script.source.BuildLineIndex() <= 0)
        return true;
    if (!script.Prepare())
        return KinematicsFailed(script, file, script.GetErrorText());
    // The start waits for this text: it gets a few seconds, not the time a
    // program's script block may take.
    const Script::Limits kept = script.GetLimits();
    Script::Limits start = kept;
    start.timeoutMs = kKinematicsStartTimeoutMs;
    script.SetLimits(start, script.GetOutputLimit());
    const bool ok = script.Evaluate();
    script.SetLimits(kept, script.GetOutputLimit());
    const juce::String error = script.GetErrorText();
    // The text has done its work; later blocks start from an empty source.
    script.source.Clear();
    return ok || KinematicsFailed(script, file, error);
}

} // namespace Interpreter

Interpreter::ScriptCls& InitTheKinematicsScript()
{
    static Interpreter::ScriptCls script(&theInterp, false, false, false);
    return script;
}

Interpreter::ScriptCls& theKinematicsScript = InitTheKinematicsScript();
