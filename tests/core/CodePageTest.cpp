/*
 * Checks the conversions between Unicode and the Windows-1252 and Windows-1250 code pages, from
 * single characters up to whole strings and file paths. Encode and Decode wrap the one-character
 * converters: they give the byte or code point when one was mapped and the converter's own return
 * value otherwise, and the page-wide tests build on them. The encoders are held against two
 * references, fixed lists of undefined bytes and the system's iconv. The buffer tests then check
 * what is written, what is counted and where the terminator goes when the text ends early or the
 * room runs out.
 */
#include "core/CodePage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <initializer_list>
#include <set>
#include <string>

namespace {

// EncodersAreExactlyThePublishedPages gets this list and the next as bare pointers and reads five
// entries from each, so both must keep that length.
constexpr unsigned char kCp1252Undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
constexpr unsigned char kCp1250Undefined[] = {0x81, 0x83, 0x88, 0x90, 0x98};

// The room of 4 bytes keeps the encoder's "no room" result of 0 out of the way, which would
// otherwise look the same as a mapped byte 0. An unmappable code point comes back as -1.
int Encode(CodePageEncoder encoder, char32_t codePoint)
{
    unsigned char byte = 0;
    const int n = encoder(nullptr, &byte, codePoint, 4);
    return n == 1 ? byte : n;
}

int Decode(unsigned char byte)
{
    char32_t codePoint = 0;
    const int n = Cp1252ToUnicode(nullptr, &codePoint, &byte, 1);
    return n == 1 ? static_cast<int>(codePoint) : n;
}

// The C library's own reading of one byte of a code page, or -1 when the
// page has no character there. Used as an independent reference.
int IconvDecode(iconv_t cd, unsigned char byte)
{
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    // Resets the descriptor to its initial state, because it is shared by all bytes of the loop
    // and an earlier byte may have failed.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // One UTF-32 character takes 4 of the 8 output bytes, so any other remainder means that the
    // byte did not give exactly one character.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 4)
        return -1;
    // The bytes are joined by hand in little-endian order, which gives the same number whatever
    // the byte order of the host.
    const auto* u = reinterpret_cast<const unsigned char*>(out);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (u[3] << 24);
}

void ExpectEncoderMatchesIconv(const char* page, CodePageEncoder encoder)
{
    iconv_t cd = iconv_open("UTF-32LE", page);
    // The skip returns from this helper only, so a test that calls it for a second page still goes
    // on to that page.
    if (cd == reinterpret_cast<iconv_t>(-1))
        GTEST_SKIP() << "iconv has no " << page;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const int codePoint = IconvDecode(cd, static_cast<unsigned char>(byte));
        // Bytes that iconv leaves undefined are passed over here. That the encoders never produce
        // them is checked in EncodersAreExactlyThePublishedPages.
        if (codePoint >= 0) {
            EXPECT_EQ(Encode(encoder, static_cast<char32_t>(codePoint)), byte) << page << " byte " << byte;
        }
    }
    iconv_close(cd);
}

// Every code point of the basic plane that the encoder takes, with its byte.
std::set<int> EncodedBytes(CodePageEncoder encoder, int& mappedCount)
{
    std::set<int> bytes;
    mappedCount = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        const int b = Encode(encoder, c);
        if (b >= 0) {
            // The count goes up for each code point while the set keeps each byte once, so the two
            // differ as soon as two code points share a byte.
            ++mappedCount;
            bytes.insert(b);
        }
    }
    return bytes;
}

} // namespace

TEST(CodePage, Cp1252RoundTripsEveryUpperByte)
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const bool undefined = std::memchr(kCp1252Undefined, byte, sizeof kCp1252Undefined) != nullptr;
        const int codePoint = Decode(static_cast<unsigned char>(byte));
        if (undefined) {
            EXPECT_EQ(codePoint, -1) << byte;
            continue;
        }
        // Stops the test on a failed decode, since a negative value cast to char32_t would make
        // the encoding check below meaningless.
        ASSERT_GT(codePoint, 0) << byte;
        EXPECT_EQ(Encode(UnicodeToCp1252, static_cast<char32_t>(codePoint)), byte) << byte;
        // From 0xA0 upwards Windows-1252 has the same numbers as Unicode; only 0x80 to 0x9F are
        // assigned differently.
        if (byte >= 0xA0) {
            EXPECT_EQ(codePoint, byte);
        }
    }
    for (int byte = 0; byte < 0x80; ++byte) {
        EXPECT_EQ(Decode(static_cast<unsigned char>(byte)), byte);
        EXPECT_EQ(Encode(UnicodeToCp1252, static_cast<char32_t>(byte)), byte);
    }
}

