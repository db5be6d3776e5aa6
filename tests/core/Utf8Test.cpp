#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const std::string& bytes)
{
    return juce::String::toHexString(bytes.data(), static_cast<int>(bytes.size())).toStdString();
}

} // namespace

TEST(Utf8, StrictCheck)
{
    const struct { std::string bytes; bool ok; } cases[] = {
        {"", true},
        {"plain ASCII", true},
        {std::string("a\0b", 3), true},             // NUL is a character
        {"\xC3\xA4", true},                          // U+00E4
        {"\xE2\x82\xAC", true},                      // U+20AC
        {"\xF0\x9F\x98\x80", true},                  // U+1F600
        {"\xF4\x8F\xBF\xBF", true},                  // U+10FFFF, the last one
        {"\xC3", false},                             // cut at the end
        {"\xE2\x82", false},
        {"\xC3\x41", false},                         // no continuation byte
        {"\x80", false},                             // lone continuation byte
        {"\xC0\xAF", false},                         // overlong '/'
        {"\xE0\x80\xAF", false},                     // overlong, three bytes
        {"\xF0\x80\x80\xAF", false},                 // overlong, four bytes
        {"\xED\xA0\x80", false},                     // surrogate U+D800
        {"\xED\xBF\xBF", false},                     // surrogate U+DFFF
        {"\xF4\x90\x80\x80", false},                 // U+110000
        {"\xF8\x88\x80\x80\x80", false},             // five-byte form
        {"\xFF", false},
        {"Espa\xF1ol", false},                       // Windows-1252
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStrictUtf8(c.bytes.data(), c.bytes.size()), c.ok) << Hex(c.bytes);
}

TEST(Utf8, DecodesUtf8ElseWindows1252)
{
    const struct { std::string bytes; const char* text; } cases[] = {
        {"plain", "plain"},
        {"Schlie\xC3\x9F" "en", "Schlie\xC3\x9F" "en"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},                 // euro sign
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},         // beyond the BMP
        {"Espa\xF1ol", "Espa\xC3\xB1ol"},                 // lone single byte
        {"\xC3", "\xC3\x83"},                             // cut sequence
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                 // overlong '/'
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // surrogate
        {"\x80\x81\x9F", "\xE2\x82\xAC_\xC5\xB8"},        // Windows-1252, 0x81 unmapped
        {std::string("ab\0cd", 5), "ab"},                 // NUL ends the text
        {std::string("\xC3\xA4\0\xF1", 4), "\xC3\xA4"},   // and what follows it is not looked at
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringFromUtf8OrCp1252(c.bytes.data(), c.bytes.size()), juce::String::fromUTF8(c.text))
            << Hex(c.bytes);
    EXPECT_EQ(StringFromUtf8OrCp1252(nullptr, 5), "");
}
