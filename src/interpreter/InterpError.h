#pragma once
// The error record of an interpreter: the message, line and line text of the
// first detector, and the trace of function names the error passed on its way
// up. Every interpreter operation returns an int: 0 success, -1 normal end,
// 1 an error recorded here, 2 a stop; other codes are passed on unchanged.
#include <juce_core/juce_core.h>

#include <forward_list>
#include <string>
#include <vector>

namespace Interpreter {

class InterpCls;

inline constexpr int kErrorFunctionNameSize = 79;  // bytes, terminator included
inline constexpr int kErrorTextSize = 512;         // message and line text, terminator included

// One trace entry: the function's full name ("Interpreter::LineExecCls::ExecLine").
struct ErrorEntry {
    char functionName[kErrorFunctionNameSize]; // zero-filled; cut to 78 characters
    unsigned char code;                        // 0; written by the code-0 entries only
};

// Where a line stands: the main program, a sub or text run in front of a
// line (an M-code script, inserted commands); its file and the line.
struct ErrorPlace {
    bool mainProgram;
    std::string subName; // empty in the main program and for text run in front of a line
    juce::String file;   // the text's file; empty for the program's own text and inserted commands
    int line;            // counted from 1 in that text
};

class ErrorCls {
public:
    explicit ErrorCls(InterpCls* interpreter);
    ErrorCls(const ErrorCls&) = delete;
    ErrorCls& operator=(const ErrorCls&) = delete;

    // code != 0: the interpreter's error code becomes code, functionName is
    // pushed on the trace, and when withLine is set and a current line text
    // exists the main program's line counter and that text are stored; a
    // non-null format replaces the message (bounded to 511 bytes).
    // code 0: while an error is recorded, a trace entry
    // "Interpreter::ErrorCls::LogError" is pushed; nothing else.
    // Returns code, so that a caller can write `return error.LogError(...)`.
    int LogError(int code, const char* functionName, bool withLine, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 5, 6)))
#endif
        ;

    // Error code 1, line and line text as with the with-line flag, message
    // formatted; no trace entry.
    void SetMessage(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Frees the trace; line -1, both texts empty. The error code (which lives
    // in the parsed line) is reset with the parsed line.
    void Clear();

    // The trace, newest first.
    const std::forward_list<ErrorEntry>& GetTrace() const { return stack; }

    InterpCls* owner;
    std::forward_list<ErrorEntry> stack;
    char lineText[kErrorTextSize];
    int lineNumber;                  // frame 0's line counter: inside a sub, where the main program stands
    char message[kErrorTextSize];
    // Inside a sub: the failing line's place, then that of each calling line,
    // innermost first, the main program's last. Empty in the main program.
    std::vector<ErrorPlace> places;

private:
    void Push(const char* functionName);
    void StoreLine();
    void StorePlaces();
};

} // namespace Interpreter
