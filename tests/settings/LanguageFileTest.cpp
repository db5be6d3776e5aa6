/*
 * Checks how language files are read, from single lines up to whole streams. LineReader cuts bytes
 * into lines, Classify sorts a trimmed line, SplitTextLine parts key and text, and HeaderName
 * takes the name out of a header; DefaultText needs no file and gets its text from the key alone.
 * The two readers of whole streams treat the name differently: ReadTexts takes the last header
 * wherever it stands and keeps its spaces, while ReadListedName gives up at the first text line
 * and trims the name.
 */
#include "settings/LanguageFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// juce::String expects plain ASCII when it is made from a char pointer, so texts with other
// characters have to go through fromUTF8.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

TEST(LanguageFileDefaultText, TakesTheTextAfterTheLastSingleSlash)
{
    struct Case {
        const char* key;
        const char* text;
    };
    // Slashes are paired from the left: in "A///B" the first two are one escaped slash and the
    // third separates, which leaves "B"; pairing from the right would give "/B". The literal for
    // the umlaut is split because the f after \x96 would be read as another hex digit.
    const Case cases[] = {
        {"Wnd/Work", "Work"},
        {"DlgToolTable/Diameter", "Diameter"},
        {"OK", "OK"},
        {"Set/Input//Output", "Input/Output"},
        {"Set/Input//Output:Spindle/Output Pin - On//Off", "Output Pin - On/Off"},
        {"Set/User Interface:Position", "User Interface:Position"},
        {"A//B", "A/B"},
        {"A__B", "A__B"},
        {"Area/", ""},
        {"/Text", "Text"},
        {"", ""},
        {"//", "/"},
        {"A///B", "B"},       // an escaped slash, then a separator
        {"A////B", "A//B"},   // two escaped slashes
        {"Wnd/Main/Active G-Codes", "Active G-Codes"},
        {"Datei/\xC3\x96" "ffnen", "\xC3\x96" "ffnen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFile::DefaultText(utf8(c.key)), utf8(c.text)) << c.key;
}

TEST(LanguageFileSplitTextLine, SplitsAtTheOnlyEqualsSignOutsideQuotes)
{
    struct Case {
        const char* line;
        bool counts;
        const char* key;
        const char* text;
    };
    // An equals sign counts only outside quotes, and exactly one must be left. An unclosed quote
    // reaches to the end of the line: after Key= it hides the second sign and the line counts, but
    // at the start it hides the only one. Quotes and spaces stay in the key and the text.
    const Case cases[] = {
        {"Wnd/Work=Arbeit", true, "Wnd/Work", "Arbeit"},
        {"Wnd/Work=", true, "Wnd/Work", ""},
        {"=Arbeit", true, "", "Arbeit"},
        {"@@File/Open ...=Datei", true, "File/Open ...", "Datei"},
        {"@File/@Inner=X", true, "File/@Inner", "X"},   // only leading '@' go
        {"Wnd/Work = Arbeit", true, "Wnd/Work ", " Arbeit"},
        {"Key=\"a=b\"", true, "Key", "\"a=b\""},
        {"\"k=ey\"=text", true, "\"k=ey\"", "text"},
        {"Key=\"unclosed=quote", true, "Key", "\"unclosed=quote"},
        {"\"unclosed=key", false, "", ""},
        {"A=B=C", false, "", ""},
        {"NoEquals", false, "", ""},
        {"==", false, "", ""},
    };
    for (const auto& c : cases) {
        juce::String key = "untouched";
        juce::String text = "untouched";
        const bool counts = LanguageFile::SplitTextLine(c.line, key, text);
        EXPECT_EQ(counts, c.counts) << c.line;
        // Key and text are compared only when the line was accepted as expected, so a wrong
        // verdict is reported once, and the empty strings in the rejected rows are never compared.
        if (c.counts && counts) {
            EXPECT_EQ(key, juce::String(c.key)) << c.line;
            EXPECT_EQ(text, juce::String(c.text)) << c.line;
        }
    }
}

TEST(LanguageFileClassify, ClassifiesTrimmedLines)
{
    using LanguageFile::LineKind;
    struct Case {
        const char* line;
        LineKind kind;
    };
    // An opening parenthesis decides before the equals sign does, so "(Key=Text" is ignored. A
    // line without an equals sign is still Text, and so it ends the search in ReadListedName
    // although it holds no entry.
    const Case cases[] = {
        {"", LineKind::Ignored},
        {";General", LineKind::Ignored},
        {"; a comment = with equals", LineKind::Ignored},
        {"(name,Deutsch)", LineKind::NameHeader},
        {"(NAME,Deutsch)", LineKind::NameHeader},
        {"(Name,Deutsch)", LineKind::NameHeader},
        {"(version,2)", LineKind::Ignored},
        {"(Key=Text", LineKind::Ignored},
        {"Wnd/Work=Arbeit", LineKind::Text},
        {"NoEquals", LineKind::Text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFile::Classify(c.line), c.kind) << c.line;
}

TEST(LanguageFileHeaderName, DropsClosingParenthesesOnly)
{
    // Only the parentheses at the very end go: "(name, Deutsch ))" loses both and keeps the spaces
    // around the name.
    EXPECT_EQ(LanguageFile::HeaderName("(name,Deutsch)"), "Deutsch");
    EXPECT_EQ(LanguageFile::HeaderName("(name,Deutsch"), "Deutsch");
    EXPECT_EQ(LanguageFile::HeaderName("(name, Deutsch ))"), " Deutsch ");
    EXPECT_EQ(LanguageFile::HeaderName("(name,)"), "");
}

std::vector<juce::String> readAllLines(const std::string& bytes)
{
    // false means that the stream reads the caller's bytes without copying them, so bytes has to
    // outlive the reader.
    juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
    LanguageFile::LineReader reader(in);
    std::vector<juce::String> lines;
    juce::String line;
    while (reader.Next(line))
        lines.push_back(line);
    return lines;
}

TEST(LanguageFileLineReader, SplitsAtEveryKindOfLineEnd)
{
    using Lines = std::vector<juce::String>;
    EXPECT_EQ(readAllLines("a\nb\rc\r\nd"), (Lines{"a", "b", "c", "d"}));
    // After b the first \r ends the line and the \r\n that follows ends an empty one. The last \n
    // ends the line c and does not begin another.
    EXPECT_EQ(readAllLines("a\n\nb\r\r\nc\n"), (Lines{"a", "", "b", "", "c"}));
    EXPECT_EQ(readAllLines("\n"), (Lines{""}));
    EXPECT_EQ(readAllLines(""), (Lines{}));
    // The UTF-8 byte order mark is dropped at the start of the stream only; further on it is kept
    // as text.
    EXPECT_EQ(readAllLines("\xEF\xBB\xBF(name,X)\n"), (Lines{"(name,X)"}));
    EXPECT_EQ(readAllLines("a\n\xEF\xBB\xBF"), (Lines{"a", utf8("\xEF\xBB\xBF")}));
}

TEST(LanguageFileLineReader, ReadsLinesLongerThanItsBuffer)
{
    const std::string longKey(40000, 'k');
    const auto lines = readAllLines(longKey + "=v\r\n" + "x=y");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], juce::String(longKey) + "=v");
    EXPECT_EQ(lines[1], "x=y");
}

TEST(LanguageFileLineReader, KeepsCrLfTogetherAcrossABufferBoundary)
{
    // The \r is byte 16384 and the \n the first one after it. A reader that fills 16384 bytes at a
    // time has to remember the \r, or it would return an empty line between the two. With another
    // buffer size this count would no longer meet the boundary.
    std::string bytes(16383, 'a');
    bytes += "\r\nb";
    const auto lines = readAllLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "b");
}

