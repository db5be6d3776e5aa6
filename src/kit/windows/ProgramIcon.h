#pragma once
// The program's logo: one outline (non-zero winding) that the window icon,
// the splash screen and the about window draw at any size and colour.
#include <juce_gui_basics/juce_gui_basics.h>

// The logo outline in the framework's path stream format.
const juce::MemoryBlock& LogoPathData();

// A size x size ARGB image, transparent but for the logo filled with colour:
// the outline mirrored vertically, then fitted into the square keeping its
// proportions, centred.
juce::Image RenderDrawableIcon(int size, juce::Colour colour);

// The title-bar icon: the logo at displayMenuSize * 0.75 pixels in the
// active title colour made contrasting (black or white at 0.4 over it).
juce::Image TitleBarIcon();
