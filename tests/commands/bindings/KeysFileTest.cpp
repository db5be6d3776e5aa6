// The "Keys.txt" line grammar, reading damaged files and the default file.
#include "commands/bindings/Bindings.h"
#include "commands/bindings/KeysFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

namespace {

// One row of the grammar table. Rejected rows leave the last four fields blank, since they are not
// compared.
struct LineCase {
    const char* line;
    bool accepted;
    const char* path;
    int64_t key;
    const char* text;
    int32_t pin;
};

// Goes through a real file so that marks, line ends and stray bytes reach ReadKeysFile unchanged.
// A second call with the same dir writes to the same Keys.txt.
KeysFileContents ReadBytes(const korvtest::TempDir& dir, const std::string& bytes)
{
    const juce::File file = dir.file("Keys.txt");
    korvtest::writeFile(file, bytes);
    return ReadKeysFile(file);
}

} // namespace

TEST(KeysFileLine, Grammar)
{
    // The key is decimal and the pin is hex, so /101 gives 0x101. The key takes its leading
    // digits: abc gives 0, 42abc gives 42, and a number out of range stops at the int64 limit. An
    // equals sign inside quotes belongs to the text; a second one outside them rejects the line.
    const LineCase cases[] = {
        {"File/Open ...=8589934671", true, "File/Open ...", 8589934671LL, "", 0},
        {"Machine/Home=0/\"home\"", true, "Machine/Home", 0, "home", 0},
        {"Machine/Start=0/\"\"/101", true, "Machine/Start", 0, "", 0x101},
        {"File/Close=abc", true, "File/Close", 0, "", 0},
        {"File/Close", false, "", 0, "", 0},
        {"a=b=c", false, "", 0, "", 0},
        {"", false, "", 0, "", 0},
        {"X=1/\"a=b\"", true, "X", 1, "a=b", 0},
        {"X=1/\"a/b\"/102", true, "X", 1, "a/b", 0x102},
        {"X=0/\"\"/ffffffff", true, "X", 0, "", 0},
        {"X=0/''/0x103", true, "X", 0, "", 0x103},
        {"X=0/'it'", true, "X", 0, "it", 0},
        {"X=0/\"open", true, "X", 0, "open", 0},
        {"X=-5", true, "X", -5, "", 0},
        {"X= 42abc", true, "X", 42, "", 0},
        {"X=+7", true, "X", 7, "", 0},
        {"X=99999999999999999999", true, "X", INT64_MAX, "", 0},
        {"X=-99999999999999999999", true, "X", INT64_MIN, "", 0},
        {"X=1/\"t\"/101/more/values", true, "X", 1, "t", 0x101},
        {"X=1/home", true, "X", 1, "home", 0},
        {"=5", true, "", 5, "", 0},
        {"Program/Copy XYZ->UVW=70", true, "Program/Copy XYZ->UVW", 70, "", 0},
    };
    for (const LineCase& c : cases) {
        // Fresh for each row, so a value left by an earlier line cannot pass for a parsed one.
        juce::String path;
        KeysFileBinding binding;
        ASSERT_EQ(ParseKeysLine(c.line, path, binding), c.accepted) << c.line;
        if (!c.accepted)
            continue;
        EXPECT_EQ(path, juce::String(c.path)) << c.line;
        EXPECT_EQ(binding.keyCode, c.key) << c.line;
        EXPECT_EQ(binding.mdiText, juce::String(c.text)) << c.line;
        EXPECT_EQ(binding.pin, c.pin) << c.line;
    }
}