// The texts are kept as a list of pairs in the order they were reported, so order and repeated
// keys are compared too.
struct ReadResult {
    std::vector<std::pair<juce::String, juce::String>> texts;
    juce::String name;
    bool anyTextLine = false;
};

ReadResult readTexts(const std::string& bytes)
{
    juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
    ReadResult result;
    result.anyTextLine = LanguageFile::ReadTexts(
        in, [&](const juce::String& key, const juce::String& text) { result.texts.emplace_back(key, text); },
        result.name);
    return result;
}

TEST(LanguageFileReadTexts, ReadsWhatCanBeRead)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        bool anyTextLine;
        std::vector<std::pair<juce::String, juce::String>> texts;
    };
    // anyTextLine is true even when each text line was malformed, which sets such a file apart
    // from one with only headers and comments. Quotes do not carry over to the next line. The
    // first junk row gives its length, 11, because a zero byte would end the string early. Bytes
    // that are not valid UTF-8 are read as Windows-1252, so \x80 becomes the euro sign.
    const std::vector<Case> cases = {
        {"no header", "Wnd/Work=Arbeit\n", "", true, {{"Wnd/Work", "Arbeit"}}},
        {"header later wins", "(name,A)\n(name,B)\nK=V", "B", true, {{"K", "V"}}},
        {"header with other case", "(NAME,A)\nK=V", "A", true, {{"K", "V"}}},
        {"untrimmed name", "(name, A )\n", " A ", false, {}},
        {"only malformed lines", "NoEquals\nA=B=C\n", "", true, {}},
        {"trimmed line", "  \tK = V \t\r\n", "", true, {{"K ", " V"}}},
        {"comments and headers", ";K=V\n(K=V\n\n", "", false, {}},
        {"unbalanced quotes", "K=\"V\nL=\"W\"\n\"M=X\n", "", true, {{"K", "\"V"}, {"L", "\"W\""}}},
        {"binary junk", std::string("\x00\xFF=\x01\n\xFE\xFE\x00=x\n", 11), "", true, {}},
        {"junk then a good line", std::string("\xFF\xFE=\x80\nK=V"), "", true,
         {{utf8("\xC3\xBF\xC3\xBE"), utf8("\xE2\x82\xAC")}, {"K", "V"}}},
    };
    for (const auto& c : cases) {
        const ReadResult result = readTexts(c.bytes);
        EXPECT_EQ(result.name, juce::String(c.name)) << c.what;
        EXPECT_EQ(result.anyTextLine, c.anyTextLine) << c.what;
        EXPECT_EQ(result.texts, c.texts) << c.what;
    }
}

TEST(LanguageFileReadListedName, NeedsTheHeaderBeforeTheFirstTextLine)
{
    struct Case {
        const char* bytes;
        const char* name;
    };
    // The closing parentheses go first and the spaces after: "(name,  )  )" loses its last
    // parenthesis, and trimming the rest leaves ")". A name of spaces alone ends up empty, the
    // same result as no header.
    const Case cases[] = {
        {"(name,Deutsch)\nK=V\n", "Deutsch"},
        {"(NAME,Deutsch)\n", "Deutsch"},
        {"; comment\n;Section\n(other)\n\n  (name,  Polski ))  \nK=V", "Polski"},
        {"K=V\n(name,Hidden)\n", ""},
        {"NoEquals\n(name,Hidden)\n", ""},
        {"(name,)\n", ""},
        {"(name,  ))\n", ""},
        {"(name,  )  )\n", ")"},
        {"; nothing\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        juce::MemoryInputStream in(c.bytes, std::strlen(c.bytes), false);
        EXPECT_EQ(LanguageFile::ReadListedName(in), juce::String(c.name)) << c.bytes;
    }
}

} // namespace
