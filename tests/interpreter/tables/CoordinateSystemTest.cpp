// The coordinate-system table and "CoordinateSystem.txt".
#include "interpreter/tables/CoordinateSystem.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace Interpreter;

namespace {

// Hands back what Read returns, the number of entries it stored, through the optional pointer, for
// tests that look at more than the table.
std::unique_ptr<CoordinateSystemTable> ReadTable(const std::string& text, int* stored = nullptr)
{
    auto table = std::make_unique<CoordinateSystemTable>();
    const int count = table->Read(text.data(), text.size());
    if (stored != nullptr)
        *stored = count;
    return table;
}

// Counts from the table itself, which gives a check that does not rely on the number returned by
// Read.
int UsedCount(const CoordinateSystemTable& table)
{
    int used = 0;
    for (const CoordinateSystemEntry& entry : table.entries)
        used += entry.IsUsed() ? 1 : 0;
    return used;
}

} // namespace

TEST(CoordinateSystem, LineFormsStoreOrSkip)
{
    struct Case {
        const char* line;
        int number;     // system stored, 0 for none
        double x, y, r; // its X, Y and R
    };
    // A system number is rounded before its range of 1 to 300 is checked, so N4.6 means system 5.
    // A line expected as 0 must leave the whole table unused: "N1 X-" does not store system 1 with
    // X at 0.
    const Case cases[] = {
        {"N12 x1.5 y-2 r90", 12, 1.5, -2.0, 90.0},
        {"N2 X1 ;G55 comment", 2, 1.0, 0.0, 0.0},
        {"N4.6 X1", 5, 1.0, 0.0, 0.0},
        {"N1.5 X1", 2, 1.0, 0.0, 0.0}, // halves away from zero
        {"N300 Y7", 300, 0.0, 7.0, 0.0},
        {"   N3    X+2   ", 3, 2.0, 0.0, 0.0},
        {"N3 X1 X4", 3, 4.0, 0.0, 0.0}, // a later word replaces an earlier one
        {"N6 X1.25.5", 6, 1.25, 0.0, 0.0},
        {"N7 X2\r\n", 7, 2.0, 0.0, 0.0},
        {"N7 X2 \r\n", 7, 2.0, 0.0, 0.0},
        {"N301 X1", 0, 0, 0, 0},
        {"N0 X1", 0, 0, 0, 0},
        {"N-1 X1", 0, 0, 0, 0},
        {"N1e9 X1", 1, 1.0, 0.0, 0.0}, // no exponent: the run ends before "e"
        {"N99999999999999999999 X1", 0, 0, 0, 0},
        {"X1 Y2", 0, 0, 0, 0},
        {"N1 Q5", 0, 0, 0, 0},
        {"N1 X", 0, 0, 0, 0},
        {"N1 X-", 0, 0, 0, 0},
        {"N1 X+-1", 0, 0, 0, 0},
        {"N1 Xabc", 0, 0, 0, 0},
        {";N1 X1", 0, 0, 0, 0},
        {"N1\tX1 Y", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"   ", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Read never gives -1 for these lines, so a count that was not filled in fails the check.
        int stored = -1;
        const auto table = ReadTable(c.line, &stored);
        EXPECT_EQ(stored, c.number > 0 ? 1 : 0);
        EXPECT_EQ(UsedCount(*table), c.number > 0 ? 1 : 0);
        if (c.number <= 0)
            continue;
        const CoordinateSystemEntry* entry = table->Get(c.number);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->number, c.number);
        EXPECT_EQ(entry->offsets.X, c.x);
        EXPECT_EQ(entry->offsets.Y, c.y);
        // No case has a W word, so a value here would have come from another letter.
        EXPECT_EQ(entry->offsets.W, 0.0);
        EXPECT_EQ(entry->rotation, c.r);
    }
}

