// The tool table dialog's list: filling, Add, Update, Delete, display units,
// names, and OK's save that the interpreter reads back.
#include "dialogs/tooltable/rules/ToolList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace ToolTableEdit;
using Interpreter::ToolRecord;
using Interpreter::ToolTable;

// Every tool gets the same I, J and Q, values that ToolFields does not carry; a test can thus tell
// whether an edit kept them or reset them.
void PutTool(ToolTable& table, int number, double d, const char* name)
{
    ToolRecord& tool = table.tools[number];
    tool.Clear();
    tool.number = number;
    tool.D = d;
    tool.offsets = {0.5 * number, 0, -number * 1.0, 0, 0, 0, 0, 0, 0};
    tool.I = 1.25;
    tool.J = -2;
    tool.Q = 7;
    tool.SetComment(name);
}

// The list is filled from the table once, in SetUp. A test that changes the table afterwards has
// to call LoadFrom again, or the list still holds the earlier values.
struct ToolListTest : ::testing::Test {
    std::unique_ptr<ToolTable> table = std::make_unique<ToolTable>();
    ToolList list;

    void SetUp() override
    {
        PutTool(*table, 0, 1, "slot zero");
        PutTool(*table, 1, 6, "flat 6");
        PutTool(*table, 5, 3.175, "ball 1/8");
        PutTool(*table, 300, 25.4, "face mill");
        list.LoadFrom(*table);
    }

    // Only diameter 2 and Z -3 are set; the other offsets keep their defaults. The number is a
    // double, as it comes from a number field, and is rounded later.
    ToolFields Fields(double number, const char* name = "new") const
    {
        ToolFields fields;
        fields.number = number;
        fields.name = name;
        fields.diameter = 2;
        fields.offsets[2] = -3;
        return fields;
    }
};

// Exact on purpose: the offsets are compared with tolerance 0. The names are compared up to their
// end only, so bytes behind it do not matter.
bool SameTool(const ToolRecord& a, const ToolRecord& b)
{
    return a.number == b.number && a.D == b.D && a.I == b.I && a.J == b.J && a.Q == b.Q
           && a.offsets.IsEqual(b.offsets, 0.0) && std::strcmp(a.comment, b.comment) == 0;
}

TEST_F(ToolListTest, ListsTools1To300InOrderButNotSlotZero)
{
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.RowText(0), "1 : flat 6");
    EXPECT_EQ(list.RowText(1), "5 : ball 1/8");
    EXPECT_EQ(list.RowText(2), "300 : face mill");
    EXPECT_EQ(list.RowText(3), "???");
    EXPECT_EQ(list.RowOf(5), 1);
    EXPECT_EQ(list.RowOf(0), -1);
}

TEST_F(ToolListTest, AddSortsTheNewToolInAndRefusesTakenOrOutOfRangeNumbers)
{
    EXPECT_EQ(list.Add(Fields(3), false), 1);
    EXPECT_EQ(list.RowText(0), "1 : flat 6");
    EXPECT_EQ(list.RowText(1), "3 : new");
    EXPECT_EQ(list.RowText(2), "5 : ball 1/8");
    const ToolRecord& added = *list.At(1);
    EXPECT_EQ(added.I, 0.0);
    EXPECT_EQ(added.Q, 0);
    EXPECT_EQ(added.offsets.Z, -3.0);
    // 3 was added just above and 5 was there from the start; 0, -1 and 301 lie outside 1 to 300.
    // 2.9999 rounds to 3 and is therefore taken too. The count of 4 below shows that no refusal
    // changed the list.
    for (const double taken : {3.0, 5.0, 0.0, 301.0, -1.0, 2.9999})
        EXPECT_EQ(list.Add(Fields(taken), false), -1) << taken;
    EXPECT_FALSE(list.CanAdd(3));
    EXPECT_TRUE(list.CanAdd(4));
    EXPECT_EQ(list.Count(), 4);
}

// Without the values last shown, Update converts every field back. These lengths are chosen to
// survive that exactly: 50.8 mm is 2 in and 12.7 mm is 0.5 in. Offset 3 is the angle A and is
// never converted.
TEST_F(ToolListTest, InchDisplayShowsLengthsInInchesAndStoresMillimetresBack)
{
    ToolRecord& tool = table->tools[5];
    tool.D = 25.4;
    tool.offsets = {50.8, 0, 0, 90, 0, 0, 0, 0, 12.7};
    list.LoadFrom(*table);
    const ToolFields shown = FieldsOf(*list.At(1), true);
    EXPECT_DOUBLE_EQ(shown.diameter, 1.0);
    EXPECT_DOUBLE_EQ(shown.offsets[0], 2.0);
    EXPECT_DOUBLE_EQ(shown.offsets[3], 90.0);
    EXPECT_DOUBLE_EQ(shown.offsets[8], 0.5);
    ASSERT_EQ(list.Update(shown, true), 1);
    EXPECT_EQ(list.At(1)->D, 25.4);
    EXPECT_EQ(list.At(1)->offsets.X, 50.8);
    EXPECT_EQ(list.At(1)->offsets.A, 90.0);
    EXPECT_EQ(list.At(1)->offsets.W, 12.7);
}