TEST(CodePage, EncodersAreExactlyThePublishedPages)
{
    struct Page { CodePageEncoder encoder; const unsigned char* undefined; };
    for (const Page& page : {Page{UnicodeToCp1252, kCp1252Undefined}, Page{UnicodeToCp1250, kCp1250Undefined}}) {
        const CodePageEncoder encoder = page.encoder;
        const unsigned char* undefined = page.undefined;
        int mapped = 0;
        const std::set<int> bytes = EncodedBytes(encoder, mapped);
        // 256 bytes less the five without a character, each reached once.
        EXPECT_EQ(mapped, 251);
        EXPECT_EQ(bytes.size(), 251u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bytes.count(undefined[i]), 0u);
        for (char32_t c1 = 0x80; c1 <= 0x9F; ++c1)
            EXPECT_EQ(Encode(encoder, c1), -1) << "C1 control " << int(c1);
        // Lies above the basic plane, which is as far as EncodedBytes looks.
        EXPECT_EQ(Encode(encoder, 0x1F600), -1);
    }
}

TEST(CodePage, EncodersAgreeWithTheCLibrary)
{
    ExpectEncoderMatchesIconv("WINDOWS-1252", UnicodeToCp1252);
    ExpectEncoderMatchesIconv("WINDOWS-1250", UnicodeToCp1250);
}

TEST(CodePage, KnownCharacters)
{
    EXPECT_EQ(Encode(UnicodeToCp1252, 0x20AC), 0x80);
    // A code point is not taken over as a byte of the same number: byte 0x80 belongs to the euro
    // sign, U+20AC.
    EXPECT_EQ(Encode(UnicodeToCp1252, 0x0080), -1);
    EXPECT_EQ(Encode(UnicodeToCp1252, 0x010D), -1);
    EXPECT_EQ(Encode(UnicodeToCp1250, 0x010D), 0xE8);
    EXPECT_EQ(Encode(UnicodeToCp1250, 0x00E9), 0xE9);
    EXPECT_EQ(Encode(UnicodeToCp1250, 0x00E8), -1);
    EXPECT_EQ(Decode(0x81), -1);
    EXPECT_EQ(Decode(0x9F), 0x0178);
    unsigned char byte = 0;
    // Lack of room gives 0, which callers can tell from the -1 for an unmappable character.
    EXPECT_EQ(UnicodeToCp1252(nullptr, &byte, 'A', 0), 0) << "no room";
    EXPECT_EQ(theCodePageEncoder, &UnicodeToCp1252);
}

