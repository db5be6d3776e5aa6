// The line reader beyond the case table: parsed-line operations, word-use
// checks, the G-code dialog request and its hook, number reading against the
// full conversion, and lines that fill the 512 bytes.
#include "core/NumberText.h"
#include "interpreter/reader/CodeDefs.h"
#include "interpreter/reader/DialogRequest.h"
#include "interpreter/Interp.h"

#include "interpreter/InterpTestSupport.h"
#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Interpreter::InterpCls;
using Interpreter::ParsedLine;
using Interpreter::WordUseCounts;
using interptest::NewInterp;

namespace {

// Restores the default opener when a test ends.
struct OpenerScope {
    // The openers in these tests capture locals by reference, so a scope must be declared after
    // those locals: it is then destroyed first and no opener outlives what it refers to.
    explicit OpenerScope(GCodeDialogOpener opener) { SetGCodeDialogOpener(std::move(opener)); }
    ~OpenerScope() { SetGCodeDialogOpener(nullptr); }
};

// Gives NaN for a name that does not exist, which the cancel tests rely on.
double SystemValue(InterpCls& interp, const char* name)
{
    return interp.runtime.systemParams.Get(name);
}

// --- parsed line ------------------------------------------------------------

TEST(ParsedLineWords, AxesAndGroupsTakeTheDefaultForAbsentWords)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("X1 Z3 B5 W9 I-1 K2 P4 R6 @7 ^8", false));
    const ParsedLine& line = interp->parsedLine;
    // -100 appears nowhere on the line, so finding it proves that the word was absent rather than
    // read as zero.
    const AxisVector axes = line.GetAxes(-100);
    EXPECT_EQ(1, axes.X);
    EXPECT_EQ(-100, axes.Y);
    EXPECT_EQ(3, axes.Z);
    EXPECT_EQ(-100, axes.A);
    EXPECT_EQ(5, axes.B);
    EXPECT_EQ(9, axes.W);
    const Vec3 xyz = line.GetXYZ(0.5);
    EXPECT_EQ(0.5, xyz.y);
    const Vec3 ijk = line.GetIJK(0);
    EXPECT_EQ(-1, ijk.x);
    EXPECT_EQ(0, ijk.y);
    EXPECT_EQ(2, ijk.z);
    const Vec3 pqr = line.GetPQR(kAxisUnset);
    EXPECT_EQ(4, pqr.x);
    // The unset marker is itself NaN, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(pqr.y));
    EXPECT_EQ(6, pqr.z);
    EXPECT_TRUE(line.HasAxisWord());
}

TEST(ParsedLineWords, PolarWordsAreNoAxisWords)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("G1 @5 ^30 F100", false));
    EXPECT_FALSE(interp->parsedLine.HasAxisWord());
    // '*' asks for any axis word. The polar words do not count as one, so '*' itself comes back as
    // the missing letter.
    EXPECT_EQ('*', interp->parsedLine.HasRequiredWords("*"));
    EXPECT_EQ(0, interp->parsedLine.HasRequiredWords("F@^"));
}

TEST(ParsedLineWords, RequiredWordsReportTheFirstMissingLetter)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("G33 X1 K2 M3", false));
    const ParsedLine& line = interp->parsedLine;
    // 0 means nothing is missing: X satisfies '*' and K is on the line.
    EXPECT_EQ(0, line.HasRequiredWords("*K"));
    EXPECT_EQ('F', line.HasRequiredWords("*F"));
    // Both letters are missing; the first one in the required text is reported.
    EXPECT_EQ('H', line.HasRequiredWords("HQ"));
    EXPECT_EQ('Q', line.HasRequiredWords("XQ"));
    EXPECT_EQ(0, line.HasRequiredWords(""));
    EXPECT_EQ(0, line.HasRequiredWords("#!")); // no word letters: ignored
}

TEST(ParsedLineWords, WordUseCountsFindRepeatsAndUnusedWords)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("G1 X1 A2 P3 F100 S5", false));
    const ParsedLine& line = interp->parsedLine;
    // Starts at zero and belongs to the caller, because the counts add up over all codes of one
    // line.
    WordUseCounts counts{};
    // The table is indexed by the number times ten, so G1 is entry 10.
    EXPECT_EQ(0, line.MarkWordsUsed(gcodeDefs[gcodeIndex[10]].words, counts)); // G1: XYZABCUVW@^
    // Nine axis letters and the two polar ones: every letter the code may take is counted, on the
    // line or not.
    EXPECT_EQ(11, counts.counts[WordUseCounts::kAxisUses]);
    EXPECT_EQ(1, counts.counts[WordUseCounts::kA]);
    // P is present but no code used it; F and S are never reported.
    EXPECT_EQ('P', line.FindUnusedWord(counts));
    EXPECT_EQ(0, line.MarkWordsUsed("P", counts));
    EXPECT_EQ(0, line.FindUnusedWord(counts));
    // A second code taking X is refused.
    EXPECT_EQ('X', line.MarkWordsUsed("QX", counts));
    // Letters are counted from left to right and the refused one is still counted: Q is at 1 and X
    // at 2 when 'X' is returned.
    EXPECT_EQ(1, counts.counts[WordUseCounts::kQ]);
    EXPECT_EQ(2, counts.counts[WordUseCounts::kX]);
}