// What the editors showed and still show keeps the stored value; what was
// typed over is taken, converted; what the editors showed of another tool
// counts for nothing.
TEST_F(ToolListTest, UpdateKeepsTheStoredValueOfEveryFieldStillShowingItsValue)
{
    ToolRecord& tool = table->tools[5];
    tool.D = 6;
    // Values that rounding would damage: Z 0.0004 mm shows as 0 in and would be lost altogether, X
    // 600 mm would come back as 599.9988, and the angle 33.3333 as 33.333.
    tool.offsets = {600, -31.7, 0.0004, 33.3333, 0, 0, 0, 0, 1.27};
    list.LoadFrom(*table);
    ToolFields shown = FieldsOf(*list.At(1), true);
    // The fields keep three decimals.
    for (double* value : {&shown.diameter, &shown.offsets[0], &shown.offsets[1], &shown.offsets[2],
                          &shown.offsets[3], &shown.offsets[8]})
        *value = std::round(*value * 1000) / 1000;
    ToolFields edited = shown;
    // The one field that differs from what was shown, so it alone is converted: 1 in gives 25.4
    // mm.
    edited.offsets[8] = 1.0;
    ASSERT_EQ(list.Update(edited, true, &shown), 1);
    const ToolRecord& kept = *list.At(1);
    EXPECT_EQ(kept.D, 6.0);
    EXPECT_EQ(kept.offsets.X, 600.0);
    EXPECT_EQ(kept.offsets.Y, -31.7);
    EXPECT_EQ(kept.offsets.Z, 0.0004);
    EXPECT_EQ(kept.offsets.A, 33.3333);
    EXPECT_EQ(kept.offsets.W, 25.4);
    EXPECT_STREQ(kept.comment, "ball 1/8");

    // Tool 1 gets the very diameter that was shown for tool 5. Were the numbers not compared
    // first, the field would pass as unedited and D would stay 6; instead it becomes 0.236 * 25.4
    // = 5.9944.
    ToolFields forTool1 = FieldsOf(*list.At(0), true);
    forTool1.diameter = shown.diameter;
    ASSERT_EQ(list.Update(forTool1, true, &shown), 0); // shown was tool 5
    EXPECT_DOUBLE_EQ(list.At(0)->D, 0.236 * 25.4);
}

// The record stores one byte per character, and the cut leaves 39 of the 50.
TEST_F(ToolListTest, NamesAreCutTo39BytesOfWindows1252WithUnderscoresForTheRest)
{
    const juce::String fifty = juce::String::repeatedString("abcde", 10);
    ASSERT_EQ(list.Update(Fields(5, fifty.toRawUTF8()), false), 1);
    EXPECT_EQ(std::strlen(list.At(1)->comment), 39u);
    EXPECT_EQ(juce::String(list.At(1)->comment), fifty.substring(0, 39));

    ToolFields fields = Fields(5);
    // The accented letter and the euro sign exist in Windows-1252, as e9 and 80; the last
    // character does not and becomes "_". The row text is made from the stored bytes, so it shows
    // the underscore as well.
    fields.name = juce::String(juce::CharPointer_UTF8("caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5"));
    list.Update(fields, false);
    EXPECT_STREQ(list.At(1)->comment, "caf\xe9 \x80 _");
    EXPECT_EQ(list.RowText(1), "5 : " + fields.name.replace(juce::String(juce::CharPointer_UTF8("\xe6\x97\xa5")), "_"));
}

// Update writes the fields over the stored record, where Add starts from an empty one. It never
// adds: 6 is not listed and 0 is not a tool of the list, so both give -1.
TEST_F(ToolListTest, UpdateKeepsTheHiddenValuesIJAndQ)
{
    ASSERT_EQ(list.Update(Fields(5, "reground"), false), 1);
    const ToolRecord& tool = *list.At(1);
    EXPECT_STREQ(tool.comment, "reground");
    EXPECT_EQ(tool.D, 2.0);
    EXPECT_EQ(tool.I, 1.25);
    EXPECT_EQ(tool.J, -2.0);
    EXPECT_EQ(tool.Q, 7);
    EXPECT_EQ(list.Update(Fields(6), false), -1);
    EXPECT_EQ(list.Update(Fields(0), false), -1);
}

