#pragma once
// The pieces of the language file format that the translator and its tests
// share: how a key falls back to its English text, how one line is classified
// and split, and how a file's bytes become lines.
//
// A language file is UTF-8 text. Each line is trimmed and then is empty, a
// ";" comment or section line, the "(name," header, another "(" header, or a
// text line "key=text" split at every '=' outside double quotes.
#include <juce_core/juce_core.h>
#include <functional>
#include <string>

namespace LanguageFile {

// The English text of a key: the part after its last single '/', with every
// "//" (an escaped '/') turned into '/'. A key without a separator is its own
// text.
juce::String DefaultText(const juce::String& key);

// Splits a trimmed text line into key and text. Only a line with exactly one
// '=' outside double quotes counts; the quotes stay in the tokens, leading '@'
// characters are dropped from the key and nothing else is trimmed.
bool SplitTextLine(const juce::String& line, juce::String& key, juce::String& text);

enum class LineKind {
    Ignored,    // empty, ";" comment or section, other "(" header
    NameHeader, // "(name," followed by the display name
    Text        // anything else: a key line
};

// Classifies a trimmed line; "(name," is compared without regard to case, so
// a file the language list shows under its header name is loaded under that
// name too.
LineKind Classify(const juce::String& trimmedLine);

// The rest of a "(name," line after its 6 characters, with the ')' characters
// at its end removed. Nothing is trimmed.
juce::String HeaderName(const juce::String& trimmedLine);

// Reads a stream line by line; lines end at LF, CR or CR LF. A leading UTF-8
// byte-order mark is skipped. Each line is UTF-8 when its bytes are, otherwise
// Windows-1252 (files saved by older editors); bytes after a NUL are dropped.
class LineReader {
public:
    explicit LineReader(juce::InputStream& source);

    // The next line, decoded and not yet trimmed; false at the end.
    bool Next(juce::String& line);

private:
    bool FillBuffer();
    bool NextByte(char& c);
    bool PeekByte(char& c);

    juce::InputStream& in;
    char buffer[16384];
    int bufferSize = 0;
    int bufferPos = 0;
    bool atStart = true;
    std::string bytes;
};

using TextSink = std::function<void(const juce::String& key, const juce::String& text)>;

// Reads a whole language file: every well-formed text line goes to onText in
// file order, the last "(name," header sets name. Returns true when at least one line was a text line, well formed or
// not.
bool ReadTexts(juce::InputStream& in, const TextSink& onText, juce::String& name);

// The display name for the language list: the "(name," header (compared
// without regard to case), trimmed, when it comes before the first text line;
// empty otherwise. Stops reading at the header or the first text line.
juce::String ReadListedName(juce::InputStream& in);

} // namespace LanguageFile
