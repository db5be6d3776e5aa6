/*
 * Checks a store of ordered key/value pairs that is kept as an XML file. Changes mark the store as
 * needing a write, and doNotSave and saveDelayMs decide whether they reach the disk at once, after
 * a delay or only through a later save call. ToXml and ParseXml are also tested without files, for
 * the escaping of texts and element names. The later tests cover merging, failed writes, and files
 * that cannot be loaded, whose bytes must be kept before a save replaces them. Tests delete files
 * or open a second store to tell what is on disk from what is in memory.
 */
#include "settings/MySettings.h"

#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using korvtest::readFile;
using korvtest::TempDir;
using korvtest::writeFile;

namespace {

// The root element the store writes and requires when reading, compared with regard to case. Xml()
// below spells the same name out, so the two must change together.
const char* const kRoot = "Settings";

std::string Xml(const std::string& children)
{
    // The children go in as raw markup without escaping, so callers can pass nested, repeated or
    // invalid elements.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>" + children + "</Settings>\n";
}

// Runs xmllint on a file; skips the calling test when it is not installed.
bool XmllintAccepts(const juce::File& f, juce::String& output)
{
    juce::ChildProcess lint;
    if (!lint.start(juce::StringArray{"xmllint", "--noout", f.getFullPathName()},
                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    // The output is read to its end before waiting, since a child blocked on a full pipe would
    // never finish.
    output = lint.readAllProcessOutput();
    lint.waitForProcessToFinish(10000);
    return lint.getExitCode() == 0;
}

bool HaveXmllint()
{
    // Looks at two fixed paths only; an xmllint elsewhere on the PATH counts as not installed.
    return juce::File("/usr/bin/xmllint").existsAsFile() || juce::File("/bin/xmllint").existsAsFile();
}

} // namespace

TEST(MySettings, MissingFileGivesEmptyStoreThatLoadedOk)
{
    TempDir tmp;
    MySettings store(tmp.file("Settings.settings"), kRoot);
    EXPECT_TRUE(store.LoadedOk());
    EXPECT_EQ(store.NumPairs(), 0);
    EXPECT_FALSE(tmp.file("Settings.settings").exists());
}

TEST(MySettings, EmptyPathLoadsNothingAndRefusesEverySave)
{
    // Having no path is not a load error; the store simply works in memory.
    MySettings store(juce::File(), kRoot);
    EXPECT_TRUE(store.LoadedOk());
    store.setValue("a", "1");
    EXPECT_FALSE(store.Save());
    // False because the change from setValue is still pending; with nothing pending SaveIfNeeded
    // returns true, as a later test shows.
    EXPECT_FALSE(store.SaveIfNeeded());
}

TEST(MySettings, SavesAtOnceWhenAValueChangesAndNotWhenItStaysTheSame)
{
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    MySettings store(file, kRoot);
    store.setValue("displayRefresh", "150");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_FALSE(store.NeedsWriting());

    // With the file gone, any write would bring it back, so its absence below proves that none
    // took place.
    file.deleteFile();
    store.setValue("displayRefresh", "150"); // same text: no change, no write
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(store.NeedsWriting());
}

TEST(MySettings, DoNotSaveBatchesChangesIntoOneLaterWrite)
{
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    MySettings store(file, kRoot);
    store.doNotSave = true;
    store.setValue("a", "1");
    store.setValue("b", "2");
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(store.NeedsWriting());
    // While doNotSave is set, SaveIfNeeded refuses and returns false, and the changes stay
    // pending.
    EXPECT_FALSE(store.SaveIfNeeded());

    store.doNotSave = false;
    EXPECT_TRUE(store.SaveIfNeeded());
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(store.NeedsWriting());

    file.deleteFile();
    EXPECT_TRUE(store.SaveIfNeeded()); // nothing changed: nothing written
    EXPECT_FALSE(file.exists());
}

TEST(MySettings, DelayedSaveWritesAfterTheDelayOnTheMessageThread)
{
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    MySettings store(file, kRoot);
    // With a positive delay setValue leaves the write to the message loop, so nothing reaches the
    // disk until the loop below runs.
    store.saveDelayMs = 20;
    store.setValue("a", "1");
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(store.NeedsWriting());
    // Waits at most 200 rounds of 10 ms, about two seconds, but ends as soon as the write is done,
    // so a slow machine does not fail the test.
    for (int i = 0; i < 200 && store.NeedsWriting(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(store.NeedsWriting());

    store.saveDelayMs = -1; // no automatic save at all
    store.setValue("a", "2");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(store.NeedsWriting());
    // A second store reads what is on disk: still "1", while the first one holds "2" in memory.
    EXPECT_EQ(MySettings(file, kRoot).ReadText("a"), "1");
}

TEST(MySettings, ReadOnlyStoreNeverWritesItsFileNotEvenOnDestruction)
{
    TempDir tmp;
    const auto file = tmp.file("3dObj.txt");
    writeFile(file, "<?xml version=\"1.0\"?><Obj3D><a>1</a></Obj3D>");
    const auto before = readFile(file);
    {
        // The inner scope destroys the store before the file is compared. At that moment a change
        // is pending and doNotSave is still set, so a destructor that saved regardless would be
        // caught.
        MySettings store(file, "Obj3D");
        store.doNotSave = true;
        EXPECT_EQ(store.ReadText("a"), "1");
        store.setValue("a", "2");
    }
    EXPECT_EQ(readFile(file), before);
}

TEST(MySettings, WrittenFileHasTheDocumentFormAndReadsBack)
{
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    {
        MySettings store(file, kRoot);
        store.doNotSave = true;
        store.setValue("b", "2");
        store.setValue("a", "x < y & z > w");
        store.setValue("empty", "");
        // Setting an existing key keeps its position, which is why b is still expected before a in
        // the file, although its value came last.
        store.setValue("b", "3"); // replaced in place
        store.doNotSave = false;
        ASSERT_TRUE(store.SaveIfNeeded());
    }
    const auto text = readFile(file);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(text.find("<b>3</b>"), std::string::npos);
    EXPECT_NE(text.find("<a>x &lt; y &amp; z &gt; w</a>"), std::string::npos);
    EXPECT_LT(text.find("<b>"), text.find("<a>"));

    MySettings again(file, kRoot);
    ASSERT_TRUE(again.LoadedOk());
    EXPECT_EQ(again.ReadText("a"), "x < y & z > w");
    EXPECT_EQ(again.ReadText("b"), "3");
    EXPECT_TRUE(again.HasKey("empty"));
    // A key with an empty text is present, so the default is not returned; the default stands in
    // for missing keys only.
    EXPECT_EQ(again.ReadText("empty", "default"), "");
    EXPECT_EQ(again.getAllProperties().getAllKeys(), juce::StringArray({"b", "a", "empty"}));
}

TEST(MySettings, TextSurvivesExactlyIncludingBlanksLineEndsAndNonAscii)
{
    // Each text is one that XML handling tends to change. A reader turns raw \r\n and \r into \n,
    // so a carriage return survives only as a character reference; "]]>" may not stand unescaped
    // in text; and "&amp; literally" must not be decoded once too often.
    const juce::String values[] = {
        "  padded  ", " ", "line1\r\nline2\rline3\n", "\t", juce::String(juce::CharPointer_UTF8("Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80")),
        "]]>", "\"quoted\" 'single'", "&amp; literally",
    };
    MySettings::Pairs pairs;
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
        pairs.emplace_back("k" + juce::String(i), values[i]);
    MySettings::Pairs back;
    juce::String error;
    ASSERT_TRUE(MySettings::ParseXml(juce::String::fromUTF8(MySettings::ToXml(pairs, kRoot).c_str()), kRoot, back, &error))
        << error;
    // Asserted because the loop indexes both lists with the same counter.
    ASSERT_EQ(back.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_EQ(back[i].first, pairs[i].first);
        EXPECT_EQ(back[i].second, pairs[i].second) << i;
    }
}

TEST(MySettings, CharactersXmlCannotCarryAreDroppedSoTheFileStaysWellFormed)
{
    // XML 1.0 cannot carry U+0001 even as a character reference, so this one loss is accepted:
    // "a", U+0001, "b" comes back as "ab".
    const MySettings::Pairs pairs = {{"k", juce::String("a") + juce::String::charToString(1) + "b"}};
    MySettings::Pairs back;
    ASSERT_TRUE(MySettings::ParseXml(MySettings::ToXml(pairs, kRoot), kRoot, back, nullptr));
    EXPECT_EQ(back[0].second, "ab");

    // Nothing left to write: an empty element, the same on every round.
    const auto onlyControls = MySettings::ToXml({{"k", juce::String::charToString(0x0c) + juce::String::charToString(0x19)}}, kRoot);
    EXPECT_NE(onlyControls.find("<k/>"), std::string::npos);
}

TEST(MySettings, KeysThatAreNotXmlNamesAreEscapedReversibly)
{
    // A blank, a leading digit, a colon and a tab cannot stand in the element names written here,
    // while the others look like escapes or use letters beyond ASCII. All of them must come back
    // exactly.
    const juce::String keys[] = {"motionKinematics_My Kind_Arm length", "1st", "a:b", "_x0041_", "plain_x",
                                 "tab\there", juce::String(juce::CharPointer_UTF8("gr\xc3\xb6\xc3\x9f" "e"))};
    MySettings::Pairs pairs;
    for (const auto& k : keys)
        pairs.emplace_back(k, "v");
    const auto xml = MySettings::ToXml(pairs, kRoot);
    EXPECT_EQ(xml.find("My Kind"), std::string::npos);
    MySettings::Pairs back;
    ASSERT_TRUE(MySettings::ParseXml(juce::String::fromUTF8(xml.c_str()), kRoot, back, nullptr));
    ASSERT_EQ(back.size(), std::size(keys));
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i].first, keys[i]);

    // Names of the record's keys are written unchanged.
    EXPECT_NE(MySettings::ToXml({{"importCAD_UseUVW", "0"}}, kRoot).find("<importCAD_UseUVW>0</importCAD_UseUVW>"),
              std::string::npos);
}

TEST(MySettings, KeysThatAreXmlNamesAreWrittenUnchanged)
{
    // An escape is _x, six hex digits of the code point, and _; a blank, U+0020, becomes
    // _x000020_. "k_x000041_" would read back as "kA", so its underscore is escaped as well. An
    // underscore before x stays plain in motionKinematics_Gantry_xOffset, which needs no escape,
    // but becomes _x00005F_ in "my kind_xOffset", where the blank already forces escaping.
    const struct { const char* key; const char* element; } cases[] = {
        {"motionKinematics_Gantry_xOffset", "motionKinematics_Gantry_xOffset"},
        {"_x", "_x"},
        {"a-b.c_1", "a-b.c_1"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},           // letters beyond ASCII are name characters
        {"_x0041_", "_x0041_"},                         // four digits: no escape
        {"a b", "a_x000020_b"},                         // not a name: escaped
        {"a:b", "a_x00003A_b"},                         // a colon would be a namespace prefix
        {"1st", "_x000031_st"},
        {"a\xC3\x97" "b", "a_x0000D7_b"},             // U+00D7 is no name character
        {"k_x000041_", "k_x00005F_x000041_"},          // a name that would read as an escape
        {"my kind_xOffset", "my_x000020_kind_x00005F_xOffset"},
    };
    for (const auto& c : cases)
    {
        const juce::String key = juce::String::fromUTF8(c.key);
        const auto xml = MySettings::ToXml({{key, "v"}}, kRoot);
        const std::string element = std::string("<") + c.element + ">v</" + c.element + ">";
        EXPECT_NE(xml.find(element), std::string::npos) << c.key << "\n" << xml;
        MySettings::Pairs back;
        // Reading the name back guards the other direction: an element name that looks right but
        // decodes to another key would lose the user's value.
        ASSERT_TRUE(MySettings::ParseXml(juce::String::fromUTF8(xml.c_str()), kRoot, back, nullptr)) << c.key;
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].first, key);
    }
}