// One added and one changed tool go through SaveList, which brings both the table in memory and
// the file up to date.
TEST_F(ToolListTest, OkWritesATableFileTheInterpreterReadsBackEqual)
{
    korvtest::TempDir dir;
    const juce::File file = dir.file("ToolTable.txt");
    table->SetPath(file.getFullPathName());
    list.Add(Fields(3, "drill 3"), false);
    list.Update(Fields(300, "face mill 2"), false);
    juce::String error;
    ASSERT_TRUE(SaveList(list, *table, error)) << error;
    EXPECT_EQ(table->tools[3].number, 3);
    EXPECT_STREQ(table->tools[300].comment, "face mill 2");

    auto read = std::make_unique<ToolTable>();
    // Tools 0, 1, 3, 5 and 300; slot zero is counted because it is saved along with the listed
    // ones.
    ASSERT_EQ(read->Load(file.getFullPathName()), 5);
    for (int n = 0; n <= Interpreter::kMaxToolNumber; ++n)
        EXPECT_TRUE(SameTool(read->tools[n], table->tools[n])) << "tool " << n;
}

TEST_F(ToolListTest, DeleteEmptiesTheToolsSlotInMemoryAndInTheFile)
{
    korvtest::TempDir dir;
    table->SetPath(dir.file("ToolTable.txt").getFullPathName());
    // Remove takes a row, not a tool number: row 1 is tool 5. Row 5 does not exist, so the next
    // call returns false.
    ASSERT_TRUE(list.Remove(1));
    EXPECT_FALSE(list.Remove(5));
    EXPECT_EQ(list.RowOf(5), -1);
    juce::String error;
    ASSERT_TRUE(SaveList(list, *table, error)) << error;
    EXPECT_TRUE(table->tools[5].IsEmpty());
    EXPECT_EQ(table->tools[0].number, 0); // not listed, not touched
    EXPECT_EQ(korvtest::readFile(dir.file("ToolTable.txt")).find("T5 "), std::string::npos);

    // Removed and added again: written.
    list.Add(Fields(1, "again"), false);
    list.Remove(list.RowOf(1));
    // The number is free again after the removal, and this later Add must win over the deletion
    // when the list is saved.
    list.Add(Fields(1, "again"), false);
    ASSERT_TRUE(SaveList(list, *table, error));
    EXPECT_STREQ(table->tools[1].comment, "again");
}

// A removal and an addition are both pending when the write fails, so either one reaching the
// table would show up in the comparison.
TEST_F(ToolListTest, AFailedSaveIsReportedAndLeavesTheTableAsItWas)
{
    korvtest::TempDir dir;
    table->SetPath(dir.file("missing/folder/ToolTable.txt").getFullPathName());
    auto before = std::make_unique<ToolTable>();
    before->CopyFrom(*table);
    list.Remove(0);
    list.Add(Fields(9), false);
    juce::String error;
    EXPECT_FALSE(SaveList(list, *table, error));
    EXPECT_TRUE(error.contains("could not be written")) << error;
    EXPECT_EQ(std::memcmp(before->tools, table->tools, sizeof table->tools), 0);

    // An empty path must fail in the same way, with the table still untouched after the second
    // attempt.
    table->SetPath({});
    EXPECT_FALSE(SaveList(list, *table, error));
    EXPECT_EQ(std::memcmp(before->tools, table->tools, sizeof table->tools), 0);
}

// Saving nothing is a success, not an error, and leaves no text in the file.
TEST_F(ToolListTest, AnEmptyTableListsNothingAndSavesAsItWas)
{
    auto empty = std::make_unique<ToolTable>();
    korvtest::TempDir dir;
    empty->SetPath(dir.file("ToolTable.txt").getFullPathName());
    ToolList none;
    none.LoadFrom(*empty);
    EXPECT_EQ(none.Count(), 0);
    juce::String error;
    EXPECT_TRUE(SaveList(none, *empty, error));
    EXPECT_EQ(korvtest::readFile(dir.file("ToolTable.txt")), "");
    // A half rounds up. NaN, which cannot be turned into a number, gives -1, a value Add refuses.
    EXPECT_EQ(ToolNumberOf(4.5), 5);
    EXPECT_EQ(ToolNumberOf(std::numeric_limits<double>::quiet_NaN()), -1);
}

} // namespace
