#pragma once
// The interpreter's table of tools 0 to 300 and its file "ToolTable.txt".
//
// One line per tool, in tool-number order, ending in CR LF:
//   T1 D6.0 X0.0 Y0.0 Z-25.5 A0.0 B0.0 C0.0 U0.0 V0.0 W0.0 I0.0 J0.0 Q0;flat 6
// Numbers use '.' whatever the locale. Reading is forgiving: a line that does
// not parse is skipped on its own, a line that begins with ';' is a comment.
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <type_traits>

namespace Interpreter {

inline constexpr int kToolCount = 301;   // tools 0 to 300
inline constexpr int kMaxToolNumber = kToolCount - 1;
inline constexpr int kToolCommentSize = 40; // bytes, the terminating NUL included

// One tool. Lengths are millimetres whatever the program's units, A B C
// offsets degrees.
struct ToolRecord {
    int number;          // -1: empty slot; otherwise the slot's index
    AxisVector offsets;  // X Y Z A B C U V W
    double D;            // diameter
    double I, J;         // further tool values, carried as the words I and J
    int Q;               // further tool value, carried as the word Q
    char comment[kToolCommentSize]; // single-byte text (Windows-1252), NUL-terminated

    // Empty slot: number -1, every value 0, no comment.
    void Clear();
    bool IsEmpty() const { return number < 0; }

    // The comment as a Unicode string, decoded from Windows-1252.
    juce::String GetComment() const;
    // Encodes text with theCodePageEncoder into the comment, cut to 39 bytes.
    // Line ends and other control characters become blanks: the comment ends
    // the tool's line in the file and must not start another one.
    void SetComment(const juce::String& text);
};

static_assert(std::is_trivially_copyable_v<ToolRecord>, "tool records are copied whole");

class ToolTable {
public:
    ToolTable() { Clear(); }

    // Every slot empty and the path emptied.
    void Clear();

    // Takes path over (whole; a relative path counts from the working folder)
    // as the table's file and reads it. Tools missing from the file keep their
    // previous contents (callers clear first when they want a fresh table).
    // Returns the number of tool lines stored, or -1 when the file cannot be
    // opened (the table is then unchanged, the path still taken).
    int Load(const juce::String& path);

    // Parses every line of the stream and returns the number of tool lines
    // stored; a later line for the same tool wins. Lines are read whole
    // however long they are; a comment is cut to 39 bytes.
    int Read(juce::InputStream& in);
    // The same for bytes in memory.
    int Read(const void* data, std::size_t size);

    // Writes every non-empty slot to the table's file through a temporary file
    // that replaces the old one. False (old file untouched) when no path is set
    // or the file cannot be written.
    bool Save() const;

    // The file text Save writes.
    std::string ToText() const;

    // All records and the path; every comment ends up NUL-terminated.
    void CopyFrom(const ToolTable& source);

    // The record of tool 0 to 300, null for any other number.
    ToolRecord* Get(int toolNumber);
    const ToolRecord* Get(int toolNumber) const;

    const juce::String& GetPath() const { return path; }
    void SetPath(const juce::String& newPath) { path = newPath; }

    ToolRecord tools[kToolCount];

private:
    juce::String path;
};

} // namespace Interpreter
