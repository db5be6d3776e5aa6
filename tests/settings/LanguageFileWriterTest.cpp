/*
 * Checks the language file a Translator writes, either against fixture files byte for byte or by
 * searching the written text. Each writer test builds a Translator on a temporary folder, may load
 * a language from it, and passes a lookup over a fake command table that supplies the menu lines.
 * The display name of the loaded language decides the target: with one, its own file is rewritten;
 * without one, ENG.txt is written. The registered menu source outlives a single Translator, so a
 * test that sets it must clear it again.
 */
#include "settings/LanguageKeys.h"
#include "settings/Translator.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using korvtest::dataDir;
using korvtest::readFile;
using korvtest::TempDir;
using korvtest::writeFile;

juce::File fixtureLangDir()
{
    return dataDir().getChildFile("lang");
}

// A small command table: menus, a submenu, a hidden entry, ids at both ends
// of the written range and one beyond it. It records which ids were asked.
struct FakeCommandTable {
    std::map<int, MenuEntryText> entries;
    std::vector<int> asked;

    // The returned function keeps a pointer to this table, so the table must outlive every call of
    // it. In englishMenu().lookup() the temporary lives until the end of the full expression,
    // which covers the WriteLanguageFile call it is passed to.
    MenuEntryLookup lookup()
    {
        return [this](int id) -> std::optional<MenuEntryText> {
            // Recorded before the search, so ids without an entry count too; seven entries can
            // still give 1145 recorded ids.
            asked.push_back(id);
            auto it = entries.find(id);
            if (it == entries.end())
                return std::nullopt;
            return it->second;
        };
    }
};

FakeCommandTable englishMenu()
{
    FakeCommandTable table;
    // Ids 3 and 4 are left out, so the lookup also answers nullopt inside the written range.
    table.entries = {
        {0, {"@@File", "File"}},
        {1, {"File/Open ...", "Open ..."}},
        {2, {"/Hidden/Thing", "Thing"}},
        {5, {"@File/Language", "Language"}},
        {6, {"File/Language/Update", "Update"}},
        {1144, {"@@View", "View"}},
        {1145, {"Jog/X+", "X+"}},
    };
    return table;
}

FakeCommandTable germanMenu()
{
    // Only display names change; the keys stay English, since they are what the file's lines are
    // looked up by.
    FakeCommandTable table = englishMenu();
    table.entries[0].displayName = "Datei";
    // The literal is split because a hex escape takes in all hex digits that follow, and the f of
    // "ffnen" is one.
    table.entries[1].displayName = juce::String::fromUTF8("\xC3\x96" "ffnen ...");
    table.entries[5].displayName = "Sprache";
    table.entries[6].displayName = "Aktualisieren";
    table.entries[1144].displayName = "Ansicht";
    return table;
}

std::string expectedFile(const char* name)
{
    // The expected files sit in a subfolder, so the expected Deutsch.txt does not clash with the
    // input file of the same name.
    return readFile(fixtureLangDir().getChildFile("expected").getChildFile(name));
}

TEST(LanguageKeys, ListsEveryFixedKeyOnce)
{
    const auto keys = LanguageKeys::AllKeys();
    EXPECT_EQ(keys.size(), 402u);
    std::multiset<juce::String> counted(keys.begin(), keys.end());
    // A multiset yields a repeated key once per occurrence. One key is expected twice, so the 402
    // entries hold 401 different keys.
    for (const auto& key : counted)
        EXPECT_EQ(counted.count(key), key == "Set/Motors/Invert" ? 2u : 1u) << key;
    EXPECT_EQ(keys.front(), "OK");
    EXPECT_EQ(keys.back(), "Help file does not exist!");
}

TEST(LanguageFileWriter, WritesTheEnglishTemplateWithoutALanguage)
{
    TempDir temp;
    Translator translator(temp.dir());
    FakeCommandTable table = englishMenu();
    ASSERT_TRUE(translator.WriteLanguageFile(table.lookup()));
    EXPECT_EQ(readFile(temp.file("ENG.txt")), expectedFile("ENG.txt"));

    // Every id of the written range is asked for once, in order, and no other.
    ASSERT_EQ(table.asked.size(), 1145u);
    for (int id = 0; id < 1145; ++id)
        EXPECT_EQ(table.asked[static_cast<size_t>(id)], id);
    // The writer changes nothing in the translator.
    EXPECT_EQ(translator.GetCurrentFile(), "");
    EXPECT_EQ(translator.GetCurrentName(), "");
}

TEST(LanguageFileWriter, RewritesTheActiveLanguageWithEveryKey)
{
    TempDir temp;
    // The test works on a copy, because the write below replaces the loaded file and would
    // otherwise change the fixture.
    ASSERT_TRUE(fixtureLangDir().getChildFile("Deutsch.txt").copyFileTo(temp.file("Deutsch.txt")));
    Translator translator(temp.dir());
    ASSERT_TRUE(translator.LoadLanguage("Deutsch.txt"));
    FakeCommandTable table = germanMenu();
    ASSERT_TRUE(translator.WriteLanguageFile(table.lookup()));
    EXPECT_EQ(readFile(temp.file("Deutsch.txt")), expectedFile("Deutsch.txt"));
    EXPECT_FALSE(temp.file("ENG.txt").exists());
}

