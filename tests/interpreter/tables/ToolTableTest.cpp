#include "interpreter/tables/ToolTable.h"

#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using Interpreter::ToolRecord;
using Interpreter::ToolTable;

namespace {

int ReadText(ToolTable& table, const std::string& text) { return table.Read(text.data(), text.size()); }

std::string Comment(const ToolRecord& tool) { return std::string(tool.comment); }

// A table with tool 2 already set, to show what a line leaves alone.
struct ToolTableRead : ::testing::Test {
    ToolTable table;
    void SetUp() override { ASSERT_EQ(ReadText(table, "T2 D9 Z-1;kept\r\n"), 1); }
};

// The full sample file and the bytes Save writes for it.
juce::File SampleFile() { return korvtest::dataDir().getChildFile("interpreter/ToolTable.txt"); }
juce::File ExpectedFile() { return korvtest::dataDir().getChildFile("interpreter/ToolTable.expected.txt"); }

void ExpectSameTools(const ToolTable& a, const ToolTable& b)
{
    for (int n = 0; n < Interpreter::kToolCount; ++n) {
        SCOPED_TRACE(n);
        const ToolRecord& x = a.tools[n];
        const ToolRecord& y = b.tools[n];
        EXPECT_EQ(x.number, y.number);
        EXPECT_TRUE(x.offsets.IsEqual(y.offsets, 0.0));
        EXPECT_EQ(x.D, y.D);
        EXPECT_EQ(x.I, y.I);
        EXPECT_EQ(x.J, y.J);
        EXPECT_EQ(x.Q, y.Q);
        EXPECT_STREQ(x.comment, y.comment);
    }
}

} // namespace

TEST(ToolTable, StartsAndClearsEmpty)
{
    ToolTable table;
    ASSERT_EQ(ReadText(table, "T4 D1 X2 Q3;x\r\n"), 1);
    table.SetPath("/tmp/somewhere/ToolTable.txt");
    table.Clear();
    for (const ToolRecord& tool : table.tools) {
        EXPECT_EQ(tool.number, -1);
        EXPECT_TRUE(tool.offsets.IsZero());
        EXPECT_EQ(tool.D, 0.0);
        EXPECT_EQ(tool.Q, 0);
        EXPECT_EQ(tool.comment[0], '\0');
    }
    EXPECT_TRUE(table.GetPath().isEmpty());
    EXPECT_EQ(table.ToText(), "");
}

TEST_F(ToolTableRead, StoresToolWordsAndComment)
{
    EXPECT_EQ(ReadText(table, "T5 D3 X1 ;drill\r\n"), 1);
    const ToolRecord& t = table.tools[5];
    EXPECT_EQ(t.number, 5);
    EXPECT_EQ(t.D, 3.0);
    EXPECT_EQ(t.offsets.X, 1.0);
    EXPECT_EQ(t.offsets.Y, 0.0);
    EXPECT_EQ(Comment(t), "drill");

    EXPECT_EQ(ReadText(table, "t6 d2.5 y-1 z+2 a3 b4 c5 u6 v7 w8 i9 j10 q-11\n"), 1);
    const ToolRecord& u = table.tools[6];
    EXPECT_EQ(u.D, 2.5);
    const double expected[] = {0, -1, 2, 3, 4, 5, 6, 7, 8};
    for (int axis = 0; axis < kAxisCount; ++axis)
        EXPECT_EQ(u.offsets.GetAxis(axis), expected[axis]) << axis;
    EXPECT_EQ(u.I, 9.0);
    EXPECT_EQ(u.J, 10.0);
    EXPECT_EQ(u.Q, -11);
    EXPECT_EQ(Comment(u), "");
}