TEST(ParsedLineWords, TheAWordIsCheckedAgainstItsOwnCounter)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("G4 P1 A5", false));
    WordUseCounts counts{};
    EXPECT_EQ(0, interp->parsedLine.MarkWordsUsed("P", counts));
    EXPECT_EQ('A', interp->parsedLine.FindUnusedWord(counts));
    // Axis letters were used now, but not A, so A stays unused. '!' is no word letter and goes to
    // the shared counter for the rest.
    EXPECT_EQ(0, interp->parsedLine.MarkWordsUsed("XYZ!", counts));
    EXPECT_EQ(1, counts.counts[WordUseCounts::kOther]);
    EXPECT_EQ('A', interp->parsedLine.FindUnusedWord(counts));
}

TEST(ParsedLineWords, TheG65MArgumentIsAnUnusedWordUntilTaken)
{
    auto interp = NewInterp();
    // M5 on a G65 line is an argument, not a machine code, and is therefore reported until
    // something marks M as used.
    ASSERT_EQ(0, interp->reader.ReadLine("G65 P100 M5", false));
    WordUseCounts counts{};
    EXPECT_EQ(0, interp->parsedLine.MarkWordsUsed("P", counts));
    EXPECT_EQ('M', interp->parsedLine.FindUnusedWord(counts));
    EXPECT_EQ(0, interp->parsedLine.MarkWordsUsed("M", counts));
    EXPECT_EQ(0, interp->parsedLine.FindUnusedWord(counts));
}

TEST(ParsedLineWords, UnusedWordIsTheFirstInReportOrderForEveryPairOfWords)
{
    // The report order written out, and each letter's use counter.
    const std::string order = "XYZABCUVW@^IJKPQRDEHLM";
    auto counterOf = [](char letter) {
        // The position in this string is the offset from kX, so the string must keep the order of
        // the counters in WordUseCounts.
        const std::string counters = "XYZABCUVW@^IJKPQRDEHLNFSTM";
        return static_cast<int>(WordUseCounts::kX + counters.find(letter));
    };
    auto setPresent = [](ParsedLine& line, char letter) {
        // M has a field of its own outside the word array.
        if (letter == 'M')
            line.M.present = 1;
        else
            line.words[Interpreter::WordIndexOf(letter)].present = 1;
    };
    // All 22 * 22 ordered pairs, so both orders of two letters and a letter paired with itself are
    // covered.
    for (const char first : order) {
        for (const char second : order) {
            SCOPED_TRACE(std::string("words ") + first + second);
            ParsedLine line;
            setPresent(line, first);
            setPresent(line, second);
            WordUseCounts counts{};
            // For a pair of equal letters both names end up as that letter, which is why the next
            // report is expected to be 0.
            const char earlier = order.find(first) < order.find(second) ? first : second;
            const char later = earlier == first ? second : first;
            EXPECT_EQ(earlier, line.FindUnusedWord(counts));
            // Marking the earlier letter as used must bring up the later one, and marking that one
            // must leave nothing to report.
            counts.counts[counterOf(earlier)] = 1;
            EXPECT_EQ(first == second ? 0 : later, line.FindUnusedWord(counts));
            counts.counts[counterOf(later)] = 1;
            EXPECT_EQ(0, line.FindUnusedWord(counts));
        }
    }
}

TEST(ParsedLineReset, EmptiesEverySlotAndWordWhateverTheLineHeld)
{
    auto interp = NewInterp();
    // Fills many slots and words at once, so a field that the reset forgets is likely to show.
    ASSERT_EQ(0, interp->reader.ReadLine("N5 G1 G91 X1 Y2 Z3 A4 B5 C6 U7 V8 W9 I1 J2 K3 F100 S5 T2 M3 M8", false));
    ParsedLine& line = interp->parsedLine;
    EXPECT_TRUE(line.HasSlotCode());
    EXPECT_TRUE(line.HasValueWord());
    line.Reset();
    EXPECT_FALSE(line.HasSlotCode());
    EXPECT_FALSE(line.HasValueWord());
    for (int slot = 0; slot < Interpreter::kSlotCount; ++slot)
        EXPECT_EQ(Interpreter::kSlotEmpty, line.slots[slot]) << slot;
    for (int word = 0; word < Interpreter::kWordCount; ++word) {
        EXPECT_EQ(0, line.words[word].present) << word;
        EXPECT_EQ(0.0, line.words[word].value) << word;
        // -0.0 compares equal to 0.0, so the check above would let a negative zero through.
        EXPECT_FALSE(std::signbit(line.words[word].value)) << word;
    }
    EXPECT_EQ("items=0", Interpreter::DescribeParsedLine(line));
    // Any one slot taken is seen, the first and the last too.
    for (int slot = 0; slot < Interpreter::kSlotCount; ++slot) {
        line.Reset();
        // Code 0 is G0, a real code; a slot counts as taken as soon as it differs from the empty
        // marker.
        line.slots[slot] = 0;
        EXPECT_TRUE(line.HasSlotCode()) << slot;
    }
}

