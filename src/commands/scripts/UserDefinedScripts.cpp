#include "commands/scripts/UserDefinedScripts.h"

#include "core/TextLines.h"

namespace {

constexpr const char* kHeaderPrefix = "(name,";
constexpr int kHeaderPrefixLength = 6;

bool IsHeaderLine(const juce::String& trimmed)
{
    return trimmed.startsWithIgnoreCase(kHeaderPrefix);
}

// The pieces of a header between commas; a comma inside double quotes does
// not split.
juce::StringArray SplitAtCommas(const juce::String& text)
{
    juce::StringArray pieces;
    juce::String piece;
    bool quoted = false;
    for (const juce::juce_wchar c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            pieces.add(piece);
            piece.clear();
            continue;
        }
        piece += juce::String::charToString(c);
    }
    pieces.add(piece);
    return pieces;
}

// The number at the start of a piece, after its leading blanks; any text
// after the digits does not matter. 0 without digits.
int LeadingNumber(const juce::String& piece)
{
    const juce::String text = piece.trimStart();
    int end = 0;
    if (end < text.length() && (text[end] == '-' || text[end] == '+'))
        ++end;
    const int digitsFrom = end;
    while (end < text.length() && juce::CharacterFunctions::isDigit(text[end]) && end - digitsFrom < 9)
        ++end;
    if (end == digitsFrom)
        return 0;
    return text.substring(0, end).getIntValue();
}

void ReadHeader(const juce::String& trimmed, ScriptHeader& header)
{
    juce::String rest = trimmed.substring(kHeaderPrefixLength);
    while (rest.endsWithChar(')'))
        rest = rest.dropLastCharacters(1);
    const juce::StringArray pieces = SplitAtCommas(rest);
    header.found = true;
    header.title = pieces[0];
    header.number = pieces.size() >= 2 ? LeadingNumber(pieces[1]) : 0;
}

} // namespace

ScriptHeader ParseScriptHeader(const juce::String& text)
{
    ScriptHeader header;
    for (const juce::String& line : SplitTextLines(text)) {
        const juce::String trimmed = line.trim();
        if (trimmed.isEmpty() || trimmed.startsWithChar(';'))
            continue;
        if (!IsHeaderLine(trimmed))
            break;
        ReadHeader(trimmed, header);
    }
    return header;
}

juce::String UserDefinedFileName(int slot) { return "UD" + juce::String(slot + 1) + ".gcode"; }

juce::String UserDefinedDisplayName(const UserDefinedScript& script)
{
    return script.mode == 0 ? "*" + script.name : script.name;
}