TEST(MySettings, NamesEscapedByEarlierBuildsStillRead)
{
    MySettings::Pairs back;
    // The writer now leaves such names plain, but the reader must go on decoding _x00005F_ to an
    // underscore: plain_x00005F_x gives plain_x. Without that, values stored under the longer
    // names would turn up under unknown keys.
    const std::string old = "<motionKinematics_Gantry_x00005F_xOffset>2.5</motionKinematics_Gantry_x00005F_xOffset>"
                            "<plain_x00005F_x>1</plain_x00005F_x>";
    ASSERT_TRUE(MySettings::ParseXml(Xml(old), kRoot, back, nullptr));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].first, "motionKinematics_Gantry_xOffset");
    EXPECT_EQ(back[0].second, "2.5");
    EXPECT_EQ(back[1].first, "plain_x");
}

TEST(MySettings, NestedElementsGiveTheirConcatenatedText)
{
    MySettings::Pairs back;
    // Only direct children of the root become pairs. Text inside them is joined in document order
    // across nested elements, so b adds "two" to a and gives no pair of its own; text directly
    // under the root is ignored.
    ASSERT_TRUE(MySettings::ParseXml(Xml("<a>one<b>two</b>three</a>text outside<c/>"), kRoot, back, nullptr));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].first, "a");
    EXPECT_EQ(back[0].second, "onetwothree");
    EXPECT_EQ(back[1].first, "c");
    EXPECT_EQ(back[1].second, "");
}

