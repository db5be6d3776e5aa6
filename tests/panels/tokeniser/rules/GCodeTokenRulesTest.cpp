/*
 * Checks ReadToken, the tokeniser's rules, on plain UTF-32 text without a JUCE document. A small
 * cursor stands in for the iterator, Tokenise calls ReadToken until the text ends, and a table
 * lists texts with the tokens they should give. Between calls the rules keep a global memory of
 * the line start, which is cleared before each text.
 */
#include "panels/tokeniser/rules/GCodeTokenRules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace GCodeTokens;

// A cursor over a text with the iterator's member names; lines and
// positions count as the code document counts them.
class TextCursor {
public:
    explicit TextCursor(std::u32string text) : text(std::move(text)) {}
    // Gives 0 at the end, so the rules can look ahead without testing for the end first.
    char32_t peekNextChar() const { return position < text.size() ? text[position] : 0; }
    char32_t nextChar()
    {
        if (position >= text.size())
            return 0;
        const char32_t c = text[position++];
        // By now position is past c, so the peek sees the character after it. In CR LF only the LF
        // counts, so the pair is one line; a CR alone counts as a line of its own.
        if (c == '\n' || (c == '\r' && peekNextChar() != '\n'))
            ++line;
        return c;
    }
    bool isEOF() const { return position >= text.size(); }
    int getLine() const { return line; }
    int getPosition() const { return static_cast<int>(position); }

private:
    std::u32string text;
    size_t position = 0;
    int line = 0;
};

using Tokens = std::vector<std::pair<int, std::u32string>>;

Tokens Tokenise(const std::u32string& text, bool optionalBlock = true)
{
    // Without this a text could be judged by the line start remembered from the previous one.
    LineStartMemory() = LineStart{};
    TextCursor cursor(text);
    Tokens tokens;
    while (!cursor.isEOF()) {
        const int start = cursor.getPosition();
        const int kind = ReadToken(cursor, optionalBlock);
        // Slices from where the cursor stood to where it stands now, so the tokens join up without
        // gaps and blanks are visible in the one that took them.
        tokens.emplace_back(kind, text.substr(static_cast<size_t>(start),
                                              static_cast<size_t>(cursor.getPosition() - start)));
        // Stops on a token that took nothing, as the cursor would stay in place and the loop would
        // not end.
        if (cursor.getPosition() == start)
            break;
    }
    return tokens;
}

// One row of the table. The name appears in failure messages; optionalBlock is handed to ReadToken
// and decides whether a leading slash is a mark of its own or turns the line into a comment.
struct Case {
    const char* name;
    std::u32string text;
    bool optionalBlock;
    Tokens expected;
};

class GCodeTokenTable : public ::testing::TestWithParam<Case> {};

TEST_P(GCodeTokenTable, Tokens)
{
    const Case& c = GetParam();
    const Tokens actual = Tokenise(c.text, c.optionalBlock);
    // Has to be an ASSERT: with different sizes the loop would read past the end of expected.
    ASSERT_EQ(actual.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, c.expected[i].first) << c.name << " token " << i;
        EXPECT_TRUE(actual[i].second == c.expected[i].second) << c.name << " token " << i;
    }
}