TEST(LineReaderOWords, KeywordWithoutItsNumberIsRefusedOnlyWhereAKeywordBegins)
{
    // Every keyword in every case as a line's first word is refused; words
    // that merely begin like one, and lines of other letters, are not.
    const char* const keywords[] = {"sub",    "return", "endsub", "call",     "if",        "elseif",
                                    "else",   "endif",  "do",     "while",    "endwhile",  "repeat",
                                    "endrepeat", "break", "continue"};
    for (const char* keyword : keywords) {
        std::string upper = keyword;
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        // Only the first letter is raised here, and an operand follows, so the keyword is also
        // recognised when more text comes after it.
        std::string mixed = keyword;
        mixed[0] = upper[0];
        for (const std::string& text : {std::string(keyword), upper, mixed + " [1]"}) {
            SCOPED_TRACE(text);
            auto interp = NewInterp();
            EXPECT_NE(0, interp->reader.ReadLine(text.c_str(), false));
            // The message gives the keyword in lower case, however the line spelled it.
            EXPECT_STREQ(interp->error.message, ("O-word '" + std::string(keyword) + "' without O-number").c_str());
        }
    }
    for (const char* text : {"G1 X1", "X5 Y2", "F100", "M2", "subx1", "do_", "iffy", "T1 M6", "(comment)"}) {
        SCOPED_TRACE(text);
        auto interp = NewInterp();
        interp->reader.ReadLine(text, false);
        // The return value is left unchecked, since such a line may be refused for another reason;
        // only this one message must not appear.
        EXPECT_EQ(std::string(interp->error.message).find("without O-number"), std::string::npos)
            << interp->error.message;
    }
}

// A line passed over leaves the reader as the pre-pass reading of the same
// line does; every other line is left alone for that reading.
TEST(LineReaderOWords, APlainLineIsPassedOverAsThePrePassWouldReadIt)
{
    struct Case {
        // A string with its own length, because two of the texts contain a zero byte that would
        // end a plain C string.
        std::string text;
        bool plain;
    };
    const std::string longLine(600, 'X');
    // 511 characters are the longest plain text, since a terminator must still fit into the
    // 512-byte line. O-words, block keywords, '%', '!', certain leading bytes, embedded zero bytes
    // and the empty text are all left to the real reading.
    const Case cases[] = {
        {"G1 X1", true},          {"  X3.2100 Z-0.1530", true}, {"F999.0000", true},
        {"(comment) G0", true},   {"; note", true},             {"#1=2", true},
        {"N10 G0 X1", true},      {"/G1 X2", true},             {" \t\r", true},
        {"M30", true},            {"[1]", true},                {std::string(511, 'G'), true},
        {"O100 sub", false},      {"o<name> sub", false},       {" O1", false},
        {"endsub", false},        {"If [1]", false},            {"do", false},
        {"Continue", false},      {"%", false},                 {"!{", false},
        {"! x", false},           {"\x01G1", false},           {"\x7eG1", false},
        {"\xef\xbb\xbfG1", false}, {std::string("G1\0X2", 5), false},
        {std::string("G1\0 ", 4), false}, {longLine, false},        {std::string(512, 'G'), false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Passing over is allowed in states 0 and 1 only; in the others even a plain text must be
        // refused.
        for (const int readerState : {0, 1, 2, 3}) {
            SCOPED_TRACE(c.text.substr(0, 40) + " in state " + std::to_string(readerState));
            // Two interpreters in the same starting state: one passes the line over, the other
            // reads it, and the two are compared afterwards.
            auto passed = NewInterp();
            auto read = NewInterp();
            for (InterpCls* interp : {passed.get(), read.get()}) {
                // Leaves old contents behind, so a missing reset would show in the comparison.
                interp->reader.ReadLine("G1 X5 (left from before)", false);
                interp->runtime.readerState = readerState;
            }
            const std::string before = Interpreter::DescribeParsedLine(passed->parsedLine);
            const int posBefore = passed->parsedLine.pos;
            const bool plain = passed->reader.PassOverPlainLine(c.text);
            EXPECT_EQ(plain, c.plain && readerState <= 1);
            // A refusal must leave no trace, because the caller then reads the same line in the
            // ordinary way.
            if (!plain) {
                EXPECT_EQ(passed->runtime.readerState, readerState);
                EXPECT_EQ(passed->parsedLine.pos, posBefore);
                EXPECT_EQ(Interpreter::DescribeParsedLine(passed->parsedLine), before);
                continue;
            }
            // The pre-pass reads a copy with a terminator, as the run cycle
            // hands it over.
            char buffer[Interpreter::kLineTextSize];
            std::memcpy(buffer, c.text.data(), c.text.size());
            // The terminator fits because a plain text has at most 511 characters.
            buffer[c.text.size()] = '\0';
            EXPECT_EQ(read->reader.ReadSubs(buffer), 0);
            EXPECT_EQ(passed->runtime.readerState, read->runtime.readerState);
            EXPECT_EQ(passed->parsedLine.pos, read->parsedLine.pos);
            EXPECT_EQ(passed->parsedLine.errorCode, read->parsedLine.errorCode);
            EXPECT_EQ(Interpreter::DescribeParsedLine(passed->parsedLine),
                      Interpreter::DescribeParsedLine(read->parsedLine));
            // Neither path may have registered a sub.
            EXPECT_EQ(passed->runtime.subs.IsEmpty(), read->runtime.subs.IsEmpty());
        }
    }
}

TEST(ParsedLineCopy, CopyKeepsTheJoinedCommentAndItsCount)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("#1=2 G1 X3 (a) ;b", false));
    ParsedLine copy;
    copy.CopyFrom(interp->parsedLine);
    EXPECT_EQ(Interpreter::DescribeParsedLine(interp->parsedLine), Interpreter::DescribeParsedLine(copy));
    EXPECT_EQ(2, copy.commentCount);
    // The two comments are joined with a separator, so "a" and "b" take three characters.
    EXPECT_EQ(3, copy.comment.length);
    // The copy does not take over the pointer to the line text, so it does not depend on the
    // buffer the line was read from.
    EXPECT_EQ(nullptr, copy.text);
    copy.Reset();
    EXPECT_EQ(0, copy.commentCount);
    EXPECT_EQ("items=0", Interpreter::DescribeParsedLine(copy));
}