TEST(CoordinateSystem, AllLettersInAnyOrder)
{
    // The letters are lower case and in reverse, with N last, so the values have to be held until
    // the system number is known. Each letter has its own value, which would show up two that were
    // swapped.
    const auto table = ReadTable("r9 w8 v7 u6 c5 b4 a3 z2 y1 x0.5 N20\n");
    const CoordinateSystemEntry* e = table->Get(20);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offsets.X, 0.5);
    EXPECT_EQ(e->offsets.Y, 1.0);
    EXPECT_EQ(e->offsets.Z, 2.0);
    EXPECT_EQ(e->offsets.A, 3.0);
    EXPECT_EQ(e->offsets.B, 4.0);
    EXPECT_EQ(e->offsets.C, 5.0);
    EXPECT_EQ(e->offsets.U, 6.0);
    EXPECT_EQ(e->offsets.V, 7.0);
    EXPECT_EQ(e->offsets.W, 8.0);
    EXPECT_EQ(e->rotation, 9.0);
}

// System n sits at entries[n - 1]. A null result means only that the number is outside 1 to 300;
// an unused system still gives its entry, whose number is -1.
TEST(CoordinateSystem, GetAcceptsOnlySystemNumbers)
{
    CoordinateSystemTable table;
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(301), nullptr);
    EXPECT_EQ(table.Get(1), &table.entries[0]);
    EXPECT_EQ(table.Get(300), &table.entries[299]);
    EXPECT_EQ(table.Get(1)->number, -1);
}

TEST(CoordinateSystem, LongLinesAreReadInPieces)
{
    // "N4 ", 504 blanks and "X12345" make the first 511-byte piece end inside the
    // number; the rest, "45", is a piece of its own and drops as a line
    // without a letter it knows.
    std::string text = "N4 " + std::string(504, ' ') + "X12345\nN5 X1\n";
    const auto table = ReadTable(text);
    ASSERT_TRUE(table->Get(4)->IsUsed());
    // 3 + 504 bytes come before the X, which leaves four of the 511 for "X123".
    EXPECT_EQ(table->Get(4)->offsets.X, 123.0);
    EXPECT_TRUE(table->Get(5)->IsUsed());

    // A piece that is a whole entry of its own is stored.
    text = std::string(511, ';') + "N6 X2\n";
    EXPECT_EQ(ReadTable(text)->Get(6)->offsets.X, 2.0);
}

TEST(CoordinateSystem, RandomBytesNeverCrash)
{
    // The fixed seed makes every run use the same bytes, so a failure can be repeated.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    const char alphabet[] = "NXYZRABCUVWQnxr0123456789.+-; \t\r\n";
    // Sizes run from 0 to 199 * 13 = 2587 bytes, enough for several 511-byte pieces. Even rounds
    // use any byte value, odd ones only characters that occur in real lines, which get further
    // into the parser. The - 1 after sizeof leaves out the closing NUL.
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int size = round * 13;
        for (int i = 0; i < size; ++i)
            text += round % 2 == 0 ? static_cast<char>(byte(random)) : alphabet[byte(random) % (sizeof alphabet - 1)];
        int stored = -1;
        const auto table = ReadTable(text, &stored);
        EXPECT_GE(stored, 0);
        for (const CoordinateSystemEntry& e : table->entries)
            EXPECT_TRUE(e.number == -1 || (e.number >= 1 && e.number <= 300));
    }
}