TEST(KeysFileLine, WritesWhatItReads)
{
    // Pin 0 adds nothing to the line, but a pin without text still needs the empty quotes to keep
    // its place as the third part.
    const std::pair<KeysFileBinding, const char*> cases[] = {
        {{8589934671LL, "", 0}, "File/Open ...=8589934671"},
        {{0, "home", 0}, "File/Open ...=0/\"home\""},
        {{0, "", 0x101}, "File/Open ...=0/\"\"/101"},
        {{70, "a/b=c", 0x8008}, "File/Open ...=70/\"a/b=c\"/8008"},
        {{0, "", -1}, "File/Open ...=0"},
    };
    for (const auto& [binding, line] : cases) {
        EXPECT_EQ(FormatKeysLine("File/Open ...", binding), juce::String(line));
        juce::String path;
        KeysFileBinding back;
        ASSERT_TRUE(ParseKeysLine(line, path, back));
        EXPECT_EQ(path, "File/Open ...");
        // A pin of -1 is not written, so reading the line back gives 0.
        KeysFileBinding expected = binding;
        if (expected.pin == -1)
            expected.pin = 0;
        EXPECT_TRUE(back == expected) << line;
    }
    // Quotes and line ends cannot be held by the file: they are dropped.
    EXPECT_EQ(StorableMdiText("a\"b\r\nc\td"), "abcd");
    // The formatter drops the inner quotes itself; kept, they would end the text early on the next
    // read.
    EXPECT_EQ(FormatKeysLine("X", {0, "say \"hi\"", 0}), "X=0/\"say hi\"");
}

TEST(KeysFileRead, LinesEndingsAndMarks)
{
    korvtest::TempDir dir;
    // If the byte order mark stayed in the first path, the map would hold four entries instead of
    // three. Bare line feeds and CR LF are mixed on purpose.
    const KeysFileContents contents =
        ReadBytes(dir, "\xEF\xBB\xBFView/Top View=65648\r\nMachine/Home=0/\"HOME\"\nMachine/Start=0/\"\"/101\r\n"
                       "no equals sign\r\nView/Top View=65649\r\n\r\n");
    ASSERT_EQ(contents.status, KeysFileContents::Status::Read);
    EXPECT_EQ(contents.bindings.size(), 3u);
    EXPECT_EQ(contents.bindings.at("View/Top View").keyCode, 65649); // the later line wins
    EXPECT_EQ(contents.bindings.at("Machine/Home").mdiText, "HOME");
    EXPECT_EQ(contents.bindings.at("Machine/Start").pin, 0x101);
    // Only the fourth line counts as skipped; the blank line at the end does not.
    EXPECT_EQ(contents.skippedLines, 1);
    EXPECT_TRUE(contents.problem.contains("line 4")) << contents.problem;
}

TEST(KeysFileRead, InvalidValuesAreLeftOut)
{
    korvtest::TempDir dir;
    // A bad value becomes 0 while the rest of its binding stays, as C keeps its text. The range
    // check belongs to the file reader: ParseKeysLine alone hands back a key of -5 as it is. B has
    // 8 above its low 32 bits and is refused.
    const KeysFileContents contents =
        ReadBytes(dir, "A=-3\r\nB=" + std::to_string((int64_t(8) << 32) + 70) + "\r\nC=0/\"x\"/109\r\nD=0/\"\"/3001\r\n"
                       "E=70/\"\"/ffffffff\r\nF=70/\"\"/8008\r\n");
    ASSERT_EQ(contents.status, KeysFileContents::Status::Read);
    EXPECT_EQ(contents.bindings.at("A").keyCode, 0);
    EXPECT_EQ(contents.bindings.at("B").keyCode, 0);
    EXPECT_EQ(contents.bindings.at("C").pin, 0);
    EXPECT_EQ(contents.bindings.at("C").mdiText, "x");
    EXPECT_EQ(contents.bindings.at("D").pin, 0);
    EXPECT_EQ(contents.bindings.at("E").pin, 0);
    EXPECT_EQ(contents.bindings.at("F").pin, 0x8008);
    // A, B, C and D make the four; ffffffff in E also ends as 0 but is not counted.
    EXPECT_TRUE(contents.problem.contains("4 invalid values")) << contents.problem;
}

