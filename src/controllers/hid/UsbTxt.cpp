#include "controllers/hid/UsbTxt.h"
#include "core/NumberText.h"

#include <string>
#include <string_view>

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

// The first `wanted` tokens of text split at separator, not inside double
// quotes (which stay in the token), and when there are more, the unsplit
// rest as one further token: the scan stops there. A line is thus never
// split into more pieces than it can use, however many separators it holds.
std::vector<Piece> SplitOutsideQuotes(Piece text, char separator, size_t wanted)
{
    std::vector<Piece> tokens;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size() && tokens.size() < wanted; ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted) {
            tokens.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    tokens.push_back(text.substr(start));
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

int32_t Number(Piece field)
{
    int value = 0;
    if (!ParseIntStrict(ToString(Trim(field)), value))
        return 0;
    return value;
}

bool ParseHid(Piece fieldsText, UsbTxtLine& line)
{
    const std::vector<Piece> fields = SplitOutsideQuotes(fieldsText, ',', 2);
    if (fields.size() != 2)
        return false;
    line.kind = UsbTxtLine::Kind::Hid;
    line.vid = static_cast<uint16_t>(Number(fields[0]));
    line.pid = static_cast<uint16_t>(Number(fields[1]));
    return true;
}

bool ParseRead(Piece fieldsText, UsbTxtLine& line)
{
    const std::vector<Piece> fields = SplitOutsideQuotes(fieldsText, ',', 7);
    if (fields.size() < 7)
        return false;
    line.kind = UsbTxtLine::Kind::Read;
    line.name = ToString(Trim(fields[0]));
    line.slot.filterPos = Number(fields[1]);
    line.slot.filterValue = Number(fields[2]);
    for (int i = 0; i < 4; ++i)
        line.slot.byteIndex[i] = Number(fields[3 + static_cast<size_t>(i)]);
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
        const std::vector<Piece> tokens = SplitOutsideQuotes(lineText, ':', 2);
        UsbTxtLine line;
        const bool ok = tokens.size() >= 2 && !tokens[0].empty() &&
                        (StartsWith(tokens[0], "hid")    ? ParseHid(tokens[1], line)
                         : StartsWith(tokens[0], "read") ? ParseRead(tokens[1], line)
                                                         : false);
        if (ok)
            accepted.push_back(line);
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
