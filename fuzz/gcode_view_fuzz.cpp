// Feeds arbitrary text to what the program view makes of G-code: the
// tokeniser must end every token behind its start and stop at the end, the
// listing's colour runs must lie inside the line in order, and the MDI
// normalisation must settle after one pass.
#include "FuzzCheck.h"
#include "panels/listing/rules/ListingRules.h"
#include "panels/mdi/rules/MdiRules.h"
#include "panels/tokeniser/rules/GCodeTokenRules.h"

#include <cstddef>
#include <cstdint>

namespace {

class StringCursor {
public:
    explicit StringCursor(const juce::String& text) : text(text) {}
    juce::juce_wchar peekNextChar() const { return position < text.length() ? text[position] : 0; }
    juce::juce_wchar nextChar()
    {
        if (position >= text.length())
            return 0;
        const juce::juce_wchar c = text[position++];
        if (c == '\n' || (c == '\r' && peekNextChar() != '\n'))
            ++line;
        return c;
    }
    bool isEOF() const { return position >= text.length(); }
    int getLine() const { return line; }
    int getPosition() const { return position; }

private:
    juce::String text;
    int position = 0;
    int line = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::String text = juce::String::createStringFromData(data, static_cast<int>(size));
    for (bool optional : {false, true}) {
        GCodeTokens::LineStartMemory() = GCodeTokens::LineStart{};
        StringCursor cursor(text);
        while (!cursor.isEOF()) {
            const int start = cursor.getPosition();
            const int kind = GCodeTokens::ReadToken(cursor, optional);
            Check(kind >= 0 && kind < GCodeTokens::kindCount);
            Check(cursor.getPosition() > start || cursor.isEOF());
        }
        for (const juce::String& line : juce::StringArray::fromLines(text)) {
            int end = 0;
            for (const auto& run : ListingRules::ColourLine(line, optional, static_cast<int>(size % 40))) {
                Check(run.begin >= end && run.begin <= run.end && run.end <= line.length());
                end = run.end;
            }
        }
    }
    const juce::String once = MdiRules::Normalise(text);
    Check(MdiRules::Normalise(once) == once);
    return 0;
}
