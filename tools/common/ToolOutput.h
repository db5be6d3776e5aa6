#pragma once
// What the command-line tools share in writing their output: the records
// on a stream of their own, anything else on standard error.
#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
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

// The tools write their records from one thread at a time, and a run writes
// millions of lines: the stream's lock is not taken for each.
inline void WriteLine(std::FILE* stream, const std::string& line)
{
    ::fwrite_unlocked(line.data(), 1, line.size(), stream);
    ::fputc_unlocked('\n', stream);
}

// The record stream of a run: taken from standard output and fully
// buffered, so that records are written whole.
class RecordStream {
public:
    // Null stream when the output could not be set up.
    RecordStream() : stream(TakeRecordStream())
    {
        if (stream != nullptr)
            std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    }
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    bool IsOpen() const { return stream != nullptr; }
    void Write(const std::string& line) { WriteLine(stream, line); }
    // Text of whole lines, each with its line end. Blocks of many lines go
    // to the file as they are, after what the stream holds, without a copy
    // into the stream's buffer.
    void WriteLines(std::string_view lines)
    {
        if (lines.size() < sizeof buffer)
            ::fwrite_unlocked(lines.data(), 1, lines.size(), stream);
        else if (std::fflush(stream) != 0 || !WriteWhole(::fileno(stream), lines))
            writeFailed = true;
    }
    // Flushes everything; false when some of it could not be written.
    bool Finish()
    {
        std::fflush(stdout);
        return std::fflush(stream) == 0 && std::ferror(stream) == 0 && !writeFailed;
    }

private:
    static bool WriteWhole(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    std::FILE* stream;
    bool writeFailed = false;
    char buffer[1 << 16];
};

} // namespace ToolOutput
