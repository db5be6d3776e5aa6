/*
 * Holds the G-code and M-code definition tables to checked-in text lists. Each list line is parsed
 * into an expected row, a shared template compares the fields both table types have, and the table
 * tests then check the index arrays and find functions in both directions: a listed code leads to
 * its row, an unlisted one to -1 and null. The remaining tests pin field sizes, single facts,
 * lookups beyond the tables and the rebuilding of the index. The index arrays are global and
 * writable, so the test that overwrites them relies on the rebuild to restore them for the others.
 */
#include "interpreter/reader/CodeDefs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ExpectedRow {
    int row = 0;
    std::string code;       // as written in a program: "G59.1", "M98"
    // In the form the tables use: G59.1 is 591, the number times ten, while M98 is plain 98.
    int stored = 0;
    int group = 0;
    std::string words;
    std::string required;
};

// The lists write '-' for an empty field because extraction by whitespace cannot return an empty
// token; without it the next column would slide into the gap.
std::string noneAsEmpty(const std::string& field)
{
    return field == "-" ? std::string() : field;
}

// Reads the checked-in lists: one row per line, '#' lines are comments.
std::vector<ExpectedRow> readRows(const char* fileName, bool hasStoredColumn)
{
    // A list that cannot be opened gives no rows; the callers notice when they compare the row
    // count with the table size.
    std::ifstream in(korvtest::dataDir().getChildFile("interpreter").getChildFile(fileName).getFullPathName().toStdString());
    std::vector<ExpectedRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        ExpectedRow row;
        std::string words, required;
        fields >> row.row >> row.code;
        if (hasStoredColumn)
            fields >> row.stored;
        fields >> row.group >> words >> required;
        row.words = noneAsEmpty(words);
        row.required = noneAsEmpty(required);
        // The M-code list has no such column, so the number comes from the text after the letter:
        // "M98" gives 98.
        if (!hasStoredColumn)
            row.stored = std::stoi(row.code.substr(1));
        rows.push_back(row);
    }
    return rows;
}

// "G59.1" -> 591, "G5" -> 50: the number times ten, worked out from the text.
int storedFromText(const std::string& code)
{
    const std::string number = code.substr(1);
    const size_t dot = number.find('.');
    if (dot == std::string::npos)
        return std::stoi(number) * 10;
    // Holds for a single digit after the dot: "59.1" gives 59 * 10 + 1 = 591.
    return std::stoi(number.substr(0, dot)) * 10 + std::stoi(number.substr(dot + 1));
}

// Every letter is tried on every row, so a letter too many is found as well as a missing one.
const std::string wordLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ@^*";

template <typename Def>
void expectRowMatches(const Def& def, const ExpectedRow& expected)
{
    SCOPED_TRACE(expected.code);
    EXPECT_EQ(def.code, expected.stored);
    EXPECT_EQ(def.group, expected.group);
    EXPECT_STREQ(def.words, expected.words.c_str());
    EXPECT_STREQ(def.required, expected.required.c_str());
    // The lists carry neither names nor descriptions, so only their presence can be checked.
    EXPECT_NE(def.name, nullptr);
    EXPECT_NE(def.description, nullptr);
    for (char letter : wordLetters) {
        EXPECT_EQ(CodeWordsContain(def.words, letter), expected.words.find(letter) != std::string::npos) << letter;
        EXPECT_EQ(CodeWordsContain(def.required, letter), expected.required.find(letter) != std::string::npos) << letter;
    }
}

} // namespace

TEST(CodeDefs, FieldSizes)
{
    // The sizes include the terminating zero: 23 bytes hold at most 22 word letters.
    EXPECT_EQ(sizeof(GCodeDef::words), 23u);
    EXPECT_EQ(sizeof(GCodeDef::required), 9u);
    EXPECT_EQ(sizeof(MCodeDef::words), 6u);
    EXPECT_EQ(sizeof(MCodeDef::required), 10u);
}

TEST(CodeDefs, EveryGCodeRowAsListed)
{
    const auto rows = readRows("gcodes.txt", true);
    // Must stop the test on a mismatch, since the loop below uses the list position to index the
    // table.
    ASSERT_EQ(rows.size(), static_cast<size_t>(gcodeDefCount));
    std::set<int> codes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ExpectedRow& expected = rows[i];
        // Rows are compared by position, so a skipped or swapped list line would make every later
        // comparison meaningless.
        ASSERT_EQ(expected.row, static_cast<int>(i));
        // Checks the list against itself: the stored column must agree with the code as written.
        EXPECT_EQ(expected.stored, storedFromText(expected.code)) << expected.code;
        expectRowMatches(gcodeDefs[i], expected);
        EXPECT_EQ(gcodeIndex[static_cast<size_t>(expected.stored)], expected.row) << expected.code;
        EXPECT_EQ(FindGCodeDef(expected.stored), &gcodeDefs[i]) << expected.code;
        codes.insert(expected.stored);
    }
    // The set drops duplicates, so a smaller count means that two rows share a code.
    EXPECT_EQ(codes.size(), rows.size()) << "a code occurs twice";
    // The opposite direction: every index entry that no row claims must be -1, and the lookup must
    // turn that into null.
    for (int code = 0; code < gcodeIndexSize; ++code) {
        if (codes.count(code) == 0) {
            EXPECT_EQ(gcodeIndex[static_cast<size_t>(code)], -1) << code;
            EXPECT_EQ(FindGCodeDef(code), nullptr) << code;
        }
    }
}