// --- reading ----------------------------------------------------------------

TEST(LineReader, EachLineStartsFromAResetParsedLine)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("N5 G1 X1 #1=2 (c) ;d", false));
    ASSERT_EQ(0, interp->reader.ReadLine("Y2", false));
    // Nothing of the first line is left: no N, no G-code, no assignment and no comment, and the
    // item count starts again.
    EXPECT_EQ("items=1 Y2", Interpreter::DescribeParsedLine(interp->parsedLine));
}

TEST(LineReader, AnErrorRecordsTheLineTraceAndMessage)
{
    auto interp = NewInterp();
    // The error takes its line number from the frame's counter.
    interp->runtime.frames[0].lineCounter = 41;
    EXPECT_EQ(1, interp->reader.ReadLine("G1 X[1 + sqrt[4] / 0]", false));
    EXPECT_STREQ("Invalid argument for '/'", interp->error.message);
    EXPECT_STREQ("G1 X[1 + sqrt[4] / 0]", interp->error.lineText);
    EXPECT_EQ(41, interp->error.lineNumber);
    EXPECT_EQ(1, interp->parsedLine.errorCode);
    std::vector<std::string> trace;
    // The trace runs from the outermost function to the one that failed. The square root had
    // already returned its value, so it has no entry.
    for (const auto& entry : interp->error.GetTrace())
        trace.emplace_back(entry.functionName);
    const std::vector<std::string> expected = {
        "Interpreter::LineReaderCls::ReadLine",         "Interpreter::LineReaderCls::ReadX",
        "Interpreter::LineReaderCls::ReadNumberValue",  "Interpreter::LineReaderCls::ReadExpression",
        "Interpreter::LineReaderCls::ExecBinary",
    };
    EXPECT_EQ(expected, trace);
    // What was read before the failing item stays.
    EXPECT_EQ(10, interp->parsedLine.slots[1]);
    // G1 is counted; the X word failed inside its expression and is not.
    EXPECT_EQ(1, interp->parsedLine.itemCount);
}

TEST(LineReader, ALineFillingAll512BytesIsReadWithoutItsTerminator)
{
    auto interp = NewInterp();
    // Exactly 512 bytes on the heap, no NUL: the reader must stop at 512.
    std::unique_ptr<char[]> line(new char[Interpreter::kLineTextSize]);
    std::memset(line.get(), ' ', Interpreter::kLineTextSize);
    // Copies the characters without their zero, so the buffer holds no terminator at all.
    std::memcpy(line.get(), "G1 X1", 5);
    // Puts the last word into bytes 510 and 511, where stopping one byte early would lose it.
    std::memcpy(line.get() + Interpreter::kLineTextSize - 2, "Y2", 2);
    EXPECT_EQ(0, interp->reader.ReadLine(line.get(), false));
    EXPECT_EQ("items=3 G1 X1 Y2", Interpreter::DescribeParsedLine(interp->parsedLine));

    // Every reader that runs to the end of the line stops there too.
    const char* const ends[] = {";", "(", "!", "#<", "O<", "X[", "Xhex[", "(name,", "(dlg,"};
    for (const char* end : ends) {
        std::memset(line.get(), ' ', Interpreter::kLineTextSize);
        std::memcpy(line.get(), end, std::strlen(end));
        // Gives each opening piece a long run of text with nothing to close it, so its reader has
        // to run on towards the end.
        std::memset(line.get() + std::strlen(end), 'a', 100);
        // The results do not matter here; what counts is that no reader leaves the block, whose
        // size is exactly the line size so that a memory checker can notice.
        interp->reader.ReadLine(line.get(), false);
        interp->runtime.readerState = 1;
        interp->reader.ReadSubs(line.get());
        interp->runtime.readerState = 1;
    }

    // A number that is none, running to the end: its message quotes what
    // the line holds and nothing beyond it.
    const char* const words[] = {"X", "#1=", "X[1+"};
    for (const char* word : words) {
        std::memset(line.get(), ' ', Interpreter::kLineTextSize);
        // The word and its stars fill the last 12 bytes: "X" sits at byte 500 and stars follow up
        // to byte 511.
        const size_t at = Interpreter::kLineTextSize - 12;
        std::memcpy(line.get() + at, word, std::strlen(word));
        std::memset(line.get() + at + std::strlen(word), '*', 12 - std::strlen(word));
        EXPECT_NE(0, interp->reader.ReadLine(line.get(), false)) << word;
        // rfind from position 0 tests only the beginning, since the rest of the message varies
        // with the word.
        EXPECT_EQ(std::string(interp->error.message).rfind("Invalid number '*", 0), 0u) << word << ": " << interp->error.message;
        // Keeps the next word from being judged by this message.
        interp->error.Clear();
    }
}