TEST(MySettings, LoadXmlMergesReplacingAppendingAndKeeping)
{
    TempDir tmp;
    const auto own = tmp.file("Settings.settings");
    writeFile(own, Xml("<a>1</a><b>2</b>"));
    MySettings store(own, kRoot);
    const auto other = tmp.file("Other.settings");
    writeFile(other, Xml("<b>20</b><c>30</c>"));
    ASSERT_TRUE(store.LoadXml(other));
    // b takes the new value in its old place, c is appended, and a, which the other file lacks, is
    // kept.
    EXPECT_EQ(store.getAllProperties().getAllKeys(), juce::StringArray({"a", "b", "c"}));
    EXPECT_EQ(store.ReadText("a"), "1");
    EXPECT_EQ(store.ReadText("b"), "20");
    EXPECT_EQ(store.ReadText("c"), "30");
    EXPECT_FALSE(store.NeedsWriting()); // a merge is not a change
}

TEST(MySettings, RootTagMustMatchWithRegardToCase)
{
    MySettings::Pairs back;
    juce::String error;
    EXPECT_FALSE(MySettings::ParseXml("<?xml version=\"1.0\"?><settings><a>1</a></settings>", kRoot, back, &error));
    EXPECT_TRUE(error.contains("root element"));
    // A root without children is a valid empty store, and the XML declaration may be missing.
    EXPECT_TRUE(MySettings::ParseXml("<Settings/>", kRoot, back, &error));
    EXPECT_TRUE(back.empty());
}

