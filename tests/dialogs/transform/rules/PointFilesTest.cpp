// The warp point file and the point pair file: what the readers take, what
// they refuse with a message, and the text the pairs are saved as.
#include "dialogs/transform/rules/PointFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace PointFiles;

// Passes the length along with the data, so a zero byte inside the text reaches the parser instead
// of ending the text.
WarpRead Warp(const std::string& text)
{
    return ParseWarp(text.data(), text.size());
}

PairsRead Pairs(const std::string& text)
{
    return ParsePairs(text.data(), text.size());
}

// The six axes after Z are zero, which is also what the parser gives an axis that the line does
// not name.
AxisVector At(double x, double y, double z)
{
    return {x, y, z, 0, 0, 0, 0, 0, 0};
}

// Compares all axes and without a tolerance, so a value that lands on the wrong axis fails too.
void ExpectPoint(const AxisVector& got, const AxisVector& want)
{
    for (int axis = 0; axis < kAxisCount; ++axis)
        EXPECT_EQ(got.GetAxis(axis), want.GetAxis(axis)) << "axis " << axis;
}

TEST(WarpFile, TheThreeLineExampleGivesThreePoints)
{
    const WarpRead read = Warp("; probed 2026-01-01\nX0 Y0 Z0\nX10 Y0 Z0.2\nX0 Y10 Z-0.1\n");
    ASSERT_TRUE(read.error.isEmpty()) << read.error;
    ASSERT_EQ(read.points.size(), 3u);
    ExpectPoint(read.points[1], At(10, 0, 0.2));
    ExpectPoint(read.points[2], At(0, 10, -0.1));
}

TEST(WarpFile, OnlyAnAxisLetterWithAWholeNumberCounts)
{
    // A line is split at blanks, and a word counts when an axis letter is followed by a number and
    // nothing else. In "(X5 Y6 Z7)" the first word starts with a bracket and the last ends with
    // one, so just Y6 is left.
    const struct {
        const char* line;
        AxisVector want;
    } cases[] = {
        {"X1 Y2 Z3 note", At(1, 2, 3)},
        {"X1 Y2 Z3 comment", At(1, 2, 3)},            // "comment" is no C word
        {"X1\tY2\tZ3", At(1, 2, 3)},                    // tabs separate words
        {"X1 Y2 Z3   \t ", At(1, 2, 3)},                // trailing blanks are harmless
        {"  x1.5 y-2 z+0.25", At(1.5, -2, 0.25)},
        {"X1 Y2 Y7 Z3", At(1, 7, 3)},                   // a later word wins
        {"X1 Y20) Z3", At(1, 0, 3)},                    // "Y20)" is no number
        {"X1e2 Y.5 Z-1.", At(100, 0.5, -1)},
        {"(X5 Y6 Z7)", At(0, 6, 0)},
        {"X10 Y20.5 Z-0.12", At(10, 20.5, -0.12)},
    };
    for (const auto& c : cases) {
        const WarpRead read = Warp(c.line);
        ASSERT_TRUE(read.error.isEmpty()) << c.line << ": " << read.error;
        ASSERT_EQ(read.points.size(), 1u) << c.line;
        ExpectPoint(read.points[0], c.want);
    }
    // The values are stored in the order X, Y, Z, A, B, C, U, V, W, so A1 lands at index 3.
    const WarpRead abc = Warp("A1 B2 C3 U4 V5 W6");
    ASSERT_EQ(abc.points.size(), 1u);
    ExpectPoint(abc.points[0], {0, 0, 0, 1, 2, 3, 4, 5, 6});
}

TEST(WarpFile, LinesOfAnyLengthAndEveryLineEnd)
{
    // Blanks in the middle make the line far longer than a usual line buffer; Y2 and Z3 must still
    // belong to the same point as X1.
    const std::string longLine = "X1" + std::string(100000, ' ') + "Y2 Z3";
    // CR LF, a lone CR and a lone LF each end a line. The empty line and those starting with / or
    // ; give no point, so X1, X4, X5 and X6 remain.
    const WarpRead read = Warp(longLine + "\r\nX4\rX5\n\n/X9\n;X9\nX6");
    ASSERT_TRUE(read.error.isEmpty()) << read.error;
    ASSERT_EQ(read.points.size(), 4u);
    ExpectPoint(read.points[0], At(1, 2, 3));
    ExpectPoint(read.points[3], At(6, 0, 0));
}

TEST(WarpFile, NumbersReadTheSameInACommaLocale)
{
    korvtest::CommaLocale comma;
    comma.Enter();
    // "1,5" is not a number even where the locale writes decimals with a comma, so Z stays 0.
    const WarpRead read = Warp("X1.5 Y-0.25 Z1,5\n");
    ASSERT_EQ(read.points.size(), 1u);
    ExpectPoint(read.points[0], At(1.5, -0.25, 0));
}

TEST(WarpFile, DamagedFilesAreRefusedWithAMessage)
{
    // A file without a single point is an error, and so is a number too large for a double. The
    // third text has its length given so that the zero byte stays in it.
    const std::string cases[] = {
        "",                         // nothing
        "10 20 0.5\n; no axis words\n",
        std::string("X1 Y2\0Z3\n", 10), // not text
        "X1 Y2 Z1e999\n",           // out of range
    };
    for (const std::string& text : cases) {
        const WarpRead read = Warp(text);
        EXPECT_TRUE(read.error.isNotEmpty()) << text.substr(0, 40);
        EXPECT_TRUE(read.points.empty());
    }
    std::string many;
    // The loop runs once more than the limit, so the file is one point too long. It is refused as
    // a whole and not cut at the limit.
    for (int i = 0; i <= kMaxWarpPoints; ++i)
        many += "X1\n";
    const WarpRead tooMany = Warp(many);
    EXPECT_TRUE(tooMany.error.contains("more than")) << tooMany.error;
    EXPECT_TRUE(tooMany.points.empty());
}