TEST(LineReader, ANullLineHoldsNothing)
{
    auto interp = NewInterp();
    // A null line counts as an empty one: both readings report success.
    EXPECT_EQ(0, interp->reader.ReadLine(nullptr, false));
    EXPECT_EQ(0, interp->reader.ReadSubs(nullptr));
}

TEST(LineReader, AssignmentsTakeEffectOnlyWhenExecuted)
{
    auto interp = NewInterp();
    interp->runtime.numbered[1] = 3;
    ASSERT_EQ(0, interp->reader.ReadLine("#1 = 5 G1 X#1", false));
    // X#1 sees the old value 3. The assignment waits in the parsed line as a pending entry, and
    // the parameter itself is unchanged after reading.
    EXPECT_EQ(3, interp->parsedLine.words[Interpreter::kWordX].value);
    EXPECT_EQ(3, interp->runtime.numbered[1]);
    const double* assigned = interp->parsedLine.numberedAssignments.Find(1);
    ASSERT_NE(nullptr, assigned);
    EXPECT_EQ(5, *assigned);
}

TEST(LineReader, PositionConversionsUseTheCurrentPositions)
{
    auto interp = NewInterp();
    // The bracket functions convert one axis, while the conversion behind them works on whole
    // positions; the other axes are taken from here.
    interp->runtime.workPosition = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    interp->runtime.machinePosition = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    AxisVector machine{};
    // The same target worked out directly: the current position with Y replaced by 7.
    interp->utils.ToMachine({1, 7, 3, 0, 0, 0, 0, 0, 0}, machine, true);
    AxisVector work{};
    interp->utils.ToWork({1, 7, 3, 0, 0, 0, 0, 0, 0}, work, true);
    // The second argument is the axis number counted from zero, so 1 means Y even inside an X
    // word.
    ASSERT_EQ(0, interp->reader.ReadLine("X tomachine[7, 1] Y towork[7, 1]", false));
    EXPECT_DOUBLE_EQ(machine.Y, interp->parsedLine.words[Interpreter::kWordX].value);
    EXPECT_DOUBLE_EQ(work.Y, interp->parsedLine.words[Interpreter::kWordY].value);
}

TEST(LineReader, DatetimeIsTheCurrentTime)
{
    auto interp = NewInterp();
    // The clock is read before and after the line, so the test also holds when a second passes in
    // between.
    const double before = static_cast<double>(std::time(nullptr));
    ASSERT_EQ(0, interp->reader.ReadLine("X datetime[]", false));
    const double after = static_cast<double>(std::time(nullptr));
    const double value = interp->parsedLine.words[Interpreter::kWordX].value;
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
}

// --- numbers ----------------------------------------------------------------

TEST(LineReaderNumbers, PlainNumbersReadExactlyAsTheFullConversion)
{
    auto interp = NewInterp();
    // A fixed seed, so that a failing number comes up again on the next run.
    std::mt19937 random(1234);
    // Up to 24 digits on each side goes well past what a double can hold exactly, so rounding is
    // tested too.
    std::uniform_int_distribution<int> digitCount(0, 24);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int i = 0; i < 20000; ++i) {
        std::string number;
        if (coin(random) == 0)
            number += '-';
        const int whole = digitCount(random);
        for (int k = 0; k < whole; ++k)
            number += static_cast<char>('0' + digit(random));
        const int fraction = coin(random) == 0 ? 0 : digitCount(random);
        // Without whole digits a dot is always written.
        if (fraction > 0 || whole == 0)
            number += '.';
        // The second condition forces one digit after the dot, so the shortest such number looks
        // like ".7" and never is a lone dot.
        for (int k = 0; k < fraction || (whole == 0 && k == 0); ++k)
            number += static_cast<char>('0' + digit(random));
        const std::string line = "X" + number;
        ASSERT_EQ(0, interp->reader.ReadLine(line.c_str(), false)) << line;
        const double expected = StrToDouble(number.c_str());
        // Compared exactly: a difference in the last bit counts as a failure.
        EXPECT_EQ(expected, interp->parsedLine.words[Interpreter::kWordX].value) << line;
    }
}

