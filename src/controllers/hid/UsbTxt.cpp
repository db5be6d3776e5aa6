#include "controllers/hid/UsbTxt.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The file is split on its UTF-8 bytes: every separator (CR, LF, ':', ',',
// '"', ';') is a single ASCII byte that never occurs inside a multi-byte
// character. Each byte is looked at a fixed number of times, so a file of
// any shape, one megabyte on a single line included, is read in linear time.
using Piece = std::string_view;

// Lines of text ending in CR LF, LF or CR; a last line without an end counts
// when it is not empty.
std::vector<Piece> SplitLines(Piece text)
{
    std::vector<Piece> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// At most this many tokens are asked of a line: the seven fields of a
// "read" line.
constexpr size_t kMostTokensWanted = 7;

// Tokens of a line, held in place: splitting a line allocates nothing.
struct Tokens {
    Piece piece[kMostTokensWanted + 1];
    size_t count = 0;
};

// The first `wanted` tokens of text split at separator, not inside double
// quotes (which stay in the token), and when there are more, the unsplit
// rest as one further token: the scan stops there. A line is thus never
// split into more pieces than it can use, however many separators it holds.
Tokens SplitOutsideQuotes(Piece text, char separator, size_t wanted)
{
    Tokens tokens;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size() && tokens.count < wanted; ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted) {
            tokens.piece[tokens.count++] = text.substr(start, i - start);
            start = i + 1;
        }
    }
    tokens.piece[tokens.count++] = text.substr(start);
    return tokens;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

Piece TrimStart(Piece text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return text.substr(i);
}

Piece Trim(Piece text)
{
    text = TrimStart(text);
    size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1]))
        --n;
    return text.substr(0, n);
}

bool StartsWith(Piece text, Piece prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

juce::String ToString(Piece text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// A decimal number of an optional sign and digits only, 0 when the field is
// anything else or beyond the 32-bit range. Read in place, as every field of
// every line is.
int32_t Number(Piece field)
{
    field = Trim(field);
    size_t i = 0;
    const bool negative = !field.empty() && field[0] == '-';
    if (!field.empty() && (field[0] == '+' || field[0] == '-'))
        ++i;
    const long long limit = static_cast<long long>(INT32_MAX) + (negative ? 1 : 0);
    long long value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > limit)
            return 0;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool ParseHid(Piece fieldsText, UsbTxtLine& line)
{
    const Tokens fields = SplitOutsideQuotes(fieldsText, ',', 2);
    if (fields.count != 2)
        return false;
    line.kind = UsbTxtLine::Kind::Hid;
    line.vid = static_cast<uint16_t>(Number(fields.piece[0]));
    line.pid = static_cast<uint16_t>(Number(fields.piece[1]));
    return true;
}

bool ParseRead(Piece fieldsText, UsbTxtLine& line)
{
    const Tokens fields = SplitOutsideQuotes(fieldsText, ',', kMostTokensWanted);
    if (fields.count < kMostTokensWanted)
        return false;
    line.kind = UsbTxtLine::Kind::Read;
    line.name = ToString(Trim(fields.piece[0]));
    line.slot.filterPos = Number(fields.piece[1]);
    line.slot.filterValue = Number(fields.piece[2]);
    for (size_t i = 0; i < 4; ++i)
        line.slot.byteIndex[i] = Number(fields.piece[3 + i]);
    return true;
}

bool Valid(int32_t offset, int length)
{
    return offset >= 0 && offset < length;
}

uint8_t SignFill(uint8_t byte)
{
    return byte >= 0x80 ? 0xFF : 0x00;
}

} // namespace

std::vector<UsbTxtLine> ParseUsbTxt(const juce::String& text, std::vector<int>* refusedLines)
{
    const std::string bytes = text.toStdString();
    std::vector<UsbTxtLine> accepted;
    int number = 0;
    for (const Piece lineText : SplitLines(bytes)) {
        ++number;
        const Piece start = TrimStart(lineText);
        if (start.empty() || start.front() == ';')
            continue;
        const Tokens tokens = SplitOutsideQuotes(lineText, ':', 2);
        UsbTxtLine line;
        const Piece first = tokens.piece[0];
        const bool ok = tokens.count >= 2 && !first.empty() &&
                        (StartsWith(first, "hid")    ? ParseHid(tokens.piece[1], line)
                         : StartsWith(first, "read") ? ParseRead(tokens.piece[1], line)
                                                     : false);
        if (ok)
            accepted.push_back(std::move(line));
        else if (refusedLines != nullptr)
            refusedLines->push_back(number);
    }
    return accepted;
}

int32_t HidSlotValue(const HidInputSlot& slot, const uint8_t* report, int length, int32_t previous)
{
    if (Valid(slot.filterPos, length) && report[slot.filterPos] != slot.filterValue)
        return previous;
    const int32_t* const b = slot.byteIndex;
    uint8_t bytes[4];
    bytes[0] = Valid(b[0], length) ? report[b[0]] : 0;
    if (!Valid(b[1], length)) {
        bytes[1] = bytes[2] = bytes[3] = SignFill(bytes[0]);
    } else {
        bytes[1] = report[b[1]];
        if (!Valid(b[2], length)) {
            bytes[2] = bytes[3] = SignFill(bytes[1]);
        } else {
            bytes[2] = report[b[2]];
            bytes[3] = Valid(b[3], length) ? report[b[3]] : SignFill(bytes[2]);
        }
    }
    const uint32_t word = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(static_cast<int64_t>(word) - (word >= 0x80000000u ? (int64_t(1) << 32) : 0));
}
