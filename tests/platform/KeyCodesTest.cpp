/*
 * Checks the translation between JUCE's Linux key codes and the 64-bit form in which key bindings
 * are stored. A stored key holds a key code in its low half and the modifier flags above it. The
 * tests go both ways for named keys, letters and modifiers, and then walk through a whole range of
 * codes to find any that do not come back. A key without a counterpart gives 0, with no modifiers
 * left over. The last test covers the codes used to ask whether a key is held down.
 */
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

namespace J = JuceLinuxKey;

constexpr int kShift = J::kShiftModifier, kCtrl = J::kCtrlModifier, kAlt = J::kAltModifier;

// Builds the expected value: Ctrl+F is 2 * 2^32 + 70 = 8589934662. The modifiers are widened to 64
// bits before the shift, as shifting a 32-bit value by 32 is undefined.
std::int64_t Stored(std::uint32_t code, std::uint32_t modifiers = 0)
{
    return static_cast<std::int64_t>((std::uint64_t{modifiers} << 32) | code);
}

struct KeyCase {
    int juce;
    std::uint32_t stored;
};

// Every JUCE key that is not a character, with the code JUCE's Windows build
// gives the same key.
std::vector<KeyCase> NamedKeyCases()
{
    // In the block from 0x10000 up to the function keys, the low byte is the Windows virtual key
    // code, such as 0x21 for Page Up. The added bit keeps these apart from characters, since 0x21
    // alone is '!'.
    std::vector<KeyCase> cases = {
        {J::kBackspace, 8}, {J::kTab, 9}, {J::kReturn, 13}, {J::kEscape, 27}, {J::kSpace, 32},
        {J::kPageUp, 0x10021}, {J::kPageDown, 0x10022}, {J::kEnd, 0x10023}, {J::kHome, 0x10024},
        {J::kLeft, 0x10025}, {J::kUp, 0x10026}, {J::kRight, 0x10027}, {J::kDown, 0x10028},
        {J::kInsert, 0x1002D}, {J::kDelete, 0x1002E},
        {J::kNumberPadMultiply, 0x1006A}, {J::kNumberPadAdd, 0x1006B},
        {J::kNumberPadSeparator, 0x1006C}, {J::kNumberPadSubtract, 0x1006D},
        {J::kNumberPadDecimalPoint, 0x1006E}, {J::kNumberPadDivide, 0x1006F},
        {J::kNumberPadEquals, 0x10092},
        {J::kPlay, 0x30000}, {J::kStop, 0x30001}, {J::kFastForward, 0x30002}, {J::kRewind, 0x30003},
    };
    for (int d = 0; d < 10; ++d)
        cases.push_back({J::kNumberPad0 + d, 0x10060u + d});
    // F1 to F24 take 0x10070 to 0x10087.
    for (int n = 1; n <= 24; ++n)
        cases.push_back({J::kF1 + n - 1, 0x1006Fu + n});
    // From F25 on the codes continue in another block, 0x31000 to 0x3100A.
    for (int n = 25; n <= 35; ++n)
        cases.push_back({J::kF1 + n - 1, 0x31000u + n - 25});
    return cases;
}

} // namespace

TEST(KeyCodes, NamedKeysBothWays)
{
    for (const KeyCase& c : NamedKeyCases()) {
        EXPECT_EQ(StoredKeyFromJuceKey(c.juce, 0), Stored(c.stored)) << std::hex << c.juce;
        const JuceKey back = JuceKeyFromStoredKey(Stored(c.stored));
        EXPECT_EQ(back.keyCode, c.juce) << std::hex << c.stored;
        EXPECT_EQ(back.modifierFlags, 0) << std::hex << c.stored;
    }
}

// This mapping goes one way: the keypad's Delete is stored with the code of the normal key and
// comes back as that one. It is therefore missing from NamedKeyCases, which has to hold in both
// directions.
TEST(KeyCodes, KeypadDeleteIsStoredAsDelete)
{
    EXPECT_EQ(StoredKeyFromJuceKey(J::kNumberPadDelete, kShift), Stored(0x1002E, 1));
    EXPECT_EQ(JuceKeyFromStoredKey(Stored(0x1002E)).keyCode, J::kDelete);
}