TEST(LineReaderNumbers, ReadingDoesNotDependOnTheLocale)
{
    korvtest::CommaLocale comma;
    // Skipped rather than failed, since the machine may have no such locale installed.
    if (!comma.Enter())
        KORV_SKIP_WITHOUT_PACKAGE("locales", "no locale with a decimal comma can be had");
    auto interp = NewInterp();
    interp->runtime.numbered[1] = 2.5;
    // Covers both directions: numbers read from the line, and a parameter written into a comment,
    // which must show 2.500 with a dot.
    const int result = interp->reader.ReadLine("X1.25 Y0.1234567890123456789 (#1)", false);
    const std::string text = Interpreter::DescribeParsedLine(interp->parsedLine);
    const int bad = interp->reader.ReadLine("G1.25", false);
    const std::string message = interp->error.message;
    EXPECT_EQ(0, result);
    EXPECT_EQ("items=2 X1.25 Y0.123457 comment()=\"2.500\"", text);
    EXPECT_EQ(1, bad);
    EXPECT_EQ("Unknown G-code 'G1.25'", message);
}

// --- dialog requests ----------------------------------------------------------

constexpr const char* kSetupLine = "(name,Setup) (dlg,Depth,2,5,0,50)";

TEST(GCodeDialog, CommentsBuildTheRequest)
{
    auto interp = NewInterp();
    // Neither command stores a comment, so both count as the first comment.
    ASSERT_EQ(0, interp->reader.ReadLine("(NAME,Job,ignored) (dlg,Depth,7)", false));
    ASSERT_EQ(0, interp->reader.ReadLine("(dlg,Tool 1.5,1,2,3,4,5,6)", false));
    ASSERT_EQ(0, interp->reader.ReadLine("(dlg,Depth,x,7)", false));
    // Labels match without regard to case, so this defines the same field again. Its decimals are
    // empty and its default is 9, both of which the next line resets.
    ASSERT_EQ(0, interp->reader.ReadLine("(Dlg,tool 1.5,,9)", false));
    ASSERT_EQ(0, interp->reader.ReadLine("(dlg,TOOL 1.5, 4)", false));
    const GCodeDialogRequest* request = interp->runtime.dialogRecord;
    ASSERT_NE(nullptr, request);
    EXPECT_STREQ("Job", request->title.CStr());
    // Five definitions but two labels, hence two fields.
    ASSERT_EQ(2u, request->fields.size());
    // Defining a label again moves it to the front and resets it.
    const GCodeDialogField& tool = request->fields.front();
    // The spelling of the first definition is kept, although the last one was in capitals.
    EXPECT_STREQ("Tool 1.5", tool.label);
    // Built from title and label in lower case, with the blank and the dot turned into '_'.
    EXPECT_STREQ("_job-tool_1_5", tool.parameterName);
    EXPECT_EQ(4, tool.decimals);
    // Only the decimals were given last time, so the default and both limits fall back to 0 and
    // -100000 to 100000 instead of keeping earlier values.
    EXPECT_EQ(0, tool.defaultValue);
    EXPECT_EQ(-100000, tool.minimum);
    EXPECT_EQ(100000, tool.maximum);
    ASSERT_EQ(0, interp->reader.ReadLine("(dlg,Tool 1.5,1,2,3,4,5,6)", false));
    // After the label come decimals, default, minimum and maximum; the values beyond that are
    // ignored.
    EXPECT_EQ(1, request->fields.front().decimals);
    EXPECT_EQ(2, request->fields.front().defaultValue);
    EXPECT_EQ(3, request->fields.front().minimum);
    EXPECT_EQ(4, request->fields.front().maximum);
    const GCodeDialogField& depth = request->fields.back();
    EXPECT_STREQ("_job-depth", depth.parameterName);
    EXPECT_EQ(3, depth.decimals); // "x" is no number
    EXPECT_EQ(7, depth.defaultValue);
}

TEST(GCodeDialog, UtfEightTitlesAndLabelsShowTheirCharactersAndKeepTheirNames)
{
    // Shown as the characters the UTF-8 bytes spell; named from the bytes,
    // as the program that reads the value writes the name.
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine("(name,Ma\xc3\x9f) (dlg,Tiefe \xc3\xbc,2)", false));
    const GCodeDialogRequest* request = interp->runtime.dialogRecord;
    ASSERT_NE(nullptr, request);
    // The two bytes c3 9f become the single character df.
    EXPECT_STREQ("Ma\xdf", request->title.CStr());
    ASSERT_EQ(1u, request->fields.size());
    EXPECT_STREQ("Tiefe \xfc", request->fields.front().label);
    // Every byte that cannot stand in a name gives one '_': two for the last letter of the title,
    // and three in the label for the blank and the two bytes after it.
    EXPECT_STREQ("_ma__-tiefe___", request->fields.front().parameterName);
}