TEST(CodeDefs, EveryMCodeRowAsListed)
{
    const auto rows = readRows("mcodes.txt", false);
    ASSERT_EQ(rows.size(), static_cast<size_t>(mcodeDefCount));
    std::set<int> codes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ExpectedRow& expected = rows[i];
        ASSERT_EQ(expected.row, static_cast<int>(i));
        expectRowMatches(mcodeDefs[i], expected);
        EXPECT_EQ(mcodeIndex[static_cast<size_t>(expected.stored)], expected.row) << expected.code;
        EXPECT_EQ(FindMCodeDef(expected.stored), &mcodeDefs[i]) << expected.code;
        codes.insert(expected.stored);
    }
    EXPECT_EQ(codes.size(), rows.size()) << "a code occurs twice";
    for (int code = 0; code < mcodeIndexSize; ++code) {
        if (codes.count(code) == 0) {
            EXPECT_EQ(mcodeIndex[static_cast<size_t>(code)], -1) << code;
            EXPECT_EQ(FindMCodeDef(code), nullptr) << code;
        }
    }
}

TEST(CodeDefs, NotableLookups)
{
    ASSERT_NE(FindGCodeDef(591), nullptr);
    EXPECT_STREQ(FindGCodeDef(591)->name, "Coordinate System 7");
    EXPECT_EQ(gcodeIndex[595], -1);
    // G38.1 to G38.5; '*' as the required word asks for at least one axis word.
    for (int code = 381; code <= 385; ++code) {
        ASSERT_NE(FindGCodeDef(code), nullptr) << code;
        EXPECT_STREQ(FindGCodeDef(code)->name, "Probe");
        EXPECT_STREQ(FindGCodeDef(code)->required, "*");
    }
    // Inches and millimetres share one group, so G20 with G71 is two codes of a group.
    for (int code : {200, 700, 210, 710})
        EXPECT_EQ(FindGCodeDef(code)->group, 2) << code;
    // G32 requires F although F is not among its words.
    EXPECT_TRUE(CodeWordsContain(FindGCodeDef(320)->required, 'F'));
    EXPECT_FALSE(CodeWordsContain(FindGCodeDef(320)->words, 'F'));
    // M17 and M18 share the groups of M7 and M8; M9 has its own.
    EXPECT_EQ(FindMCodeDef(17)->group, FindMCodeDef(7)->group);
    EXPECT_EQ(FindMCodeDef(18)->group, FindMCodeDef(8)->group);
    for (const MCodeDef& def : mcodeDefs)
        if (def.code != 9) {
            EXPECT_NE(def.group, FindMCodeDef(9)->group) << def.code;
        }
    EXPECT_EQ(mcodeIndex[10], -1);
    EXPECT_EQ(FindMCodeDef(10), nullptr);
}

TEST(CodeDefs, LookupsOutsideTheTablesFindNothing)
{
    for (int code : {-1, -10, 1000, 5910})
        EXPECT_EQ(FindGCodeDef(code), nullptr) << code;
    for (int number : {-1, 100, 198, 999})
        EXPECT_EQ(FindMCodeDef(number), nullptr) << number;
    // A search like strchr finds the terminator when asked for '\0', so this answer needs its own
    // check.
    EXPECT_FALSE(CodeWordsContain("XYZ", '\0'));
    EXPECT_FALSE(CodeWordsContain("", 'X'));
    EXPECT_FALSE(CodeWordsContain(nullptr, 'X'));
}

TEST(CodeDefs, BuildCodeIndexRestoresTheIndex)
{
    // Copies by value, taken before the arrays are overwritten.
    const auto gBefore = gcodeIndex;
    const auto mBefore = mcodeIndex;
    // 0 and 7 both look like valid rows, so the rebuild passes only if it also writes -1 for codes
    // without a row.
    gcodeIndex.fill(0);
    mcodeIndex.fill(7);
    BuildCodeIndex();
    EXPECT_EQ(gcodeIndex, gBefore);
    EXPECT_EQ(mcodeIndex, mBefore);
    // A second call on a finished index must change nothing.
    BuildCodeIndex();
    EXPECT_EQ(gcodeIndex, gBefore);
}

TEST(CodeDefs, GroupsWithinTheirRanges)
{
    for (const GCodeDef& def : gcodeDefs) {
        EXPECT_GE(def.group, 0);
        EXPECT_LE(def.group, 20);
        EXPECT_GE(def.code, 0);
        // The code is itself the subscript into the index array, so it has to stay below the
        // array's size.
        EXPECT_LT(def.code, gcodeIndexSize);
    }
    for (const MCodeDef& def : mcodeDefs) {
        EXPECT_GE(def.group, 0);
        EXPECT_LE(def.group, 8);
    }
    // Group 20 holds only G65.
    for (const GCodeDef& def : gcodeDefs)
        EXPECT_EQ(def.group == 20, def.code == 650) << def.code;
}