TEST(CoordinateSystem, FileRoundTripMatchesExpectedBytes)
{
    korvtest::TempDir tmp;
    const juce::File input = korvtest::dataDir().getChildFile("interpreter/CoordinateSystem.txt");
    const std::string expected = korvtest::readFile(korvtest::dataDir().getChildFile(
        "interpreter/CoordinateSystem.expected.txt"));

    auto table = std::make_unique<CoordinateSystemTable>();
    ASSERT_EQ(table->Load(input.getFullPathName()), 7);
    const juce::File saved = tmp.file("CoordinateSystem.txt");
    // Load has remembered the path of the input file, so without this the save would write over
    // the test data.
    table->SetPath(saved.getFullPathName());
    ASSERT_TRUE(table->Save());
    EXPECT_EQ(korvtest::readFile(saved), expected);

    auto again = std::make_unique<CoordinateSystemTable>();
    ASSERT_EQ(again->Load(saved.getFullPathName()), 7);
    // Saves to the path remembered by its own Load, replacing the file just read. Writing what was
    // read must give the same bytes once more.
    ASSERT_TRUE(again->Save());
    EXPECT_EQ(korvtest::readFile(saved), expected);
    EXPECT_EQ(again->Get(2)->offsets.Y, -20.25);
    EXPECT_EQ(again->Get(2)->rotation, 45.0);
}

TEST(CoordinateSystem, UnusedSystemsAreNotSavedAndUnsetValuesWriteZero)
{
    auto table = std::make_unique<CoordinateSystemTable>();
    EXPECT_EQ(table->ToText(), "");
    CoordinateSystemEntry* e = table->Get(3);
    // Setting the number is what makes the entry count as used; until then the table gives no text
    // at all.
    e->number = 3;
    e->offsets.X = 1.0;
    // An unset axis is written as 0.0, so after reading the line back it is zero and no longer
    // unset.
    e->offsets.Y = kAxisUnset;
    EXPECT_EQ(table->ToText(), "N3 X1.0 Y0.0 Z0.0 A0.0 B0.0 C0.0 U0.0 V0.0 W0.0 R0.0\r\n");
    // The line reads back whole.
    const auto back = ReadTable(table->ToText());
    EXPECT_EQ(back->Get(3)->offsets.X, 1.0);
}

TEST(CoordinateSystem, MissingFileLeavesTheTableAndGivesMinusOne)
{
    korvtest::TempDir tmp;
    auto table = std::make_unique<CoordinateSystemTable>();
    // Marks an entry, to show that a failed load does not clear the table first.
    table->Get(9)->number = 9;
    const juce::String path = tmp.file("none.txt").getFullPathName();
    EXPECT_EQ(table->Load(path), -1);
    // The path is taken over even though nothing could be read, so a later save can create the
    // file.
    EXPECT_EQ(table->GetPath(), path);
    EXPECT_EQ(table->Get(9)->number, 9);
    EXPECT_EQ(table->Load(tmp.dir().getFullPathName()), -1); // a folder is no file
}

TEST(CoordinateSystem, FailedSaveIsReportedAndKeepsNothing)
{
    korvtest::TempDir tmp;
    auto table = std::make_unique<CoordinateSystemTable>();
    table->Get(1)->number = 1;
    EXPECT_FALSE(table->Save()); // no path
    // Save does not create missing folders, so it fails here and leaves no file behind.
    const juce::File target = tmp.dir().getChildFile("missing/folder/CoordinateSystem.txt");
    table->SetPath(target.getFullPathName());
    EXPECT_FALSE(table->Save());
    EXPECT_FALSE(target.exists());
}

TEST(CoordinateSystem, PathIsCutAndCopiedWithTheEntries)
{
    auto table = std::make_unique<CoordinateSystemTable>();
    // 401 characters go in and 259 are kept.
    table->SetPath("/" + juce::String::repeatedString("d", 400));
    EXPECT_EQ(table->GetPath().length(), 259);
    table->Get(44)->number = 44;
    table->Get(44)->offsets.Z = -3.0;
    auto copy = std::make_unique<CoordinateSystemTable>();
    copy->CopyFrom(*table);
    EXPECT_EQ(copy->GetPath(), table->GetPath());
    EXPECT_EQ(copy->Get(44)->offsets.Z, -3.0);
    // Clear resets the offsets along with the number, so an entry used again later starts from
    // zero.
    table->Clear();
    EXPECT_FALSE(table->Get(44)->IsUsed());
    EXPECT_EQ(table->Get(44)->offsets.Z, 0.0);
}
