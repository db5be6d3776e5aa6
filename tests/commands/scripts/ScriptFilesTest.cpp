// The bytes of a script file read as text: UTF-16 after its byte-order mark,
// UTF-8 or Windows-1252 otherwise, and headers of any length read in one pass.
#include "commands/scripts/ScriptFiles.h"
#include "commands/scripts/UserDefinedScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes the size along with the pointer, so that NUL bytes inside the text reach the decoder
// instead of ending it.
ScriptFiles::ScriptText Decode(const std::string& bytes)
{
    return ScriptFiles::DecodeScriptBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ScriptFileBytes, EveryEncodingReadsAsItsText)
{
    struct Case {
        // A std::string, as the UTF-16 cases hold NUL bytes; they are built with an explicit
        // length because a bare literal would stop at the first one.
        std::string bytes;
        const char* utf8;
        const char* what;
    };
    // The pair's units are D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in
    // UTF-8. A surrogate without its partner becomes U+FFFD (EF BF BD), and the text after it is
    // kept.
    const Case cases[] = {
        {"G0 X1\r\n", "G0 X1\r\n", "plain ASCII"},
        {"\xef\xbb\xbfG0", "G0", "UTF-8 with its byte-order mark"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "UTF-8"},
        {"\xe9t\xe9 \x80", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "Windows-1252"},
        {std::string("\xff\xfeG\0\xe9\0", 6), "G\xc3\xa9", "UTF-16 little-endian"},
        {std::string("\xfe\xff\0G\0\xe9", 6), "G\xc3\xa9", "UTF-16 big-endian"},
        {std::string("\xff\xfe\x3d\xd8\x00\xde", 6), "\xf0\x9f\x98\x80", "a surrogate pair"},
        {std::string("\xff\xfe\x3d\xd8G\0", 6), "\xef\xbf\xbdG", "a high surrogate without its partner"},
        {std::string("\xff\xfe\x00\xdeG\0", 6), "\xef\xbf\xbdG", "a low surrogate alone"},
        {std::string("\xff\xfeG\0\x3d\xd8", 6), "G\xef\xbf\xbd", "a high surrogate at the end"},
        {std::string("\xff\xfeG\0\0\0H\0", 8), "GH", "a NUL unit is left out"},
        {std::string("\xff\xfeG\0H", 5), "G", "an odd last byte is dropped"},
    };
    for (const Case& c : cases) {
        const ScriptFiles::ScriptText read = Decode(c.bytes);
        ASSERT_TRUE(read.HasText()) << c.what;
        EXPECT_EQ(read.text, juce::String::fromUTF8(c.utf8)) << c.what;
    }
}

TEST(ScriptFileBytes, ALongUtf16TextOfWideCharactersReadsWhole)
{
    std::string bytes = "\xff\xfe";
    // 200000 bytes of UTF-16 grow to 300000 of UTF-8, so room sized by the input would cut the
    // text short.
    for (int i = 0; i < 100000; ++i)
        bytes += std::string("\x00\x4e", 2); // U+4E00, three bytes in UTF-8
    const ScriptFiles::ScriptText read = Decode(bytes);
    ASSERT_TRUE(read.HasText());
    EXPECT_EQ(read.text.length(), 100000);
    EXPECT_EQ(read.text.getNumBytesAsUTF8(), 300000u);
}

TEST(ScriptFileBytes, HeadersOfAnyLengthKeepTheirTitle)
{
    const std::string longTitle(200000, 'a');
    // The surplus brackets after the number must not disturb it: it still reads as 4.
    const ScriptHeader brackets = ParseScriptHeader("(name,Title, 4" + std::string(200000, ')') + "\n");
    EXPECT_TRUE(brackets.found);
    EXPECT_EQ(brackets.title, "Title");
    EXPECT_EQ(brackets.number, 4);
    // Here the title itself is the long part, and the number behind it must still be found.
    const ScriptHeader title = ParseScriptHeader("(name," + longTitle + ",7)\n");
    EXPECT_EQ(title.title, juce::String(longTitle));
    EXPECT_EQ(title.number, 7);
    // The field after the title is empty, so the number is 0.
    const ScriptHeader commas = ParseScriptHeader("(name,T," + std::string(200000, ',') + ")\n");
    EXPECT_EQ(commas.title, "T");
    EXPECT_EQ(commas.number, 0);
}

} // namespace
