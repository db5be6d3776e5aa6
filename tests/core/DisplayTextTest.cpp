/*
 * Checks the texts shown for durations and for key presses, each with a table that maps an input
 * to its exact result. Key presses are built from a key code and modifier bits before they are
 * turned into text.
 */
#include "core/DisplayText.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FormatDuration, Table)
{
    struct Case { double seconds; const char* text; };
    // Values are cut, not rounded: 59.99 gives 59.9s. Minutes appear from 60 seconds and hours
    // from 3600, so 3725 = 3600 + 2 * 60 + 5 gives 1:02:05. NaN and infinity read like zero.
    const Case cases[] = {
        {3725, "1:02:05"}, {125, "02:05"}, {60, "01:00"}, {-75, "-01:15"}, {5.34, "5.3s"},
        {0.05, "0.0s"}, {0.0005, "0.0"}, {-0.0005, "0.0"}, {0.0, "0.0"}, {0.001, "0.0s"},
        {-0.001, "-0.0s"}, {3600, "1:00:00"}, {59.99, "59.9s"}, {5.25, "5.2s"}, {-5.34, "-5.3s"},
        {36000 + 61, "10:01:01"}, {359999, "99:59:59"}, {-3601.5, "-1:00:01"}, {600.9, "10:00"},
        {1e12, "277777777:46:40"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0"},
        {std::numeric_limits<double>::infinity(), "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), juce::String(c.text)) << c.seconds;
}

TEST(KeyPressToText, Table)
{
    constexpr std::uint32_t shift = kKeyModShift, ctrl = kKeyModCtrl, alt = kKeyModAlt;
    struct Case { std::uint32_t code, modifiers; const char* utf8; };
    // Function keys count from 0x10070, so 0x1007F is F16 and 0x10080 falls back to its hex code.
    // The slash drops its modifiers, and modifier bit 8 adds no text.
    const Case cases[] = {
        {0x10021, ctrl | alt, "Ctrl+Alt+PageUp"}, {'a', shift, "Shift+A"}, {'/', ctrl, "/"},
        {'/', shift | ctrl | alt, "/"}, {0x10060, 0, "NUM0"}, {0x10069, 0, "NUM9"},
        {0x1007F, alt, "Alt+F16"}, {0x10070, 0, "F1"}, {0x10072, 0, "F3"}, {0xE9, 0, "#e9"},
        {8, 0, "Backspace"}, {9, 0, "Tab"}, {13, 0, "Return"}, {27, 0, "Escape"}, {32, 0, "Space"},
        {'!', 0, "!"}, {'z', 0, "Z"}, {'Z', 0, "Z"}, {'5', alt | shift, "Shift+Alt+5"}, {175, 0, "\xc2\xaf"},
        {176, 0, "#b0"}, {0x107, 0, "\xc4\x86"}, {0x10D, ctrl, "Ctrl+\xc4\x8c"}, {0x111, 0, "\xc4\x90"},
        {0x161, 0, "\xc5\xa0"}, {0x17E, 0, "\xc5\xbd"}, {0x106, 0, "#106"},
        {0x10022, 0, "PageDown"}, {0x10023, 0, "End"}, {0x10024, 0, "Home"}, {0x10025, 0, "Left"},
        {0x10026, 0, "Up"}, {0x10027, 0, "Right"}, {0x10028, 0, "Down"}, {0x1002D, 0, "Insert"},
        {0x1002E, shift, "Shift+Delete"}, {0x1006A, 0, "NUM*"}, {0x1006B, 0, "NUM+"},
        {0x1006C, 0, "NUMseparator"}, {0x1006D, 0, "NUM-"}, {0x1006E, 0, "NUM."}, {0x1006F, 0, "NUM/"},
        {0x30000, 0, "Play"}, {0x30001, 0, "Stop"}, {0x30002, 0, "FastForward"}, {0x30003, 0, "Rewind"},
        {0x30004, 0, "#30004"}, {0x10080, 0, "#10080"}, {0, shift, "Shift+#0"}, {32, 8, "Space"},
        {0xFFFFFFFFu, ctrl, "Ctrl+#ffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyPressToText(MakeKeyPress(c.code, c.modifiers)), juce::String::fromUTF8(c.utf8))
            << std::hex << c.code << " mods " << c.modifiers;
    // Only a value that is zero as a whole gives no text; code 0 with Shift gives Shift+#0 above.
    EXPECT_EQ(KeyPressToText(0), juce::String());
    // The modifiers sit above the 32 bits of the key code; Ctrl and Alt together make 6.
    EXPECT_EQ(MakeKeyPress(0x10021, ctrl | alt), (std::int64_t{6} << 32) | 0x10021);
}
