/*
 * Checks the listing's rules without a window: how a line is split into coloured runs, how wide
 * the gutter is, how searches find tool, spindle and comment lines, how bookmarks are kept, and
 * where the simulated tool goes. The searches take a row count and a function that returns a line,
 * so a small vector can stand in for a program. The simulation rule asks a run source in the same
 * way, here a fake whose answers reveal the line that was used. Rows count from 0, and -1 means
 * that nothing was found.
 */
#include "panels/listing/rules/ListingRules.h"

#include "panels/tokeniser/rules/GCodeTokenRules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace ListingRules;
using K = GCodeTokens::Kind;

// The runs as "kind:text" pieces, easy to read in a failure.
std::vector<std::string> Pieces(const juce::String& line, bool optionalBlock, int limit = -1)
{
    // Each run becomes its kind and its text. An ellipsis run has no text of its own to show and
    // appears as "...". A limit of -1 leaves the line uncut.
    std::vector<std::string> pieces;
    for (const ColourRun& run : ColourLine(line, optionalBlock, limit))
        pieces.push_back(std::string(GCodeTokens::KindName(run.kind)) + ":"
                         + (run.ellipsis ? std::string("...") : line.substring(run.begin, run.end).toStdString()));
    return pieces;
}

using P = std::vector<std::string>;

TEST(ListingColour, WordsNumbersAndComments)
{
    EXPECT_EQ(Pieces("G1 X10.5 F100", true),
              (P{"GWord:G1", "Other: ", "AxisWord:X", "Number:10.5", "Other: ", "FWord:F100"}));
    // A number right before a comment is drawn with the comment.
    EXPECT_EQ(Pieces("X10(text)", true), (P{"AxisWord:X", "Comment:10(text)"}));
    // The blank before the semicolon belongs to the comment run and does not form a run of its
    // own.
    EXPECT_EQ(Pieces("G0 ; rest", true), (P{"GWord:G0", "Comment: ; rest"}));
    EXPECT_EQ(Pieces("o100 sub", true), (P{"OWord:o100 sub"}));
    EXPECT_EQ(Pieces("I-1 R2", true), (P{"IJKRWord:I", "Number:-1", "Other: ", "IJKRWord:R", "Number:2"}));
    EXPECT_EQ(Pieces("", true), P{});
}

TEST(ListingColour, OptionalBlockSlash)
{
    EXPECT_EQ(Pieces("/G1", true), (P{"Other:/", "GWord:G1"}));
    // With the flag off, the slash turns the whole line into a comment; with it on, only the slash
    // stands apart and the code keeps its colours.
    EXPECT_EQ(Pieces("/G1", false), (P{"Comment:/G1"}));
}

TEST(ListingColour, ParametersAndExpressions)
{
    EXPECT_EQ(Pieces("#1=2", true), (P{"Number:#1", "Other:=", "Number:2"}));
    EXPECT_EQ(Pieces("X[#1+2]", true), (P{"AxisWord:X", "Expression:[#1+2]"}));
    // A named parameter is coloured up to its name; the closing sign falls into a separate run.
    EXPECT_EQ(Pieces("#<a>", true), (P{"Number:#<a", "Other:>"}));
}

TEST(ListingColour, UnbalancedClosingBracketDoesNotSwallowTheLine)
{
    // "]" without "[" must not leave the colouring inside a bracket forever.
    EXPECT_EQ(Pieces("]G1 (c)", true), (P{"Expression:]", "GWord:G1", "Comment: (c)"}));
}

TEST(ListingColour, LongLineEndsWithEllipsis)
{
    const auto runs = ColourLine("G1 X10 Y20 Z30", true, 8);
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(runs.back().ellipsis);
    // Position 6 is right behind "G1 X10", so the ellipsis starts inside the limit of 8 and not
    // after it.
    EXPECT_EQ(runs.back().begin, 6);
}

