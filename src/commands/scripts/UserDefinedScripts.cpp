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
// not split. Each piece is copied once, so a header of any length is split
// in one pass.
juce::StringArray SplitAtCommas(const juce::String& text)
{
    juce::StringArray pieces;
    bool quoted = false;
    juce::String::CharPointerType pieceStart = text.getCharPointer();
    for (juce::String::CharPointerType p = pieceStart; !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            pieces.add(juce::String(pieceStart, p));
            pieceStart = p + 1;
        }
    }
    pieces.add(juce::String(pieceStart));
    return pieces;
}

// The text without the closing brackets at its end, cut in one piece: ')'
// is a single byte in UTF-8 and never part of another character.
juce::String WithoutClosingBrackets(const juce::String& text)
{
    const char* const bytes = text.toRawUTF8();
    size_t length = text.getNumBytesAsUTF8();
    while (length > 0 && bytes[length - 1] == ')')
        --length;
    return juce::String::fromUTF8(bytes, static_cast<int>(length));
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
    const juce::StringArray pieces = SplitAtCommas(WithoutClosingBrackets(trimmed.substring(kHeaderPrefixLength)));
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
