#include "interpreter/InterpError.h"

#include "interpreter/Interp.h"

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
    lineNumber = -1;
    std::memset(lineText, 0, sizeof lineText);
    std::memset(message, 0, sizeof message);
}

} // namespace Interpreter
