#pragma once
// Small helpers shared by the line reader's source files: character classes
// of the dialect, operation names for the error trace, and locale-free
// number text for names and comments.
#include "interpreter/Interp.h"
#include "interpreter/reader/LineReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Interpreter {
namespace reader {

// The names the reader records errors under.
inline constexpr const char* kReadLine = "Interpreter::LineReaderCls::ReadLine";
inline constexpr const char* kReadSubs = "Interpreter::LineReaderCls::ReadSubs";
inline constexpr const char* kScanSubs = "Interpreter::LineReaderCls::ScanSubs";
inline constexpr const char* kReadG = "Interpreter::LineReaderCls::ReadG";
inline constexpr const char* kReadM = "Interpreter::LineReaderCls::ReadM";
inline constexpr const char* kReadN = "Interpreter::LineReaderCls::ReadN";
inline constexpr const char* kReadO = "Interpreter::LineReaderCls::ReadO";
inline constexpr const char* kReadComment = "Interpreter::LineReaderCls::ReadComment";
inline constexpr const char* kReadOptional = "Interpreter::LineReaderCls::ReadOptional";
inline constexpr const char* kReadScriptBlock = "Interpreter::LineReaderCls::ReadScriptBlock";
inline constexpr const char* kReadRestOfLine = "Interpreter::LineReaderCls::ReadRestOfLine";
inline constexpr const char* kReadParameterSet = "Interpreter::LineReaderCls::ReadParameterSet";
inline constexpr const char* kReadParameterName = "Interpreter::LineReaderCls::ReadParameterName";
inline constexpr const char* kReadParameter = "Interpreter::LineReaderCls::ReadParameter";
inline constexpr const char* kReadNumber = "Interpreter::LineReaderCls::ReadNumber";
inline constexpr const char* kReadInteger = "Interpreter::LineReaderCls::ReadInteger";
inline constexpr const char* kReadIntegerValue = "Interpreter::LineReaderCls::ReadIntegerValue";
inline constexpr const char* kReadNumberValue = "Interpreter::LineReaderCls::ReadNumberValue";
inline constexpr const char* kReadExpression = "Interpreter::LineReaderCls::ReadExpression";
inline constexpr const char* kReadBinaryOperator = "Interpreter::LineReaderCls::ReadBinaryOperator";
inline constexpr const char* kBinaryOperatorPrecedence = "Interpreter::LineReaderCls::BinaryOperatorPrecedence";
inline constexpr const char* kExecBinary = "Interpreter::LineReaderCls::ExecBinary";
inline constexpr const char* kReadFunction = "Interpreter::LineReaderCls::ReadFunction";
inline constexpr const char* kReadFunctionOperator = "Interpreter::LineReaderCls::ReadFunctionOperator";
inline constexpr const char* kExecFuction = "Interpreter::LineReaderCls::ExecFuction";
inline constexpr const char* kReadString = "Interpreter::LineReaderCls::ReadString";
inline constexpr const char* kReadHex = "Interpreter::LineReaderCls::ReadHex";
inline constexpr const char* kReadBin = "Interpreter::LineReaderCls::ReadBin";
inline constexpr const char* kReadPolarDist = "Interpreter::LineReaderCls::ReadPolarDist";
inline constexpr const char* kReadPolarAngle = "Interpreter::LineReaderCls::ReadPolarAngle";

// Most characters a name, label or comment text holds (512-byte buffers).
inline constexpr int kTextCapacity = 511;
// Most decimals printed for a value written into a name or comment: beyond
// every digit a double carries, and small enough that a huge requested
// precision costs nothing.
inline constexpr int kMaxPrintedDecimals = 100;

// White space as the C library classifies it in the "C" locale: the blank
// and '\t' '\n' '\v' '\f' '\r', which follow one another (9 to 13).
inline bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bit n set: an O-word keyword begins with the letter 'a' + n (b, c, d, e,
// i, r, s, w; ReaderOWord.cpp checks it against its keyword table).
inline constexpr std::uint32_t kOKeywordInitials = (1u << ('b' - 'a')) | (1u << ('c' - 'a')) | (1u << ('d' - 'a')) |
                                                   (1u << ('e' - 'a')) | (1u << ('i' - 'a')) | (1u << ('r' - 'a')) |
                                                   (1u << ('s' - 'a')) | (1u << ('w' - 'a'));
// Whether a keyword may begin with the letter c (either case). Most lines
// begin with one that begins none (G, M, X...) and need no look at them.
inline bool MayBeginOWordKeyword(char c)
{
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower >= 'a' && lower <= 'z' && ((kOKeywordInitials >> (lower - 'a')) & 1u) != 0;
}
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The text at `pos` of a line where a number was expected, for "Invalid number %s":
// the characters up to the next blank, quoted ("'*'"; a long run cut short),
// or "at the end of the line".
std::string QuotedTextAt(const char* text, int pos);

// A single character as a text, for the "'%s'" of messages.
struct CharText {
    explicit CharText(char c) : text{c, '\0'} {}
    char text[2];
};

// A bounded text being built in a fixed buffer: appends beyond the capacity
// are cut, and the buffer stays terminated.
class BoundedText {
public:
    BoundedText(char* buffer, int size) : data(buffer), capacity(size - 1) { data[0] = '\0'; }
    void Append(char c);
    void Append(const char* text, int count);
    bool IsFull() const { return length >= capacity; }
    int Length() const { return length; }
    const char* CStr() const { return data; }

private:
    char* data;
    int capacity;
    int length = 0;
};

// Locale-free "%.*f" of value with decimals clamped to 0..kMaxPrintedDecimals
// ("inf", "-inf", "nan" for those); returns the length written into out
// (which is terminated; a text that does not fit is cut).
int FormatFixed(char* out, int size, double value, int decimals);
// "%d" of the rounded value (halves away from 0), exact for any size.
int FormatRounded(char* out, int size, double value);
// A parameter's value inside a name or string: rounded for precision 0 or
// less, else with that many decimals; nothing for an infinite or NaN value.
void AppendParameterValue(BoundedText& text, double value, int precision);

} // namespace reader

// Inline here: every byte of a line passes through them.
inline char LineReaderCls::At(int p) const
{
    const ParsedLine& line = interp->parsedLine;
    // One comparison for both ends: a negative p becomes a large unsigned.
    if (line.text == nullptr || static_cast<unsigned>(p) >= static_cast<unsigned>(kLineTextSize))
        return '\0';
    return line.text[p];
}

inline char LineReaderCls::Current() const
{
    return At(interp->parsedLine.pos);
}

inline void LineReaderCls::SkipWhiteSpace()
{
    ParsedLine& line = interp->parsedLine;
    while (reader::IsSpace(At(line.pos)))
        ++line.pos;
}

inline int LineReaderCls::MatchNoCase(const char* word) const
{
    const int pos = interp->parsedLine.pos;
    int k = 0;
    while (word[k] != '\0' && reader::ToLower(At(pos + k)) == word[k])
        ++k;
    return word[k] == '\0' ? k : 0;
}

} // namespace Interpreter
