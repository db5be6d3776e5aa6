#pragma once
// Texts shown to the user for durations and key bindings.
#include "platform/KeyCodes.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// Run-time display: "1:02:05" from an hour on, "02:05" from a minute on,
// "5.3s" below a minute (tenths cut, not rounded), "0.0" when the magnitude
// is below 0.001, with a leading "-" for negative values. NaN and the
// infinities give "0.0".
juce::String FormatDuration(double seconds);

// Shortcut text of a binding (low 32 bits the key code as stored in
// "Keys.txt": extended keys carry 0x10000, media keys 0x30000; high 32 bits
// the modifier flags): "Shift+", "Ctrl+", "Alt+" in that order, then the
// key's name, for example "Ctrl+Alt+PageUp", "F3", "NUM0"; "/" for the
// slash key whatever the modifiers; "" for 0; "#" and the hexadecimal code
// for a key without a name.
juce::String KeyPressToText(std::int64_t key);
