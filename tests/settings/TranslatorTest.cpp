/*
 * Tests the Translator, which turns keys such as "Wnd/Work" into texts from a language file in one
 * folder, or into the English part of the key. FindLanguages lists the files on offer, and a
 * listed file name is then handed to LoadLanguage, which replaces the current texts. Translate
 * answers from those texts and caches the defaults it derives, so a load must clear both. The
 * final test runs loads and lookups at once from several threads.
 */
#include "settings/Translator.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using korvtest::dataDir;
using korvtest::TempDir;
using korvtest::writeFile;

// Expected texts are written as UTF-8 bytes, which the plain juce::String constructor for char
// pointers does not decode.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

juce::File fixtureLangDir()
{
    return dataDir().getChildFile("lang");
}

// Before FindLanguages has run the list lacks even English, and an index outside it gives an empty
// entry.
TEST(Translator, StartsEmpty)
{
    TempDir temp;
    Translator translator(temp.dir());
    EXPECT_EQ(translator.GetLanguageCount(), 0);
    EXPECT_EQ(translator.GetCurrentFile(), "");
    EXPECT_EQ(translator.GetCurrentName(), "");
    EXPECT_EQ(translator.GetLanguage(0).name, "");
}

// The default is what follows the last single slash, and a double slash stands for a slash in the
// text. "Set/Input//Output" thus loses "Set/" and becomes "Input/Output"; a key without a slash is
// shown whole.
TEST(Translator, WithoutALanguageShowsTheEnglishPartOfTheKey)
{
    TempDir temp;
    Translator translator(temp.dir());
    EXPECT_EQ(translator.Translate("DlgToolTable/Diameter"), "Diameter");
    EXPECT_EQ(translator.Translate("Set/Input//Output"), "Input/Output");
    EXPECT_EQ(translator.Translate("OK"), "OK");
    // Asked again, the cached default comes back unchanged.
    EXPECT_EQ(translator.Translate("Set/Input//Output"), "Input/Output");
}

// Starts each test with the German fixture file loaded. The file is copied to a temporary folder
// so that tests can put further files beside it.
class LoadedGerman : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixtureLangDir().getChildFile("Deutsch.txt").copyFileTo(temp.file("Deutsch.txt")));
        ASSERT_TRUE(translator.LoadLanguage("Deutsch.txt"));
    }

    // Must be declared before translator, whose initializer uses its path; members are built in
    // this order and destroyed in reverse.
    TempDir temp;
    Translator translator{temp.dir()};
};

