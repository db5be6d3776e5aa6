/*
 * Checks how the text of a button file turns into toolbar items. A line is split into tokens at
 * blanks, its first token decides between separator, expression and command, and the next tokens
 * become the label and the picture. Expressions are appended to a list the caller passes in, and
 * its length numbers them across files. From the definitions follow the item ids a toolbar offers,
 * its default set and whether it is in use at all. The file tests add encodings, size limits and
 * bytes that are no text.
 */
#include "app/toolbar/rules/ButtonFile.h"

#include "commands/table/CommandTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using ButtonFile::Bar;
using ButtonFile::ParseText;

// The real table's script names.
const ButtonFile::ScriptNameLookup& RealLookup()
{
    // Built on the first call and kept for the whole run, so the 1205 commands are created once.
    // Both objects are static because the function returns a reference, and the entries come first
    // because the lookup is made from them.
    static const std::vector<std::unique_ptr<CommandEntry>> entries = [] {
        std::vector<std::unique_ptr<CommandEntry>> rows;
        CommandTableSources sources;
        // Ids are taken in order without gaps, so a row's position equals its command id.
        for (int id = 0; id < 1205; ++id)
            rows.push_back(CreateCommand(id, sources));
        return rows;
    }();
    static const ButtonFile::ScriptNameLookup lookup = ButtonFile::LookupIn(entries);
    return lookup;
}

// Passes on the definitions alone and drops the reported problem. New expressions are added behind
// those already in the list.
std::vector<ToolbarItemDef> Parse(const juce::String& text, juce::StringArray& expressions)
{
    return ParseText(text, RealLookup(), expressions).definitions;
}

// The id that the script name Machine.Start resolves to.
constexpr int kStart = 230;

} // namespace

TEST(ButtonFile, Tokens)
{
    EXPECT_EQ(ButtonFile::SplitTokens("a b"), juce::StringArray({"a", "b"}));
    // Each blank ends a token, so two in a row leave an empty one between them. This is how a line
    // can skip its label.
    EXPECT_EQ(ButtonFile::SplitTokens("a  b"), juce::StringArray({"a", "", "b"}));
    // Blanks inside quotes do not split, and the quotes stay on the token until Unquoted takes
    // them off.
    EXPECT_EQ(ButtonFile::SplitTokens("a \"b c\" d"), juce::StringArray({"a", "\"b c\"", "d"}));
    // A tab is an ordinary character, not a separator.
    EXPECT_EQ(ButtonFile::SplitTokens("a\tb"), juce::StringArray({"a\tb"}));
    // An empty text yields one empty token, not an empty list.
    EXPECT_EQ(ButtonFile::SplitTokens(""), juce::StringArray({""}));
    EXPECT_EQ(ButtonFile::SplitTokens(" x"), juce::StringArray({"", "x"}));
    // Quotes go from both ends, however many there are; one in the middle stays, as the next line
    // shows.
    EXPECT_EQ(ButtonFile::Unquoted("\"\"a b\"\""), "a b");
    EXPECT_EQ(ButtonFile::Unquoted("a\"b"), "a\"b");
}

TEST(ButtonFile, CommandButtonWithLabelAndPicture)
{
    juce::StringArray expressions;
    const auto defs = Parse("Machine.Start \"Go now\" \"go.png\"", expressions);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].id, kStart | ToolbarItems::kFileCommand);
    EXPECT_EQ(defs[0].text1, "Go now");
    EXPECT_EQ(defs[0].text2, "go.png");
    EXPECT_TRUE(expressions.isEmpty());
}

// The tokens are the name, an empty one and "Label". The empty one is taken as the label, and so
// the quoted word moves on to the picture.
TEST(ButtonFile, TwoBlanksMakeTheLabelThePicture)
{
    juce::StringArray expressions;
    const auto defs = Parse("Machine.Start  \"Label\"", expressions);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].text1, "");
    EXPECT_EQ(defs[0].text2, "Label");
}

