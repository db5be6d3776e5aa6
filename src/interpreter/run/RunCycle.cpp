// The run cycle of an interpreter: the pre-pass over the program, the reset
// before execution, the reading and executing of one line at a time with
// single steps, and the syntax check of a text, file or memory block in a
// private interpreter.
#include "core/CodePage.h"
#include "interpreter/Interp.h"
#include "interpreter/InterpHooks.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace Interpreter {

namespace {

constexpr const char* kProcessLineName = "Interpreter::InterpCls::ProcessLine";
constexpr const char* kCheckName = "Interpreter::InterpCls::CheckGCode";

// A line runs again after a temporary sub it started has returned; a line
// that keeps asking for that without end is refused rather than run forever.
constexpr int kMaxLinePasses = 100000;

// Clears the reader's pointer into a line buffer that is about to go away.
struct LineTextGuard {
    explicit LineTextGuard(ParsedLine& parsed) : line(parsed) {}
    ~LineTextGuard() { line.text = nullptr; }
    ParsedLine& line;
};

// The text ran out inside a sub, an open block, a script block or a search
// for an O-word or N number: taking that for the normal end would drop the
// rest silently.
bool EndsUnfinished(const RuntimeState& runtime)
{
    return runtime.top != 0 || !runtime.skipName.IsEmpty() || runtime.seekLineNumber > 0 ||
           runtime.blockDepth > 0 || runtime.readerState == 2;
}

constexpr unsigned char kUtf8ByteOrderMark[] = {0xEF, 0xBB, 0xBF};

bool IsBlank(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\r';
}

} // namespace

const char* FetchReaderLine(std::string_view bytes, bool firstLine, char (&buffer)[kLineTextSize])
{
    // Editors on Windows put a byte-order mark before the first line.
    if (firstLine && bytes.size() >= 3 && std::memcmp(bytes.data(), kUtf8ByteOrderMark, 3) == 0)
        bytes.remove_prefix(3);
    const std::size_t kept = std::min(bytes.size(), static_cast<std::size_t>(kLineTextSize - 1));
    std::memcpy(buffer, bytes.data(), kept);
    buffer[kept] = '\0';
    // Cutting the line would drop its last words without a word said.
    if (bytes.size() > kept)
        return "Line too long";
    // A NUL ends the line's text; words behind it would be lost unseen.
    const void* const nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (nul != nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data());
        for (std::size_t i = at; i < bytes.size(); ++i) {
            if (!IsBlank(bytes[i]))
                return "Invalid character";
        }
    }
    return nullptr;
}

int InterpCls::FetchLine(const LineListCls& text, int line, char (&buffer)[kLineTextSize], const char* function)
{
    const char* const problem = FetchReaderLine(text.GetLineView(line), line == 0, buffer);
    if (problem == nullptr)
        return 0;
    LineTextGuard guard(parsedLine);
    parsedLine.text = buffer;
    return error.LogError(1, function, true, "%s", problem);
}

int InterpCls::ScanLine()
{
    CallFrame& main = runtime.frames[0];
    const LineListCls* const text = main.text;
    if (text == nullptr || main.lineCounter < 0 || main.lineCounter >= text->GetLineCount())
        return -1;
    // Most lines mean nothing to the pre-pass: they are looked at where
    // they are, not copied and read.
    if (reader.PassOverPlainLine(text->GetLineView(main.lineCounter))) {
        ++main.lineCounter;
        return 0;
    }
    char buffer[kLineTextSize];
    if (const int result = FetchLine(*text, main.lineCounter, buffer, "Interpreter::InterpCls::ScanLine"))
        return result;
    int result = 0;
    if (buffer[0] != '\0') {
        LineTextGuard guard(parsedLine);
        result = reader.ReadSubs(buffer);
    }
    ++main.lineCounter;
    return result;
}

int InterpCls::RunToEnd()
{
    int result = 0;
    while ((result = ScanLine()) == 0) {
    }
    if (result != -1)
        return result;
    Reset();
    result = exec.Cmd_Program_Begin();
    while (result == 0)
        result = ProcessLine();
    exec.Cmd_Program_End(result);
    return result;
}

int InterpCls::Reset()
{
    runtime.readerState = 0;
    runtime.top = 0;
    for (CallFrame& frame : runtime.frames)
        frame.Clear();
    CallFrame& main = runtime.frames[0];
    main.name.Assign("MAIN");
    main.lineCounter = 0;
    main.text = programText;
    runtime.skipName.Free();
    runtime.returnValue = std::numeric_limits<double>::quiet_NaN();
    return 0;
}