// The expected texts show how far each token reaches. An axis letter is a token apart from its
// value, while G01 keeps its digits; G#1 and G[1+2] split after the letter. "1 2" is one number,
// but a second point starts a new one. Some errors take the rest of the line, as N20 does, and
// others only a character, as the stray ")" does. An open script block runs to the end of the
// text, while a closed one ends at "!}" and leaves the line end to the next word.
const Case cases[] = {
    {"words", U"N10 G01 X1.5 (move)", true,
     {{NWord, U"N10"}, {GWord, U" G01"}, {AxisWord, U" X"}, {Number, U"1.5"}, {Comment, U" (move)"}}},
    {"N not first", U"G1 N20\nG0", true, {{GWord, U"G1"}, {Error, U" N20\n"}, {GWord, U"G0"}}},
    {"axis without value", U"X Y1", true, {{Error, U"X "}, {AxisWord, U"Y"}, {Number, U"1"}}},
    {"G with parameter", U"G#1", true, {{GWord, U"G"}, {Parameter, U"#1"}}},
    {"G with expression", U"G[1+2]", true, {{GWord, U"G"}, {Expression, U"[1+2]"}}},
    {"named parameter", U"#<depth>=5", true, {{Parameter, U"#<depth>"}, {Other, U"="}, {Number, U"5"}}},
    {"open name", U"#<a", true, {{Error, U"#<a"}}},
    {"number with blank", U"1 2", true, {{Number, U"1 2"}}},
    {"two points", U"1.2.3", true, {{Number, U"1.2"}, {Number, U".3"}}},
    {"lonely sign", U"- X1", true, {{Error, U"- "}, {AxisWord, U"X"}, {Number, U"1"}}},
    {"empty comment", U"()", true, {{Comment, U"()"}}},
    {"nested comment", U"(a (b) c)", true, {{Comment, U"(a (b) c)"}}},
    {"open comment", U"(open\nG0", true, {{Error, U"(open\n"}, {GWord, U"G0"}}},
    {"stray closer", U")G0", true, {{Error, U")"}, {GWord, U"G0"}}},
    {"O sub", U"o100 SUB", true, {{OWord, U"o100 SUB"}}},
    {"O named endsub", U"O<name> endsub", true, {{OWord, U"O<name> endsub"}}},
    {"O parameter call", U"O#<n> call", true, {{OWord, U"O#<n> call"}}},
    {"O no keyword", U"O100", true, {{Error, U"O100"}}},
    {"O one letter", U"O100 x", true, {{Error, U"O100 x"}}},
    {"O unknown keyword", U"O100 foo", true, {{Error, U"O100 foo"}}},
    {"O not first", U"G1 O100 sub", true, {{GWord, U"G1"}, {Error, U" O100 sub"}}},
    {"optional block on", U"/G1 X1", true, {{Other, U"/"}, {GWord, U"G1"}, {AxisWord, U" X"}, {Number, U"1"}}},
    {"optional block off", U"/G1 X1\nG0", false, {{Comment, U"/G1 X1\n"}, {GWord, U"G0"}}},
    {"double slash", U"// text", true, {{Comment, U"// text"}}},
    {"semicolon", U"G0 ; rest\nM3", true, {{GWord, U"G0"}, {Comment, U" ; rest\n"}, {MWord, U"M3"}}},
    {"percent first", U"%\nG0", true, {{Other, U"%\n"}, {GWord, U"G0"}}},
    {"percent later", U"G1 %x", true, {{GWord, U"G1"}, {Error, U" %x"}}},
    {"script line", U"!print(1)\nG0", true, {{Script, U"!print(1)\n"}, {GWord, U"G0"}}},
    {"script not first", U"G1 !x", true, {{GWord, U"G1"}, {Error, U" !x"}}},
    {"script block", U"!{\nvar a = 1;\n  !}\nG0", true, {{Script, U"!{\nvar a = 1;\n  !}"}, {GWord, U"\nG0"}}},
    {"open script block", U"!{\nvar a;\n", true, {{Error, U"!{\nvar a;\n"}}},
    {"comma", U",", true, {{Error, U","}}},
    {"star", U"*", true, {{Error, U"*"}}},
    {"non-ASCII", U"\u00e9G0", true, {{Error, U"\u00e9"}, {GWord, U"G0"}}},
    {"M T F S", U"M3 T-2 F1.5 S#3", true,
     {{MWord, U"M3"}, {TWord, U" T-2"}, {FWord, U" F1.5"}, {SWord, U" S"}, {Parameter, U"#3"}}},
    {"M without integer", U"M.5", true, {{Error, U"M"}, {Number, U".5"}}},
    {"IJKR words", U"I1 r2", true, {{IJKRWord, U"I"}, {Number, U"1 "}, {IJKRWord, U"r"}, {Number, U"2"}}},
    {"open bracket", U"[1+2\nG0", true, {{Error, U"[1+2\n"}, {GWord, U"G0"}}},
    {"empty", U"", true, {}},
};

// The cases have to stay above this line: objects in one file are initialised from top to bottom,
// and ValuesIn reads the array during that phase.
INSTANTIATE_TEST_SUITE_P(Cases, GCodeTokenTable, ::testing::ValuesIn(cases));

// The empty row of the table does not reach ReadToken, because the loop is over before the first
// call, so the end of text is tried here directly.
TEST(GCodeTokenRules, EmptyTextGivesErrorWithoutMoving)
{
    LineStartMemory() = LineStart{};
    TextCursor cursor(U"");
    EXPECT_EQ(ReadToken(cursor, true), Error);
    EXPECT_EQ(cursor.getPosition(), 0);
}

TEST(GCodeTokenRules, KindsCarryTheirNamesAndKeys)
{
    EXPECT_STREQ(KindName(Error), "Error");
    EXPECT_STREQ(KindName(LineNo), "LineNo");
    EXPECT_STREQ(KindName(Script), "Script");
    // The settings key shortens the kind's name here, so a key cannot be built from KindName.
    EXPECT_STREQ(ColourKey(Parameter), "colorGCodeParam");
    EXPECT_STREQ(ColourKey(IJKRWord), "colorGCodeIJKRWord");
}

} // namespace
