#pragma once
// What the main window's keys and commands do besides running a command:
// the JUCE keys whose held state makes a binding's key held, what a command
// that ran writes into the MDI history, and which typed characters go into
// the MDI line.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace KeyRules {

// The JUCE key codes (juce::KeyPress::isKeyCurrentlyDown) any of which
// makes the key of a binding held, modifiers left aside: the key itself;
// for a character the number pad also types ('0'..'9', '*', '+', '-', '.',
// '/'), that keypad key; for ';' and ':', and for '/' and '?', the other
// character of the same US-layout key; for '+' the '=' key it is on. Empty
// for a binding with no JUCE key.
std::vector<int> KeyStateCodes(int64_t binding);

// The MDI history line a command that ran leaves behind.
struct HistoryLine {
    juce::String text; // "//" + the display name
    int id = 0;
};

// Nothing for the MDI and jog commands (200 .. 203, 1145 .. 1201); the
// recent-file commands (5 .. 105) leave "File/Open Last File" (4) instead.
// displayNameOf gives a command's display name (empty outside the table:
// nothing then).
std::optional<HistoryLine> HistoryLineFor(int id, const std::function<juce::String(int id)>& displayNameOf);

// The character an unused key types into the MDI line: 32 .. 127, else 0.
juce::juce_wchar TypedCharacter(juce::juce_wchar textCharacter);

// The keyboard modifier flags (1 Shift, 2 Ctrl, 4 Alt) of an X pointer
// query's key-and-button mask (X's ShiftMask, ControlMask and Mod1Mask, the
// Alt key's usual modifier); lock keys, other modifiers and buttons are left
// out.
int ModifierFlagsOfXMask(unsigned int mask);

// Keys the jog poll handles: a press of one runs nothing.
inline bool IsJogKeyCommand(int id) { return id >= 1146 && id <= 1189; }

} // namespace KeyRules
