#pragma once
// What the command-line tools share in writing their output: the records
// on a stream of their own, anything else on standard error.
#include <juce_core/juce_core.h>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace ToolOutput {

// The records get a stream of their own on the original standard output;
// standard output itself then goes to standard error, so that text printed
// by scripts cannot end up between the records. Null when that fails.
inline std::FILE* TakeRecordStream()
{
    std::fflush(stdout);
    const int records = ::dup(STDOUT_FILENO);
    if (records < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return nullptr;
    return ::fdopen(records, "w");
}

// One log line on standard error (for the interpreter's log hook).
inline void LogToStandardError(const juce::String& text)
{
    std::cerr << text.toStdString() << "\n";
}

inline void WriteLine(std::FILE* stream, const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

} // namespace ToolOutput