int InterpCls::ProcessLine()
{
    char buffer[kLineTextSize];
    bool fromScript = false;

    const int scriptLines = script.output.GetLineCount();
    if (scriptLines > 0 && script.readIndex >= 0 && script.readIndex < scriptLines) {
        const int fetched = FetchLine(script.output, script.readIndex, buffer, kProcessLineName);
        if (++script.readIndex >= scriptLines) {
            script.output.Clear();
            script.readIndex = 0;
        }
        if (fetched != 0)
            return fetched;
        fromScript = true;
    } else {
        CallFrame& frame = runtime.CurrentFrame();
        if (frame.text == nullptr || frame.text->GetLineCount() <= 0)
            return -1;
        if (frame.lineCounter < 0 || frame.lineCounter >= frame.text->GetLineCount()) {
            if (setup.endOfTextIsError != 0 || EndsUnfinished(runtime))
                return error.LogError(1, kProcessLineName, true, "Unexpected end of file");
            if (exec.SplineBlockOpen())
                return error.LogError(1, kProcessLineName, false, kOpenSplineBlockMessage);
            return -1;
        }
        if (const int fetched = FetchLine(*frame.text, frame.lineCounter, buffer, kProcessLineName))
            return fetched;
    }

    ++runtime.linesRead;
    if (buffer[0] == '\0') {
        if (!fromScript)
            runtime.NextLine();
        return 0;
    }

    LineTextGuard guard(parsedLine);
    if (fromScript)
        reader.SetLineSource(nullptr, -1);
    else
        reader.SetLineSource(runtime.CurrentFrame().text, runtime.CurrentFrame().lineCounter);
    int result = reader.ReadLine(buffer, fromScript);
    reader.SetLineSource(nullptr, -1);
    if (result == 0) {
        result = exec.ExecLine();
        for (int pass = 1; result == 0 && parsedLine.reexecute != 0; ++pass) {
            if (pass >= kMaxLinePasses)
                return error.LogError(1, kProcessLineName, true, "Unexpected");
            result = exec.ExecLine();
        }
    }

    if (setup.machineRun) {
        if (result > 0)
            Hooks::PostStatusText({});
        if (theSettings.singleStepEnabled != 0 && result == 0 && parsedLine.commandCount > 0) {
            exec.Cmd_Pause(runtime.GetProgramLine(), 0); // a failed pause leaves the line's result
            Hooks::PostStatusText(StringFromCodePage(buffer, kLineTextSize));
        }
    }
    if (result > 0)
        return error.LogError(result, kProcessLineName, false, nullptr);
    if (result == -1 && exec.SplineBlockOpen())
        return error.LogError(1, kProcessLineName, false, kOpenSplineBlockMessage);
    return result;
}

juce::String InterpCls::CheckGCode(int kind, const juce::String& text, const juce::String& path, const void* data,
                                   std::size_t size)
{
    auto interp = std::make_unique<InterpCls>();
    auto store = std::make_unique<LineListCls>();
    int lines = 0;
    bool unreadable = false;

    if (kind == kCheckText) {
        store->AddString(text);
        lines = store->BuildLineIndex();
    } else if (kind == kCheckFile) {
        // A longer path would be cut into the name of another file.
        FileRead::Failure failure = FileRead::Failure::None;
        if (path.length() >= kPathSize || store->LoadFile(path, &failure) < 0 ||
            failure != FileRead::Failure::None)
            unreadable = true;
        else
            lines = store->BuildLineIndex();
    } else if (kind == kCheckMemory && data != nullptr && size > 0) {
        store->SetText(data, size);
        lines = store->BuildLineIndex();
    }

    if (unreadable) {
        interp->error.LogError(1, kCheckName, false, "Unable to open file");
        return interp->GetErrorText();
    }
    if (lines <= 0) {
        interp->error.LogError(1, kCheckName, false, "Program is empty");
        return interp->GetErrorText();
    }

    interp->Init(store.get(), &theInterp.setup, &theInterp.runtime);
    InterpSetup& setup = interp->setup;
    setup.PrepareOffMachineRun();
    setup.machinePositions = 1;
    setup.commentCommands = 0;
    setup.runScripts = 0;
    setup.loopLimit = 10;
    interp->runtime.textIsNotProgram = kind == kCheckText;

    const int result = interp->RunToEnd();

    juce::String message = interp->GetErrorText();
    if (message.isEmpty() && result == 1)
        message = "Unknown error!";
    return message;
}

} // namespace Interpreter