TEST(LineReaderComments, UtfEightCommentsAreStoredAsTheirCharactersOthersAsTheyAre)
{
    auto interp = NewInterp();
    const struct {
        const char* line;
        const char* comment;
    } cases[] = {
        {"(print, \xc3\xbc=1)", "print, \xfc=1"},              // UTF-8: one character
        {"(print, \xfc=1)", "print, \xfc=1"},                  // Windows-1252 already
        {"(msg,\xe2\x80\x94 \xe6\xb8\xa9)", "msg,\x97 _"},     // a dash of the code page, a character without one
        {"(a) ;\xc3\xa9", "a|\xe9"},                            // each comment of the line
        {"(\xc3)", "\xc3"},                                    // a broken sequence is no UTF-8
    };
    // The stored text is one byte per character: the three bytes of the dash become 97, and a
    // character the code page lacks becomes '_'.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(0, interp->reader.ReadLine(c.line, false));
        EXPECT_STREQ(c.comment, interp->parsedLine.comment.CStr());
    }
}

TEST(GCodeDialog, WithoutShowingTheDefaultsAreTakenBeforeTheNextItem)
{
    auto interp = NewInterp();
    interp->setup.showDialogs = 0;
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    ASSERT_NE(nullptr, interp->runtime.dialogRecord);
    // The waiting request is settled before G1 is read, so the parameter already exists when Z
    // asks for it.
    ASSERT_EQ(0, interp->reader.ReadLine("G1 Z#<_setup-depth>", false));
    EXPECT_EQ(nullptr, interp->runtime.dialogRecord);
    EXPECT_TRUE(interp->runtime.dialogAccepted);
    EXPECT_EQ(5, interp->parsedLine.words[Interpreter::kWordZ].value);
}

TEST(GCodeDialog, TheOpenerAnswersAndItsValuesAreReadOnTheSameLine)
{
    std::shared_ptr<GCodeDialogSession> seen;
    OpenerScope scope([&](const std::shared_ptr<GCodeDialogSession>& session) {
        seen = session;
        for (GCodeDialogField& field : session->request->fields)
            field.value = 12.5;
        // The answer is written before the signal, because the reader may go on as soon as the
        // session is closed.
        session->accepted = true;
        session->closed.signal();
    });
    auto interp = NewInterp();
    interp->setup.showDialogs = 1;
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    EXPECT_EQ(nullptr, seen); // nothing is shown before the next item
    ASSERT_EQ(0, interp->reader.ReadLine("G1 Z#<_setup-depth>", false));
    // The shared pointer keeps the session alive after the reader has finished with it, so its
    // request can still be examined.
    ASSERT_NE(nullptr, seen);
    EXPECT_STREQ("Setup", seen->request->title.CStr());
    ASSERT_EQ(1u, seen->request->fields.size());
    const GCodeDialogField& field = seen->request->fields.front();
    EXPECT_STREQ("Depth", field.label);
    EXPECT_EQ(2, field.decimals);
    EXPECT_EQ(5, field.defaultValue);
    EXPECT_EQ(0, field.minimum);
    EXPECT_EQ(50, field.maximum);
    EXPECT_EQ(12.5, interp->parsedLine.words[Interpreter::kWordZ].value);
    // The entered value, not the default 5, is also stored under the field's parameter name.
    EXPECT_EQ(12.5, SystemValue(*interp, "_setup-depth"));
    EXPECT_TRUE(interp->runtime.dialogAccepted);
}

TEST(GCodeDialog, ACancelStopsTheLineBeforeTheItem)
{
    int shown = 0;
    OpenerScope scope([&](const std::shared_ptr<GCodeDialogSession>& session) {
        ++shown;
        // Closing without setting accepted is what a cancel looks like.
        session->closed.signal();
    });
    auto interp = NewInterp();
    interp->setup.showDialogs = 1;
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    // 2 stands for a stop by the user, apart from 1 for an error; the error code checked below
    // therefore stays 0.
    EXPECT_EQ(2, interp->reader.ReadLine("G1 Z#<_setup-depth>", false));
    EXPECT_EQ(1, shown);
    EXPECT_FALSE(interp->runtime.dialogAccepted);
    EXPECT_EQ(nullptr, interp->runtime.dialogRecord);
    // The G1 slot is still empty, since the line stopped before its first item.
    EXPECT_EQ(-1, interp->parsedLine.slots[1]);
    // A cancel stores nothing, not even the defaults.
    EXPECT_TRUE(std::isnan(SystemValue(*interp, "_setup-depth")));
    EXPECT_EQ(0, interp->parsedLine.errorCode);
}

TEST(GCodeDialog, APlainCommentShowsTheRequestAndGoesOnWhateverTheAnswer)
{
    int shown = 0;
    OpenerScope scope([&](const std::shared_ptr<GCodeDialogSession>& session) {
        ++shown;
        session->closed.signal(); // cancelled
    });
    auto interp = NewInterp();
    interp->setup.showDialogs = 1;
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    // The comment brings the dialog up, but its cancel does not stop the line, so G1 is still
    // read.
    EXPECT_EQ(0, interp->reader.ReadLine("(plain) G1", false));
    EXPECT_EQ(1, shown);
    EXPECT_EQ("items=1 G1 comment()=\"plain\"", Interpreter::DescribeParsedLine(interp->parsedLine));
}

