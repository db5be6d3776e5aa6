#pragma once
// Whether the X display the program runs on offers GLX. JUCE's OpenGL
// context on Linux does not survive a display without it, so the 3D view
// asks first and stays empty with a message instead.

// True when the display has the GLX extension, or when there is no X
// display to ask (the context then fails in its own, harmless way).
bool DisplayOffersGlx();