TEST_F(ToolTableRead, RoundsToolAndQHalvesAwayFromZero)
{
    EXPECT_EQ(ReadText(table, "T7.6 D1 Q2.5\r\nT9.5 Q-2.5\r\nT-0.4 D7\r\n"), 3);
    EXPECT_EQ(table.tools[8].number, 8);
    EXPECT_EQ(table.tools[8].Q, 3);
    EXPECT_EQ(table.tools[7].number, -1);
    EXPECT_EQ(table.tools[10].Q, -3);
    EXPECT_EQ(table.tools[0].D, 7.0);
}

TEST_F(ToolTableRead, NumberIsTheRunOfSignsThenDigitsAndPoints)
{
    // "X1e3" reads 1, "Y1.2.3" reads 1.2, "Z2mm" reads 2: the rest of a word
    // after the run is ignored.
    EXPECT_EQ(ReadText(table, "T12 X1e3 Y1.2.3 Z2mm A.5 B-.25\r\n"), 1);
    const ToolRecord& t = table.tools[12];
    EXPECT_EQ(t.offsets.X, 1.0);
    EXPECT_EQ(t.offsets.Y, 1.2);
    EXPECT_EQ(t.offsets.Z, 2.0);
    EXPECT_EQ(t.offsets.A, 0.5);
    EXPECT_EQ(t.offsets.B, -0.25);
}

TEST_F(ToolTableRead, SkipsMalformedLinesOneByOne)
{
    const char* rejected[] = {
        "T301 D1",          // tool number above 300
        "T-1 D1",           // below 0
        "T300.5 D1",        // rounds to 301
        "D1 X2",            // no T
        "T2 D1 K5",         // a letter outside the tool words
        "T3 D",             // a letter without a number
        "T3 D+-1",          // signs only
        "T3 D.",            // a point only
        "T3 Dx",            // no number
        "T99999999999999999999 D1", // far out of range
        "Tx",               // no number for T
        "hello world",      // junk
        "\x01\x02\xff",     // bytes
        "",                 // empty line
        "   ",              // blanks only
    };
    for (const char* line : rejected) {
        SCOPED_TRACE(line);
        ToolTable probe;
        probe.CopyFrom(table);
        EXPECT_EQ(ReadText(probe, std::string(line) + "\r\n"), 0);
        ExpectSameTools(probe, table);
    }
}

TEST_F(ToolTableRead, OnlyBlanksSeparateWords)
{
    // "T3\tD1" is one word: T 3, the rest after its number ignored.
    EXPECT_EQ(ReadText(table, "T3\tD1\r\n"), 1);
    EXPECT_EQ(table.tools[3].number, 3);
    EXPECT_EQ(table.tools[3].D, 0.0);
}

TEST_F(ToolTableRead, MalformedLinesDoNotAffectTheirNeighbours)
{
    EXPECT_EQ(ReadText(table, "T301 D1\r\nT20 D4\r\nT2 D1 K5\r\nT21 D5\r\nT3 D\r\n"), 2);
    EXPECT_EQ(table.tools[20].D, 4.0);
    EXPECT_EQ(table.tools[21].D, 5.0);
    EXPECT_EQ(table.tools[2].D, 9.0);
    EXPECT_EQ(table.tools[3].number, -1);
}

TEST_F(ToolTableRead, ValuesBeyondTheRangeOfTheirTypes)
{
    // Q saturates at the int limits; a number too large for a double would be
    // saved as "inf", which never reads back, so its line is skipped.
    const std::string huge = "1" + std::string(400, '0');
    EXPECT_EQ(ReadText(table, "T30 Q99999999999999\r\nT31 Q-99999999999999\r\nT32 X" + huge + "\r\n"), 2);
    EXPECT_EQ(table.tools[30].Q, 2147483647);
    EXPECT_EQ(table.tools[31].Q, -2147483647 - 1);
    EXPECT_EQ(table.tools[32].number, -1);
}

TEST_F(ToolTableRead, LineBeginningWithSemicolonIsAComment)
{
    EXPECT_EQ(ReadText(table, ";T9 D9\r\n;;T10 D1\r\n; T11 D1\r\n"), 0);
    for (int n : {9, 10, 11})
        EXPECT_EQ(table.tools[n].number, -1) << n;
}

