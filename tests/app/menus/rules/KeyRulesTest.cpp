// The key-state codes of bindings, the MDI history line of a command that
// ran, and the characters unused keys type.
#include "app/menus/rules/KeyRules.h"

#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

// Lets a table row give its codes as a braced list; an empty list means that no key is to be
// polled.
std::vector<int> Codes(std::initializer_list<int> codes) { return std::vector<int>(codes); }

} // namespace

TEST(KeyStateCodes, KeypadAndSameKeyTables)
{
    struct Case {
        const char* what;
        int64_t binding;
        std::vector<int> codes;
    };
    // Codes are compared as whole vectors, so their order counts too: the key itself comes first,
    // then the keypad key, then the other character on the same key. Modifiers in the binding add
    // no codes, as the Ctrl+A row shows.
    const Case cases[] = {
        {"letter: the lower-case key", MakeKeyPress('A', kKeyModCtrl), Codes({'a'})},
        {"digit: and the keypad digit", MakeKeyPress('5', 0), Codes({'5', JuceLinuxKey::kNumberPad0 + 5})},
        {"'0'", MakeKeyPress('0', 0), Codes({'0', JuceLinuxKey::kNumberPad0})},
        {"'*'", MakeKeyPress('*', 0), Codes({'*', JuceLinuxKey::kNumberPadMultiply})},
        {"'+': keypad and the '=' key", MakeKeyPress('+', 0), Codes({'+', JuceLinuxKey::kNumberPadAdd, '='})},
        {"'-'", MakeKeyPress('-', 0), Codes({'-', JuceLinuxKey::kNumberPadSubtract})},
        {"'.'", MakeKeyPress('.', 0), Codes({'.', JuceLinuxKey::kNumberPadDecimalPoint})},
        {"'/': keypad and '?'", MakeKeyPress('/', 0), Codes({'/', JuceLinuxKey::kNumberPadDivide, '?'})},
        {"'?'", MakeKeyPress('?', kKeyModShift), Codes({'?', '/'})},
        {"';'", MakeKeyPress(';', 0), Codes({';', ':'})},
        {"':'", MakeKeyPress(':', kKeyModShift), Codes({':', ';'})},
        {"','", MakeKeyPress(',', 0), Codes({','})},
        {"'['", MakeKeyPress('[', 0), Codes({'['})},
        {"']'", MakeKeyPress(']', 0), Codes({']'})},
        {"Left", MakeKeyPress(0x10025, kKeyModCtrl), Codes({JuceLinuxKey::kLeft})},
        {"F1", MakeKeyPress(0x10070, 0), Codes({JuceLinuxKey::kF1})},
        {"keypad 5 bound itself", MakeKeyPress(0x10065, 0), Codes({JuceLinuxKey::kNumberPad0 + 5})},
        {"Escape", MakeKeyPress(27, 0), Codes({JuceLinuxKey::kEscape})},
        {"unbound", 0, Codes({})},
        {"no JUCE key", MakeKeyPress(0x1FFFF, 0), Codes({})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyRules::KeyStateCodes(c.binding), c.codes) << c.what;
}

TEST(MdiHistoryLine, WhatACommandThatRanLeaves)
{
    // Stands in for the command table: ids outside 0 to 1204 have an empty name, and 4 has a name
    // of its own so that the rows that borrow it can be told apart.
    const auto name = [](int id) -> juce::String {
        if (id == 4)
            return "Open Last File";
        if (id < 0 || id > 1204)
            return {};
        return "Command " + juce::String(id);
    };
    struct Case {
        int id;
        bool written;
        const char* text;
        int shownId;
    };
    // Ids 5, 6 and 105 are written as command 4, in both text and id. Nothing is written for 200,
    // 201 and 203, nor for the rows from 1145 to 1201, although the lookup has names for them. Ids
    // -1 and 5000 leave no line because their name is empty.
    const Case cases[] = {
        {2, true, "//Command 2", 2},        {4, true, "//Open Last File", 4},
        {5, true, "//Open Last File", 4},   {6, true, "//Open Last File", 4},
        {105, true, "//Open Last File", 4}, {106, true, "//Command 106", 106},
        {199, true, "//Command 199", 199},  {200, false, "", 0},
        {201, false, "", 0},                {203, false, "", 0},
        {204, true, "//Command 204", 204},  {1144, true, "//Command 1144", 1144},
        {1145, false, "", 0},               {1146, false, "", 0},
        {1189, false, "", 0},               {1197, false, "", 0},
        {1201, false, "", 0},               {1202, true, "//Command 1202", 1202},
        {229, true, "//Command 229", 229},  {-1, false, "", 0},
        {5000, false, "", 0},
    };
    for (const Case& c : cases) {
        const auto line = KeyRules::HistoryLineFor(c.id, name);
        // Stops the test on a mismatch; the check below then reads the line only where there is
        // one.
        ASSERT_EQ(line.has_value(), c.written) << c.id;
        if (line) {
            EXPECT_EQ(line->text, juce::String(c.text)) << c.id;
            EXPECT_EQ(line->id, c.shownId) << c.id;
        }
    }
}

TEST(TypedCharacter, PrintableAsciiOnly)
{
    struct Case {
        juce::juce_wchar in;
        juce::juce_wchar out;
    };
    // Codes from 32 to 127 pass unchanged, with 127 itself included. Control characters such as 31
    // and carriage return give 0, and so does anything above ASCII, such as 0xE9.
    const Case cases[] = {{'a', 'a'}, {' ', ' '}, {'~', '~'}, {127, 127}, {31, 0}, {0, 0}, {0xE9, 0}, {0x20AC, 0}, {'\r', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(KeyRules::TypedCharacter(c.in), c.out) << static_cast<int>(c.in);
}

TEST(JogKeyCommands, OnlyTheContinuousAndStepAxisKeysAreLeftToThePoll)
{
    // The range is closed at both ends, 1146 to 1189. The step rows from 1190 on, which set two
    // direction bits at once, fall outside it.
    EXPECT_FALSE(KeyRules::IsJogKeyCommand(1145));
    EXPECT_TRUE(KeyRules::IsJogKeyCommand(1146));
    EXPECT_TRUE(KeyRules::IsJogKeyCommand(1189));
    EXPECT_FALSE(KeyRules::IsJogKeyCommand(1190));
}

TEST(ModifierFlagsOfXMask, ShiftCtrlAndAltOnlyWhateverElseTheServerReports)
{
    // X's masks: Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, Mod2 (Num Lock)
    // 16, Mod4 (Super) 64, Button1 256.
    struct Case {
        unsigned int mask;
        int flags;
    };
    // The result has its own bits, Shift 1, Ctrl 2 and Alt 4, so X's mask cannot be passed
    // through: X's Control, 4, would read as Alt. With both locks on, 4 | 8 | 16 | 2 keeps only
    // Control and Alt and gives 2 + 4 = 6.
    const Case cases[] = {{0, 0},       {1, 1},         {4, 2},           {8, 4},  {4 | 8, 6},
                          {1 | 4 | 8, 7}, {2 | 16, 0}, {4 | 8 | 16 | 2, 6}, {64, 0}, {256 | 4, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(KeyRules::ModifierFlagsOfXMask(c.mask), c.flags) << c.mask;
}