TEST(WarpFile, FilesThatCannotBeReadGiveTheirReason)
{
    korvtest::TempDir dir;
    EXPECT_TRUE(ReadWarpFile(dir.file("missing.pts")).error.isNotEmpty());
    EXPECT_TRUE(ReadWarpFile(dir.dir()).error.isNotEmpty());
    const juce::File huge = dir.file("huge.pts");
    korvtest::writeFile(huge, "X1\n");
    // Makes the file one byte larger than allowed without writing that much data. The message must
    // speak of the size, so the file is not refused for its content.
    std::filesystem::resize_file(huge.getFullPathName().toStdString(), kMaxFileBytes + 1);
    EXPECT_TRUE(ReadWarpFile(huge).error.contains("large")) << ReadWarpFile(huge).error;
    const juce::File good = dir.file("good.pts");
    korvtest::writeFile(good, "X1 Y2 Z3\n");
    EXPECT_EQ(ReadWarpFile(good).points.size(), 1u);
}

TEST(PointPairFile, SavedPairsHaveSixDecimalsAndCrLfAndReadBackEqual)
{
    korvtest::CommaLocale comma;
    comma.Enter();
    const std::vector<PointPair> pairs = {{1, 2, 3, 4}, {-0.5, 0, 0, 0}};
    EXPECT_EQ(PairsText(pairs), "1.000000 2.000000 3.000000 4.000000\r\n-0.500000 0.000000 0.000000 0.000000\r\n");
    korvtest::TempDir dir;
    const juce::File file = dir.file("pairs.txt");
    juce::String error;
    ASSERT_TRUE(WritePairsFile(file, pairs, error)) << error;
    // The values need no more than six decimals, so they come back exactly equal. The comma locale
    // is still set for both the writing and the reading.
    const PairsRead read = ReadPairsFile(file);
    ASSERT_TRUE(read.error.isEmpty()) << read.error;
    EXPECT_EQ(read.pairs, pairs);
    // Written through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(dir.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counts hidden files too, so a temporary file left under a hidden name would be found.
    EXPECT_EQ(dir.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST(PointPairFile, ReadsFourNumbersPerLineWithAnyBlanks)
{
    // Spaces and tabs may be mixed and repeated, and "2e1", "3." and "-.5" are whole numbers for
    // the reader. The last line counts although it has no line end.
    const PairsRead read = Pairs("; pairs\n1 2 3 4 \r\n\t-1.5\t2e1  3. -.5\n\n/ note\n5 6 7 8");
    ASSERT_TRUE(read.error.isEmpty()) << read.error;
    const std::vector<PointPair> want = {{1, 2, 3, 4}, {-1.5, 20, 3, -0.5}, {5, 6, 7, 8}};
    EXPECT_EQ(read.pairs, want);
    // An empty pair file is a valid list of no pairs, unlike an empty warp file, which is an
    // error.
    EXPECT_TRUE(Pairs("").pairs.empty());
    EXPECT_TRUE(Pairs("").error.isEmpty());
}

TEST(PointPairFile, DamagedLinesAreRefusedNamingTheLine)
{
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"1 2 3 4\n1 2 3\n", "Line 2"},
        {"1 2 3 4 5\n", "Line 1"},
        {"1 2 3 x\n", "Line 1"},
        {"1 2 3 4\n\n1,5 2 3 4\n", "Line 3"},
        {"1 2 3 1e400\n", "Line 1"},
        {"nan 2 3 4\n", "Line 1"},
    };
    for (const auto& c : cases) {
        const PairsRead read = Pairs(c.text);
        EXPECT_TRUE(read.error.startsWith(c.line)) << c.text << ": " << read.error;
        EXPECT_TRUE(read.pairs.empty());
    }
    // The seven characters of the line are followed by a zero byte, which the length 8 includes.
    // The numbers are fine, so the refusal is for that byte.
    EXPECT_TRUE(Pairs(std::string("1 2 3 4\0", 8)).error.isNotEmpty());
}

TEST(PointPairFile, AFailedWriteSaysWhyAndTheExtensionIsAddedToABareName)
{
    korvtest::TempDir dir;
    juce::String error;
    EXPECT_FALSE(WritePairsFile(dir.file("no/such/folder/pairs.txt"), {{1, 2, 3, 4}}, error));
    EXPECT_TRUE(error.isNotEmpty());
    // A folder cannot be replaced by a file, so this fails too, although the path exists.
    EXPECT_FALSE(WritePairsFile(dir.dir(), {{1, 2, 3, 4}}, error));
    EXPECT_EQ(WithDefaultExtension(dir.file("pairs"), ".txt"), dir.file("pairs.txt"));
    // A name that already has an extension keeps it, even when it is not the default one.
    EXPECT_EQ(WithDefaultExtension(dir.file("pairs.pts"), ".txt"), dir.file("pairs.pts"));
}

} // namespace
