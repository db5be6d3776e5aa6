#include "interpreter/tables/ToolTable.h"

#include "core/CodePage.h"
#include "core/IntRange.h"
#include "core/NumberText.h"
#include "interpreter/tables/TableText.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Interpreter {

namespace {

std::size_t BoundedLength(const char* text, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && text[n] != '\0')
        ++n;
    return n;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Blanks separate the words of a line; the line end is no part of a word, so
// a blank before it does not make an empty word.
bool IsWordSeparator(char c) { return c == ' ' || IsLineEnd(c); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSignChar(char c) { return c == '+' || c == '-'; }
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The number of a word: the run of signs after the letter, then the run of
// digits and points, read as a double. Anything after the run is ignored
// ("X1e3" reads 1). False when the run does not read as a finite number.
bool ReadWordNumber(const char* text, std::size_t length, double& value)
{
    std::size_t run = 0;
    while (run < length && IsSignChar(text[run]))
        ++run;
    while (run < length && IsNumberChar(text[run]))
        ++run;
    if (run == 0)
        return false;

    const std::string number(text, run);
    const char* end = number.c_str();
    value = StrToDouble(number.c_str(), &end);
    // A number too large for a double would be saved as "inf", which does not
    // read back: such a word counts as unreadable.
    return end != number.c_str() && std::isfinite(value);
}

// Applies one word to the record; false when the letter is not a tool word.
// tNumber receives T's value, which is range-checked by the caller.
bool ApplyWord(char letter, double value, ToolRecord& record, double& tNumber)
{
    switch (letter) {
    case 'T': tNumber = value; return true;
    case 'Q': record.Q = RoundSaturated(value); return true;
    case 'D': record.D = value; return true;
    case 'I': record.I = value; return true;
    case 'J': record.J = value; return true;
    case 'X': record.offsets.X = value; return true;
    case 'Y': record.offsets.Y = value; return true;
    case 'Z': record.offsets.Z = value; return true;
    case 'A': record.offsets.A = value; return true;
    case 'B': record.offsets.B = value; return true;
    case 'C': record.offsets.C = value; return true;
    case 'U': record.offsets.U = value; return true;
    case 'V': record.offsets.V = value; return true;
    case 'W': record.offsets.W = value; return true;
    default: return false;
    }
}

// Parses the words of a line's data part into record. False when a word has
// no readable number or a letter outside the tool words, or when the line
// names no tool 0 to 300.
bool ParseDataPart(const char* text, std::size_t length, ToolRecord& record)
{
    double tNumber = std::nan("");
    std::size_t pos = 0;
    while (pos < length) {
        while (pos < length && IsWordSeparator(text[pos]))
            ++pos;
        if (pos == length)
            break;
        const std::size_t start = pos;
        while (pos < length && !IsWordSeparator(text[pos]))
            ++pos;
        double value = 0.0;
        if (!ReadWordNumber(text + start + 1, pos - start - 1, value))
            return false;
        if (!ApplyWord(UpperAscii(text[start]), value, record, tNumber))
            return false;
    }
    const double t = std::round(tNumber);
    if (!(t >= 0.0 && t <= kMaxToolNumber))
        return false;
    record.number = static_cast<int>(t);
    return true;
}

// The comment of a line: its text with CR and LF removed, cut to what the
// record holds.
void StoreComment(const char* text, std::size_t length, ToolRecord& record)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < length && n < kToolCommentSize - 1; ++i)
        if (!IsLineEnd(text[i]))
            record.comment[n++] = text[i];
    record.comment[n] = '\0';
}

bool HoldsOnlyBlanks(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (!IsWordSeparator(text[i]))
            return false;
    }
    return true;
}

enum class LineKind { Stored, Empty, Malformed };

// Handles one line. A line that starts with ';' is a comment.
LineKind ParseLine(const char* line, std::size_t length, ToolTable& table)
{
    // The C-text view of the line ends at a NUL byte.
    length = BoundedLength(line, length);
    if (length == 0 || line[0] == ';')
        return LineKind::Empty;
    const void* semicolon = std::memchr(line, ';', length);
    const std::size_t dataLength =
        semicolon ? static_cast<std::size_t>(static_cast<const char*>(semicolon) - line) : length;
    if (HoldsOnlyBlanks(line, dataLength))
        return LineKind::Empty;

    ToolRecord record;
    record.Clear();
    if (!ParseDataPart(line, dataLength, record))
        return LineKind::Malformed;
    if (semicolon != nullptr)
        StoreComment(line + dataLength + 1, length - dataLength - 1, record);
    table.tools[record.number] = record;
    return LineKind::Stored;
}

