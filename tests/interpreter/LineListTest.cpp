/*
 * Checks a store of program text that keeps bytes in chunks of whole lines and finds lines through
 * a separately built index. Most tests follow one path: put text in with a load, SetText or
 * AddLine, call BuildLineIndex, then read lines back by number and compare them with
 * korvtest::SplitLines or a fixed table. Text that arrives after an index build counts in the
 * bytes but is no line until the next build, so the order of those calls matters throughout.
 * Parameterised fixtures send the same bytes through a file and a memory block. The remaining
 * tests cover the byte stream, saving, swapping, code pages, preview runs and cancelled loads.
 */
#include "interpreter/LineList.h"

#include "support/ReferenceLines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using Interpreter::LineListCls;

namespace {

// The mark at which a chunk looks for its end, not an upper bound: a line crossing it stays whole,
// so the chunk runs on to the end of that line, within chunkExtensionLimit.
constexpr int kChunk = LineListCls::chunkSize;
// Its 16 bytes divide the chunk size evenly, so repeated copies put a line end exactly on every
// mark: 262144 / 16 = 16384 lines in a chunk.
constexpr const char* sixteenByteLine = "G1 X0.25 Y0.50\r\n";

// Reads one line through GetLine with a buffer of exactly the needed size, so a wrong length from
// either GetLineLength or GetLine changes the result.
std::string lineAt(const LineListCls& list, int n)
{
    // GetLineLength gives -1 for a line outside the index; the clamp keeps that from becoming a
    // huge size_t. The extra byte is for the terminator, and the 0xAA filler makes bytes that were
    // not written show up in the comparison.
    std::string buffer(static_cast<size_t>(std::max(list.GetLineLength(n), 0)) + 1, '\xAA');
    const int length = list.GetLine(n, buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_GE(length, 0) << "line " << n;
    return buffer.substr(0, static_cast<size_t>(std::max(length, 0)));
}

// The assertions here return from this helper only; the calling test goes on after a mismatch.
void expectLines(const LineListCls& list, const std::vector<std::string>& lines)
{
    // The count comes first, since with a wrong count the numbers below would compare unrelated
    // lines.
    ASSERT_EQ(list.GetLineCount(), static_cast<int>(lines.size()));
    for (size_t n = 0; n < lines.size(); ++n)
        ASSERT_EQ(lineAt(list, static_cast<int>(n)), lines[n]) << "line " << n;
}

// A few megabytes of program-like lines of many lengths, each ended by one of
// the given line ends (picked at random), and some empty lines.
std::string programText(size_t bytes, const std::vector<std::string>& lineEnds, unsigned seed)
{
    // A fixed seed gives the same text on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::string text;
    text.reserve(bytes + 1024);
    int n = 0;
    while (text.size() < bytes) {
        // About one line in twenty stays empty and consists of its line end alone.
        if (random() % 20 != 0) {
            text += "N" + std::to_string(n) + " G1 X" + std::to_string(random() % 1000) + "."
                    + std::to_string(random() % 1000) + std::string(random() % 120, 'Y');
        }
        // With mixed ends, a "\r" followed by an empty line ended by "\n" reads as one "\r\n". The
        // number of lines appended here can therefore exceed the number in the text, and callers
        // take the expected lines from SplitLines.
        text += lineEnds[random() % lineEnds.size()];
        ++n;
    }
    return text;
}

const std::vector<std::string> allLineEnds = {"\n", "\r\n", "\r"};

// Loads the same bytes from a file or from a memory block.
enum class Source { File, Memory };

// Returns what the store reports: the bytes taken in, or 0 for a load that failed or had nothing
// to read. It adds to what the list already holds, so tests that load in a loop clear the list
// first.
int64_t load(LineListCls& list, Source source, const std::string& text, const korvtest::TempDir& tmp)
{
    if (source == Source::Memory)
        return list.SetText(text.data(), text.size());
    const juce::File file = tmp.file("program.nc");
    korvtest::writeFile(file, text);
    return list.LoadFile(file.getFullPathName());
}

// GoogleTest builds a new fixture for each test and source, so tests start with an empty list;
// only loops inside one test share it.
class LineListLoad : public ::testing::TestWithParam<Source> {
protected:
    korvtest::TempDir tmp;
    LineListCls list;
};

INSTANTIATE_TEST_SUITE_P(FromFileAndMemory, LineListLoad, ::testing::Values(Source::File, Source::Memory),
                         [](const auto& info) { return info.param == Source::File ? "File" : "Memory"; });

TEST_P(LineListLoad, FourLinesOfMixedEnds)
{
    const std::string text = "G0 X1\r\nG1 X2\n\nM30";
    EXPECT_EQ(load(list, GetParam(), text, tmp), static_cast<int64_t>(text.size()));
    EXPECT_EQ(list.GetLineCount(), 0) << "lines are readable only after the index is built";
    ASSERT_EQ(list.BuildLineIndex(), 4);
    // Lengths leave out the line end, whether it is one byte or two, while GetTotalBytes below
    // counts it: 7 + 6 + 1 + 3 = 17.
    const int lengths[] = {5, 5, 0, 3};
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(list.GetLineLength(n), lengths[n]);
    expectLines(list, {"G0 X1", "G1 X2", "", "M30"});
    EXPECT_EQ(list.GetTotalBytes(), static_cast<int64_t>(text.size()));
}

struct LineEndCase {
    // Becomes part of the test name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string text;
    // The expected lines without their ends. A line end that closes the text opens no further
    // line: "\r" is one empty line, not two. In "G0\r\r\nG1" the first '\r' ends G0 because no
    // '\n' follows it, and the "\r\n" then ends an empty line.
    std::vector<std::string> lines;
};

// "\n", "\r\n" and a lone '\r' each end a line; "\r\n" is one line end.
const LineEndCase lineEndCases[] = {
    {"CrOnly", "G0 X1\rG1 X2\rM30", {"G0 X1", "G1 X2", "M30"}},
    {"CrAtTheEnd", "G0 X1\rM30\r", {"G0 X1", "M30"}},
    {"OnlyACr", "\r", {""}},
    {"TwoCrs", "\r\r", {"", ""}},
    {"OnlyACrLf", "\r\n", {""}},
    {"LfThenCr", "\n\r", {"", ""}},
    {"CrThenCrLf", "G0\r\r\nG1", {"G0", "", "G1"}},
    {"CrLfThenCrLf", "G0\r\n\r\n", {"G0", ""}},
    {"LfThenCrLf", "G0\n\r\nG1", {"G0", "", "G1"}},
    {"MixedEnds", "G0 X1\r\nG1 X2\rG2 X3\n\nG3\r\rM30\r\n", {"G0 X1", "G1 X2", "G2 X3", "", "G3", "", "M30"}},
    {"CrBeforeLastLine", "(a)\rM30", {"(a)", "M30"}},
};

// GoogleTest finds this by argument lookup and prints the short name in failures instead of the
// raw bytes of the struct.
void PrintTo(const LineEndCase& lineCase, std::ostream* out)
{
    *out << lineCase.name;
}

class LineListLineEnds : public ::testing::TestWithParam<std::tuple<Source, LineEndCase>> {
protected:
    korvtest::TempDir tmp;
    LineListCls list;
};

// Two sources times eleven cases give 22 tests, with names such as File_CrOnly.
INSTANTIATE_TEST_SUITE_P(Cases, LineListLineEnds,
                         ::testing::Combine(::testing::Values(Source::File, Source::Memory), ::testing::ValuesIn(lineEndCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Source::File ? "File" : "Memory") + "_"
                                    + std::get<1>(info.param).name;
                         });

TEST_P(LineListLineEnds, EveryReaderAgreesOnTheLines)
{
    const auto& [source, lineCase] = GetParam();
    // The splitter supplies the expected lines in the large tests, so it is first held against the
    // hand-written table here.
    ASSERT_EQ(korvtest::SplitLines(lineCase.text), lineCase.lines) << "the reference splitter agrees with the table";
    EXPECT_EQ(load(list, source, lineCase.text, tmp), static_cast<int64_t>(lineCase.text.size()));
    ASSERT_EQ(list.BuildLineIndex(), static_cast<int>(lineCase.lines.size()));
    expectLines(list, lineCase.lines);
    for (size_t n = 0; n < lineCase.lines.size(); ++n) {
        const int line = static_cast<int>(n);
        EXPECT_EQ(list.GetLineLength(line), static_cast<int>(lineCase.lines[n].size())) << "line " << n;
        // The view and the decoded string are compared separately from GetLine, because a store
        // could agree on lengths and still cut the text differently in one of its readers.
        EXPECT_EQ(list.GetLineView(line), lineCase.lines[n]) << "line " << n;
        EXPECT_EQ(list.GetProgramLine(line), juce::String(lineCase.lines[n])) << "line " << n;
    }
    // The bytes themselves stay as they were.
    LineListCls::InputStream in(&list);
    juce::MemoryBlock block;
    in.readIntoMemoryBlock(block);
    EXPECT_EQ(block.toString().toStdString(), lineCase.text);
    // Saving must not turn the line ends into one kind: the file has to match the source text byte
    // for byte.
    const juce::File saved = tmp.file("saved.nc");
    ASSERT_TRUE(list.SaveProgram(saved));
    EXPECT_EQ(korvtest::readFile(saved), lineCase.text);
}

TEST(LineList, AppendedLineWithALoneCrIsTwoLines)
{
    LineListCls list;
    // AddLine returns the bytes stored, its own '\n' included: 5 + 1. It does not look for line
    // ends in the text; the index finds the '\r' later and makes two lines of it.
    EXPECT_EQ(list.AddLine(5, "G0\rG1"), 6);
    EXPECT_EQ(list.AddLine(3, "G2\r"), 4); // with the appended '\n' one line end
    ASSERT_EQ(list.BuildLineIndex(), 3);
    expectLines(list, {"G0", "G1", "G2"});
}

TEST_P(LineListLoad, MegabytesOfLinesReadBackByNumber)
{
    // The larger text is held in the page arena, the smaller on the heap.
    const std::pair<std::vector<std::string>, size_t> cases[] = {
        {{"\n"}, 9u << 20}, {{"\r\n"}, 3u << 20}, {{"\r"}, 9u << 20}, {allLineEnds, 3u << 20}};
    for (const auto& [lineEnds, bytes] : cases) {
        SCOPED_TRACE(lineEnds.size() > 1 ? "mixed" : lineEnds[0] == "\n" ? "LF" : lineEnds[0] == "\r" ? "CR" : "CRLF");
        // The second round ends the text in "M30" without a line end, so the last line is closed
        // by the end of the text alone.
        for (bool finalLineEnd : {true, false}) {
            std::string text = programText(bytes, lineEnds, 7);
            if (!finalLineEnd)
                text += "M30";
            list.Clear();
            EXPECT_EQ(load(list, GetParam(), text, tmp), static_cast<int64_t>(text.size()));
            // Even the 3 MB texts span about twelve chunks of 256 KB, so the lines are read across
            // many chunk borders.
            EXPECT_GT(list.GetChunkCount(), 10);
            const auto lines = korvtest::SplitLines(text);
            EXPECT_EQ(list.BuildLineIndex(), static_cast<int>(lines.size()));
            expectLines(list, lines);
        }
    }
}

// A text whose second line crosses the 256 KB mark so that the chunk must
// extend by `extension` bytes (its '\n' included), followed by one more line.
std::string straddlingText(int extension)
{
    // The first line takes kChunk - 9 bytes with its '\n', leaving nine bytes before the mark. The
    // second gets extension + 8 bytes of 'b' and a '\n', so it ends at kChunk + extension. For an
    // extension of 1 that is 9 'b's and the '\n' as the one byte past the mark.
    std::string text(static_cast<size_t>(kChunk - 10), 'a');
    text += '\n';
    text += std::string(static_cast<size_t>(kChunk + extension - 1) - text.size(), 'b');
    text += '\n';
    text += "M30\n";
    return text;
}

TEST_P(LineListLoad, LineCrossingTheChunkMarkStaysWhole)
{
    // From the smallest possible overrun up to the largest one allowed; the next test takes one
    // byte more.
    for (int extension : {1, 2, 100, LineListCls::chunkExtensionLimit}) {
        SCOPED_TRACE(extension);
        const std::string text = straddlingText(extension);
        list.Clear();
        EXPECT_EQ(load(list, GetParam(), text, tmp), static_cast<int64_t>(text.size()));
        ASSERT_EQ(list.BuildLineIndex(), 3);
        expectLines(list, korvtest::SplitLines(text));
        EXPECT_EQ(list.GetLineEntry(1)->chunk, 0) << "the crossing line belongs to the first chunk";
        EXPECT_EQ(list.GetLineEntry(2)->chunk, 1);
        EXPECT_EQ(list.GetLineEntry(2)->offset, 0);
    }
}

TEST_P(LineListLoad, LineReaching512PastTheMarkFailsAndEmptiesTheStore)
{
    // Old path, line and index are set up first, because a failed load has to remove them too and
    // not just the text it was reading.
    list.SetPath("/old/path.nc");
    list.AddLine(3, "old");
    list.BuildLineIndex();
    const std::string text = straddlingText(LineListCls::chunkExtensionLimit + 1);
    // The failure is reported as 0, the same value an empty text gives; -1 is returned when there
    // is no file to read.
    EXPECT_EQ(load(list, GetParam(), text, tmp), 0);
    EXPECT_EQ(list.GetChunkCount(), 0);
    EXPECT_EQ(list.GetLineCount(), 0);
    EXPECT_EQ(list.GetTotalBytes(), 0);
    EXPECT_TRUE(list.GetPath().isEmpty());
    EXPECT_EQ(list.BuildLineIndex(), 0);
}

TEST_P(LineListLoad, LineLongerThanAChunk)
{
    // One line of more than 256 KB, ending within the extension limit.
    const std::string longLine(static_cast<size_t>(kChunk + 300), 'L');
    // The line ends at kChunk + 301 with its '\n', so one line fills the whole first chunk and
    // "G0" begins the second.
    const std::string text = longLine + "\nG0\n";
    load(list, GetParam(), text, tmp);
    ASSERT_EQ(list.BuildLineIndex(), 2);
    expectLines(list, {longLine, "G0"});
    // A reader's small buffer gets the line cut to its size, never more.
    char small[512];
    // Filled with 'x' so that the terminator checked below must have been written by GetLine.
    std::memset(small, 'x', sizeof(small));
    // The result is the number of characters copied, not the full length of the line: 512 bytes
    // hold 511 characters and the '\0'.
    EXPECT_EQ(list.GetLine(0, small), 511);
    EXPECT_EQ(small[511], '\0');
    EXPECT_EQ(std::string(small), longLine.substr(0, 511));
}

// The length of the first chunk: a read from the start stops at its end.
int firstChunkLength(const LineListCls& list)
{
    LineListCls::InputStream in(&list);
    // Twice the chunk size is more than a chunk can hold, so the count returned is limited by the
    // chunk and not by the buffer.
    std::vector<char> buffer(static_cast<size_t>(2 * kChunk));
    return in.read(buffer.data(), static_cast<int>(buffer.size()));
}

// Line ends around the 256 KB mark: `before` bytes of 'a', then `rest`.
struct MarkCase {
    const char* name;
    int before;
    std::string rest;
    // Counts the line end that closes the chunk, both bytes of it for "\r\n".
    int firstChunk; // bytes of the first chunk; 0 when the load must fail
};

// A '\r' as the last byte before the mark needs a look at the next byte. In "\r\nM30\n" after
// kChunk - 1 bytes the '\n' is taken along and the chunk is kChunk + 1 long; in "\rM30\r" the '\r'
// is complete by itself and the chunk ends at kChunk. In the last case the '\r' would still fit
// the limit, but its '\n' lands at kChunk + chunkExtensionLimit + 1, so the load fails.
const MarkCase markCases[] = {
    {"CrLfAcrossTheMark", kChunk - 1, "\r\nM30\n", kChunk + 1},
    {"CrLfAcrossTheMarkThenCr", kChunk - 1, "\r\nM30\rM2", kChunk + 1},
    {"LoneCrAtTheMark", kChunk - 1, "\rM30\r", kChunk},
    {"CrAtTheMarkThenCrLf", kChunk - 1, "\r\r\nM30", kChunk},
    {"LfAtTheMarkThenCr", kChunk - 1, "\n\rM30", kChunk},
    {"CrAtTheMarkEndsTheText", kChunk - 1, "\r", kChunk},
    {"CrLfEndsTheText", kChunk - 1, "\r\n", kChunk + 1},
    {"LoneCrPastTheMark", kChunk + 10, "\rM30\r", kChunk + 11},
    {"CrLfPastTheMark", kChunk + 10, "\r\nM30\r", kChunk + 12},
    {"LoneCrAtTheLimit", kChunk + LineListCls::chunkExtensionLimit - 1, "\rM30", kChunk + LineListCls::chunkExtensionLimit},
    {"CrLfAtTheLimit", kChunk + LineListCls::chunkExtensionLimit - 2, "\r\nM30", kChunk + LineListCls::chunkExtensionLimit},
    {"CrLfOnePastTheLimit", kChunk + LineListCls::chunkExtensionLimit - 1, "\r\nM30", 0},
};

void PrintTo(const MarkCase& markCase, std::ostream* out)
{
    *out << markCase.name;
}

class LineListAtTheMark : public ::testing::TestWithParam<std::tuple<Source, MarkCase>> {
protected:
    korvtest::TempDir tmp;
    LineListCls list;
};

INSTANTIATE_TEST_SUITE_P(Cases, LineListAtTheMark,
                         ::testing::Combine(::testing::Values(Source::File, Source::Memory), ::testing::ValuesIn(markCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Source::File ? "File" : "Memory") + "_"
                                    + std::get<1>(info.param).name;
                         });

// If a "\r\n" were split between two chunks, the '\n' would head the second one and count as an
// extra empty line; the chunk length, the lines and the entries are all checked for that.
TEST_P(LineListAtTheMark, ChunkEndsOnACompleteLineEnd)
{
    const auto& [source, markCase] = GetParam();
    const std::string text = std::string(static_cast<size_t>(markCase.before), 'a') + markCase.rest;
    const int64_t loaded = load(list, source, text, tmp);
    // A line end that cannot be completed within the limit fails the whole load, and nothing of
    // the text stays.
    if (markCase.firstChunk == 0) {
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(list.GetChunkCount(), 0);
        EXPECT_EQ(list.BuildLineIndex(), 0);
        return;
    }
    EXPECT_EQ(loaded, static_cast<int64_t>(text.size()));
    EXPECT_EQ(firstChunkLength(list), markCase.firstChunk);
    const auto lines = korvtest::SplitLines(text);
    ASSERT_EQ(list.BuildLineIndex(), static_cast<int>(lines.size()));
    expectLines(list, lines);
    EXPECT_EQ(list.GetLineEntry(0)->chunk, 0);
    // The text after the first line is only a few bytes, so it all fits in the second chunk.
    for (int n = 1; n < list.GetLineCount(); ++n)
        EXPECT_EQ(list.GetLineEntry(n)->chunk, 1) << "line " << n;
    if (list.GetLineCount() > 1) {
        EXPECT_EQ(list.GetLineEntry(1)->offset, 0) << "the second chunk starts a new line";
    }
}

TEST_P(LineListLoad, ExactMultipleOfTheChunkSize)
{
    // Every 256 KB mark falls on a line end.
    for (const std::string line : {sixteenByteLine, "G1 X0.25 Y0.500\r"}) {
        SCOPED_TRACE(line);
        std::string text;
        while (text.size() < 2u * kChunk)
            text += line;
        // Makes sure the loop stopped exactly on the second mark; with a line length that does not
        // divide the chunk size the test would miss its point.
        ASSERT_EQ(text.size(), 2u * kChunk);
        list.Clear();
        EXPECT_EQ(load(list, GetParam(), text, tmp), static_cast<int64_t>(text.size()));
        // A file ends with one extra, empty chunk; a memory block knows its end.
        EXPECT_EQ(list.GetChunkCount(), GetParam() == Source::File ? 3 : 2);
        const auto lines = korvtest::SplitLines(text);
        EXPECT_EQ(list.BuildLineIndex(), static_cast<int>(lines.size()));
        expectLines(list, lines);
    }
}

TEST_P(LineListLoad, EmptyText)
{
    EXPECT_EQ(load(list, GetParam(), std::string(), tmp), 0);
    // Reading an empty file still leaves one empty chunk, while an empty memory block adds none.
    // Neither gives a line.
    EXPECT_EQ(list.GetChunkCount(), GetParam() == Source::File ? 1 : 0);
    EXPECT_EQ(list.BuildLineIndex(), 0);
    char buffer[16];
    EXPECT_EQ(list.GetLine(0, buffer), -1);
}

TEST_P(LineListLoad, LoadingAppendsToWhatIsThere)
{
    load(list, GetParam(), "G0\nG1\n", tmp);
    load(list, GetParam(), "G2", tmp);
    // Six bytes from the first text and two from the second; the second load does not replace the
    // first.
    EXPECT_EQ(list.GetTotalBytes(), 8);
    ASSERT_EQ(list.BuildLineIndex(), 3);
    expectLines(list, {"G0", "G1", "G2"});
}

TEST(LineList, NulIsAByteOfItsLineAndLaterLinesKeepTheirNumbers)
{
    LineListCls list;
    // The length is given because a plain C string would stop at the NUL: 3 + 8 + 5 = 16 bytes.
    const std::string text("G0\nG1\0junk\nmore\n", 16);
    EXPECT_EQ(list.SetText(text.data(), text.size()), 16);
    ASSERT_EQ(list.BuildLineIndex(), 3);
    EXPECT_EQ(list.GetLineView(1), std::string_view("G1\0junk", 7));
    EXPECT_EQ(list.GetLineView(2), "more");
}

TEST(LineList, NulWhileExtendingAChunkStaysInItsLine)
{
    LineListCls list;
    // The text passes the mark without a line end, so the NUL at kChunk + 5 is met during the
    // search for the end of the line. Taking it for an end would cut the line there; its right
    // length is kChunk + 5 + 1 + 4.
    std::string text(static_cast<size_t>(kChunk + 5), 'a');
    text += '\0';
    text += "kept\nnext\n";
    EXPECT_EQ(list.SetText(text.data(), text.size()), static_cast<int64_t>(text.size()));
    ASSERT_EQ(list.BuildLineIndex(), 2);
    EXPECT_EQ(list.GetLineLength(0), kChunk + 10);
    EXPECT_EQ(list.GetLineView(1), "next");
}

TEST(LineList, ReadFileWithoutFileChangesNothing)
{
    LineListCls list;
    list.AddLine(2, "G0");
    list.BuildLineIndex();
    // Having no file is told apart by -1 and leaves text and index alone, unlike a load that
    // starts and then fails, which empties the store.
    EXPECT_EQ(list.ReadFile(nullptr), -1);
    EXPECT_EQ(list.GetLineCount(), 1);
}

TEST(LineList, LoadFileOfMissingFileKeepsThePath)
{
    LineListCls list;
    // The path is set even though the file cannot be opened.
    EXPECT_EQ(list.LoadFile("/no/such/folder/program.nc"), -1);
    EXPECT_EQ(list.GetPath(), "/no/such/folder/program.nc");
}

TEST(LineList, PathIsCutTo259Units)
{
    LineListCls list;
    const juce::String longPath = juce::String::repeatedString("p", 300);
    list.SetPath(longPath);
    EXPECT_EQ(list.GetPath(), longPath.substring(0, 259));
    // A cut through a surrogate pair keeps neither half.
    const juce::String emoji = juce::String::repeatedString("q", 258) + juce::String::fromUTF8("\xF0\x9F\x98\x80");
    list.SetPath(emoji);
    EXPECT_EQ(list.GetPath(), emoji.substring(0, 258));
    const juce::String accented = juce::String::fromUTF8("/tmp/\xC4\x8D\xC3\xA9/prog.nc");
    list.SetText("G0\n", 3, accented);
    EXPECT_EQ(list.GetPath(), accented);
    list.Clear();
    EXPECT_TRUE(list.GetPath().isEmpty());
}

TEST(LineList, GetLineOutsideTheRange)
{
    LineListCls list;
    list.SetText("G0\nG1\n", 6);
    list.BuildLineIndex();
    // Just below the first line, just past the last (two lines, numbers 0 and 1), and far outside.
    for (int n : {-1, 2, 1000000}) {
        char buffer[8] = "garbage";
        EXPECT_EQ(list.GetLine(n, buffer), -1) << n;
        // The buffer is emptied even when there is no such line, so a caller that ignores the -1
        // does not read old text.
        EXPECT_STREQ(buffer, "") << n;
        EXPECT_EQ(list.GetLineLength(n), -1);
        EXPECT_TRUE(list.GetLineView(n).empty());
        EXPECT_EQ(list.GetLineEntry(n), nullptr);
    }
    // A one-byte buffer has room for the terminator only. The line exists, so the result is 0 and
    // not -1.
    char one[1];
    EXPECT_EQ(list.GetLine(0, one), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(list.GetLineView(1), "G1");
}

TEST(LineList, AppendedLinesAppearAfterTheNextIndexBuild)
{
    LineListCls list;
    // "G1" has no line end, yet the line appended next does not join it: the end of the loaded
    // text closes the line in the index, and no byte is added for it, as the total of 5 + 3 + 8
    // shows.
    list.SetText("G0\nG1", 5);
    EXPECT_EQ(list.BuildLineIndex(), 2);
    EXPECT_EQ(list.AddLine(2, "G2"), 3);
    // "G3 X1.5" is seven bytes, plus the '\n'.
    EXPECT_EQ(list.AddLineF("G%d X%.1f", 3, 1.5), 8);
    EXPECT_EQ(list.GetLineCount(), 2);
    EXPECT_EQ(list.GetTotalBytes(), 5 + 3 + 8);
    ASSERT_EQ(list.BuildLineIndex(), 4);
    expectLines(list, {"G0", "G1", "G2", "G3 X1.5"});
}

TEST(LineList, AppendingFillsChunksThatEndOnLineEnds)
{
    LineListCls list;
    std::vector<std::string> lines;
    std::string all;
    // The lines come to 584490 bytes with their ends, which fills two chunks and part of a third.
    for (int n = 0; n < 40000; ++n) {
        lines.push_back("N" + std::to_string(n) + " G1 X" + std::to_string(n * 7 % 1000));
        ASSERT_EQ(list.AddLine(static_cast<int>(lines.back().size()), lines.back().data()),
                  static_cast<int>(lines.back().size()) + 1);
        all += lines.back() + "\n";
    }
    // A line that does not fit into the space left in the open chunk.
    lines.push_back(std::string(260000, 'W'));
    list.AddLine(static_cast<int>(lines.back().size()), lines.back().data());
    all += lines.back() + "\n";
    lines.push_back("M30");
    list.AddLine(3, "M30");
    all += "M30\n";
    ASSERT_EQ(list.BuildLineIndex(), static_cast<int>(lines.size()));
    expectLines(list, lines);
    EXPECT_EQ(list.GetTotalBytes(), static_cast<int64_t>(all.size()));
    LineListCls::InputStream in(&list);
    juce::MemoryBlock block;
    in.readIntoMemoryBlock(block);
    EXPECT_EQ(block.toString().toStdString(), all);
    // Every chunk ends on a line end.
    int lastChunk = -1;
    // A change of chunk between two neighbouring lines must come with offset 0; any other offset
    // would mean that a chunk begins in the middle of a line.
    for (int n = 0; n < list.GetLineCount(); ++n) {
        const auto* entry = list.GetLineEntry(n);
        if (entry->chunk != lastChunk) {
            EXPECT_EQ(entry->offset, 0) << "line " << n << " starts chunk " << entry->chunk;
            lastChunk = entry->chunk;
        }
    }
    EXPECT_GE(lastChunk, 3);
    const auto* longLine = list.GetLineEntry(static_cast<int>(lines.size()) - 2);
    EXPECT_EQ(longLine->offset, 0) << "the line that did not fit starts a new chunk";
}

TEST(LineList, AddLineLimits)
{
    LineListCls list;
    const std::string huge(static_cast<size_t>(LineListCls::chunkBufferSize), 'H');
    // The '\n' has to fit into the buffer too, so a text of the full buffer size is refused, with
    // 0 and nothing stored.
    EXPECT_EQ(list.AddLine(LineListCls::chunkBufferSize, huge.data()), 0);
    EXPECT_EQ(list.AddLine(-1, "x"), 0);
    EXPECT_EQ(list.AddLine(3, nullptr), 0);
    EXPECT_EQ(list.GetTotalBytes(), 0);
    // A null pointer is accepted when the length is 0, and the result is an empty line of one
    // byte; with a length above 0 it is refused.
    EXPECT_EQ(list.AddLine(0, nullptr), 1);
    // The longest line that can be added: with its '\n' it fills a chunk buffer to the last byte.
    EXPECT_EQ(list.AddLine(LineListCls::chunkBufferSize - 1, huge.data()), LineListCls::chunkBufferSize);
    ASSERT_EQ(list.BuildLineIndex(), 2);
    EXPECT_EQ(list.GetLineLength(0), 0);
    EXPECT_EQ(list.GetLineLength(1), LineListCls::chunkBufferSize - 1);
}

TEST(LineList, AddLineFCutsTo511Bytes)
{
    LineListCls list;
    const std::string longText(700, 'z');
    // 511 characters are kept and the '\n' follows them, so a cut line is still a complete line.
    EXPECT_EQ(list.AddLineF("%s", longText.c_str()), 512);
    list.BuildLineIndex();
    EXPECT_EQ(list.GetLineLength(0), 511);
}

TEST(LineList, AddStringEncodesAsWindows1250)
{
    LineListCls list;
    EXPECT_EQ(list.AddString("G1 X1"), 6);
    // c with caron is 0xE8 in Windows-1250; a character outside it becomes '_'.
    EXPECT_EQ(list.AddString(juce::String::fromUTF8("(\xC4\x8D \xE2\x82\xAC \xE4\xB8\xAD)")), 8);
    // The same 511-byte cut as in AddLineF.
    EXPECT_EQ(list.AddString(juce::String::repeatedString("x", 600)), 512);
    ASSERT_EQ(list.BuildLineIndex(), 3);
    EXPECT_EQ(list.GetLineView(0), "G1 X1");
    EXPECT_EQ(list.GetLineView(1), "(\xE8 \x80 _)");
    EXPECT_EQ(list.GetLineLength(2), 511);
}

TEST(LineList, ProgramLinesDecodeFromWindows1252)
{
    LineListCls list;
    // The literal is split after \x81 because a hex escape would take in the following B. In
    // Windows-1252 the byte 0x81 has no character and reads as '_', 0x80 is the euro sign and 0xE9
    // is an accented e.
    const std::string text = "G0 X1\nA\x81" "B \x80 \xE9\n";
    list.SetText(text.data(), text.size());
    ASSERT_EQ(list.BuildLineIndex(), 2);
    EXPECT_EQ(list.GetProgramLine(0), "G0 X1");
    EXPECT_EQ(list.GetProgramLine(1), juce::String::fromUTF8("A_B \xE2\x82\xAC \xC3\xA9"));
    // A number outside the index gives an empty string, which looks the same as an empty line.
    EXPECT_EQ(list.GetProgramLine(2), juce::String());
    EXPECT_EQ(list.GetProgramLine(-1), juce::String());
}

// Every indexed line followed by "\n", whatever line ends the text holds,
// handed over in blocks of whole lines; lines not indexed yet stay out.
TEST(LineList, WriteLinesGivesEachIndexedLineWithANewline)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"newlines only", "G0 X1\nG1 Y2\n\nM30\n"},
        {"CRLF", "G0 X1\r\nG1 Y2\r\n"},
        {"lone CR", "G0 X1\rG1 Y2\n"},
        {"no final line end", "G0 X1\nM30"},
        {"NUL in a line", std::string("G0\0X1\nM30\n", 10)},
        {"chunks of newlines", programText(900000, {"\n"}, 7)},
        {"chunks of mixed ends", programText(900000, allLineEnds, 8)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        LineListCls list;
        list.SetText(c.text.data(), c.text.size());
        list.BuildLineIndex();
        // Appended after the index build: not a line yet.
        list.AddLine(3, "M02");
        // Joining the split lines with "\n" turns "\r\n" and '\r' into '\n' and adds an end to a
        // last line that has none.
        std::string expected;
        for (const std::string& line : korvtest::SplitLines(c.text))
            expected += line + "\n";
        std::string written;
        // Stays true only while the blocks are non-empty and end in '\n', so that a receiver never
        // has to join parts of a line.
        bool wholeLines = true;
        EXPECT_TRUE(list.WriteLines([&](const char* bytes, size_t size) {
            wholeLines = wholeLines && size > 0 && bytes[size - 1] == '\n';
            written.append(bytes, size);
            return true;
        })) << c.name;
        EXPECT_EQ(written, expected) << c.name;
        EXPECT_TRUE(wholeLines) << c.name;
    }
}

TEST(LineList, WriteLinesLeavesOutChunksLoadedAfterTheIndexAndStopsAtAFailedWrite)
{
    LineListCls list;
    const std::string first = programText(600000, {"\n"}, 9);
    list.SetText(first.data(), first.size());
    ASSERT_GT(list.BuildLineIndex(), 0);
    // This loaded chunk is closed and complete, yet it has no lines in the index, so WriteLines
    // must leave it out.
    list.SetText("G0 X9\n", 6);
    std::string written;
    int calls = 0;
    ASSERT_TRUE(list.WriteLines([&](const char* bytes, size_t size) {
        ++calls;
        written.append(bytes, size);
        return true;
    }));
    EXPECT_EQ(written, first);
    // 600000 bytes span more than two chunks and come in more than one block, which the failing
    // write below depends on.
    EXPECT_GT(calls, 1);
    ASSERT_GT(list.BuildLineIndex(), 0);
    calls = 0;
    // The first call answers true and the second false; WriteLines then returns false without a
    // third call.
    EXPECT_FALSE(list.WriteLines([&](const char*, size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2) << "the write that failed was the last";
}

TEST(LineList, TheIndexKnowsItsLongestLine)
{
    LineListCls list;
    EXPECT_EQ(list.GetLongestLineLength(), 0);
    const std::string text = "G0\r\n" + std::string(600, 'L') + "\r\nG1 X10\rM30";
    list.SetText(text.data(), text.size());
    // The length is found while the index is built, so text alone does not change it.
    EXPECT_EQ(list.GetLongestLineLength(), 0) << "not indexed yet";
    ASSERT_EQ(list.BuildLineIndex(), 4);
    // The line end is not counted: 600 and not 602.
    EXPECT_EQ(list.GetLongestLineLength(), 600);
    LineListCls other;
    other.AddLine(5, "G0 X1");
    other.BuildLineIndex();
    // The longest length belongs to the index and moves with it, so neither side needs a rebuild
    // after a swap.
    list.Swap(other);
    EXPECT_EQ(list.GetLongestLineLength(), 5);
    EXPECT_EQ(other.GetLongestLineLength(), 600);
    other.ClearLineIndex();
    EXPECT_EQ(other.GetLongestLineLength(), 0);
    list.Clear();
    EXPECT_EQ(list.GetLongestLineLength(), 0);
}

// A text appended line by line over many chunks: a load in between lands
// after the closed chunks and before the open one, and nothing overwrites
// anything; a swap and a clear keep the stores usable.
TEST(LineList, AppendingAroundALoadKeepsEveryLine)
{
    LineListCls list;
    std::vector<std::string> closed; // lines of closed chunks, in order
    std::vector<std::string> open;   // lines of the open chunk
    // Adds one line and keeps the expected order up to date. A change in the chunk count shows
    // that the open chunk has just closed, and the lines collected for it, this one included, move
    // to the closed ones.
    auto append = [&](int n) {
        const std::string line = "N" + std::to_string(n) + " G1 X" + std::to_string(n * 7 % 1000) + " Y1.5";
        // Taken before the line is added, as the count is compared on both sides of the call.
        const int chunks = list.GetChunkCount();
        ASSERT_EQ(list.AddLine(static_cast<int>(line.size()), line.data()), static_cast<int>(line.size()) + 1);
        // A line this short always fits: the chunk it filled closed after it.
        open.push_back(line);
        if (list.GetChunkCount() != chunks) {
            closed.insert(closed.end(), open.begin(), open.end());
            open.clear();
        }
    };
    int n = 0;
    // 3 MB of short lines close about a dozen chunks before the load.
    while (list.GetTotalBytes() < (int64_t(3) << 20))
        append(n++);
    for (int k = 0; k < 1000; ++k)
        append(n++);
    const std::string loaded = programText(700000, {"\n"}, 11);
    ASSERT_GT(list.SetText(loaded.data(), loaded.size()), 0);
    // The loaded lines go behind the closed ones although the lines in the open chunk were
    // appended earlier: the order in the store is not the order of the calls.
    for (const std::string& line : korvtest::SplitLines(loaded))
        closed.push_back(line);
    // Over 400 KB of further lines, enough to fill and close the chunk that was open during the
    // load.
    for (int k = 0; k < 20000; ++k)
        append(n++);
    // Closed chunks first and the open one last, which is the order in which the index numbers the
    // lines.
    std::vector<std::string> lines = closed;
    lines.insert(lines.end(), open.begin(), open.end());
    ASSERT_EQ(list.BuildLineIndex(), static_cast<int>(lines.size()));
    expectLines(list, lines);
    EXPECT_GE(list.GetMemoryUsage(), list.GetTotalBytes());

    // Swapped with a line in its open chunk, which goes on with the store.
    list.AddLine(3, "M30");
    lines.push_back("M30");
    LineListCls other;
    other.AddLine(5, "G0 X1");
    list.Swap(other);
    // After the swap the open chunk belongs to the other store, and M31 has to follow M30 in it.
    other.AddLine(3, "M31");
    lines.push_back("M31");
    EXPECT_EQ(other.BuildLineIndex(), static_cast<int>(lines.size()));
    expectLines(other, lines);
    EXPECT_EQ(list.BuildLineIndex(), 1);
    other.Clear();
    other.AddLine(3, "G00");
    EXPECT_EQ(other.BuildLineIndex(), 1);
    EXPECT_EQ(lineAt(other, 0), "G00");
}

TEST(LineList, RebuildAndClearFreeThePreviewRuns)
{
    // Runs that were not freed show up as leaks under the sanitizers.
    LineListCls list;
    list.SetText("G0\nG1\nG2\n", 9);
    ASSERT_EQ(list.BuildLineIndex(), 3);
    // Hangs a chain of two runs on each line, so freeing only the first would leak the second. It
    // overwrites the pointer without freeing, so it may run only on a newly built index, where the
    // pointers are null.
    auto hangRuns = [&list] {
        for (int n = 0; n < 3; ++n) {
            auto* second = new ToolpathRun{n * 10 + 5, 2, nullptr};
            list.GetLineEntry(n)->runs = new ToolpathRun{n * 10, 3, second};
        }
    };
    // The entries own their runs from here on. Rebuilding, clearing the index and clearing the
    // store each have to free them, and the runs are hung anew before each of these.
    hangRuns();
    ASSERT_EQ(list.BuildLineIndex(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(list.GetLineEntry(n)->runs, nullptr);
    hangRuns();
    list.ClearLineIndex();
    EXPECT_EQ(list.GetLineCount(), 0);
    ASSERT_EQ(list.BuildLineIndex(), 3);
    hangRuns();
    list.Clear();
    EXPECT_EQ(list.GetLineCount(), 0);
    EXPECT_EQ(list.GetChunkCount(), 0);
}

TEST(LineList, SaveWritesTheTextExactlyAsHeld)
{
    korvtest::TempDir tmp;
    LineListCls list;
    // Mixed line ends, a NUL and a last line without an end: a save that went line by line or
    // through C strings would change these bytes.
    std::string text = programText(700000, allLineEnds, 3);
    text += std::string("with\0nul\n", 9);
    text += "no final end";
    list.SetText(text.data(), text.size());
    list.BuildLineIndex();
    list.AddLine(7, "pending"); // not yet indexed, still saved
    const juce::File target = tmp.file("out.nc");
    // An existing target, to show that saving replaces the old content.
    korvtest::writeFile(target, "old");
    juce::String error;
    ASSERT_TRUE(list.SaveProgram(target, &error)) << error;
    EXPECT_EQ(korvtest::readFile(target), text + "pending\n");
    EXPECT_EQ(tmp.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left behind";
}

TEST(LineList, SaveFailuresAreReportedAndKeepTheOldFile)
{
    korvtest::TempDir tmp;
    LineListCls list;
    list.SetText("G0\n", 3);
    juce::String error;
    // The folder of the target does not exist, so no file can be created there.
    EXPECT_FALSE(list.SaveProgram(tmp.file("missing").getChildFile("out.nc"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The target is a folder: the rename over it fails.
    const juce::File folder = tmp.file("taken");
    ASSERT_TRUE(folder.createDirectory());
    folder.getChildFile("keep.txt").replaceWithText("kept");
    // Emptied so that the message checked below must come from the second failure.
    error.clear();
    EXPECT_FALSE(list.SaveProgram(folder, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folder.getChildFile("keep.txt").loadFileAsString(), "kept");
}

TEST(LineList, ProgramTextWithChunkLimit)
{
    LineListCls list;
    std::string text;
    // 41 chunks of exactly kChunk bytes; the three bytes added after the loop form the 42nd.
    while (text.size() < 41u * kChunk)
        text += sixteenByteLine;
    text += "\xE8\xA0\n"; // upper-half bytes become the characters of the same code
    list.SetText(text.data(), text.size());
    ASSERT_EQ(list.GetChunkCount(), 42);
    const juce::String limited = list.GetProgramText(40);
    // 40 full chunks at one character for each byte, then the 19 characters of the message.
    EXPECT_EQ(limited.length(), 40 * kChunk + 19);
    EXPECT_TRUE(limited.endsWith(juce::String(sixteenByteLine) + "ERROR: MEMORY LIMIT"));
    // A limit equal to the number of chunks cuts nothing, so no message is added.
    const juce::String whole = list.GetProgramText(42);
    EXPECT_FALSE(whole.contains("ERROR"));
    EXPECT_EQ(whole.length(), static_cast<int>(text.size()));
    EXPECT_TRUE(whole.endsWith(juce::String::charToString(0xE8) + juce::String::charToString(0xA0) + "\n"));
    // With no chunk allowed only the message is left; an empty store, in the next check, gives an
    // empty text without it.
    EXPECT_EQ(list.GetProgramText(0), "ERROR: MEMORY LIMIT");
    EXPECT_EQ(LineListCls().GetProgramText(40), "");
}

TEST(LineList, InputStreamOverAnEmptyStore)
{
    LineListCls list;
    LineListCls::InputStream in(&list);
    EXPECT_EQ(in.getTotalLength(), 0);
    EXPECT_TRUE(in.isExhausted());
    char buffer[8];
    EXPECT_EQ(in.read(buffer, 8), 0); // the end of the text, not a failure
    juce::MemoryBlock block;
    EXPECT_EQ(in.readIntoMemoryBlock(block), 0u);

    // A stream without a store answers -1 where an empty store answers 0, and it refuses to move.
    LineListCls::InputStream none(nullptr);
    EXPECT_EQ(none.getTotalLength(), -1);
    EXPECT_TRUE(none.isExhausted());
    EXPECT_EQ(none.read(buffer, 8), -1);
    EXPECT_EQ(none.getPosition(), -1);
    EXPECT_FALSE(none.setPosition(0));
}

TEST(LineList, InputStreamReadsTheChunksInOrder)
{
    LineListCls list;
    const std::string text = programText(3u * kChunk, {"\n"}, 11) + "tail";
    list.SetText(text.data(), text.size());
    LineListCls::InputStream in(&list);
    EXPECT_EQ(in.getTotalLength(), static_cast<juce::int64>(text.size()));
    std::string read;
    std::vector<char> buffer(100000);
    // A read may return less than was asked for at the end of a chunk, so only 0 ends the loop,
    // not a short count.
    for (int count; (count = in.read(buffer.data(), static_cast<int>(buffer.size()))) > 0;) {
        EXPECT_LE(count, static_cast<int>(buffer.size()));
        read.append(buffer.data(), static_cast<size_t>(count));
    }
    EXPECT_EQ(read, text);
    EXPECT_TRUE(in.isExhausted());
    EXPECT_EQ(in.read(buffer.data(), 10), 0); // and again: still the end
    // A read stops at the end of a chunk.
    ASSERT_TRUE(in.setPosition(kChunk - 10));
    // The chunk closes at the first '\n' found from the last byte before the mark onward. A '\n'
    // at kChunk - 1 would give a length of exactly kChunk.
    const int firstLength = static_cast<int>(text.find('\n', kChunk - 1) + 1);
    EXPECT_EQ(in.read(buffer.data(), 100000), firstLength - (kChunk - 10));
    EXPECT_EQ(in.getPosition(), firstLength);
    // Positions outside the text are accepted, and the read after them fails with -1. A read
    // exactly at the end gives 0.
    ASSERT_TRUE(in.setPosition(-5));
    EXPECT_EQ(in.read(buffer.data(), 10), -1);
    ASSERT_TRUE(in.setPosition(static_cast<juce::int64>(text.size()) + 10));
    EXPECT_EQ(in.read(buffer.data(), 10), -1);
}

} // namespace

// A text read into a store of its own replaces another in one step: lines,
// index, path, bytes and the store's memory all change sides, for small
// (heap) and large (page arena) texts alike, and each store stays usable.
TEST(LineList, SwapExchangesTextIndexAndPath)
{
    const std::string big = programText(9u << 20, {"\n"}, 3);
    const std::string small = "G0 X1\nG1 Y2\nM30";
    LineListCls a;
    LineListCls b;
    ASSERT_GT(a.SetText(big.data(), big.size(), "/big.nc"), 0);
    ASSERT_GT(b.SetText(small.data(), small.size(), "/small.nc"), 0);
    a.BuildLineIndex();
    b.BuildLineIndex();
    // Noted before the swap: the same figures must turn up on the opposite sides, which shows that
    // the memory itself has moved.
    const int64_t bigMemory = a.GetMemoryUsage();
    const int64_t smallMemory = b.GetMemoryUsage();

    a.Swap(b);
    expectLines(a, {"G0 X1", "G1 Y2", "M30"});
    expectLines(b, korvtest::SplitLines(big));
    EXPECT_EQ(a.GetPath(), "/small.nc");
    EXPECT_EQ(b.GetPath(), "/big.nc");
    EXPECT_EQ(a.GetTotalBytes(), static_cast<int64_t>(small.size()));
    EXPECT_EQ(b.GetTotalBytes(), static_cast<int64_t>(big.size()));
    EXPECT_EQ(a.GetMemoryUsage(), smallMemory);
    EXPECT_EQ(b.GetMemoryUsage(), bigMemory);

    // Both go on as stores of their own: appended, indexed and cleared.
    a.AddLineF("G0 Z%d", 5);
    EXPECT_EQ(a.BuildLineIndex(), 4);
    EXPECT_EQ(lineAt(a, 3), "G0 Z5");
    b.Clear();
    EXPECT_EQ(b.GetLineCount(), 0);
    // Swapping a store with itself must leave its text and index as they are.
    a.Swap(a);
    EXPECT_EQ(a.GetLineCount(), 4);
}

// The chunk callback sees the bytes read grow to the whole file; answering
// false stops the read, which fails as cancelled and leaves the store empty.
TEST(LineList, ALoadReportsEachChunkAndStopsWhenTold)
{
    korvtest::TempDir tmp;
    const std::string text = programText(3u << 20, {"\n"}, 5);
    const juce::File file = tmp.file("program.nc");
    korvtest::writeFile(file, text);

    LineListCls list;
    std::vector<int64_t> seen;
    // Starts with a value that is wrong for this load, so the None expected below must have been
    // written by it.
    FileRead::Failure failure = FileRead::Failure::NoMemory;
    EXPECT_EQ(list.LoadFile(file.getFullPathName(), &failure, FileRead::kMaxProgramBytes,
                            [&](int64_t bytes) {
                                seen.push_back(bytes);
                                return true;
                            }),
              static_cast<int64_t>(text.size()));
    EXPECT_EQ(failure, FileRead::Failure::None);
    ASSERT_GT(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The last report comes once the whole file has been read, so a progress display can reach its
    // full length.
    EXPECT_EQ(seen.back(), static_cast<int64_t>(text.size()));

    LineListCls stopped;
    // The callback agrees twice and refuses the third time. The two chunks already taken in are
    // dropped as well, and the result is 0 with Cancelled as the reason.
    int calls = 0;
    EXPECT_EQ(stopped.LoadFile(file.getFullPathName(), &failure, FileRead::kMaxProgramBytes,
                               [&](int64_t) { return ++calls < 3; }),
              0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(failure, FileRead::Failure::Cancelled);
    EXPECT_EQ(stopped.GetChunkCount(), 0);
    EXPECT_EQ(stopped.GetTotalBytes(), 0);
}