TEST(ListingGutter, DigitsOfTheLineCount)
{
    // The width is the digits of the count plus 2, so 9999 gives 4 + 2 = 6 and 10000 gives 7.
    // Without rows, or with the flag off, only the 2 remain.
    EXPECT_EQ(GutterDigits(0, true), 2);
    EXPECT_EQ(GutterDigits(500, false), 2);
    EXPECT_EQ(GutterDigits(9999, true), 6);
    EXPECT_EQ(GutterDigits(10000, true), 7);
    EXPECT_EQ(GutterDigits(1000000, true), 9);
}

TEST(ListingSearch, CommentStartIsTheEarliest)
{
    EXPECT_EQ(CommentStart("/G1"), 0);
    // The bracket at 3 comes before the semicolon at 5. In the next line the semicolon comes
    // first, so the earlier sign wins whichever kind it is.
    EXPECT_EQ(CommentStart("G1 (a;b)"), 3);
    EXPECT_EQ(CommentStart("G1 ;a (b)"), 3);
    EXPECT_EQ(CommentStart("G1"), -1);
    // A tool word inside a comment that starts with "(" before a ";" is no tool.
    EXPECT_FALSE(HasToolWord("G1 (T1; x)"));
    EXPECT_TRUE(HasToolWord("T1 M6"));
}

TEST(ListingSearch, MWordsAreWholeWords)
{
    struct Row {
        const char* line;
        bool spindle;
    };
    // The whole number has to match: M03 equals M3, while M30, M300 and M3.5 do not. No blank is
    // needed before the word, as G0M3 shows, and a word in a comment does not count.
    const Row rows[] = {{"M3 S1000", true}, {"M03", true}, {"M4", true}, {"M04", true}, {"M5", true},
                        {"M05", true},      {"M30", false}, {"M50", false}, {"M35", false}, {"G1 (M3)", false},
                        {"M300", false},    {"G0M3", true}, {"M2", false}, {"M3.5", false}};
    for (const Row& row : rows)
        EXPECT_EQ(HasMWord(row.line, {3, 4, 5}), row.spindle) << row.line;
}

class ProgramLines {
public:
    explicit ProgramLines(std::vector<juce::String> lines) : lines(std::move(lines)) {}
    LineSource Source() const
    {
        // A row outside the program gives an empty line, so a search may ask for one without harm.
        // The function refers to this object, which must therefore outlive it.
        return [this](int i) { return i >= 0 && i < Count() ? lines[static_cast<size_t>(i)] : juce::String(); };
    }
    int Count() const { return static_cast<int>(lines.size()); }

private:
    std::vector<juce::String> lines;
};

TEST(ListingSearch, SpindleSearchesFindM4AndSkipM30)
{
    const ProgramLines program({"G0 X0", "M4 S100", "G1 X1", "M30", "M5", "M3"});
    // The search starts behind the given row, so -1 includes row 0 and a hit in row 1 is left
    // behind by starting again from 1.
    EXPECT_EQ(FindNextSpindleChange(-1, program.Count(), program.Source()), 1);
    EXPECT_EQ(FindNextSpindleChange(1, program.Count(), program.Source()), 4);
    // Going back from row 3, M30 is no spindle word and M4 is found in row 1; the block starts in
    // the row after it, 2. From row 0 there is no spindle word to find, which gives -1.
    EXPECT_EQ(FindSpindleBlockStart(3, program.Count(), program.Source()), 2);
    EXPECT_EQ(FindSpindleBlockStart(0, program.Count(), program.Source()), -1);
}

TEST(ListingSearch, ToolSearches)
{
    const ProgramLines program({"T1 M6", "G1 X1", "(T2)", "T3 M6"});
    EXPECT_EQ(FindToolBlockStart(2, program.Count(), program.Source()), 1);
    // Row 2 names a tool only inside a comment, so the search goes on to row 3.
    EXPECT_EQ(FindNextToolChange(0, program.Count(), program.Source()), 3);
    EXPECT_EQ(FindNextToolChange(3, program.Count(), program.Source()), -1);
    // The count of 0 decides, although the source could still return lines.
    EXPECT_EQ(FindToolBlockStart(5, 0, program.Source()), -1);
}