TEST_F(LoadedGerman, TranslatesByTheFileAndFallsBackForMissingKeys)
{
    struct Case {
        const char* key;
        const char* text;
    };
    // Some literals are split, as in "\x9F" "en", because a hex escape would otherwise swallow
    // following letters that are hex digits.
    const Case cases[] = {
        {"Cancel", "Abbrechen"},
        {"Close", "Schlie\xC3\x9F" "en"},
        {"Wnd/Work", "Arbeit"},
        {"Wnd/GCode", ""},                        // an empty text shows nothing
        {"Wnd/IO", "E/A"},                        // key given as @@Wnd/IO
        {"Wnd/Main", "Haupt"},                    // line trimmed at both ends
        {"Wnd/Machine", "Machine"},               // file has "Wnd/Machine " instead
        {"Wnd/Machine ", " Maschine"},
        {"DlgEdit/Verify", "\"Pr\xC3\xBC" "fen = Test\""}, // quotes kept
        {"Wnd/Motors", "Antriebe"},               // the later line wins
        {"A", "A"},                               // A=B=C was skipped
        {"NoEquals", "NoEquals"},
        {"Set/Input//Output", "Eingang/Ausgang"},
        {"Set/Motors/Speed", "Speed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translator.Translate(c.key), utf8(c.text)) << c.key;
    EXPECT_EQ(translator.GetCurrentFile(), "Deutsch.txt");
    EXPECT_EQ(translator.GetCurrentName(), "Deutsch");
}

// Asking for "Wnd/Jog" first puts the default "Jog" into the cache. If the load kept that cache,
// the "Tippen" of the new file would not appear.
TEST_F(LoadedGerman, LoadingAnotherLanguageDropsTextsAndCachedDefaults)
{
    EXPECT_EQ(translator.Translate("Wnd/Work"), "Arbeit");
    EXPECT_EQ(translator.Translate("Wnd/Jog"), "Jog"); // cached default
    writeFile(temp.file("Other.txt"), "(name,Other)\nWnd/Jog=Tippen\n");
    ASSERT_TRUE(translator.LoadLanguage("Other.txt"));
    EXPECT_EQ(translator.Translate("Wnd/Work"), "Work");
    EXPECT_EQ(translator.Translate("Wnd/Jog"), "Tippen");
    EXPECT_EQ(translator.GetCurrentName(), "Other");
}

TEST_F(LoadedGerman, AFailedLoadLeavesEnglish)
{
    // Only a bare file name is accepted. Paths with a folder part are refused even when they lead
    // to an existing file, as the absolute path of Deutsch.txt does.
    const juce::String refused[] = {"", "Missing.txt", "../Deutsch.txt", "sub/Deutsch.txt", "..", ".",
                                    temp.file("Deutsch.txt").getFullPathName()};
    for (const auto& name : refused) {
        // German is loaded anew in each round, so the checks show that the failing call itself
        // dropped the texts and names.
        ASSERT_TRUE(translator.LoadLanguage("Deutsch.txt"));
        EXPECT_FALSE(translator.LoadLanguage(name)) << name;
        EXPECT_EQ(translator.Translate("Wnd/Work"), "Work") << name;
        EXPECT_EQ(translator.GetCurrentFile(), "") << name;
        EXPECT_EQ(translator.GetCurrentName(), "") << name;
    }
}

TEST(TranslatorLoadLanguage, ResultAndNamesFollowTheFileContents)
{
    struct Case {
        const char* what;
        const char* bytes;
        bool result;
        const char* currentName;
        const char* key;
        const char* text;
    };
    // The result depends on whether a line other than header and comments was found, not on
    // whether a text was gained: "A=B=C" gives true with no text, a header alone gives false but
    // still sets the name. A lone carriage return ends a line. Bytes that are not valid UTF-8 are
    // read as a single-byte encoding, so \xF1 becomes the two UTF-8 bytes C3 B1.
    const Case cases[] = {
        {"header and text", "(name,Deutsch)\nWnd/Work=Arbeit\n", true, "Deutsch", "Wnd/Work", "Arbeit"},
        {"header with other case", "(NAME,Deutsch)\nWnd/Work=Arbeit\n", true, "Deutsch", "Wnd/Work", "Arbeit"},
        {"name untrimmed", "(name, Deutsch ))\n", false, " Deutsch ", "Wnd/Work", "Work"},
        {"only comments", "; nothing\n;Wnd\n", false, "", "Wnd/Work", "Work"},
        {"empty file", "", false, "", "Wnd/Work", "Work"},
        {"only malformed lines", "A=B=C\nNoEquals\n", true, "", "A", "A"},
        {"no header", "Wnd/Work=Arbeit", true, "", "Wnd/Work", "Arbeit"},
        {"old line endings", "(name,X)\rWnd/Work=Arbeit\rWnd/Jog=Tippen", true, "X", "Wnd/Jog", "Tippen"},
        {"byte-order mark", "\xEF\xBB\xBF(name,X)\r\nWnd/Work=Arbeit\r\n", true, "X", "Wnd/Work", "Arbeit"},
        {"single-byte text", "(name,Espa\xF1ol)\nClose=Cerr\xF3\n", true, "Espa\xC3\xB1ol", "Close", "Cerr\xC3\xB3"},
    };
    for (const auto& c : cases) {
        TempDir temp;
        writeFile(temp.file("Lang.txt"), c.bytes);
        Translator translator(temp.dir());
        EXPECT_EQ(translator.LoadLanguage("Lang.txt"), c.result) << c.what;
        // The file name is kept even where the result is false, because the file could be read. A
        // refused name or a folder leaves it empty.
        EXPECT_EQ(translator.GetCurrentFile(), "Lang.txt") << c.what;
        EXPECT_EQ(translator.GetCurrentName(), utf8(c.currentName)) << c.what;
        EXPECT_EQ(translator.Translate(c.key), utf8(c.text)) << c.what;
    }
}

TEST(TranslatorLoadLanguage, AFolderIsNoLanguage)
{
    TempDir temp;
    ASSERT_TRUE(temp.file("Folder.txt").createDirectory());
    Translator translator(temp.dir());
    EXPECT_FALSE(translator.LoadLanguage("Folder.txt"));
    EXPECT_EQ(translator.GetCurrentFile(), "");
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so reading
// either like a normal file would hang. Both must be turned down by FindLanguages as well as by
// LoadLanguage.
TEST(TranslatorLoadLanguage, AFifoOrADeviceIsNoLanguageAndBlocksNothing)
{
    TempDir temp;
    writeFile(temp.file("Deutsch.txt"), "(name,Deutsch)\nWnd/Work=Arbeit\n");
    ASSERT_EQ(::mkfifo(temp.file("Pipe.txt").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(temp.file("Zero.txt"), false));
    Translator translator(temp.dir());
    translator.FindLanguages();
    // English at index 0 plus Deutsch; the pipe and the link to the device are not listed.
    ASSERT_EQ(translator.GetLanguageCount(), 2);
    EXPECT_EQ(translator.GetLanguage(1).name, "Deutsch");
    for (const char* special : {"Pipe.txt", "Zero.txt"}) {
        EXPECT_FALSE(translator.LoadLanguage(special)) << special;
        EXPECT_EQ(translator.GetCurrentFile(), "") << special;
    }
    EXPECT_TRUE(translator.LoadLanguage("Deutsch.txt"));
    EXPECT_EQ(translator.Translate("Wnd/Work"), "Arbeit");
}

TEST(TranslatorFindLanguages, ListsTheNamedTextFilesOfTheFolder)
{
    Translator translator(fixtureLangDir().getChildFile("list"));
    translator.FindLanguages();
    const auto languages = translator.GetLanguages();
    // Must stop the test on a mismatch, since the loop below uses the size of languages to index
    // the six expected rows.
    ASSERT_EQ(languages.size(), 6u);
    struct Expected {
        const char* name;
        const char* file;
    };
    // English takes the last "(name,English)" file; the others follow in file
    // name order. Files without a header before their first text line, with an
    // empty name, not ending in .txt, or in a sub-folder are not listed.
    const Expected expected[] = {
        {"English", "eng2.TXT"},
        {"\xC4\x8C" "e\xC5\xA1tina", "bom.txt"},
        {"Polski", "comments-first.txt"},
        {"Espa\xC3\xB1ol", "cp1252.txt"},
        {"Deutsch", "Deutsch.txt"},
        {"Francais", "upper.txt"},
    };
    for (size_t i = 0; i < languages.size(); ++i) {
        EXPECT_EQ(languages[i].name, utf8(expected[i].name)) << i;
        EXPECT_EQ(languages[i].file, juce::String(expected[i].file)) << i;
    }
    EXPECT_EQ(translator.GetLanguageCount(), 6);
    EXPECT_EQ(translator.GetLanguage(4).name, "Deutsch");
    // With six entries the last valid index is 5; 6 and -1 both give an empty entry.
    EXPECT_EQ(translator.GetLanguage(6).name, "");
    EXPECT_EQ(translator.GetLanguage(-1).file, "");
}

// Entry 0 is the English file of the folder. Its text "Workspace" differs from the default "Work",
// which proves that the file was used and not the key.
TEST(TranslatorFindLanguages, ListedFileLoadsWithItsOwnTexts)
{
    Translator translator(fixtureLangDir().getChildFile("list"));
    translator.FindLanguages();
    ASSERT_TRUE(translator.LoadLanguage(translator.GetLanguage(0).file));
    EXPECT_EQ(translator.Translate("Wnd/Work"), "Workspace");
    EXPECT_EQ(translator.GetCurrentName(), "English");
}

TEST(TranslatorFindLanguages, WithoutAFolderOnlyEnglish)
{
    TempDir temp;
    // The folder "Lang" is not created, so there is nothing to scan. English is still offered,
    // with an empty file name because no file backs it.
    Translator translator(temp.file("Lang"));
    translator.FindLanguages();
    ASSERT_EQ(translator.GetLanguageCount(), 1);
    EXPECT_EQ(translator.GetLanguage(0).name, "English");
    EXPECT_EQ(translator.GetLanguage(0).file, "");
}

TEST(TranslatorFindLanguages, RebuildsTheListEachTime)
{
    TempDir temp;
    writeFile(temp.file("A.txt"), "(name,Alpha)\n");
    Translator translator(temp.dir());
    translator.FindLanguages();
    translator.FindLanguages();
    // English and Alpha. A second scan that added to the old list would give more.
    EXPECT_EQ(translator.GetLanguageCount(), 2);
}

// Several threads translate while another switches languages: every answer is
// one that some state of the translator could give, and nothing races (the
// sanitizer build checks the memory side).
TEST(TranslatorThreads, TranslateWhileLanguagesLoad)
{
    TempDir temp;
    constexpr int kKeys = 200;
    juce::String fileA = "(name,A)\n";
    juce::String fileB = "(name,B)\n";
    for (int i = 0; i < kKeys; i += 2) { // odd keys stay untranslated
        fileA << "Area/Key" << i << "=A" << i << "\n";
        fileB << "Area/Key" << i << "=B" << i << "\n";
    }
    writeFile(temp.file("A.txt"), fileA.toStdString());
    writeFile(temp.file("B.txt"), fileB.toStdString());

    Translator translator(temp.dir());
    std::atomic<bool> loading{true};
    std::atomic<int> wrong{0};
    std::atomic<long> lookups{0};

    std::thread loader([&] {
        // The empty name is refused and drops the language, so readers also meet the state in
        // which even keys show their default.
        const char* const files[] = {"A.txt", "B.txt", ""};
        for (int round = 0; round < 300; ++round)
            translator.LoadLanguage(files[round % 3]);
        // Round 299 ends on the empty name, as 299 % 3 is 2. This extra load gives the checks
        // after the join a known state.
        translator.LoadLanguage("B.txt");
        loading = false;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run; the other
        // locals are shared by reference and outlive the joins.
        readers.emplace_back([&, t] {
            // Readers start at different keys and advance by 7. Since 7 and 200 have no common
            // factor, 200 passes visit every key once.
            int i = t;
            // At least one full pass, and on until the loader is done.
            for (int pass = 0; pass < kKeys || loading; ++pass, i = (i + 7) % kKeys) {
                const juce::String text = translator.Translate("Area/Key" + juce::String(i));
                const juce::String english = "Key" + juce::String(i);
                // An even key may show its default or the text of either file, depending on the
                // moment. An odd key is in neither file, so only its default is right.
                const bool ok = (i % 2 == 0)
                    ? (text == english || text == "A" + juce::String(i) || text == "B" + juce::String(i))
                    : text == english;
                if (!ok)
                    ++wrong;
                ++lookups;
                // One reader also asks for the current file and name now and then, so that these
                // run alongside the loads. The answers are ignored because they can change between
                // the two calls.
                if (t == 0 && pass % 64 == 0) {
                    (void) translator.GetCurrentFile();
                    (void) translator.GetCurrentName();
                }
            }
        });
    }
    // All threads must have ended before the counters and the final texts are checked.
    loader.join();
    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(lookups.load(), 0);
    // After the last load every even key is B's, every odd one its default.
    for (int i = 0; i < kKeys; ++i) {
        const juce::String expected = (i % 2 == 0) ? "B" + juce::String(i) : "Key" + juce::String(i);
        EXPECT_EQ(translator.Translate("Area/Key" + juce::String(i)), expected) << i;
    }
    EXPECT_EQ(translator.GetCurrentFile(), "B.txt");
}

} // namespace