TEST(MySettings, SaveCreatesMissingFoldersAndRefusesAFolderInTheWay)
{
    TempDir tmp;
    // Neither a nor a/b exists yet; Save has to create both levels.
    const auto nested = tmp.dir().getChildFile("a/b/Settings.settings");
    MySettings store(nested, kRoot);
    store.doNotSave = true;
    store.setValue("k", "v");
    store.doNotSave = false;
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(nested.existsAsFile());

    const auto folder = tmp.dir().getChildFile("folder");
    folder.createDirectory();
    // The path names an existing folder, so Save must fail instead of replacing it.
    MySettings blocked(folder, kRoot);
    EXPECT_FALSE(blocked.Save());
}

TEST(MySettings, WriteFailureIsReportedAndKeepsTheChangePending)
{
    TempDir tmp;
    // A plain file where the folder should be: the folder cannot be created.
    const auto blocker = tmp.file("profile");
    writeFile(blocker, "not a folder");
    const auto file = blocker.getChildFile("Settings.settings");
    MySettings store(file, kRoot);
    store.setValue("k", "v");
    // setValue tried to save at once and failed. The flag may be cleared only by a write that
    // succeeded, or the change would be lost without notice.
    EXPECT_TRUE(store.NeedsWriting());
    EXPECT_FALSE(store.SaveIfNeeded());

    blocker.deleteFile();
    // No value is set again: the change still pending is enough for the retry, which also creates
    // the folder the plain file had blocked.
    EXPECT_TRUE(store.SaveIfNeeded());
    EXPECT_TRUE(file.existsAsFile());
}