TEST(KeyCodes, BindingsOfTheDefaultKeysFile)
{
    struct Case { int juce, modifiers; std::int64_t stored; };
    const Case cases[] = {
        {J::kF1, 0, 65648}, {J::kF1 + 9, 0, 65657}, {J::kEnd, 0, 65571}, {J::kPageDown, 0, 65570},
        {J::kHome, 0, 65572}, {J::kPageUp, 0, 65569}, {'f', kCtrl, 8589934662},
        {J::kUp, 0, 65574}, {'F', kCtrl | kShift, 12884901958}, {J::kTab, 0, 9},
        {'c', kCtrl, 8589934659}, {'v', kCtrl, 8589934678}, {J::kEscape, 0, 27},
        {J::kBackspace, 0, 8}, {J::kLeft, kCtrl, 8590000165}, {J::kRight, kCtrl, 8590000167},
        {J::kDown, kCtrl, 8590000168}, {J::kUp, kCtrl, 8590000166},
        {J::kPageDown, kCtrl, 8590000162}, {J::kPageUp, kCtrl, 8590000161},
        {J::kLeft, kCtrl | kShift, 12884967461}, {J::kPageUp, kCtrl | kShift, 12884967457},
        {'o', kCtrl, 8589934671}, {'f', 0, 70},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredKeyFromJuceKey(c.juce, c.modifiers), c.stored) << c.stored;
        const JuceKey back = JuceKeyFromStoredKey(c.stored);
        // 'f' and 'F' are both stored as 70, so the case is lost and a letter comes back lower
        // case. Shift is carried by the modifiers alone.
        const int lowerCase = c.juce >= 'A' && c.juce <= 'Z' ? c.juce + 32 : c.juce;
        EXPECT_EQ(back.keyCode, lowerCase) << c.stored;
        EXPECT_EQ(back.modifierFlags, c.modifiers) << c.stored;
    }
}

TEST(KeyCodes, CharactersAreStoredByCharacterWithLettersUpperCase)
{
    // Starts at 33 because Space is among the named keys, and stops before 127, which has no key.
    for (int c = 33; c < 127; ++c) {
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
        // Only letters move: 'a' (97) is stored as 65, while digits and signs keep their code.
        const std::uint32_t stored = lower ? c - 32 : c;
        EXPECT_EQ(StoredKeyFromJuceKey(c, 0), Stored(stored)) << c;
        EXPECT_EQ(JuceKeyFromStoredKey(Stored(stored)).keyCode, upper ? c + 32 : c) << c;
    }
    // Beyond ASCII a character is kept as typed.
    for (int c : {0xA0, 0xE4, 0xC4, 0x20AC, 0x3A9, 0xFFFD})
        EXPECT_EQ(StoredKeyFromJuceKey(c, kAlt), Stored(c, 4)) << c;
}

TEST(KeyCodes, AccentedLetterKeysAreStoredLowerCase)
{
    // Pairs of upper and lower case. These letters go the opposite way to A to Z: 0x106 is stored
    // as 0x107, with or without Shift, and reading it gives the lower-case key.
    const std::uint32_t letters[][2] = {
        {0x106, 0x107}, {0x10C, 0x10D}, {0x110, 0x111}, {0x160, 0x161}, {0x17D, 0x17E},
    };
    for (const auto& l : letters) {
        EXPECT_EQ(StoredKeyFromJuceKey(static_cast<int>(l[0]), kShift), Stored(l[1], 1));
        EXPECT_EQ(StoredKeyFromJuceKey(static_cast<int>(l[1]), 0), Stored(l[1]));
        EXPECT_EQ(JuceKeyFromStoredKey(Stored(l[1])).keyCode, static_cast<int>(l[1]));
    }
}

TEST(KeyCodes, ModifierFlags)
{
    // JUCE keeps the mouse buttons in the same flags as the modifier keys. They must not get into
    // a stored binding, or a key pressed with a button held would not match it.
    constexpr int mouseButtons = 16 | 32 | 64;
    // 0 to 7 covers each combination of the three modifiers.
    for (int flags = 0; flags < 8; ++flags) {
        const std::int64_t stored = StoredKeyFromJuceKey(J::kF1 + 4, flags | mouseButtons);
        EXPECT_EQ(stored, Stored(0x10074, flags)) << flags;
        const JuceKey back = JuceKeyFromStoredKey(stored);
        EXPECT_EQ(back.keyCode, J::kF1 + 4);
        EXPECT_EQ(back.modifierFlags, flags);
    }
    // Unknown stored flags are not JUCE's to show.
    EXPECT_EQ(JuceKeyFromStoredKey(Stored('F', 0xFFu)).modifierFlags, kShift | kCtrl | kAlt);
    // Bit 8 is none of the three known flags, so nothing is left of it.
    EXPECT_EQ(JuceKeyFromStoredKey(Stored('F', 8)).modifierFlags, 0);
}