TEST(CodePage, BytesToUnicodeReplacesUnmappableAndStopsAtNul)
{
    char16_t out[8];
    // The filler shows which elements a call has written and which it has left alone.
    std::fill(std::begin(out), std::end(out), u'#');
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // escape. The result 3 leaves out the terminator, which the next line checks by comparing four
    // units.
    EXPECT_EQ(BytesToUnicode(out, "A\x81" "B", 8, Cp1252ToUnicode), 3);
    EXPECT_EQ(std::u16string(out, 4), std::u16string(u"A_B\0", 4));

    std::fill(std::begin(out), std::end(out), u'#');
    // Without a converter the byte 0x80 is expected to become the euro sign, as in Windows-1252.
    EXPECT_EQ(BytesToUnicode(out, "\x80xyz", 2, nullptr), 2);
    EXPECT_EQ(out[0], u'\u20AC');
    EXPECT_EQ(out[1], u'x');
    EXPECT_EQ(out[2], u'#') << "no terminator when the length ran out";

    EXPECT_EQ(BytesToUnicode(out, "abc", -1, Cp1252ToUnicode), 0);
    EXPECT_EQ(BytesToUnicode(out, "", 5, Cp1252ToUnicode), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(CodePage, UnicodeToBytesReplacesUnmappableAndStopsAtZero)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(UnicodeToBytes(out, u"A\u20AC\u03A9z", 8, UnicodeToCp1252), 4);
    EXPECT_STREQ(out, "A\x80_z");

    std::memset(out, '#', sizeof out);
    EXPECT_EQ(UnicodeToBytes(out, u"abcdef", 3, nullptr), 3);
    EXPECT_EQ(std::string(out, 4), "abc#") << "no NUL when the count ran out";

    std::memset(out, '#', sizeof out);
    // The emoji is two UTF-16 units and the exclamation mark one, hence three bytes.
    EXPECT_EQ(UnicodeToBytes(out, u"\U0001F600!", 8, UnicodeToCp1250), 3);
    EXPECT_STREQ(out, "__!") << "each surrogate unit is unmappable";
}

TEST(CodePage, StringToCodePageCopiesAsciiAndEncodesTheRest)
{
    char buffer[8];
    EXPECT_EQ(StringToCodePage("G01 X1", buffer, 8, UnicodeToCp1252), 6);
    EXPECT_STREQ(buffer, "G01 X1");
    // The size includes the terminator, so 8 bytes hold 7 of the 10 characters.
    EXPECT_EQ(StringToCodePage("0123456789", buffer, 8, UnicodeToCp1252), 7);
    EXPECT_STREQ(buffer, "0123456");

    const juce::String czech = juce::String::fromUTF8("\xc4\x8d\xc5\xa1\xc5\xbe");  // č š ž
    EXPECT_EQ(StringToCodePage(czech, buffer, UnicodeToCp1250), 3);
    EXPECT_STREQ(buffer, "\xE8\x9A\x9E");
    // The same text without an encoder goes through Windows-1252, where only the first letter is
    // lost.
    EXPECT_EQ(StringToCodePage(czech, buffer), 3);
    EXPECT_STREQ(buffer, "_\x9A\x9E") << "Windows-1252 lacks c with caron";

    const juce::String longText = juce::String::fromUTF8("\xc3\xa9") + "abcdefghij";
    // The accented letter is two bytes in UTF-8 but one in the code page, so six more letters fit
    // before the terminator.
    EXPECT_EQ(StringToCodePage(longText, buffer, 8, UnicodeToCp1252), 7);
    EXPECT_STREQ(buffer, "\xE9" "abcdef");

    EXPECT_EQ(StringToCodePage(juce::String::fromUTF8("\xf0\x9f\x98\x80"), buffer), 2);
    EXPECT_STREQ(buffer, "__");

    char one[1] = {'#'};
    // A single byte of room goes to the terminator, so no character is stored.
    EXPECT_EQ(StringToCodePage(longText, one), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(StringToCodePage(longText, buffer, 0, UnicodeToCp1252), 0);
}

TEST(CodePage, StringFromCodePage)
{
    EXPECT_EQ(StringFromCodePage("Tool 5", 100), juce::String("Tool 5"));
    EXPECT_EQ(StringFromCodePage("Tool 5", 4), juce::String("Tool"));
    EXPECT_EQ(StringFromCodePage("\xE9t\xE9", 3), juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"));
    // The length is only an upper limit: decoding ends at the zero byte although two more bytes
    // follow within the 6.
    EXPECT_EQ(StringFromCodePage("A\x81" "B\0CD", 6), juce::String("A_B"));
    EXPECT_EQ(StringFromCodePage("abc", -1), juce::String());
    EXPECT_EQ(StringFromCodePage(nullptr, 3), juce::String());

    // Long non-ASCII texts are decoded whole.
    std::string bytes(5000, 'a');
    bytes[0] = '\x80';
    bytes[4999] = '\xFF';
    const juce::String decoded = StringFromCodePage(bytes.c_str(), static_cast<int>(bytes.size()));
    EXPECT_EQ(decoded.length(), 5000);
    EXPECT_EQ(decoded[0], 0x20AC);
    EXPECT_EQ(decoded[4999], 0xFF);
}

TEST(CodePage, StringRoundTripForEveryCharacterOfThePage)
{
    juce::String all;
    // The 224 bytes from 0x20 less the five undefined ones give 219 characters, which fit into the
    // buffer with room for the terminator.
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const int codePoint = Decode(static_cast<unsigned char>(byte));
        if (codePoint > 0)
            all += juce::String::charToString(static_cast<juce::juce_wchar>(codePoint));
    }
    char buffer[512];
    const int length = StringToCodePage(all, buffer);
    EXPECT_EQ(length, all.length());
    EXPECT_EQ(StringFromCodePage(buffer, length), all);
}

TEST(CodePage, GetAnsiFilePathOpensNonAsciiNames)
{
    korvtest::TempDir temp;
    // The second accented letter has no byte in Windows-1252. A path with a replacement character
    // in its place would name another file, and fopen below would fail.
    const juce::File file = temp.file(juce::String::fromUTF8("Ma\xc3\x9f_\xc4\x8d.stl"));
    korvtest::writeFile(file, "solid");
    char path[kAnsiPathSize];
    ASSERT_TRUE(GetAnsiFilePath(file.getFullPathName(), path));
    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);

    EXPECT_TRUE(GetAnsiFilePath("/tmp/plain.stl", path));
    EXPECT_STREQ(path, "/tmp/plain.stl");

    // With the slash this is one character more than the buffer holds, even before the terminator
    // is counted.
    const juce::String tooLong = "/" + juce::String::repeatedString("a", kAnsiPathSize);
    EXPECT_FALSE(GetAnsiFilePath(tooLong, path));
    EXPECT_STREQ(path, "");
}