TEST(MySettings, SaveXmlToAnotherFileIsAtomicAndExportsTheStore)
{
    TempDir tmp;
    MySettings store(tmp.file("Settings.settings"), kRoot);
    store.doNotSave = true;
    store.setValue("k", "v");
    const auto exported = tmp.file("export.settings");
    writeFile(exported, "old");
    // SaveXml writes although doNotSave is set; the flag holds back the store's own file, not an
    // export. The old content of the target is replaced.
    ASSERT_TRUE(store.SaveXml(exported));
    EXPECT_NE(readFile(exported).find("<k>v</k>"), std::string::npos);
    juce::String error;
    // Unlike Save, an export does not create missing folders; it fails and gives a reason.
    EXPECT_FALSE(store.SaveXml(tmp.dir().getChildFile("missing/x.settings"), &error));
    EXPECT_TRUE(error.isNotEmpty());
}

TEST(MySettings, WrittenFilePassesXmllint)
{
    if (!HaveXmllint())
        KORV_SKIP_WITHOUT_PACKAGE("libxml2-utils", "xmllint is not installed");
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    MySettings store(file, kRoot);
    store.doNotSave = true;
    // The pairs cover the different forms of output: plain text, an escaped key with markup
    // characters and a line end, a dropped control character, and an empty element.
    store.setValue("plain", "1");
    store.setValue("odd key", "<&>\r\n");
    store.setValue("ctl", juce::String("a") + juce::String::charToString(2));
    store.setValue("empty", "");
    store.doNotSave = false;
    ASSERT_TRUE(store.SaveIfNeeded());
    juce::String output;
    EXPECT_TRUE(XmllintAccepts(file, output)) << output;
}

// A file that exists but does not load leaves the store empty with a reason,
// and the first save keeps the user's bytes aside before writing a new file.
class CorruptSettingsFile : public ::testing::TestWithParam<std::string>
{
};

// Runs once for each content listed below, comparing raw bytes so that even input that is not
// valid text must be kept exactly.
TEST_P(CorruptSettingsFile, GivesEmptyStoreReasonAndKeepsACopyBeforeOverwriting)
{
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    writeFile(file, GetParam());
    MySettings store(file, kRoot);
    EXPECT_FALSE(store.LoadedOk());
    EXPECT_TRUE(store.LoadError().isNotEmpty());
    EXPECT_EQ(store.NumPairs(), 0);

    // This saves at once, and the copy has to exist before the new file takes the old one's place;
    // the reverse order would keep the new content and lose the user's.
    store.setValue("k", "v");
    const auto copy = tmp.file("Settings.settings.bad");
    ASSERT_TRUE(copy.existsAsFile());
    EXPECT_EQ(store.BadFileCopy(), copy);
    EXPECT_EQ(readFile(copy), GetParam());
    // A fresh store proves that the replacement is a complete, readable file and not the old bytes
    // with something added.
    MySettings rewritten(file, kRoot);
    EXPECT_TRUE(rewritten.LoadedOk());
    EXPECT_EQ(rewritten.ReadText("k"), "v");
}

