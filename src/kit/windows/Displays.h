#pragma once
// The displays of the desktop as the placement rules take them.
#include "kit/windows/rules/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace ShellDisplays {

// The user areas of the displays now connected, the primary one first;
// empty without displays.
WindowPlacement::Displays UserAreas();

inline juce::Rectangle<int> ToJuce(const KitRect& r) { return {r.x, r.y, std::max(0, r.w), std::max(0, r.h)}; }
inline KitRect FromJuce(const juce::Rectangle<int>& r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }

} // namespace ShellDisplays
