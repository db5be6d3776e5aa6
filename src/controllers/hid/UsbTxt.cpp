#include "controllers/hid/UsbTxt.h"
#include "core/NumberText.h"

namespace {

// Lines of text ending in CR LF, LF or CR.
juce::StringArray SplitLines(const juce::String& text)
{
    juce::StringArray lines;
    juce::String line;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '\r' || c == '\n') {
            if (c == '\r' && *p == '\n')
                ++p;
            lines.add(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (line.isNotEmpty())
        lines.add(line);
    return lines;
}

// Splits at separator, not inside double quotes (which stay in the token).
juce::StringArray SplitOutsideQuotes(const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray tokens;
    juce::String token;
    bool quoted = false;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            tokens.add(token);
            token.clear();
        } else {
            token += c;
        }
    }
    tokens.add(token);
    return tokens;
}

int32_t Number(const juce::String& field)
{
    int value = 0;
    if (!ParseIntStrict(field.trim(), value))
        return 0;
    return value;
}

bool ParseHid(const juce::String& fieldsText, UsbTxtLine& line)
{
    const juce::StringArray fields = SplitOutsideQuotes(fieldsText, ',');
    if (fields.size() != 2)
        return false;
    line.kind = UsbTxtLine::Kind::Hid;
    line.vid = static_cast<uint16_t>(Number(fields[0]));
    line.pid = static_cast<uint16_t>(Number(fields[1]));
    return true;
}

bool ParseRead(const juce::String& fieldsText, UsbTxtLine& line)
{
    const juce::StringArray fields = SplitOutsideQuotes(fieldsText, ',');
    if (fields.size() < 7)
        return false;
    line.kind = UsbTxtLine::Kind::Read;
    line.name = fields[0].trim();
    line.slot.filterPos = Number(fields[1]);
    line.slot.filterValue = Number(fields[2]);
    for (int i = 0; i < 4; ++i)
        line.slot.byteIndex[i] = Number(fields[3 + i]);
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
    std::vector<UsbTxtLine> accepted;
    int number = 0;
    for (const juce::String& lineText : SplitLines(text)) {
        ++number;
        if (lineText.trim().isEmpty() || lineText.trimStart().startsWithChar(';'))
            continue;
        const juce::StringArray tokens = SplitOutsideQuotes(lineText, ':');
        UsbTxtLine line;
        const bool ok = tokens.size() >= 2 && tokens[0].isNotEmpty() &&
                        (tokens[0].startsWith("hid")    ? ParseHid(tokens[1], line)
                         : tokens[0].startsWith("read") ? ParseRead(tokens[1], line)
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
