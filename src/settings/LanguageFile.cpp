/*
 * Turns the bytes of a language file into lines, sorts each line by its first characters and hands
 * key and text pairs to a callback. ReadTexts and ReadListedName each put a LineReader on the
 * stream, trim every line they get and let Classify decide what happens to it. The reader fills a
 * whole buffer at a time, so the stream may stand well past the last line returned. DefaultText
 * works apart from this path, on a key alone.
 */
#include "settings/LanguageFile.h"

#include "core/Utf8.h"

#include <cstring>

namespace LanguageFile {

juce::String DefaultText(const juce::String& key)
{
    // "Set/Input//Output" drops "Set" at the single '/', then builds "Input", '/' and "Output",
    // giving "Input/Output". In "a///b" the first two slashes pair up and the third separates,
    // leaving "b".
    juce::String text;
    auto p = key.getCharPointer();
    while (!p.isEmpty()) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c != '/') {
            text += c;
        } else if (*p == '/') {
            ++p;
            text += '/';
        } else {
            text.clear(); // a separator: only what follows the last one counts
        }
    }
    return text;
}

bool SplitTextLine(const juce::String& line, juce::String& key, juce::String& text)
{
    // On failure key and text keep their old values. An unclosed quote hides every later '=', and
    // "=x" succeeds with an empty key.
    int equalsAt = -1;
    bool quoted = false;
    for (int i = 0; i < line.length(); ++i) {
        const juce::juce_wchar c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '=' && !quoted) {
            if (equalsAt >= 0)
                return false; // more than two tokens
            equalsAt = i;
        }
    }
    if (equalsAt < 0)
        return false;
    key = line.substring(0, equalsAt).trimCharactersAtStart("@");
    text = line.substring(equalsAt + 1);
    return true;
}

static const char* const kNameTag = "(name,";
static constexpr int kNameTagLength = 6;

LineKind Classify(const juce::String& trimmedLine)
{
    if (trimmedLine.isEmpty() || trimmedLine.startsWithChar(';'))
        return LineKind::Ignored;
    // Must come before the plain '(' test, which would otherwise swallow the name header.
    if (trimmedLine.startsWithIgnoreCase(kNameTag))
        return LineKind::NameHeader;
    if (trimmedLine.startsWithChar('('))
        return LineKind::Ignored;
    return LineKind::Text;
}

juce::String HeaderName(const juce::String& trimmedLine)
{
    return trimmedLine.substring(kNameTagLength).trimCharactersAtEnd(")");
}

LineReader::LineReader(juce::InputStream& source) : in(source) {}

bool LineReader::FillBuffer()
{
    bufferPos = 0;
    bufferSize = in.read(buffer, static_cast<int>(sizeof(buffer)));
    // A failed read counts as the end of the stream.
    if (bufferSize < 0)
        bufferSize = 0;
    if (atStart) {
        atStart = false;
        if (bufferSize >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0)
            bufferPos = 3;
    }
    return bufferPos < bufferSize;
}

bool LineReader::PeekByte(char& c)
{
    if (bufferPos >= bufferSize && !FillBuffer())
        return false;
    // The position stays put, so Next can look past a CR even when the LF is the first byte of the
    // next buffer.
    c = buffer[bufferPos];
    return true;
}

bool LineReader::NextByte(char& c)
{
    if (!PeekByte(c))
        return false;
    ++bufferPos;
    return true;
}

bool LineReader::Next(juce::String& line)
{
    bytes.clear();
    char c;
    // Tells an empty line from the end: "a" plus LF gives one line, and a last line without a line
    // end is still returned.
    bool any = false;
    while (NextByte(c)) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            char following;
            if (PeekByte(following) && following == '\n')
                ++bufferPos;
            break;
        }
        bytes.push_back(c);
    }
    if (!any)
        return false;
    line = StringFromUtf8OrCp1252(bytes.data(), bytes.size());
    return true;
}

bool ReadTexts(juce::InputStream& in, const TextSink& onText, juce::String& name)
{
    LineReader reader(in);
    juce::String line;
    juce::String key;
    juce::String text;
    bool anyTextLine = false;
    while (reader.Next(line)) {
        const juce::String trimmed = line.trim();
        switch (Classify(trimmed)) {
        case LineKind::Ignored:
            break;
        case LineKind::NameHeader:
            name = HeaderName(trimmed);
            break;
        case LineKind::Text:
            // Set before the split, so a malformed line counts too.
            anyTextLine = true;
            if (SplitTextLine(trimmed, key, text))
                onText(key, text);
            break;
        }
    }
    return anyTextLine;
}

juce::String ReadListedName(juce::InputStream& in)
{
    LineReader reader(in);
    juce::String line;
    while (reader.Next(line)) {
        const juce::String trimmed = line.trim();
        switch (Classify(trimmed)) {
        case LineKind::Ignored:
            break;
        case LineKind::NameHeader:
            return HeaderName(trimmed).trim();
        case LineKind::Text:
            // A header further down is not looked for, which keeps listing many files cheap.
            return {};
        }
    }
    return {};
}

} // namespace LanguageFile