// An empty file counts as unreadable, unlike a missing one, and so does one with a document type
// and entities. The binary case gives its length because the bytes begin with a NUL, where a
// std::string made from the bare literal would end. Cases are named by index, since test names may
// not contain such contents.
INSTANTIATE_TEST_SUITE_P(
    Contents, CorruptSettingsFile,
    ::testing::Values(std::string("this is not xml"), std::string(""),
                      std::string("<?xml version=\"1.0\"?>\n<Settings><a>1</a><b>2"),
                      std::string("<?xml version=\"1.0\"?><settings><a>1</a></settings>"),
                      std::string("<?xml version=\"1.0\"?><Other/>"),
                      std::string("\x00\x01\x02\xff\xfe garbage", 12),
                      std::string("<Settings><a>\xff\xff\xff\xff</a></Settings>"), // not UTF-8
                      std::string("<Settings><a>\xc0\xaf</a></Settings>"),           // overlong form
                      std::string("<!DOCTYPE Settings [<!ENTITY a \"aaaa\">]><Settings><k>&a;</k></Settings>"),
                      std::string(20000, '<'),
                      [] {
                          // The 5000 elements are never closed, so the text is an error at any
                          // depth; reading it must end in a reported failure and not in an
                          // exhausted stack.
                          std::string deep = "<Settings>";
                          for (int i = 0; i < 5000; ++i)
                              deep += "<a>";
                          return deep;
                      }()),
    [](const ::testing::TestParamInfo<std::string>& info) { return "Case" + std::to_string(info.index); });

TEST(MySettings, SecondUnreadableFileGetsItsOwnCopy)
{
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    // An earlier copy already has the usual name. It must not be overwritten, so the new copy
    // needs another name, which only BadFileCopy() tells.
    writeFile(tmp.file("Settings.settings.bad"), "older copy");
    writeFile(file, "broken");
    MySettings store(file, kRoot);
    // Save writes even though no value was changed, so the unreadable file is set aside here too.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(readFile(tmp.file("Settings.settings.bad")), "older copy");
    ASSERT_TRUE(store.BadFileCopy().existsAsFile());
    EXPECT_NE(store.BadFileCopy(), tmp.file("Settings.settings.bad"));
    EXPECT_EQ(readFile(store.BadFileCopy()), "broken");
}

