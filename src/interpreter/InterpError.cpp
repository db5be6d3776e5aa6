#include "interpreter/InterpError.h"

#include "interpreter/Interp.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Interpreter {

namespace {

constexpr const char* kLogErrorName = "Interpreter::ErrorCls::LogError";

void FormatBounded(char (&buffer)[kErrorTextSize], const char* format, va_list args)
{
    // vsnprintf never writes past the buffer and always terminates it; a
    // failed format leaves an empty message rather than stale text.
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0)
        buffer[0] = '\0';
    buffer[kErrorTextSize - 1] = '\0';
}

} // namespace

ErrorCls::ErrorCls(InterpCls* interpreter) : owner(interpreter), lineText{}, lineNumber(-1), message{} {}

void ErrorCls::Push(const char* functionName)
{
    ErrorEntry entry{};
    CopyBounded(entry.functionName, functionName);
    stack.push_front(entry);
}

void ErrorCls::StoreLine()
{
    if (owner == nullptr || owner->parsedLine.text == nullptr)
        return;
    lineNumber = owner->runtime.frames[0].lineCounter;
    // The reader's line is at most 512 bytes and need not be terminated
    // within them: copy at most 511 and terminate.
    CopyBounded(lineText, owner->parsedLine.text);
    StorePlaces();
}

void ErrorCls::StorePlaces()
{
    // Frame top reads the failing line, and every frame below it stands on
    // the line that called the frame above: a call keeps its caller on the
    // calling line, text run in front of a line remembers which line.
    places.clear();
    RuntimeState& runtime = owner->runtime;
    const int top = std::min(runtime.top, kMaxFrameIndex);
    if (top < 1)
        return;
    int line = runtime.frames[top].lineCounter;
    for (int frame = top; frame >= 0; --frame) {
        const CallFrame& f = runtime.frames[frame];
        ErrorPlace place{frame == 0, {}, {}, line + 1};
        int callerLine = frame > 0 ? runtime.frames[frame - 1].lineCounter : 0;
        if (frame > 0) {
            place.subName.assign(f.name.CStr(), static_cast<std::size_t>(f.name.length));
            if (f.text != nullptr && f.text != owner->programText)
                place.file = f.text->GetPath();
            const SubCls* record = runtime.subs.Find(f.name.CStr());
            if (record != nullptr && record->kind == kSubTemporary) {
                // Its text begins with a sub line of its own before the script's lines.
                place.subName.clear();
                place.line = line;
                if (record->callLine >= 0)
                    callerLine = record->callLine;
            }
        }
        places.push_back(std::move(place));
        line = callerLine;
    }
}

int ErrorCls::LogError(int code, const char* functionName, bool withLine, const char* format, ...)
{
    if (owner == nullptr)
        return code;
    if (code == 0) {
        if (owner->parsedLine.errorCode != 0) {
            ErrorEntry entry{};
            CopyBounded(entry.functionName, kLogErrorName);
            entry.code = 0;
            stack.push_front(entry);
        }
        return code;
    }
    owner->parsedLine.errorCode = code;
    Push(functionName);
    if (withLine)
        StoreLine();
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        FormatBounded(message, format, args);
        va_end(args);
    }
    return code;
}

void ErrorCls::SetMessage(const char* format, ...)
{
    if (owner != nullptr) {
        owner->parsedLine.errorCode = 1;
        StoreLine();
    }
    if (format == nullptr) {
        message[0] = '\0';
        return;
    }
    va_list args;
    va_start(args, format);
    FormatBounded(message, format, args);
    va_end(args);
}

void ErrorCls::Clear()
{
    stack.clear();
    places.clear();
    lineNumber = -1;
    std::memset(lineText, 0, sizeof lineText);
    std::memset(message, 0, sizeof message);
}

} // namespace Interpreter
