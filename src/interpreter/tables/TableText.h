#pragma once
// Line and word helpers shared by the readers of the profile tables
// ("CoordinateSystem.txt", "Parameters.txt", "ToolTable.txt").
#include "core/FileRead.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Interpreter::TableText {

// Longest line piece a reader handles; a longer line is read in pieces of
// this many bytes, each handled as a line of its own.
inline constexpr std::size_t kMaxLinePiece = 511;

// Calls f(std::string_view piece, bool endsLine) for every line piece of the
// text: up to and including a '\n', at most kMaxLinePiece bytes; endsLine
// tells whether the piece ends its line. A NUL byte ends the piece's content
// (the rest of that piece is ignored), as for a C string.
template <typename F>
void ForEachLinePiece(const char* data, std::size_t size, F&& f)
{
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && end - pos < kMaxLinePiece) {
            if (data[end++] == '\n')
                break;
        }
        std::string_view piece(data + pos, end - pos);
        const bool endsLine = data[end - 1] == '\n';
        const std::size_t nul = piece.find('\0');
        if (nul != std::string_view::npos)
            piece = piece.substr(0, nul);
        f(piece, endsLine);
        pos = end;
    }
}

// The piece without its line end ('\r' and '\n' at its end).
std::string_view StripLineEnd(std::string_view line);

// Splits at blanks (' ' only; tabs are not separators), skipping empty words.
std::vector<std::string_view> SplitAtBlanks(std::string_view text);

// The value of a word's number: the longest run of '+' and '-' followed by the
// longest run of digits and '.', read with the locale-independent StrToDouble.
// False when nothing converts; characters after the run are ignored.
bool ReadNumberRun(std::string_view text, double& value);

// The whole content of a stream; empty when it cannot be read.
juce::MemoryBlock ReadAll(juce::InputStream& in);

// The file of a stored path; a relative path is taken from the working folder.
juce::File FileOfPath(const juce::String& path);

// path cut to the stored path size (259 characters).
juce::String CutPath(const juce::String& path);

// The whole table file of a stored path, read when it is a regular file of at
// most FileRead::kMaxTableBytes. False when the path is empty or the file is
// missing, refused or unreadable; a refused or unreadable file is logged.
bool ReadTableFile(const juce::String& path, juce::MemoryBlock& out);

// Counts the lines of a table text as its reader walks the line pieces, and
// logs each line the reader skips as malformed, once per line, naming the
// file and the line number (from 1) through the interpreter's log hook.
class SkippedLines {
public:
    // file: the table's stored path, or empty for text not read from a file;
    // defaultName names the table then ("ToolTable.txt").
    SkippedLines(const juce::String& file, const char* defaultName);

    // Called for every piece in order, before it is read.
    void Next(bool pieceEndsLine);
    // The current piece's line was skipped as malformed.
    void Skip();
    int LineNumber() const { return line; }

private:
    juce::String name;
    int line = 0;
    int logged = 0;
    bool atLineStart = true;
};

// Writes text to the table file of a stored path through a temporary file
// that replaces the old one. False (old file untouched) when the path is
// empty or the file cannot be written.
bool SaveTableFile(const juce::String& path, const std::string& text);

} // namespace Interpreter::TableText
