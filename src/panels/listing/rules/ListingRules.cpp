/*
 * Answers the listing's questions from text and numbers alone. ColourLine scans a line once, left
 * to right, and feeds a RunBuilder that turns colour changes into joined runs. The tool and
 * spindle searches cut each line down to its code part and walk the line source up or down until a
 * matching word turns up, and FindSimTarget walks back from the selected row to a line with runs.
 * Only the bookmarks keep state between calls.
 */
#include "panels/listing/rules/ListingRules.h"

#include "panels/tokeniser/rules/GCodeTokenRules.h"

namespace ListingRules {

namespace {

using namespace GCodeTokens;

// Keeps one open run, from begin in the colour current, and writes it to runs when it closes.
// Empty runs are dropped and a run that continues the last one in the same colour extends it, so a
// caller may restart a colour at each character.
class RunBuilder {
public:
    explicit RunBuilder(std::vector<ColourRun>& runs) : runs(runs) {}

    void Start(int kind, int at)
    {
        Close(at);
        current = kind;
        begin = at;
    }
    // The characters since the last colour change take this colour.
    void Recolour(int kind) { current = kind; }
    void Close(int at)
    {
        if (at <= begin)
            return;
        if (!runs.empty() && runs.back().kind == current && runs.back().end == begin && !runs.back().ellipsis)
            runs.back().end = at;
        else
            runs.push_back(ColourRun{current, begin, at, false});
        begin = at;
    }

private:
    std::vector<ColourRun>& runs;
    int current = Other;
    int begin = 0;
};

int WordKind(juce::juce_wchar c)
{
    switch (c) {
    case 'G': return GWord;
    case 'M': return MWord;
    case 'N': return NWord;
    case 'S': return SWord;
    case 'T': return TWord;
    case 'F': return FWord;
    default: return -1;
    }
}

bool IsAxisLetter(juce::juce_wchar c)
{
    return c == '@' || c == '^' || (c >= 'A' && c <= 'C') || (c >= 'U' && c <= 'Z');
}

bool IsIJKR(juce::juce_wchar c)
{
    return c == 'I' || c == 'J' || c == 'K' || c == 'R';
}

} // namespace

std::vector<ColourRun> ColourLine(const juce::String& line, bool optionalBlock, int charLimit)
{
    // "G1 X1.5" gives GWord [0, 2), Other [2, 3), AxisWord [3, 4) and Number [4, 7). Digits after
    // G keep its colour, while letter lets the first digit after an axis letter or "=" open a
    // Number run.
    std::vector<ColourRun> runs;
    RunBuilder builder(runs);
    bool comment = false, parameter = false, name = false, number = false, letter = false;
    int depth = 0;
    const int length = line.length();
    for (int i = 0; i < length; ++i) {
        // Tested before the comment skip, so that long comments are cut too. With charLimit 10 the
        // ellipsis run begins at character 8.
        if (charLimit >= 0 && charLimit - i < 3) {
            builder.Close(i);
            runs.push_back(ColourRun{Other, i, length, true});
            return runs;
        }
        if (comment)
            continue;
        const juce::juce_wchar c = juce::CharacterFunctions::toUpperCase(line[i]);
        if (depth == 0 && !parameter) {
            if (c == '(' || c == ';' || (c == '/' && !optionalBlock)) {
                builder.Recolour(Comment);
                comment = true;
                continue;
            }
            if (c == 'O') {
                // The rest of the line takes this colour; the comment flag is set to end the scan
                // for words.
                builder.Recolour(OWord);
                comment = true;
                continue;
            }
        }
        if (c == '[' || c == ']') {
            // Until depth is back at 0 only a bracket restarts the colour, so "#", words and
            // comment signs inside stay part of the expression. A stray "]" leaves depth at 0.
            depth = c == '[' ? depth + 1 : juce::jmax(0, depth - 1);
            builder.Start(Expression, i);
            continue;
        }
        if (depth > 0)
            continue;
        if (c == '#') {
            builder.Start(Number, i);
            parameter = true;
            continue;
        }
        if (parameter) {
            // The letters of a name such as "#<gap>" keep the Number colour, so its "g" starts no
            // G word. The ">" ends the parameter and is then coloured like any other character.
            if (c == ' ' || c == '<' || name || juce::CharacterFunctions::isDigit(c)) {
                if (c == '<')
                    name = true;
                if (!(name && c == '>')) {
                    builder.Start(Number, i);
                    continue;
                }
            }
            parameter = name = false;
        }
        if (WordKind(c) >= 0) {
            builder.Start(WordKind(c), i);
            number = letter = false;
        } else if (IsAxisLetter(c) || IsIJKR(c)) {
            builder.Start(IsIJKR(c) ? IJKRWord : AxisWord, i);
            letter = true;
            number = false;
        } else if (juce::CharacterFunctions::isDigit(c) || c == '+' || c == '-' || c == '.') {
            if (letter && !number) {
                builder.Start(Number, i);
                number = true;
            }
        } else {
            builder.Start(Other, i);
            number = false;
            letter = c == '=';
        }
    }
    builder.Close(length);
    return runs;
}

int GutterDigits(int lineCount, bool loaded)
{
    if (!loaded || lineCount <= 0)
        return 2;
    // 120 lines give 2 + 3 = 5.
    return 2 + juce::String(lineCount).length();
}

int CommentStart(const juce::String& trimmed)
{
    if (trimmed.startsWithChar('/'))
        return 0;
    const int semicolon = trimmed.indexOfChar(';');
    const int bracket = trimmed.indexOfChar('(');
    if (semicolon < 0)
        return bracket;
    if (bracket < 0)
        return semicolon;
    return juce::jmin(semicolon, bracket);
}

namespace {

juce::String CodePart(const juce::String& line)
{
    // A line that begins with "/" has an empty code part, so the tool and spindle searches pass
    // over it.
    const juce::String trimmed = line.trim();
    const int start = CommentStart(trimmed);
    return start < 0 ? trimmed : trimmed.substring(0, start);
}

} // namespace

bool HasToolWord(const juce::String& line)
{
    return CodePart(line).containsChar('T');
}

bool HasMWord(const juce::String& line, std::initializer_list<int> codes)
{
    const juce::String code = CodePart(line);
    // Tries each M in turn: "M03" gives 3, while "M30" fails on its first digit, "M3.1" on the
    // point and "M003" on its length. No code above 9 can match.
    for (int at = code.indexOfChar('M'); at >= 0; at = code.indexOfChar(at + 1, 'M')) {
        int end = at + 1;
        while (end < code.length() && juce::CharacterFunctions::isDigit(code[end]))
            ++end;
        const juce::String digits = code.substring(at + 1, end);
        if (digits.isEmpty() || digits.length() > 2 || (end < code.length() && code[end] == '.'))
            continue;
        const int value = digits.getIntValue();
        if (digits.length() == 2 && digits[0] != '0')
            continue;
        for (int wanted : codes)
            if (value == wanted)
                return true;
    }
    return false;
}

int FindNextComment(int from, int lineCount, const LineSource& lineAt)
{
    bool codeSeen = false;
    // A blank line counts as code, and a line with both code and a comment counts as a comment
    // line. From 0, the lines "(a)", "(b)", "G1", "G2 (c)" give 3, so a search begun in one
    // comment block finds the next.
    for (int i = juce::jmax(from, 0); i < lineCount; ++i) {
        const juce::String line = lineAt(i).trim();
        const bool commentLine = line.startsWithChar('/') || line.containsChar(';') || line.containsChar('(');
        if (!commentLine)
            codeSeen = true;
        else if (codeSeen)
            return i;
    }
    return -1;
}

int FindToolBlockStart(int line, int lineCount, const LineSource& lineAt)
{
    for (int i = juce::jmin(juce::jmax(line, 0), lineCount - 1); i >= 0; --i)
        if (HasToolWord(lineAt(i)))
            return i + 1;
    return -1;
}

int FindNextToolChange(int line, int lineCount, const LineSource& lineAt)
{
    // Starts one past the given line, so repeated calls move on from the change already found; -1
    // searches from the top.
    for (int i = juce::jmax(line + 1, 0); i < lineCount; ++i)
        if (HasToolWord(lineAt(i)))
            return i;
    return -1;
}

int FindSpindleBlockStart(int line, int lineCount, const LineSource& lineAt)
{
    // M5 counts like M3 and M4, so a block also starts after a spindle stop.
    for (int i = juce::jmin(juce::jmax(line, 0), lineCount - 1); i >= 0; --i)
        if (HasMWord(lineAt(i), {3, 4, 5}))
            return i + 1;
    return -1;
}

int FindNextSpindleChange(int line, int lineCount, const LineSource& lineAt)
{
    for (int i = juce::jmax(line + 1, 0); i < lineCount; ++i)
        if (HasMWord(lineAt(i), {3, 4, 5}))
            return i;
    return -1;
}

bool Bookmarks::Toggle(int line)
{
    if (lines.erase(line) != 0)
        return false;
    lines.insert(line);
    return true;
}

SimTarget FindSimTarget(const RunSource& runs, int firstRow, int lineCount, double totalLength)
{
    SimTarget target;
    if (firstRow < 0 || firstRow >= lineCount)
        return target;
    constexpr int walkLimit = 51;
    for (int step = 0, line = firstRow; step < walkLimit && line >= 0; ++step, --line) {
        const int count = runs.RunCount(line);
        if (count == 0)
            continue;
        if (count == 1)
            target.hasPosition = runs.LastPointOfRun(line, target.position, target.length);
        // Several runs, or a run without a last point, put the length back to -1 whatever
        // LastPointOfRun wrote.
        if (!target.hasPosition)
            target.length = -1.0;
        return target;
    }
    if (firstRow + 1 > walkLimit)
        target.length = static_cast<double>(firstRow + 1) / lineCount * totalLength;
    return target;
}

int JumpRow(JumpKey key, bool ctrlOnly, bool bound, int rowCount)
{
    if (key == JumpKey::None || !ctrlOnly || bound || rowCount <= 0)
        return -1;
    return key == JumpKey::Home ? 0 : rowCount - 1;
}

} // namespace ListingRules