TEST(ButtonFile, LineKinds)
{
    juce::StringArray expressions;
    const auto defs = Parse("; a comment\n"
                            "\n"
                            " Machine.Start\n"          // leading blank: ignored
                            "machine.start\n"           // lower case: no such script name
                            "Machine.Unknown.Thing\n"   // no such command
                            "---\n"
                            "-----more\n"               // still a separator
                            "expr\n"                    // no expression: ignored
                            "exprx \"#<_x> = 1\"\n"     // begins with expr
                            "Machine.Stop extra words are ignored\n",
                            expressions);
    // Of ten lines four remain: the two separators, the exprx line and Machine.Stop.
    ASSERT_EQ(defs.size(), 4u);
    EXPECT_EQ(defs[0].id, 0);
    EXPECT_EQ(defs[1].id, 0);
    // The first number, although a bare expr line came before: a line without an expression uses
    // none up.
    EXPECT_EQ(defs[2].id, ToolbarItems::kExpression | 1);
    EXPECT_EQ(defs[2].text1, "");
    EXPECT_EQ(defs[3].id, 231 | ToolbarItems::kFileCommand);
    // Label and picture need no quotes, so the next two words are taken for them and the rest of
    // the line is dropped.
    EXPECT_EQ(defs[3].text1, "extra");
    EXPECT_EQ(defs[3].text2, "words");
    EXPECT_EQ(expressions, juce::StringArray({"#<_x> = 1"}));
}

TEST(ButtonFile, ExpressionIdsCountAcrossFiles)
{
    juce::StringArray expressions;
    const auto top = Parse("expr \"[1+1]\" \"Two\"", expressions);
    // Covers a Windows line end, which must not stick to the expression, and an expression without
    // quotes. The list already holds one entry, so these two become numbers 2 and 3.
    const auto left = Parse("expr \"[2+2]\"\r\nexpr [3]", expressions);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(top[0].id, static_cast<int>(0x80000001u));
    EXPECT_EQ(top[0].text1, "Two");
    EXPECT_EQ(left[0].id, static_cast<int>(0x80000002u));
    EXPECT_EQ(left[1].id, static_cast<int>(0x80000003u));
    // The id counts from 1 and the index from 0: 0x80000002 stands for the second expression, at
    // index 1.
    EXPECT_EQ(ToolbarItems::ExpressionIndexOf(left[0].id), 1);
    EXPECT_EQ(expressions, juce::StringArray({"[1+1]", "[2+2]", "[3]"}));
}

TEST(ButtonFile, ItemIdSets)
{
    std::vector<ToolbarItemDef> file(2);
    file[0].id = kStart | ToolbarItems::kFileCommand;
    file[1].id = 0;

    const std::vector<int> topAll = ButtonFile::AllItemIds(Bar::Top, file);
    // 16 built-in commands, the three JUCE ids for separator, spacer and flexible spacer (-1, -2,
    // -3) and one command of the file. The file's separator, id 0, adds nothing.
    ASSERT_EQ(topAll.size(), 16u + 3u + 1u);
    EXPECT_EQ(topAll.front(), 229);
    EXPECT_EQ(topAll[16], -1);
    EXPECT_EQ(topAll.back(), kStart | ToolbarItems::kFileCommand);
    // The right toolbar has no built-in commands, so the list starts with the three JUCE ids.
    EXPECT_EQ(ButtonFile::AllItemIds(Bar::Right, file), (std::vector<int>{-1, -2, -3, kStart | 0x40000000}));

    const std::vector<int> top = ButtonFile::DefaultItemSet(Bar::Top, true, file);
    // 21 built-in entries, one separator between the two groups and the two entries of the file,
    // whose id 0 comes out as JUCE's -1.
    EXPECT_EQ(top.size(), 21u + 1u + 2u);
    EXPECT_EQ(top[21], -1); // the separator before the file's buttons
    EXPECT_EQ(top[22], kStart | 0x40000000);
    EXPECT_EQ(top[23], -1);
    // Without built-in buttons only the file's, without a leading separator.
    EXPECT_EQ(ButtonFile::DefaultItemSet(Bar::Top, false, file), (std::vector<int>{kStart | 0x40000000, -1}));
    // With no entries from a file, no separator is put at the end.
    EXPECT_EQ(ButtonFile::DefaultItemSet(Bar::Left, true, {}),
              (std::vector<int>{882, 895, 897, 898, -1, 946, 939, 932, 941, 978, -1, 1006}));
    EXPECT_TRUE(ButtonFile::DefaultItemSet(Bar::Bottom, true, {}).empty());
}