TEST_F(ToolTableRead, CommentIsCutToThirtyNineBytes)
{
    const std::string comment45 = "123456789012345678901234567890123456789ABCDEF";
    ASSERT_EQ(comment45.size(), 45u);
    EXPECT_EQ(ReadText(table, "T40 D1;" + comment45 + "\r\n"), 1);
    EXPECT_EQ(Comment(table.tools[40]), comment45.substr(0, 39));
    EXPECT_EQ(table.tools[40].comment[39], '\0');

    // The rest after the first ';' is the comment, ';' included; CR is dropped.
    EXPECT_EQ(ReadText(table, "T41 D1;a;b\rc\r\n"), 1);
    EXPECT_EQ(Comment(table.tools[41]), "a;bc");
}

TEST_F(ToolTableRead, LongLinesAreReadWhole)
{
    // A long comment never spills into tool words, and a long line keeps its
    // numbers whole.
    const std::string longComment = "T42 D1;" + std::string(600, 'x') + " T43 D5\r\n";
    EXPECT_EQ(ReadText(table, longComment), 1);
    EXPECT_EQ(table.tools[42].D, 1.0);
    EXPECT_EQ(table.tools[43].number, -1);

    const std::string longData = "T44" + std::string(520, ' ') + "D123456.75\r\n";
    EXPECT_EQ(ReadText(table, longData), 1);
    EXPECT_EQ(table.tools[44].D, 123456.75);
}

TEST_F(ToolTableRead, LineEndsAndNulBytes)
{
    // A blank before the line end makes no empty word; LF alone, CR LF and a
    // missing final line end all end a line; a NUL ends the line's text.
    std::string text = "T50 D2 \r\nT51 D3\nT52 D4;c";
    text += std::string("\nT53 D5\0X9\r\n", 12);
    text += "T54 D6";
    EXPECT_EQ(ReadText(table, text), 5);
    EXPECT_EQ(table.tools[50].D, 2.0);
    EXPECT_EQ(table.tools[51].D, 3.0);
    EXPECT_EQ(Comment(table.tools[52]), "c");
    EXPECT_EQ(table.tools[53].D, 5.0);
    EXPECT_EQ(table.tools[53].offsets.X, 0.0);
    EXPECT_EQ(table.tools[54].D, 6.0);
}

TEST_F(ToolTableRead, LaterLineForTheSameToolWinsWhole)
{
    EXPECT_EQ(ReadText(table, "T2 X5\r\n"), 1);
    // The new line replaces the record: D and the comment of the old are gone.
    EXPECT_EQ(table.tools[2].offsets.X, 5.0);
    EXPECT_EQ(table.tools[2].offsets.Z, 0.0);
    EXPECT_EQ(table.tools[2].D, 0.0);
    EXPECT_EQ(Comment(table.tools[2]), "");
}

TEST(ToolTableFile, LoadKeepsToolsMissingFromTheFile)
{
    korvtest::TempDir dir;
    const juce::File file = dir.file("ToolTable.txt");
    korvtest::writeFile(file, "T1 D1\r\n");
    ToolTable table;
    ReadText(table, "T2 D2\r\n");
    EXPECT_EQ(table.Load(file.getFullPathName()), 1);
    EXPECT_EQ(table.tools[1].D, 1.0);
    EXPECT_EQ(table.tools[2].D, 2.0);
    EXPECT_EQ(table.GetPath(), file.getFullPathName());
    table.Clear();
    EXPECT_EQ(table.tools[2].number, -1);
}