TEST(KeyCodes, KeysWithoutCodeGiveNoKey)
{
    // Control characters, surrogates, values beyond the basic plane and the neighbours of the
    // named ranges, one past the last function key for instance. Ctrl and Shift are passed along
    // to show that the result is a full 0 and not a modifier without a key.
    const int juceKeys[] = {
        0, 1, 7, 10, 31, 127, 128, 159, 0xD800, 0xDFFF, 0x10000, 0x30000, 0x10FFFF, -1, INT_MIN,
        INT_MAX, J::kExtendedKeyBit, J::kExtendedKeyBit | 0x01, J::kF1 + J::kFunctionKeyCount,
        J::kPlay - 1, J::kRewind + 1,
    };
    for (int key : juceKeys)
        EXPECT_EQ(StoredKeyFromJuceKey(key, kCtrl | kShift), 0) << std::hex << key;

    // The same from the stored side: gaps between the blocks, and the first code after F24
    // (0x10088), after Rewind (0x30004) and after F35 (0x3100B).
    const std::int64_t storedKeys[] = {
        0, Stored(0, 2), Stored(1), Stored(31), Stored(127), Stored(0x10000), Stored(0x10029),
        Stored(0x10088), Stored(0x30004), Stored(0x3100B), Stored(0x20000), Stored(0xFFFFFFFFu, 7),
        Stored(0x10FFFF), -1, INT64_MIN, INT64_MAX,
    };
    for (std::int64_t key : storedKeys) {
        const JuceKey juce = JuceKeyFromStoredKey(key);
        EXPECT_EQ(juce.keyCode, 0) << std::hex << key;
        EXPECT_EQ(juce.modifierFlags, 0) << std::hex << key;
        const JuceKeyStateCodes held = JuceKeysForKeyState(key);
        EXPECT_EQ(held.key, 0) << std::hex << key;
        EXPECT_EQ(held.keypadKey, 0) << std::hex << key;
    }
}

// Every stored code that has a JUCE key comes back to itself, except the
// lower-case forms that are stored only upper case and the upper-case
// accented letters that are stored only lower case.
TEST(KeyCodes, EveryStoredCodeRoundTrips)
{
    int mapped = 0;
    // The bound lies above the highest named code, 0x3100A, so characters and named keys are both
    // covered. Modifiers 3 go through the trip with each code.
    for (std::uint32_t code = 0; code < 0x40000; ++code) {
        const JuceKey juce = JuceKeyFromStoredKey(Stored(code, 3));
        if (juce.keyCode == 0)
            continue;
        ++mapped;
        std::uint32_t expected = code;
        if (code >= 'a' && code <= 'z')
            expected = code - 32;
        // An upper-case accented code can be read but is written back as its lower-case partner,
        // one higher in each of these pairs.
        for (std::uint32_t upper : {0x106u, 0x10Cu, 0x110u, 0x160u, 0x17Du})
            if (code == upper)
                expected = code + 1;
        EXPECT_EQ(StoredKeyFromJuceKey(juce.keyCode, juce.modifierFlags), Stored(expected, 3))
            << std::hex << code;
    }
    // The basic plane less controls (0..31, 127..159) and surrogates, plus the
    // named keys other than Space, which is a character too.
    const int characters = 0x10000 - 32 - 33 - 2048;
    // Guards against codes that gain or lose a key unnoticed, since the loop skips those without
    // one. The sum is 65536 - 32 - 33 - 2048 = 63423 characters plus 71 - 1 named keys, so 63493.
    EXPECT_EQ(mapped, characters + static_cast<int>(NamedKeyCases().size()) - 1);
}

TEST(KeyCodes, KeyStateCodes)
{
    // A character that the keypad can type as well has two keys to ask for, the normal one and the
    // keypad one; otherwise keypadKey is 0. A binding stored for a keypad key itself, such as
    // 0x10065, gives only that key. The stored modifiers have no effect on either code.
    struct Case { std::int64_t stored; int key, keypadKey; };
    const Case cases[] = {
        {Stored('5'), '5', J::kNumberPad0 + 5}, {Stored('0', 2), '0', J::kNumberPad0},
        {Stored('9'), '9', J::kNumberPad0 + 9}, {Stored('*'), '*', J::kNumberPadMultiply},
        {Stored('+'), '+', J::kNumberPadAdd}, {Stored('-'), '-', J::kNumberPadSubtract},
        {Stored('.'), '.', J::kNumberPadDecimalPoint}, {Stored('/'), '/', J::kNumberPadDivide},
        {Stored('F'), 'f', 0}, {Stored(','), ',', 0}, {Stored(0x10025, 2), J::kLeft, 0},
        {Stored(0x10065), J::kNumberPad0 + 5, 0}, {Stored(27), J::kEscape, 0},
        {Stored(0x10021, 3), J::kPageUp, 0},
    };
    for (const Case& c : cases) {
        const JuceKeyStateCodes held = JuceKeysForKeyState(c.stored);
        EXPECT_EQ(held.key, c.key) << std::hex << c.stored;
        EXPECT_EQ(held.keypadKey, c.keypadKey) << std::hex << c.stored;
    }
}