TEST(LanguageFileWriter, WrittenFileReadsBackToTheSameTexts)
{
    TempDir temp;
    ASSERT_TRUE(fixtureLangDir().getChildFile("Deutsch.txt").copyFileTo(temp.file("Deutsch.txt")));
    Translator first(temp.dir());
    ASSERT_TRUE(first.LoadLanguage("Deutsch.txt"));
    // The English menu table does no harm here: the comparison below covers the fixed keys, not
    // the menu lines.
    ASSERT_TRUE(first.WriteLanguageFile(englishMenu().lookup()));

    Translator second(temp.dir());
    ASSERT_TRUE(second.LoadLanguage("Deutsch.txt"));
    for (const auto& key : LanguageKeys::AllKeys())
        EXPECT_EQ(second.Translate(key), first.Translate(key)) << key;
    second.FindLanguages();
    // Deutsch.txt is the only language file put in this folder, yet two languages are expected
    // with Deutsch at index 1, so index 0 belongs to an entry that needs no file here.
    ASSERT_EQ(second.GetLanguageCount(), 2);
    EXPECT_EQ(second.GetLanguage(1).name, "Deutsch");
}

TEST(LanguageFileWriter, AHeaderInAnyCaseNamesTheLanguageWritten)
{
    for (const char* header : {"(NAME,Deutsch)", "(Name,Deutsch)", "(name,Deutsch)"}) {
        SCOPED_TRACE(header);
        TempDir temp;
        writeFile(temp.file("DEU.txt"), std::string(header) + "\nWnd/Work=Arbeit\n");
        writeFile(temp.file("ENG.txt"), "(name,English)\nWnd/Work=Work\n");
        Translator translator(temp.dir());
        ASSERT_TRUE(translator.LoadLanguage("DEU.txt"));
        EXPECT_EQ(translator.GetCurrentName(), "Deutsch");
        ASSERT_TRUE(translator.WriteLanguageFile(englishMenu().lookup()));

        // An unchanged ENG.txt shows that the header was recognised; a language taken as nameless
        // would have been written there.
        EXPECT_EQ(readFile(temp.file("ENG.txt")), "(name,English)\nWnd/Work=Work\n");
        const std::string written = readFile(temp.file("DEU.txt"));
        // rfind with position 0 can match only at the start, so this means "begins with". The
        // header comes out in lower case whatever the input had.
        EXPECT_EQ(written.rfind("(name,Deutsch)\n\n;General\n", 0), 0u);
        EXPECT_NE(written.find("\nWnd/Work=Arbeit\n"), std::string::npos);
    }
}

TEST(LanguageFileWriter, KeysOutsideTheListSurviveAnUpdate)
{
    TempDir temp;
    writeFile(temp.file("DEU.txt"), "(name,Deutsch)\n"
                                    ";Mine\n"
                                    "Alert/Spindle hot=Spindel hei\xC3\x9F\n"
                                    "Wnd/Work=Arbeit\n"
                                    "@@File/Open ...=\xC3\x96" "ffnen\n" // a menu line: written from the table
                                    "Status/Homing=Referenzfahrt\n"
                                    "Alert/Spindle hot=Spindel zu hei\xC3\x9F\n" // a later line replaces the text
                                    "Hidden/Thing=Ding\n"
                                    "=no key\n");
    Translator translator(temp.dir());
    ASSERT_TRUE(translator.LoadLanguage("DEU.txt"));
    translator.Translate("Status/Asked only"); // a cached default is no line of the file
    FakeCommandTable table = germanMenu();
    ASSERT_TRUE(translator.WriteLanguageFile(table.lookup()));

    // The repeated key keeps its first place but takes its later text. Hidden/Thing is kept
    // although the table has "/Hidden/Thing" at id 2, and the line with an empty key is missing
    // from this section.
    const std::string tail = "\n\n;Other\n"
                             "Alert/Spindle hot=Spindel zu hei\xC3\x9F\n"
                             "Status/Homing=Referenzfahrt\n"
                             "Hidden/Thing=Ding\n";
    const std::string written = readFile(temp.file("DEU.txt"));
    // Must stop the test on failure: with a shorter file the unsigned subtraction below would wrap
    // and substr would throw.
    ASSERT_GE(written.size(), tail.size());
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    EXPECT_EQ(written.find("Status/Asked only"), std::string::npos);
    // The table's own text is followed by " ...", so the line end directly after the word finds
    // only the old text from the file.
    EXPECT_EQ(written.find("\xC3\x96" "ffnen\n"), std::string::npos);
    EXPECT_FALSE(temp.file("ENG.txt").exists());

    // The next update finds the same lines and writes the same file.
    Translator again(temp.dir());
    ASSERT_TRUE(again.LoadLanguage("DEU.txt"));
    EXPECT_EQ(again.Translate("Status/Homing"), "Referenzfahrt");
    ASSERT_TRUE(again.WriteLanguageFile(table.lookup()));
    EXPECT_EQ(readFile(temp.file("DEU.txt")), written);
}