TEST(ToolTableFile, MissingFileGivesMinusOneAndTakesThePath)
{
    korvtest::TempDir dir;
    ToolTable table;
    ReadText(table, "T2 D2\r\n");
    const juce::String missing = dir.file("nothing.txt").getFullPathName();
    EXPECT_EQ(table.Load(missing), -1);
    EXPECT_EQ(table.GetPath(), missing);
    EXPECT_EQ(table.tools[2].D, 2.0);
    EXPECT_EQ(table.Load(dir.dir().getFullPathName()), -1); // a folder is no table
    EXPECT_EQ(table.Load(""), -1);
}

TEST(ToolTableFile, SaveWritesTheExactLineFormat)
{
    korvtest::TempDir dir;
    ToolTable table;
    table.SetPath(dir.file("ToolTable.txt").getFullPathName());
    ToolRecord& t = table.tools[3];
    t.number = 3;
    t.D = 4.0;
    t.offsets.Z = -10.25;
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(korvtest::readFile(dir.file("ToolTable.txt")),
              "T3 D4.0 X0.0 Y0.0 Z-10.25 A0.0 B0.0 C0.0 U0.0 V0.0 W0.0 I0.0 J0.0 Q0\r\n");

    // Six decimals, trailing zeros cut down to one.
    t.offsets.X = 1.0 / 3.0;
    t.offsets.Y = 0.0000001;
    t.offsets.Z = -0.0000001;
    t.offsets.A = 123.4560001;
    t.I = 2e9;
    t.Q = -4;
    std::strcpy(t.comment, "flat 6");
    EXPECT_EQ(table.ToText(),
              "T3 D4.0 X0.333333 Y0.0 Z-0.0 A123.456 B0.0 C0.0 U0.0 V0.0 W0.0 I2000000000.0 J0.0 Q-4;flat 6\r\n");
}

TEST(ToolTableFile, SampleSavesToTheExpectedBytesAndRoundTrips)
{
    korvtest::TempDir dir;
    ToolTable loaded;
    EXPECT_EQ(loaded.Load(SampleFile().getFullPathName()), 9);

    const juce::File saved = dir.file("ToolTable.txt");
    loaded.SetPath(saved.getFullPathName());
    ASSERT_TRUE(loaded.Save());
    const std::string expected = korvtest::readFile(ExpectedFile());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(korvtest::readFile(saved), expected);

    ToolTable reloaded;
    EXPECT_EQ(reloaded.Load(saved.getFullPathName()), 8);
    ExpectSameTools(reloaded, loaded);
    ASSERT_TRUE(reloaded.Save());
    EXPECT_EQ(korvtest::readFile(saved), expected);
}

TEST(ToolTableFile, SaveIsIndependentOfTheLocale)
{
    korvtest::CommaLocale comma;
    if (!comma.Enter())
        KORV_SKIP_WITHOUT_PACKAGE("locales", "no locale with a decimal comma can be had");
    ToolTable table;
    ReadText(table, "T1 D2.5 X-0.125\r\n");
    EXPECT_EQ(table.ToText(), "T1 D2.5 X-0.125 Y0.0 Z0.0 A0.0 B0.0 C0.0 U0.0 V0.0 W0.0 I0.0 J0.0 Q0\r\n");
}

TEST(ToolTableFile, SaveNeverBreaksALineOrLosesATool)
{
    ToolTable table;
    ToolRecord& t = table.tools[7];
    t.Clear();
    t.number = 7;
    // A comment with line ends (put there directly) must not start a line of
    // its own; an unset value must not make the line unreadable.
    std::memcpy(t.comment, "a\r\nT8 D1", 9);
    t.offsets.Y = std::nan("");
    t.D = 1.5;
    const std::string text = table.ToText();
    EXPECT_EQ(text, "T7 D1.5 X0.0 Y0.0 Z0.0 A0.0 B0.0 C0.0 U0.0 V0.0 W0.0 I0.0 J0.0 Q0;a  T8 D1\r\n");
    ToolTable reread;
    EXPECT_EQ(ReadText(reread, text), 1);
    EXPECT_EQ(reread.tools[7].D, 1.5);
    EXPECT_EQ(reread.tools[8].number, -1);

    // A comment without its NUL is written with at most 39 bytes.
    std::memset(t.comment, 'k', sizeof t.comment);
    EXPECT_NE(table.ToText().find(";" + std::string(39, 'k') + "\r\n"), std::string::npos);
}

