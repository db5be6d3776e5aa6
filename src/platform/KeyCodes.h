#pragma once
// Translation between JUCE's key codes on Linux and the key codes of stored
// key bindings ("Keys.txt", shortcut texts).
//
// A stored binding is 64 bits: the modifier flags (1 Shift, 2 Ctrl, 4 Alt) in
// the upper 32 bits and the key code in the lower 32. The key codes are those
// of JUCE's Windows build, so that binding files move between systems:
//   - Backspace 8, Tab 9, Return 13, Escape 27, Space 32;
//   - a character key by its character, with a..z stored as A..Z and the
//     letter keys Ć Č Đ Š Ž by their lower-case codes (0x107, 0x10D, 0x111,
//     0x161, 0x17E);
//   - any other key 0x10000 plus its Windows virtual-key code (F1..F24
//     0x10070..0x10087, Left 0x10025, numpad 0 0x10060, ...);
//   - F25..F35, which have no virtual key, 0x31000..0x3100A;
//   - media keys Play 0x30000, Stop 0x30001, FastForward 0x30002,
//     Rewind 0x30003.
// 0 is "no key" on both sides.

#include <cstdint>

// Modifier flags of a stored key binding, in its upper 32 bits.
inline constexpr std::uint32_t kKeyModShift = 1;
inline constexpr std::uint32_t kKeyModCtrl = 2;
inline constexpr std::uint32_t kKeyModAlt = 4;

// Makes the 64-bit binding of a key code and modifier flags.
inline std::int64_t MakeKeyPress(std::uint32_t keyCode, std::uint32_t modifiers)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(modifiers) << 32) | keyCode);
}

// JUCE 7's key codes and modifier flags on Linux, as juce_KeyPress and
// juce_linux_XWindowSystem.cpp define them. They are written out here so that
// this headless code needs no GUI module; a GUI-linked test compares them with
// juce::KeyPress. A non-character key is the low byte of its X keysym with
// JUCE's extended-key bit; Tab, Return, Escape and Backspace the low byte
// alone; a character key its Unicode character, as typed (Shift+a gives 'A').
namespace JuceLinuxKey {
inline constexpr int kExtendedKeyBit = 0x10000000;

inline constexpr int kBackspace = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;

inline constexpr int kHome = kExtendedKeyBit | 0x50;
inline constexpr int kLeft = kExtendedKeyBit | 0x51;
inline constexpr int kUp = kExtendedKeyBit | 0x52;
inline constexpr int kRight = kExtendedKeyBit | 0x53;
inline constexpr int kDown = kExtendedKeyBit | 0x54;
inline constexpr int kPageUp = kExtendedKeyBit | 0x55;
inline constexpr int kPageDown = kExtendedKeyBit | 0x56;
inline constexpr int kEnd = kExtendedKeyBit | 0x57;
inline constexpr int kInsert = kExtendedKeyBit | 0x63;
inline constexpr int kDelete = kExtendedKeyBit | 0xFF;

// F1 .. F35 follow one another: Fn is kF1 + n - 1.
inline constexpr int kF1 = kExtendedKeyBit | 0xBE;
inline constexpr int kFunctionKeyCount = 35;

// Number pad 0 .. 9 follow one another: digit d is kNumberPad0 + d.
inline constexpr int kNumberPad0 = kExtendedKeyBit | 0xB0;
inline constexpr int kNumberPadMultiply = kExtendedKeyBit | 0xAA;
inline constexpr int kNumberPadAdd = kExtendedKeyBit | 0xAB;
inline constexpr int kNumberPadSeparator = kExtendedKeyBit | 0xAC;
inline constexpr int kNumberPadSubtract = kExtendedKeyBit | 0xAD;
inline constexpr int kNumberPadDecimalPoint = kExtendedKeyBit | 0xAE;
inline constexpr int kNumberPadDivide = kExtendedKeyBit | 0xAF;
inline constexpr int kNumberPadEquals = kExtendedKeyBit | 0xBD;
inline constexpr int kNumberPadDelete = kExtendedKeyBit | 0x9F;

// JUCE's own codes for the media keys (the extended-key bit is already set).
inline constexpr int kPlay = static_cast<int>(0xFFEEFF00u);
inline constexpr int kStop = static_cast<int>(0xFFEEFF01u);
inline constexpr int kFastForward = static_cast<int>(0xFFEEFF02u);
inline constexpr int kRewind = static_cast<int>(0xFFEEFF03u);

// juce::ModifierKeys flags of the keyboard modifiers (Ctrl is also JUCE's
// command modifier on Linux); the other flags are mouse buttons.
inline constexpr int kShiftModifier = 1;
inline constexpr int kCtrlModifier = 2;
inline constexpr int kAltModifier = 4;
} // namespace JuceLinuxKey

// A JUCE key code with juce::ModifierKeys flags, as juce::KeyPress takes them.
struct JuceKey {
    int keyCode = 0;
    int modifierFlags = 0;
};

// The stored binding of a JUCE key event (key code and raw modifier flags).
// Mouse-button flags are dropped. A key with no stored code (control
// characters, characters beyond U+FFFF, unknown extended keys) gives 0.
std::int64_t StoredKeyFromJuceKey(int juceKeyCode, int juceModifierFlags);

// The JUCE key of a stored binding, for showing it and for juce::KeyPress.
// Letters come back lower case, as JUCE reports the unshifted key; flags
// other than Shift, Ctrl and Alt are dropped. A code with no JUCE key gives
// {0, 0}.
// JUCE on Linux reports keypad digits and operators as plain characters, so
// a binding to a keypad key (0x10060..0x1006F) is matched by key state only
// (JuceKeysForKeyState), not by key events.
JuceKey JuceKeyFromStoredKey(std::int64_t storedKey);

// The JUCE key codes whose held state (juce::KeyPress::isKeyCurrentlyDown)
// makes a binding's key held, for the keyboard jog: the key itself and, for a
// character that the number pad also types ('0'..'9', '*', '+', '-', '.',
// '/'), that keypad key; 0 where there is none. Modifiers are the caller's.
struct JuceKeyStateCodes {
    int key = 0;
    int keypadKey = 0;
};
JuceKeyStateCodes JuceKeysForKeyState(std::int64_t storedKey);