TEST(ListingSearch, NextCommentAfterCode)
{
    const ProgramLines program({"(head)", "(more)", "G1 X1", "G1 X2", "; part 2", "G0"});
    // The comment in row 1 follows another comment and is passed over. Code has to come first, so
    // the answer is row 4.
    EXPECT_EQ(FindNextComment(0, program.Count(), program.Source()), 4);
    EXPECT_EQ(FindNextComment(5, program.Count(), program.Source()), -1);
}

TEST(ListingBookmarks, ToggleKeepsThemAscending)
{
    Bookmarks marks;
    EXPECT_TRUE(marks.Toggle(7));
    EXPECT_TRUE(marks.Toggle(2));
    EXPECT_TRUE(marks.Toggle(108)); // same slot as 7 in a table of 101
    EXPECT_EQ(marks.Sorted(), (std::vector<int>{2, 7, 108}));
    // Taking out 7 must not take 108 with it, although both fall into the same slot.
    EXPECT_FALSE(marks.Toggle(7));
    EXPECT_EQ(marks.Sorted(), (std::vector<int>{2, 108}));
}

// Reports the line number as X and ten times that number as the length, so a result shows which
// line the rule chose.
class FakeRuns final : public RunSource {
public:
    std::map<int, int> counts;
    int RunCount(int line) const override
    {
        auto it = counts.find(line);
        return it == counts.end() ? 0 : it->second;
    }
    bool LastPointOfRun(int line, AxisVector& position, double& length) const override
    {
        // Unsets the position first, so X is the only axis that carries a value.
        position.SetUnset();
        position.X = line;
        length = line * 10.0;
        return true;
    }
};

TEST(ListingSimulation, CommentLineMovesToTheNearestEarlierMove)
{
    FakeRuns runs;
    runs.counts = {{3, 1}, {10, 2}};
    SimTarget target = FindSimTarget(runs, 6, 100, 1000.0);
    EXPECT_TRUE(target.hasPosition);
    EXPECT_EQ(target.position.X, 3.0);
    EXPECT_EQ(target.length, 30.0);
    // Several runs: nothing shown, slider stays.
    target = FindSimTarget(runs, 12, 100, 1000.0);
    EXPECT_FALSE(target.hasPosition);
    EXPECT_LT(target.length, 0.0);
    // No move within the walk: a length in proportion, no position.
    target = FindSimTarget(runs, 80, 100, 1000.0);
    EXPECT_FALSE(target.hasPosition);
    EXPECT_DOUBLE_EQ(target.length, 810.0);
    // Reaching line 0 without a move: nothing.
    FakeRuns none;
    target = FindSimTarget(none, 20, 100, 1000.0);
    EXPECT_FALSE(target.hasPosition);
    EXPECT_LT(target.length, 0.0);
    EXPECT_FALSE(FindSimTarget(runs, -1, 100, 1000.0).hasPosition);
}

} // namespace

TEST(ListingJump, CtrlHomeAndCtrlEndGoToTheFirstAndTheLastRowUnlessBound)
{
    using ListingRules::JumpKey;
    // A row of -1 means that the key causes no jump. The bound flag lets another use of the same
    // key go first.
    struct Case {
        JumpKey key;
        bool ctrlOnly;
        bool bound;
        int rows;
        int row;
    };
    // The last row is the count minus 1: 120 rows give 119, and a single row gives 0. An empty
    // list has no row to go to.
    const Case cases[] = {
        {JumpKey::End, true, false, 120, 119}, {JumpKey::Home, true, false, 120, 0},
        {JumpKey::End, false, false, 120, -1}, {JumpKey::Home, false, false, 120, -1},
        {JumpKey::End, true, true, 120, -1},   {JumpKey::End, true, false, 0, -1},
        {JumpKey::None, true, false, 120, -1}, {JumpKey::End, true, false, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListingRules::JumpRow(c.key, c.ctrlOnly, c.bound, c.rows), c.row)
            << static_cast<int>(c.key) << " " << c.ctrlOnly << " " << c.bound << " " << c.rows;
}