TEST(ToolTableFile, FailedSaveIsReportedAndKeepsTheOldFile)
{
    korvtest::TempDir dir;
    ToolTable table;
    ReadText(table, "T1 D1\r\n");

    EXPECT_FALSE(table.Save()); // no path

    table.SetPath(dir.file("missing/ToolTable.txt").getFullPathName());
    EXPECT_FALSE(table.Save());
    EXPECT_FALSE(dir.file("missing").exists());

    // The target is a folder: the rename fails and the folder stays as it was.
    const juce::File folder = dir.file("ToolTable.txt");
    ASSERT_TRUE(folder.createDirectory());
    korvtest::writeFile(folder.getChildFile("inside.txt"), "x");
    table.SetPath(folder.getFullPathName());
    EXPECT_FALSE(table.Save());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(korvtest::readFile(folder.getChildFile("inside.txt")), "x");
    EXPECT_EQ(dir.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST(ToolTableFile, SaveReplacesTheOldFile)
{
    korvtest::TempDir dir;
    const juce::File file = dir.file("ToolTable.txt");
    korvtest::writeFile(file, std::string(5000, 'o'));
    ToolTable table;
    table.SetPath(file.getFullPathName());
    ReadText(table, "T1 D1\r\n");
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(korvtest::readFile(file), table.ToText());
    EXPECT_EQ(dir.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST(ToolTable, CopyFromCopiesRecordsAndPathAndEndsEveryComment)
{
    ToolTable source;
    ReadText(source, "T1 D1 X2;one\r\nT300 Q5\r\n");
    source.SetPath("/profiles/Default/ToolTable.txt");
    std::memset(source.tools[1].comment, 'z', sizeof source.tools[1].comment);

    ToolTable copy;
    ReadText(copy, "T2 D2\r\n");
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetPath(), source.GetPath());
    EXPECT_EQ(copy.tools[2].number, -1);
    EXPECT_EQ(copy.tools[1].offsets.X, 2.0);
    EXPECT_EQ(copy.tools[300].Q, 5);
    EXPECT_EQ(Comment(copy.tools[1]), std::string(39, 'z'));
}

TEST(ToolTable, GetAcceptsOnlyToolNumbers)
{
    ToolTable table;
    EXPECT_EQ(table.Get(0), &table.tools[0]);
    EXPECT_EQ(table.Get(300), &table.tools[300]);
    EXPECT_EQ(table.Get(301), nullptr);
    EXPECT_EQ(table.Get(-1), nullptr);
}

TEST(ToolRecord, CommentTextInTheSingleByteCodePage)
{
    ToolRecord tool;
    tool.Clear();
    tool.SetComment(juce::String::fromUTF8("Fr\xc3\xa4ser \xc3\x98" "6 \xe2\x82\xac"));
    EXPECT_STREQ(tool.comment, "Fr\xe4ser \xd8" "6 \x80");
    EXPECT_EQ(tool.GetComment(), juce::String::fromUTF8("Fr\xc3\xa4ser \xc3\x98" "6 \xe2\x82\xac"));

    tool.SetComment(juce::String::fromUTF8("\xe2\x88\x85 6")); // no Windows-1252 byte for U+2205
    EXPECT_STREQ(tool.comment, "_ 6");

    tool.SetComment("line one\r\nT9 D1\tx");
    EXPECT_STREQ(tool.comment, "line one  T9 D1 x");

    tool.SetComment(juce::String::repeatedString("abc", 20));
    EXPECT_EQ(std::strlen(tool.comment), 39u);
}
