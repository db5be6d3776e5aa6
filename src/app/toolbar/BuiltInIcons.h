#pragma once
// The vector icons of the built-in toolbar buttons, one per command id, in
// the framework's path stream format for DrawButtonImage.
#include <juce_gui_basics/juce_gui_basics.h>

namespace BuiltInIcons {

// The icon of a built-in button's command id; null for any other id.
const juce::MemoryBlock* Find(int commandId);

// The icon's colour: red for the emergency stop, else the given text colour.
juce::Colour ColourOf(int commandId, juce::Colour textColour);

} // namespace BuiltInIcons
