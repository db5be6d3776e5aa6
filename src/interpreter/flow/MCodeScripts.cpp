// Temporary subs: G-code text run in a call frame of its own in front of the
// rest of the current line, which is set aside and executed when the text
// returns. User M-code scripts ("M6.gcode" on the include paths), the start
// sequence of a run and command text queued into a paused program use them.
#include "core/CodePage.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/LineWords.h"

#include <cstdio>
#include <limits>
#include <random>

namespace Interpreter {

using namespace LineWords;

namespace {

constexpr const char* kPushTempSubName = "Interpreter::LineExecCls::PushTempSub";
constexpr const char* kTooManyLevels = "O-word 'call' has too many levels '%s'";
constexpr int kCallParamCount = 30;
constexpr int kTempNameRandomCharacters = 8;

// "tmp" and 8 random characters of 0-9 and A-Z, not yet used by a record.
void MakeTempName(SubList& subs, char (&name)[16])
{
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 35);
    do {
        std::snprintf(name, sizeof name, "tmp");
        for (int i = 0; i < kTempNameRandomCharacters; ++i)
            name[3 + i] = kAlphabet[pick(generator)];
        name[3 + kTempNameRandomCharacters] = '\0';
    } while (subs.Find(name) != nullptr);
}

// A further frame can be entered: frame top is a call frame below the last.
bool HasFreeFrame(const RuntimeState& runtime)
{
    return runtime.top >= 0 && runtime.top < kMaxFrameIndex;
}

// Why no frame can be entered for the temporary sub of that name.
int FailNoFrame(InterpCls& interp, const char* name)
{
    if (interp.runtime.top < 0)
        return interp.error.LogError(1, kPushTempSubName, true, "Unexpected");
    return interp.error.LogError(1, kPushTempSubName, true, kTooManyLevels, name);
}

// The rest of the calling line, run when the temporary sub returns. Its
// assignments and comment commands have run already and must not run twice.
void SaveCallingLine(SubCls& record, const ParsedLine& line)
{
    ParsedLine& saved = record.savedLine;
    saved.CopyFrom(line);
    saved.numberedAssignments.Clear();
    saved.namedAssignments.Clear();
    saved.comment.Free();
    saved.commentInParens = 0;
}

double WordOrNaN(const ParsedLine& line, WordIndex word)
{
    return line.words[word].present != 0 ? line.words[word].value : std::numeric_limits<double>::quiet_NaN();
}

// Copies every line of a text into a temporary sub's text.
void AppendLines(LineListCls& to, const LineListCls& from)
{
    const int count = from.GetLineCount();
    for (int i = 0; i < count; ++i) {
        const std::string_view view = from.GetLineView(i);
        to.AddLine(static_cast<int>(view.size()), view.data());
    }
}

} // namespace

SubCls* LineExecCls::PushTempSub(SubReturnCallback onReturn)
{
    RuntimeState& runtime = interp->runtime;
    char name[16];
    MakeTempName(runtime.subs, name);
    if (!HasFreeFrame(runtime)) {
        FailNoFrame(*interp, name);
        return nullptr;
    }

    CallFrame& caller = runtime.CurrentFrame();
    caller.savedParams.SetRange(1, runtime.numbered + 1, kCallParamCount);
    interp->parsedLine.numberedAssignments.ApplyTo(runtime.numbered, kCallParamCount + 1);

    SubCls* const record = runtime.subs.FindOrAdd(name, 0, kSubTemporary, -1);
    record->onReturn = onReturn;
    record->interp = interp;
    record->text.Clear();

    const int depth = runtime.blockDepth;
    ++runtime.top;
    CallFrame& frame = runtime.frames[runtime.top];
    frame.Clear();
    frame.name.Assign(name);
    frame.lineCounter = 0;
    frame.text = &record->text;
    frame.blockDepthAtCall = depth;
    runtime.skipName.Assign(name); // the text's first line, its sub line, ends the seek
    runtime.seekLineNumber = 0;
    return record;
}

