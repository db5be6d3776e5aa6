// The JUCE key codes that the headless key translation writes out, checked
// against JUCE's GUI module itself.
#include "platform/KeyCodes.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

using juce::KeyPress;
namespace J = JuceLinuxKey;

// JUCE gives its key codes their values in platform sources, not in the header, so the comparison
// is made while the test runs. Every EXPECT carries a name, so one run lists all the codes that
// differ.
TEST(JuceKeyConstants, EqualJuceKeyPress)
{
    struct Case { int ours, juce; const char* name; };
    // The control modifier stands in two rows because JUCE uses one flag for control and command
    // on Linux. Both rows have to hold, or a binding made with command would not match one made
    // with control.
    const Case cases[] = {
        {J::kBackspace, KeyPress::backspaceKey, "backspace"}, {J::kTab, KeyPress::tabKey, "tab"},
        {J::kReturn, KeyPress::returnKey, "return"}, {J::kEscape, KeyPress::escapeKey, "escape"},
        {J::kSpace, KeyPress::spaceKey, "space"}, {J::kHome, KeyPress::homeKey, "home"},
        {J::kLeft, KeyPress::leftKey, "left"}, {J::kUp, KeyPress::upKey, "up"},
        {J::kRight, KeyPress::rightKey, "right"}, {J::kDown, KeyPress::downKey, "down"},
        {J::kPageUp, KeyPress::pageUpKey, "pageUp"}, {J::kPageDown, KeyPress::pageDownKey, "pageDown"},
        {J::kEnd, KeyPress::endKey, "end"}, {J::kInsert, KeyPress::insertKey, "insert"},
        {J::kDelete, KeyPress::deleteKey, "delete"},
        {J::kNumberPadMultiply, KeyPress::numberPadMultiply, "numberPadMultiply"},
        {J::kNumberPadAdd, KeyPress::numberPadAdd, "numberPadAdd"},
        {J::kNumberPadSeparator, KeyPress::numberPadSeparator, "numberPadSeparator"},
        {J::kNumberPadSubtract, KeyPress::numberPadSubtract, "numberPadSubtract"},
        {J::kNumberPadDecimalPoint, KeyPress::numberPadDecimalPoint, "numberPadDecimalPoint"},
        {J::kNumberPadDivide, KeyPress::numberPadDivide, "numberPadDivide"},
        {J::kNumberPadEquals, KeyPress::numberPadEquals, "numberPadEquals"},
        {J::kNumberPadDelete, KeyPress::numberPadDelete, "numberPadDelete"},
        {J::kPlay, KeyPress::playKey, "play"}, {J::kStop, KeyPress::stopKey, "stop"},
        {J::kFastForward, KeyPress::fastForwardKey, "fastForward"},
        {J::kRewind, KeyPress::rewindKey, "rewind"},
        {J::kShiftModifier, juce::ModifierKeys::shiftModifier, "shiftModifier"},
        {J::kCtrlModifier, juce::ModifierKeys::ctrlModifier, "ctrlModifier"},
        {J::kAltModifier, juce::ModifierKeys::altModifier, "altModifier"},
        {J::kCtrlModifier, juce::ModifierKeys::commandModifier, "commandModifier"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ours, c.juce) << c.name;

    // JUCE names the ten digits one by one, while here the code for a digit is the base plus the
    // digit: 7 must give kNumberPad0 + 7 == numberPad7. The array index is the digit, so the order
    // of the entries matters.
    const int numberPad[] = {
        KeyPress::numberPad0, KeyPress::numberPad1, KeyPress::numberPad2, KeyPress::numberPad3,
        KeyPress::numberPad4, KeyPress::numberPad5, KeyPress::numberPad6, KeyPress::numberPad7,
        KeyPress::numberPad8, KeyPress::numberPad9,
    };
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(J::kNumberPad0 + d, numberPad[d]) << "numberPad" << d;

    // The array has 35 entries and takes its size from the constant. A smaller constant no longer
    // compiles; a larger one fills the rest with zeros, which the loop below then compares with
    // kF1 + n.
    const int functionKeys[J::kFunctionKeyCount] = {
        KeyPress::F1Key, KeyPress::F2Key, KeyPress::F3Key, KeyPress::F4Key, KeyPress::F5Key,
        KeyPress::F6Key, KeyPress::F7Key, KeyPress::F8Key, KeyPress::F9Key, KeyPress::F10Key,
        KeyPress::F11Key, KeyPress::F12Key, KeyPress::F13Key, KeyPress::F14Key, KeyPress::F15Key,
        KeyPress::F16Key, KeyPress::F17Key, KeyPress::F18Key, KeyPress::F19Key, KeyPress::F20Key,
        KeyPress::F21Key, KeyPress::F22Key, KeyPress::F23Key, KeyPress::F24Key, KeyPress::F25Key,
        KeyPress::F26Key, KeyPress::F27Key, KeyPress::F28Key, KeyPress::F29Key, KeyPress::F30Key,
        KeyPress::F31Key, KeyPress::F32Key, KeyPress::F33Key, KeyPress::F34Key, KeyPress::F35Key,
    };
    // n counts from 0 but the keys from 1, so n = 4 checks kF1 + 4 against F5Key and prints F5.
    for (int n = 0; n < J::kFunctionKeyCount; ++n)
        EXPECT_EQ(J::kF1 + n, functionKeys[n]) << "F" << n + 1;
}

// A binding made from a juce::KeyPress turns back into an equal KeyPress.
TEST(JuceKeyConstants, KeyPressRoundTrip)
{
    // The keys cover a bare key, one and two modifiers, the number pad, a media key and plain
    // characters. The text character is 0 throughout, since the stored form is made from the key
    // code and the flags alone.
    const KeyPress keys[] = {
        KeyPress(KeyPress::F5Key), KeyPress('f', juce::ModifierKeys::ctrlModifier, 0),
        KeyPress(KeyPress::pageUpKey, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0),
        KeyPress(KeyPress::escapeKey), KeyPress(KeyPress::numberPad7, juce::ModifierKeys::altModifier, 0),
        KeyPress(KeyPress::playKey), KeyPress('/', 0, 0),
    };
    for (const KeyPress& key : keys) {
        const std::int64_t stored = StoredKeyFromJuceKey(key.getKeyCode(), key.getModifiers().getRawFlags());
        // A stored value of 0 ends the test here, before it is turned back into a key.
        ASSERT_NE(stored, 0) << key.getTextDescription();
        const JuceKey back = JuceKeyFromStoredKey(stored);
        // KeyPress compares the modifiers exactly, but codes below 256 without regard to case, so
        // 'f' would also pass if it came back as 'F'.
        EXPECT_EQ(KeyPress(back.keyCode, juce::ModifierKeys(back.modifierFlags), 0), key)
            << key.getTextDescription();
    }
}