TEST(ButtonFile, WhichToolbarsAreInUse)
{
    std::vector<ToolbarItemDef> separator(1);
    EXPECT_TRUE(ButtonFile::InUse(Bar::Top, true, {}));
    EXPECT_FALSE(ButtonFile::InUse(Bar::Top, false, {}));
    // Asking for built-in buttons does not help a toolbar that has none.
    EXPECT_FALSE(ButtonFile::InUse(Bar::Right, true, {}));
    // "---" alone shows the right toolbar.
    EXPECT_TRUE(ButtonFile::InUse(Bar::Right, false, separator));
    EXPECT_EQ(ButtonFile::DefaultItemSet(Bar::Right, true, separator), (std::vector<int>{-1}));
}

TEST(ButtonFile, DefaultLabels)
{
    // The label is the part after the last slash, without the dots and the blank at its end. In
    // the next case underscores become blanks and the one at the end is trimmed away.
    EXPECT_EQ(ButtonFile::DefaultLabel("File/Open ..."), "Open");
    EXPECT_EQ(ButtonFile::DefaultLabel("Machine/Move/To_Zero_"), "To Zero");
    EXPECT_EQ(ButtonFile::DefaultLabel("Start"), "Start");
    EXPECT_EQ(ButtonFile::DefaultLabel(""), "");
}

TEST(ButtonFile, Files)
{
    korvtest::TempDir dir;
    juce::StringArray expressions;
    // A missing file, a folder and an empty path all count as a file without buttons.
    EXPECT_TRUE(ButtonFile::ReadFile(dir.file("BtnTop.txt"), RealLookup(), expressions).definitions.empty());
    EXPECT_TRUE(ButtonFile::ReadFile(dir.dir(), RealLookup(), expressions).definitions.empty());
    EXPECT_TRUE(ButtonFile::ReadFile(juce::File(), RealLookup(), expressions).definitions.empty());

    // UTF-16 with a byte-order mark.
    const juce::File utf16 = dir.file("BtnLeft.txt");
    juce::FileOutputStream out(utf16);
    // The two flags ask for UTF-16 and for the byte-order mark by which the reader can tell the
    // encoding.
    out.writeText(juce::String::fromUTF8("Machine.Start \"\xc3\x9c\"\n"), true, true, "\n");
    // The stream is still open during the read, so its buffer must be written out first.
    out.flush();
    const auto result = ButtonFile::ReadFile(utf16, RealLookup(), expressions);
    ASSERT_EQ(result.definitions.size(), 1u);
    EXPECT_EQ(result.definitions[0].text1, juce::String::fromUTF8("\xc3\x9c"));
}

TEST(ButtonFile, HugeAndDamagedFilesGiveAReasonAndNoHang)
{
    korvtest::TempDir dir;
    juce::StringArray expressions;

    const juce::File huge = dir.file("BtnTop.txt");
    // At least 1.4 million characters, past the size limit; nothing is taken from such a file, not
    // even its first lines.
    huge.replaceWithText(juce::String::repeatedString("Machine.Start\n", 100000));
    const auto tooLarge = ButtonFile::ReadFile(huge, RealLookup(), expressions);
    EXPECT_TRUE(tooLarge.definitions.empty());
    EXPECT_TRUE(tooLarge.problem.contains("too large")) << tooLarge.problem;

    // Many buttons within the size limit: the first 200 are taken.
    huge.replaceWithText(juce::String::repeatedString("Machine.Start\n", 5000));
    const auto many = ButtonFile::ReadFile(huge, RealLookup(), expressions);
    // A reason does not mean an empty result: here the definitions up to the limit are kept and
    // the problem is reported as well.
    EXPECT_EQ(many.definitions.size(), static_cast<size_t>(ButtonFile::kMaxDefinitions));
    EXPECT_TRUE(many.problem.isNotEmpty());

    // Bytes that are no text at all.
    juce::MemoryBlock garbage;
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    juce::Random random(47);
    for (int i = 0; i < 65536; ++i) {
        const auto byte = static_cast<char>(random.nextInt(256));
        garbage.append(&byte, 1);
    }
    huge.replaceWithData(garbage.getData(), garbage.getSize());
    const auto damaged = ButtonFile::ReadFile(huge, RealLookup(), expressions);
    // How many definitions come out of the noise does not matter, but each must be a separator, an
    // expression or a command of a file.
    for (const ToolbarItemDef& def : damaged.definitions)
        EXPECT_TRUE(def.id == 0 || ToolbarItems::ExpressionIndexOf(def.id) >= 0 || ToolbarItems::IsFileItem(def.id));
}