// Appends the number text of value; a value that is not finite is written as
// 0.0 so that its tool's line still reads back.
void AppendNumber(std::string& out, double value)
{
    char text[kNumberTextSize];
    if (!std::isfinite(value))
        value = 0.0;
    const int length = SPrintNumber(text, value);
    out.append(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

void AppendInt(std::string& out, int value)
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", value);
    out.append(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

void AppendToolLine(std::string& out, const ToolRecord& tool)
{
    out += 'T';
    AppendInt(out, tool.number);
    const struct { char letter; double value; } words[] = {
        {'D', tool.D},          {'X', tool.offsets.X}, {'Y', tool.offsets.Y}, {'Z', tool.offsets.Z},
        {'A', tool.offsets.A},  {'B', tool.offsets.B}, {'C', tool.offsets.C}, {'U', tool.offsets.U},
        {'V', tool.offsets.V},  {'W', tool.offsets.W}, {'I', tool.I},         {'J', tool.J},
    };
    for (const auto& word : words) {
        out += ' ';
        out += word.letter;
        AppendNumber(out, word.value);
    }
    out += " Q";
    AppendInt(out, tool.Q);
    const std::size_t commentLength = BoundedLength(tool.comment, kToolCommentSize - 1);
    if (commentLength > 0) {
        out += ';';
        // A line end inside the comment would start a line of its own.
        for (std::size_t i = 0; i < commentLength; ++i)
            out += IsLineEnd(tool.comment[i]) ? ' ' : tool.comment[i];
    }
    out += "\r\n";
}

} // namespace

void ToolRecord::Clear()
{
    number = -1;
    offsets.Zero();
    D = I = J = 0.0;
    Q = 0;
    std::memset(comment, 0, sizeof comment);
}

juce::String ToolRecord::GetComment() const
{
    return StringFromCodePage(comment, static_cast<int>(BoundedLength(comment, kToolCommentSize)));
}

void ToolRecord::SetComment(const juce::String& text)
{
    juce::String clean;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        clean += (c < 0x20) ? juce::juce_wchar(' ') : c;
    }
    StringToCodePage(clean, comment);
}

void ToolTable::Clear()
{
    for (ToolRecord& tool : tools)
        tool.Clear();
    path.clear();
}

int ToolTable::Load(const juce::String& newPath)
{
    path = newPath;
    juce::MemoryBlock bytes;
    if (!TableText::ReadTableFile(path, bytes))
        return -1;
    return Read(bytes.getData(), bytes.getSize());
}

int ToolTable::Read(juce::InputStream& in)
{
    const juce::MemoryBlock bytes = TableText::ReadAll(in);
    return Read(bytes.getData(), bytes.getSize());
}

int ToolTable::Read(const void* data, std::size_t size)
{
    const char* text = static_cast<const char*>(data);
    int stored = 0;
    std::size_t pos = 0;
    TableText::SkippedLines skipped(path, "ToolTable.txt");
    while (pos < size) {
        // A line is read whole, however long: reading it in pieces would cut
        // a number in two, or turn the rest of a long comment into tool words.
        const void* newline = std::memchr(text + pos, '\n', size - pos);
        const std::size_t end = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text) + 1
                                        : size;
        skipped.Next(true);
        const LineKind kind = ParseLine(text + pos, end - pos, *this);
        if (kind == LineKind::Stored)
            ++stored;
        else if (kind == LineKind::Malformed)
            skipped.Skip();
        pos = end;
    }
    return stored;
}

std::string ToolTable::ToText() const
{
    std::string out;
    for (const ToolRecord& tool : tools)
        if (!tool.IsEmpty())
            AppendToolLine(out, tool);
    return out;
}

bool ToolTable::Save() const
{
    return TableText::SaveTableFile(path, ToText());
}

void ToolTable::CopyFrom(const ToolTable& source)
{
    if (&source == this)
        return;
    std::memcpy(tools, source.tools, sizeof tools);
    for (ToolRecord& tool : tools)
        tool.comment[kToolCommentSize - 1] = '\0';
    path = source.path;
}

ToolRecord* ToolTable::Get(int toolNumber)
{
    return (toolNumber >= 0 && toolNumber <= kMaxToolNumber) ? &tools[toolNumber] : nullptr;
}

const ToolRecord* ToolTable::Get(int toolNumber) const
{
    return (toolNumber >= 0 && toolNumber <= kMaxToolNumber) ? &tools[toolNumber] : nullptr;
}

} // namespace Interpreter
