#include "converters/writer/ImportText.h"

#include "core/Utf8.h"

namespace ImportText {

juce::String ShownValue(std::string_view bytes)
{
    // Enough bytes for kMaxShownValue characters of up to four bytes each.
    const std::string_view head = bytes.substr(0, kMaxShownValue * 4);
    juce::String text = StringFromUtf8OrCp1252(head.data(), head.size());
    juce::String shown;
    for (int k = 0; k < text.length() && k < static_cast<int>(kMaxShownValue); ++k) {
        const juce::juce_wchar c = text[k];
        shown += c < 0x20 || c == 0x7f ? juce::juce_wchar('?') : c;
    }
    if (shown.length() < text.length() || head.size() < bytes.size())
        shown += "...";
    return shown;
}

namespace {

bool AllowedControl(unsigned char c)
{
    switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r':
    case 0x03: // ETX, the label terminator of plotter files
    case 0x08: // backspace in labels
    case 0x0e: case 0x0f: // shift out and in of labels
    case 0x1a: // the DOS end-of-file mark
    case 0x1b: // escape sequences of printer languages
        return true;
    default:
        return false;
    }
}

} // namespace

bool LooksBinary(std::string_view bytes)
{
    size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\x1a'))
        --end;
    size_t controls = 0;
    for (size_t k = 0; k < end; ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        if (c < 0x20 && !AllowedControl(c))
            ++controls;
    }
    return controls * 100 > end;
}

bool NextLine(std::string_view text, size_t& pos, std::string_view& line)
{
    if (pos >= text.size())
        return false;
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    line = text.substr(pos, end - pos);
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        ++end;
    pos = end + 1;
    return true;
}

} // namespace ImportText