TEST(MySettings, AFifoInTheFilesPlaceIsNeitherReadNorCopiedNorReplaced)
{
    TempDir tmp;
    const auto file = tmp.file("Settings.settings");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a store
    // that simply opened its path would hang.
    ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
    MySettings store(file, kRoot); // must not block on the FIFO
    EXPECT_FALSE(store.LoadedOk());
    EXPECT_TRUE(store.LoadError().isNotEmpty());

    store.setValue("k", "v"); // saves at once: refused, nothing copied
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(tmp.file("Settings.settings.bad").exists());
    // The type is checked because a save that renames a new file over the path would leave a
    // regular file there.
    struct stat info {};
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// The store's own set and reads find keys through an index; changes made
// through the property set's calls, merges and removals are seen by them,
// and the pairs keep their order whichever way they were made.
TEST(MySettings, EveryWayOfChangingTheStoreIsSeenByItsReads)
{
    TempDir tmp;
    const juce::File file = tmp.file("Settings.settings");
    writeFile(file, Xml("<a>1</a><b>2</b><a>3</a><c>4</c>"));
    MySettings store(file, kRoot);
    // Switches automatic saving off, so the changes stay pending and NeedsWriting() can be checked
    // further down.
    store.saveDelayMs = -1;
    ASSERT_TRUE(store.LoadedOk());
    EXPECT_EQ(store.NumPairs(), 3); // the repeated key in place, the later value
    EXPECT_EQ(store.ReadText("a"), "3");

    store.setValue("d", "5");    // the property set's own call
    EXPECT_EQ(store.ReadInt("d", 0), 5);
    store.Set("b", "20");        // the store's
    store.Set("e", "6");
    EXPECT_TRUE(store.NeedsWriting());
    EXPECT_EQ(store.getValue("b"), "20");
    store.removeValue("a");
    EXPECT_FALSE(store.HasKey("a"));
    // Removing a moves c from third place to second, so this read fails if the index still leads
    // to the old positions.
    EXPECT_EQ(store.ReadText("c"), "4");
    EXPECT_EQ(store.ReadText("a", "none"), "none");

    const juce::File other = tmp.file("Other.settings");
    writeFile(other, Xml("<c>40</c><f>7</f>"));
    ASSERT_TRUE(store.LoadXml(other));
    // The merge replaces c in place and appends f, which gives the order b,c,d,e,f checked next.
    EXPECT_EQ(store.ReadDouble("c", 0), 40);
    const auto& keys = store.getAllProperties().getAllKeys();
    EXPECT_EQ(keys.joinIntoString(","), "b,c,d,e,f");
    EXPECT_EQ(store.getAllProperties().getAllValues().joinIntoString(","), "20,40,5,6,7");
    store.Set("c", "40"); // the same text: no change
    store.clear();
    EXPECT_EQ(store.NumPairs(), 0);
    EXPECT_FALSE(store.HasKey("b"));
    // After clear() the key must be appended as new; an index entry left from before would point
    // to a pair that is gone.
    store.Set("b", "1");
    EXPECT_EQ(store.ReadText("b"), "1");
}

// A file of many keys merges into a store that already holds some: each
// key once, in the file's order after the store's own, the store's keys
// taking the file's values in place.
TEST(MySettings, AFileOfManyKeysMergesEachKeyOnce)
{
    TempDir tmp;
    const juce::File file = tmp.file("Settings.settings");
    std::string children;
    // With 50000 keys, comparing each one with all those before it would take over a billion
    // comparisons, so a merge without an index shows up as a very slow test.
    for (int i = 0; i < 50000; ++i)
        children += "<k" + std::to_string(i) + ">" + std::to_string(i) + "</k" + std::to_string(i) + ">";
    // k7 comes a second time at the very end: it keeps its early place and takes this later value.
    children += "<k7>again</k7>";
    writeFile(file, Xml(children));
    // Without a path the two Set calls below have no file to write to, and the store gets its
    // content from LoadXml alone.
    MySettings store(juce::File(), kRoot);
    store.Set("k3", "old");
    store.Set("first", "x");
    ASSERT_TRUE(store.LoadXml(file));
    // Two keys were there before and the file has 50000 different ones, but k3 is in both: 2 +
    // 49999 = 50001.
    EXPECT_EQ(store.NumPairs(), 50001);
    const auto& keys = store.getAllProperties().getAllKeys();
    EXPECT_EQ(keys[0], "k3");
    EXPECT_EQ(keys[1], "first");
    EXPECT_EQ(keys[2], "k0");
    // k0 starts at index 2, and k3 is skipped because it already stands at index 0, so from k4 on
    // each key sits one past its number: k49999 at 50000.
    EXPECT_EQ(keys[50000], "k49999");
    EXPECT_EQ(store.ReadText("k3"), "3");
    EXPECT_EQ(store.ReadText("k7"), "again");
    EXPECT_EQ(store.ReadInt("k49999", 0), 49999);
}
