/*
 * Answers questions about keys and commands from ids, key codes and masks. The functions keep no
 * state of their own, and the caller passes in the display-name lookup.
 */
#include "app/menus/rules/KeyRules.h"

#include "platform/KeyCodes.h"

#include <algorithm>

namespace KeyRules {

namespace {

// Characters that share a US-layout key with another one the binding may
// have been stored as.
struct SameKey {
    int character;
    int other;
};
constexpr SameKey kSameKeys[] = {{';', ':'}, {':', ';'}, {'/', '?'}, {'?', '/'}, {'+', '='}};

constexpr int kFirstRecentFile = 5;
constexpr int kLastRecentFile = 105;
constexpr int kOpenLastFile = 4;

bool NeverInHistory(int id)
{
    return (id >= 200 && id <= 203) || (id >= 1145 && id <= 1201);
}

} // namespace

std::vector<int> KeyStateCodes(int64_t binding)
{
    std::vector<int> codes;
    const JuceKeyStateCodes state = JuceKeysForKeyState(binding);
    if (state.key == 0)
        return codes;
    codes.push_back(state.key);
    if (state.keypadKey != 0)
        codes.push_back(state.keypadKey);
    // Adds the other character of a shared key: a binding for ';' gives ';' and ':'. The last pair
    // goes one way only: '+' adds '=', but '=' does not add '+'. The find keeps a code from being
    // listed twice.
    for (const SameKey& same : kSameKeys)
        if (same.character == state.key && std::find(codes.begin(), codes.end(), same.other) == codes.end())
            codes.push_back(same.other);
    return codes;
}

std::optional<HistoryLine> HistoryLineFor(int id, const std::function<juce::String(int)>& displayNameOf)
{
    if (NeverInHistory(id))
        return std::nullopt;
    // Id 42 becomes 4 before the name is looked up, so both the text and the stored id are those
    // of command 4.
    const int shown = id >= kFirstRecentFile && id <= kLastRecentFile ? kOpenLastFile : id;
    const juce::String name = displayNameOf(shown);
    if (name.isEmpty())
        return std::nullopt;
    return HistoryLine{"//" + name, shown};
}

juce::juce_wchar TypedCharacter(juce::juce_wchar textCharacter)
{
    return textCharacter >= 32 && textCharacter <= 127 ? textCharacter : 0;
}

} // namespace KeyRules

int KeyRules::ModifierFlagsOfXMask(unsigned int mask)
{
    // X.h: ShiftMask (1 << 0), LockMask (1 << 1), ControlMask (1 << 2),
    // Mod1Mask (1 << 3).
    constexpr unsigned int kXShift = 1u << 0, kXControl = 1u << 2, kXMod1 = 1u << 3;
    // Shift with Caps Lock, mask 0x3, gives 1; Shift, Control and Mod1, mask 0xD, give 7.
    int flags = 0;
    if ((mask & kXShift) != 0)
        flags |= JuceLinuxKey::kShiftModifier;
    if ((mask & kXControl) != 0)
        flags |= JuceLinuxKey::kCtrlModifier;
    if ((mask & kXMod1) != 0)
        flags |= JuceLinuxKey::kAltModifier;
    return flags;
}