TEST(GCodeDialog, NeitherAnNWordNorAnOWordCommentShowsIt)
{
    int shown = 0;
    OpenerScope scope([&](const std::shared_ptr<GCodeDialogSession>& session) {
        ++shown;
        session->accepted = true;
        session->closed.signal();
    });
    auto interp = NewInterp();
    interp->setup.showDialogs = 1;
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    // The request stays pending across the N-word and is shown at the next item that calls for it.
    EXPECT_EQ(0, interp->reader.ReadLine("N10", false));
    EXPECT_EQ(0, shown);
    EXPECT_EQ(0, interp->reader.ReadLine("O100 sub (after)", false));
    EXPECT_EQ(1, shown); // before the O-word, not before its comment
    // The first request has been used up, so a new one is needed to test the assignment.
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    EXPECT_EQ(0, interp->reader.ReadLine("#1=2", false));
    EXPECT_EQ(2, shown);
}

TEST(GCodeDialog, ThePreviewNeverWaitsEvenWithAnOpener)
{
    int shown = 0;
    // Never signals the session, so a call would leave the reader waiting; the count shows that it
    // is not called.
    OpenerScope scope([&](const std::shared_ptr<GCodeDialogSession>&) { ++shown; });
    auto interp = NewInterp();
    interp->setup.showDialogs = 0;
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    EXPECT_EQ(0, interp->reader.ReadLine("G1", false));
    EXPECT_EQ(0, shown);
    EXPECT_EQ(5, SystemValue(*interp, "_setup-depth"));
}

TEST(GCodeDialog, TheWaitEndsWhenItsThreadIsAskedToExit)
{
    std::shared_ptr<GCodeDialogSession> pending;
    std::atomic<bool> opened{false};
    OpenerScope scope([&](const std::shared_ptr<GCodeDialogSession>& session) {
        // Stored before the flag is set, so the test thread finds the session once it sees the
        // flag.
        pending = session; // the dialog stays open
        opened = true;
    });

    class ReaderThread : public juce::Thread {
    public:
        ReaderThread() : juce::Thread("reader") {}
        void run() override
        {
            // Created on the thread that uses it; the test looks at it only after that thread has
            // ended.
            interp = NewInterp();
            interp->setup.showDialogs = 1;
            interp->reader.ReadLine(kSetupLine, false);
            result = interp->reader.ReadLine("G1 Z1", false);
        }
        std::unique_ptr<InterpCls> interp;
        // -5 is none of the results expected from a reading, so it shows if the thread never got
        // that far.
        std::atomic<int> result{-5};
    } thread;

    thread.startThread();
    // Waits until the dialog is open, so that the exit request arrives during the wait and not
    // before it.
    while (!opened)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    thread.signalThreadShouldExit();
    ASSERT_TRUE(thread.waitForThreadToExit(5000));
    // The same result as a cancel: the line stops and nothing is accepted.
    EXPECT_EQ(2, thread.result.load());
    EXPECT_FALSE(thread.interp->runtime.dialogAccepted);
    // The dialog answering late touches only the shared session.
    ASSERT_NE(nullptr, pending);
    // The session is shared, so this late answer still has a valid object to write to, and the
    // interpreter takes nothing from it.
    pending->request->fields.front().value = 3;
    pending->accepted = true;
    pending->closed.signal();
    EXPECT_TRUE(std::isnan(SystemValue(*thread.interp, "_setup-depth")));
}

TEST(GCodeDialog, ANewNameDiscardsThePendingRequest)
{
    auto interp = NewInterp();
    ASSERT_EQ(0, interp->reader.ReadLine(kSetupLine, false));
    ASSERT_EQ(0, interp->reader.ReadLine("(name,Other)", false));
    ASSERT_NE(nullptr, interp->runtime.dialogRecord);
    EXPECT_STREQ("Other", interp->runtime.dialogRecord->title.CStr());
    // The earlier Depth field must not reappear under the new title.
    EXPECT_TRUE(interp->runtime.dialogRecord->fields.empty());
}

TEST(GCodeDialog, LongLabelsAndTitlesAreCutToTheirBuffers)
{
    auto interp = NewInterp();
    const std::string title(300, 't');
    const std::string label(300, 'L');
    ASSERT_EQ(0, interp->reader.ReadLine(("(name," + title + ")").c_str(), false));
    ASSERT_EQ(0, interp->reader.ReadLine(("(dlg," + label + ",1)").c_str(), false));
    const GCodeDialogField& field = interp->runtime.dialogRecord->fields.front();
    // 300 characters still fit the label; only the combined name below is too long.
    EXPECT_EQ(label, field.label);
    const std::string name = field.parameterName;
    ASSERT_EQ(511u, name.size());
    // Underscore, title and dash take 302 of the 511 characters, which leaves 209 of the label's
    // 300, in lower case.
    EXPECT_EQ("_" + title + "-" + std::string(511 - 302, 'l'), name);
}

} // namespace
