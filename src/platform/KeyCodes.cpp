#include "platform/KeyCodes.h"

namespace {

// Stored codes of non-character keys: the Windows virtual-key code plus this.
constexpr std::uint32_t kVirtualKeyBase = 0x10000;
// JUCE's Windows codes for keys without a virtual key.
constexpr std::uint32_t kWindowsF25 = 0x31000;
constexpr std::uint32_t kWindowsPlay = 0x30000;

// The stored modifier flags are JUCE's own keyboard flags, so they pass
// through unchanged.
static_assert(JuceLinuxKey::kShiftModifier == kKeyModShift && JuceLinuxKey::kCtrlModifier == kKeyModCtrl
              && JuceLinuxKey::kAltModifier == kKeyModAlt);
constexpr std::uint32_t kModifierMask = kKeyModShift | kKeyModCtrl | kKeyModAlt;

// A run of `count` keys whose JUCE codes and stored codes both follow one
// another.
struct KeyRun {
    int juceFirst;
    std::uint32_t storedFirst;
    int count;
};

// The non-character keys (and Space, which is both). Where two JUCE keys share a stored
// code the first listed is the one a stored code turns back into.
constexpr KeyRun kKeyRuns[] = {
    {JuceLinuxKey::kBackspace, 8, 1},
    {JuceLinuxKey::kTab, 9, 1},
    {JuceLinuxKey::kReturn, 13, 1},
    {JuceLinuxKey::kEscape, 27, 1},
    {JuceLinuxKey::kSpace, 32, 1},
    {JuceLinuxKey::kPageUp, kVirtualKeyBase + 0x21, 1},
    {JuceLinuxKey::kPageDown, kVirtualKeyBase + 0x22, 1},
    {JuceLinuxKey::kEnd, kVirtualKeyBase + 0x23, 1},
    {JuceLinuxKey::kHome, kVirtualKeyBase + 0x24, 1},
    {JuceLinuxKey::kLeft, kVirtualKeyBase + 0x25, 1},
    {JuceLinuxKey::kUp, kVirtualKeyBase + 0x26, 1},
    {JuceLinuxKey::kRight, kVirtualKeyBase + 0x27, 1},
    {JuceLinuxKey::kDown, kVirtualKeyBase + 0x28, 1},
    {JuceLinuxKey::kInsert, kVirtualKeyBase + 0x2D, 1},
    {JuceLinuxKey::kDelete, kVirtualKeyBase + 0x2E, 1},
    {JuceLinuxKey::kNumberPadDelete, kVirtualKeyBase + 0x2E, 1},
    {JuceLinuxKey::kNumberPad0, kVirtualKeyBase + 0x60, 10},
    {JuceLinuxKey::kNumberPadMultiply, kVirtualKeyBase + 0x6A, 1},
    {JuceLinuxKey::kNumberPadAdd, kVirtualKeyBase + 0x6B, 1},
    {JuceLinuxKey::kNumberPadSeparator, kVirtualKeyBase + 0x6C, 1},
    {JuceLinuxKey::kNumberPadSubtract, kVirtualKeyBase + 0x6D, 1},
    {JuceLinuxKey::kNumberPadDecimalPoint, kVirtualKeyBase + 0x6E, 1},
    {JuceLinuxKey::kNumberPadDivide, kVirtualKeyBase + 0x6F, 1},
    {JuceLinuxKey::kF1, kVirtualKeyBase + 0x70, 24},
    {JuceLinuxKey::kF1 + 24, kWindowsF25, JuceLinuxKey::kFunctionKeyCount - 24},
    // Windows names the keypad '=' key after NEC's keyboards.
    {JuceLinuxKey::kNumberPadEquals, kVirtualKeyBase + 0x92, 1},
    {JuceLinuxKey::kPlay, kWindowsPlay, 1},
    {JuceLinuxKey::kStop, kWindowsPlay + 1, 1},
    {JuceLinuxKey::kFastForward, kWindowsPlay + 2, 1},
    {JuceLinuxKey::kRewind, kWindowsPlay + 3, 1},
};

// Upper- and lower-case forms of the letter keys of Croatian and similar
// layouts; these are stored by their lower-case codes.
constexpr std::uint32_t kAccentedLetters[][2] = {
    {0x106, 0x107}, {0x10C, 0x10D}, {0x110, 0x111}, {0x160, 0x161}, {0x17D, 0x17E},
};

// A character a key can type and a binding can store: printable, in the basic
// plane (higher codes would meet the stored codes of non-character keys).
bool IsCharacterCode(std::int64_t code)
{
    const bool control = code < 32 || (code >= 127 && code < 160);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return !control && !surrogate && code < 0x10000;
}

std::uint32_t StoredCharacter(std::uint32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - ('a' - 'A');
    for (const auto& letter : kAccentedLetters)
        if (letter[0] == c)
            return letter[1];
    return c;
}

// 0 when the JUCE key has no stored code.
std::uint32_t StoredCode(int juceKeyCode)
{
    for (const KeyRun& run : kKeyRuns) {
        // In 64 bits: the media codes lie near INT_MIN.
        const std::int64_t offset = std::int64_t{juceKeyCode} - run.juceFirst;
        if (offset >= 0 && offset < run.count)
            return run.storedFirst + static_cast<std::uint32_t>(offset);
    }
    if (IsCharacterCode(juceKeyCode))
        return StoredCharacter(static_cast<std::uint32_t>(juceKeyCode));
    return 0;
}

// 0 when the stored code has no JUCE key.
int JuceCode(std::uint32_t storedCode)
{
    for (const KeyRun& run : kKeyRuns) {
        const std::int64_t offset = std::int64_t{storedCode} - std::int64_t{run.storedFirst};
        if (offset >= 0 && offset < run.count)
            return run.juceFirst + static_cast<int>(offset);
    }
    if (!IsCharacterCode(storedCode))
        return 0;
    if (storedCode >= 'A' && storedCode <= 'Z')
        return static_cast<int>(storedCode + ('a' - 'A'));
    return static_cast<int>(storedCode);
}

// The keypad key that types a character, 0 for none.
int KeypadKeyTyping(int character)
{
    if (character >= '0' && character <= '9')
        return JuceLinuxKey::kNumberPad0 + (character - '0');
    switch (character) {
    case '*': return JuceLinuxKey::kNumberPadMultiply;
    case '+': return JuceLinuxKey::kNumberPadAdd;
    case '-': return JuceLinuxKey::kNumberPadSubtract;
    case '.': return JuceLinuxKey::kNumberPadDecimalPoint;
    case '/': return JuceLinuxKey::kNumberPadDivide;
    default: return 0;
    }
}

} // namespace

std::int64_t StoredKeyFromJuceKey(int juceKeyCode, int juceModifierFlags)
{
    const std::uint32_t code = StoredCode(juceKeyCode);
    if (code == 0)
        return 0;
    return MakeKeyPress(code, static_cast<std::uint32_t>(juceModifierFlags) & kModifierMask);
}

JuceKey JuceKeyFromStoredKey(std::int64_t storedKey)
{
    const auto bits = static_cast<std::uint64_t>(storedKey);
    const int keyCode = JuceCode(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    if (keyCode == 0)
        return {};
    return {keyCode, static_cast<int>((bits >> 32) & kModifierMask)};
}

JuceKeyStateCodes JuceKeysForKeyState(std::int64_t storedKey)
{
    const int key = JuceKeyFromStoredKey(storedKey).keyCode;
    return {key, KeypadKeyTyping(key)};
}