SubCls* LineExecCls::BeginTempSub()
{
    RuntimeState& runtime = interp->runtime;
    ParsedLine& line = interp->parsedLine;
    // Checked before the line advances, so that a refused sub loses nothing.
    if (!HasFreeFrame(runtime)) {
        FailNoFrame(*interp, "tmp");
        return nullptr;
    }
    // The line it runs in front of: the current one, which advances unless
    // it is already running again.
    const int callLine = runtime.GetLineNumber();
    if (line.reexecute == 0)
        runtime.NextLine();
    SubCls* const record = PushTempSub(nullptr);
    if (record == nullptr)
        return nullptr;
    record->callLine = callLine;
    ClearUsedWords(kSlotEmpty);
    SaveCallingLine(*record, line);
    record->text.Clear();
    return record;
}

SubCls* LineExecCls::CallTextAsSub(const juce::String& text)
{
    SubCls* const record = BeginTempSub();
    if (record == nullptr)
        return nullptr;
    LineListCls& lines = record->text;
    lines.AddLineF("O<%s>sub", record->name);
    juce::StringArray textLines;
    textLines.addLines(text);
    for (const juce::String& textLine : textLines) {
        char buffer[kLineTextSize];
        const int length = StringToCodePage(textLine, buffer, theCodePageEncoder);
        lines.AddLine(length, buffer);
    }
    lines.AddLineF("O<%s>endsub", record->name);
    lines.BuildLineIndex();
    return record;
}

bool LineExecCls::ExecMCodeScript(int code)
{
    RuntimeState& runtime = interp->runtime;
    ParsedLine& line = interp->parsedLine;
    runtime.systemParams.Set("_lastm", static_cast<double>(code));
    runtime.systemParams.Set("_lastm_p", WordOrNaN(line, kWordP));
    runtime.systemParams.Set("_lastm_q", WordOrNaN(line, kWordQ));
    runtime.systemParams.Set("_lastm_r", WordOrNaN(line, kWordR));
    if (runtime.modal.customScriptsEnabled == 0)
        return false;

    char scriptName[16];
    const int nameLength = std::snprintf(scriptName, sizeof scriptName, "M%d", code);
    juce::String path;
    if (!FindSubFile(scriptName, nameLength, path, "gcode"))
        return false;
    // Inside its own script the code does what it does without one.
    const CallFrame& frame = runtime.CurrentFrame();
    if (frame.text != nullptr && frame.text->GetPath() == path)
        return false;
    LineListCls script;
    FileRead::Failure failure = FileRead::Failure::None;
    if (script.LoadFile(path, &failure) < 0 || failure != FileRead::Failure::None) {
        // A script that is there but cannot be read must not be taken for
        // the built-in action.
        const juce::String reason = FileRead::Describe(failure, FileRead::kMaxProgramBytes);
        scriptStartError = interp->error.LogError(1, "Interpreter::LineExecCls::ExecMCodeScript", true,
                                                  "Script file of '%s' can not be read: %s", scriptName,
                                                  reason.toRawUTF8());
        return true;
    }
    script.BuildLineIndex();

    if (!HasFreeFrame(runtime)) {
        scriptStartError = FailNoFrame(*interp, scriptName);
        return true;
    }
    // The line of the M code: the current one, or the one before when the
    // line already advanced and runs again.
    const int callLine = runtime.GetLineNumber() - (line.reexecute != 0 ? 1 : 0);
    if (line.reexecute == 0)
        runtime.NextLine();
    ClearUsedWords(code);
    SubCls* const record = PushTempSub(nullptr);
    if (record == nullptr) {
        scriptStartError = 1;
        return true;
    }
    record->callLine = callLine;
    SaveCallingLine(*record, line);

    LineListCls& text = record->text;
    text.SetPath(path);
    text.AddLineF("O<%s>sub", record->name);
    AppendLines(text, script);
    text.AddLineF("O<%s>endsub", record->name);
    text.BuildLineIndex();
    return true;
}

int LineExecCls::TakeScriptStartError()
{
    const int code = scriptStartError;
    scriptStartError = 0;
    return code;
}

} // namespace Interpreter