TEST(KeysFileRead, TextThatIsNotUtf8IsReadAsWindows1252)
{
    korvtest::TempDir dir;
    // The lone byte E9 before a quote is not valid UTF-8. In Windows-1252 it is the letter whose
    // UTF-8 form is C3 A9.
    const KeysFileContents contents = ReadBytes(dir, "Machine/Home=0/\"caf\xE9\"\r\n");
    ASSERT_EQ(contents.status, KeysFileContents::Status::Read);
    EXPECT_EQ(contents.bindings.at("Machine/Home").mdiText, juce::String(juce::CharPointer_UTF8("caf\xc3\xa9")));
}

TEST(KeysFileRead, MissingFilesAndFolders)
{
    korvtest::TempDir dir;
    EXPECT_EQ(ReadKeysFile(dir.file("Keys.txt")).status, KeysFileContents::Status::Missing);
    // A folder under the file's name counts as missing, not as damaged.
    ASSERT_TRUE(dir.file("Keys.txt").createDirectory());
    EXPECT_EQ(ReadKeysFile(dir.file("Keys.txt")).status, KeysFileContents::Status::Missing);
}

TEST(KeysFileRead, DamagedFilesAreUnreadable)
{
    korvtest::TempDir dir;
    // The length is passed because the text holds a zero byte; without it the string would end
    // there and leave a good file.
    const std::string binary("View/Top View=65648\r\n\x00\x01\x02garbage", 30);
    KeysFileContents contents = ReadBytes(dir, binary);
    EXPECT_EQ(contents.status, KeysFileContents::Status::Unreadable);
    EXPECT_EQ(contents.problem, "Not a text file");
    EXPECT_TRUE(contents.bindings.empty());

    contents = ReadBytes(dir, std::string(kMaxKeysFileBytes + 1, 'x'));
    EXPECT_EQ(contents.status, KeysFileContents::Status::Unreadable);
    EXPECT_TRUE(contents.problem.contains("too large")) << contents.problem;

    // One bad line among good ones is skipped, but text without a single binding makes the whole
    // file unreadable.
    contents = ReadBytes(dir, "these are\r\nnot binding lines\r\n");
    EXPECT_EQ(contents.status, KeysFileContents::Status::Unreadable);

    // An empty file is a file without bindings, not a damaged one.
    contents = ReadBytes(dir, "");
    EXPECT_EQ(contents.status, KeysFileContents::Status::Read);
    EXPECT_TRUE(contents.bindings.empty());
}

TEST(KeysFileRead, AFifoIsNotWaitedFor)
{
    korvtest::TempDir dir;
    const juce::File fifo = dir.file("Keys.txt");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const KeysFileContents contents = ReadKeysFile(fifo);
    EXPECT_EQ(contents.status, KeysFileContents::Status::Unreadable);
    EXPECT_FALSE(contents.problem.isEmpty());
}

TEST(KeysFileDefaults, TheDefaultFileIsByteExact)
{
    const std::string expected = korvtest::readFile(korvtest::dataDir().getChildFile("commands/Keys.default.txt"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DefaultKeysFileText().toStdString(), expected);
    int lines = 0;
    // Counts line ends, so the last line must have its own CR LF to be counted.
    for (size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 38);
}

TEST(KeysFileDefaults, DefaultsHoldTheJogPinsInMemory)
{
    const KeysFileMap map = DefaultBindingMap();
    EXPECT_EQ(map.size(), 38u);
    EXPECT_EQ(map.at("Jog Axis X-").pin, 0x1001);
    EXPECT_EQ(map.at("Jog Axis A+").pin, 0x1008);
    EXPECT_EQ(map.at("Jog Axis A+").keyCode, 0);
    EXPECT_EQ(map.at("Jog Axis X- Step").pin, 0x2001);
    EXPECT_EQ(map.at("Jog Axis A+ Step").pin, 0x2008);
    EXPECT_EQ(map.at("Machine/Emergency Stop").keyCode, 27);
    // This is 2 * 2^32 + 70, so a key cut to 32 bits would show up as 70.
    EXPECT_EQ(map.at("Program/Lines/Find Comment").keyCode, 8589934662LL);
}
