// Shortcut texts of bindings made from JUCE's Linux key codes: the names the
// text function knows must be the keys the translation stores.
#include "core/DisplayText.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace J = JuceLinuxKey;

TEST(KeyBindingText, NamedJuceKeys)
{
    // The expected text is read as UTF-8 because some of the names hold bytes outside ASCII.
    struct Case { int juce, modifiers; const char* utf8; };
    // Function keys count up from kF1, so an offset of 4 is F5 and 15 is F16. One further has no
    // name and shows its stored code in hex: F1 is stored as 0x10070, which makes it #10080. Lower
    // and upper case f give the same text, and Shift is written before Ctrl.
    const Case cases[] = {
        {J::kF1 + 4, 0, "F5"}, {J::kF1, 0, "F1"}, {J::kF1 + 15, J::kAltModifier, "Alt+F16"},
        {'f', J::kCtrlModifier, "Ctrl+F"}, {'F', J::kCtrlModifier | J::kShiftModifier, "Shift+Ctrl+F"},
        {J::kPageUp, J::kCtrlModifier | J::kShiftModifier, "Shift+Ctrl+PageUp"},
        {J::kPageDown, 0, "PageDown"}, {J::kEnd, 0, "End"}, {J::kHome, 0, "Home"},
        {J::kLeft, J::kCtrlModifier, "Ctrl+Left"}, {J::kUp, 0, "Up"}, {J::kRight, 0, "Right"},
        {J::kDown, 0, "Down"}, {J::kInsert, 0, "Insert"}, {J::kDelete, 0, "Delete"},
        {J::kNumberPadDelete, 0, "Delete"},
        {J::kBackspace, 0, "Backspace"}, {J::kTab, 0, "Tab"}, {J::kReturn, 0, "Return"},
        {J::kEscape, 0, "Escape"}, {J::kSpace, J::kShiftModifier, "Shift+Space"},
        {J::kNumberPad0, 0, "NUM0"}, {J::kNumberPad0 + 9, 0, "NUM9"},
        {J::kNumberPadMultiply, 0, "NUM*"}, {J::kNumberPadAdd, 0, "NUM+"},
        {J::kNumberPadSeparator, 0, "NUMseparator"}, {J::kNumberPadSubtract, 0, "NUM-"},
        {J::kNumberPadDecimalPoint, 0, "NUM."}, {J::kNumberPadDivide, 0, "NUM/"},
        {J::kPlay, 0, "Play"}, {J::kStop, 0, "Stop"}, {J::kFastForward, 0, "FastForward"},
        {J::kRewind, 0, "Rewind"}, {'/', J::kCtrlModifier, "/"}, {'5', J::kAltModifier, "Alt+5"},
        {0x107, 0, "\xc4\x86"}, {0x17D, J::kShiftModifier, "Shift+\xc5\xbd"},
        // Keys the text function has no name for.
        {J::kF1 + 16, 0, "#10080"}, {J::kNumberPadEquals, 0, "#10092"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyPressToText(StoredKeyFromJuceKey(c.juce, c.modifiers)), juce::String::fromUTF8(c.utf8))
            << c.utf8;
}

TEST(KeyBindingText, EveryLetterAndDigitIsNamedByItself)
{
    // A letter key is named by its capital, which lies 32 lower in ASCII: 'a' is 97 and 'A' is 65.
    for (int c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(KeyPressToText(StoredKeyFromJuceKey(c, 0)), juce::String::charToString(c - 32));
    for (int c = '0'; c <= '9'; ++c)
        EXPECT_EQ(KeyPressToText(StoredKeyFromJuceKey(c, 0)), juce::String::charToString(c));
}

TEST(KeyBindingText, ModifierFlagsAgree)
{
    // The flags have to agree by value, so that a modifier bit means the same in a JUCE key and in
    // a stored one.
    EXPECT_EQ(static_cast<int>(kKeyModShift), J::kShiftModifier);
    EXPECT_EQ(static_cast<int>(kKeyModCtrl), J::kCtrlModifier);
    EXPECT_EQ(static_cast<int>(kKeyModAlt), J::kAltModifier);
    EXPECT_EQ(StoredKeyFromJuceKey(J::kF1 + 2, J::kCtrlModifier | J::kAltModifier),
              MakeKeyPress(0x10072, kKeyModCtrl | kKeyModAlt));
    // A modifier without a key gives an empty text, not a lone Ctrl.
    EXPECT_EQ(KeyPressToText(StoredKeyFromJuceKey(0, J::kCtrlModifier)), juce::String());
}