TEST(LanguageFileWriter, OnlyListedKeysGiveNoOtherSection)
{
    TempDir temp;
    writeFile(temp.file("DEU.txt"), "(name,Deutsch)\nWnd/Work=Arbeit\nFile/Open ...=Offnen\n");
    Translator translator(temp.dir());
    ASSERT_TRUE(translator.LoadLanguage("DEU.txt"));
    ASSERT_TRUE(translator.WriteLanguageFile(englishMenu().lookup()));
    const std::string written = readFile(temp.file("DEU.txt"));
    EXPECT_EQ(written.find(";Other"), std::string::npos);
    // The last fixed key has no translation in the input, so its text is the key itself, and
    // nothing may follow it.
    const std::string last = "\n;Msg\nHelp file does not exist!=Help file does not exist!\n";
    EXPECT_EQ(written.substr(written.size() - last.size()), last);
}

TEST(LanguageFileWriter, ALanguageWithoutADisplayNameWritesEnglish)
{
    TempDir temp;
    writeFile(temp.file("Nameless.txt"), "Wnd/Work=Arbeit\n");
    Translator translator(temp.dir());
    ASSERT_TRUE(translator.LoadLanguage("Nameless.txt"));
    ASSERT_TRUE(translator.WriteLanguageFile(MenuEntryLookup{}));

    EXPECT_EQ(readFile(temp.file("Nameless.txt")), "Wnd/Work=Arbeit\n");
    const std::string written = readFile(temp.file("ENG.txt"));
    EXPECT_EQ(written.rfind("(name,English)\n\n;General\n", 0), 0u);
    // The loaded texts still count: the file holds what Translate shows.
    EXPECT_NE(written.find("\nWnd/Work=Arbeit\n"), std::string::npos);
    // Without a command table the menu section is empty.
    EXPECT_NE(written.find("\n;Menu\n\n;DlgEdit\n"), std::string::npos);
}

TEST(LanguageFileWriter, UsesTheRegisteredMenuSource)
{
    TempDir temp;
    Translator translator(temp.dir());
    FakeCommandTable table = englishMenu();
    Translator::SetMenuEntrySource(table.lookup());
    const bool written = translator.WriteLanguageFile();
    // Cleared before the result is asserted: a failing ASSERT leaves the test at once, and the
    // registered function would then point to a table that no longer exists.
    Translator::SetMenuEntrySource({});
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(temp.file("ENG.txt")), expectedFile("ENG.txt"));

    // The same call replaces the file just written, now with an empty menu section.
    ASSERT_TRUE(translator.WriteLanguageFile());
    EXPECT_NE(readFile(temp.file("ENG.txt")).find("\n;Menu\n\n;DlgEdit\n"), std::string::npos);
}

TEST(LanguageFileWriter, AMissingFolderIsReportedAndNotCreated)
{
    TempDir temp;
    Translator translator(temp.file("Lang"));
    EXPECT_FALSE(translator.WriteLanguageFile(englishMenu().lookup()));
    EXPECT_FALSE(temp.file("Lang").exists());
}

TEST(LanguageFileWriter, AFileThatCannotBeReplacedIsReported)
{
    TempDir temp;
    writeFile(temp.file("Deutsch.txt"), "(name,Deutsch)\nWnd/Work=Arbeit\n");
    Translator translator(temp.dir());
    ASSERT_TRUE(translator.LoadLanguage("Deutsch.txt"));

    // A non-empty folder in the file's place survives the failed rename.
    ASSERT_TRUE(temp.file("Deutsch.txt").deleteFile());
    ASSERT_TRUE(temp.file("Deutsch.txt").getChildFile("keep").create());
    EXPECT_FALSE(translator.WriteLanguageFile(englishMenu().lookup()));
    EXPECT_TRUE(temp.file("Deutsch.txt").getChildFile("keep").existsAsFile());
    // Counts plain files only, so the folder put in the way is not included; zero means that no
    // visible temporary file is left after the failure.
    EXPECT_EQ(temp.dir().getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles), 0);
}

TEST(LanguageFileWriter, WriteKeySkipsEmptyKeys)
{
    TempDir temp;
    Translator translator(temp.dir());
    juce::MemoryOutputStream out;
    translator.WriteKey(out, "");
    // The text of an untranslated key is what follows its last single slash, with each double
    // slash read as one: "Output Pin - On//Off" becomes "Output Pin - On/Off". The key itself is
    // written unchanged.
    translator.WriteKey(out, "Set/Input//Output:Spindle/Output Pin - On//Off");
    Translator::WriteLine(out, juce::String::fromUTF8("\xC3\x9C"));
    EXPECT_EQ(out.toString(), juce::String::fromUTF8(
        "Set/Input//Output:Spindle/Output Pin - On//Off=Output Pin - On/Off\n\xC3\x9C\n"));
}

} // namespace
