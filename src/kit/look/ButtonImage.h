#pragma once
// The pictures of toolbar, panel and jog buttons, rendered at run time: a
// vector icon (a path in JUCE's binary path format) or, for commands without
// one, a short bold text; optionally over a background picture, with a
// highlight frame and fill for the toggled or pressed state. Each call makes
// one picture; normal, toggled and other state images are separate calls.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A width x height image (each limited to 1..4096): the background image
// scaled into (3, 3, w - 6, h - 6) when it is valid; with fill the highlight
// colour at alpha 0x3F in a rounded square, with outline a 2-pixel frame of
// it; then the icon (pathData, pathDataSize bytes) scaled by scale, turned
// by angle (radians) about its centre and centred, shifted by the offsets;
// without path data the text, cut from its end until it fits ("..." when
// not even one character does), bold 22 high, centred. An icon whose scaled
// path is not finite or far beyond the image is left out.
std::unique_ptr<juce::Drawable> DrawButtonImage(int width, int height, int offsetX, int offsetY, float scale,
                                                float angle, const juce::Image& background, const void* pathData,
                                                int pathDataSize, juce::Colour iconColour, bool outline, bool fill,
                                                juce::Colour highlightColour, const juce::String& text);

// A size x size icon without background, offsets, rotation, fill or text; the
// frame (when outline is set) in the icon's colour.
std::unique_ptr<juce::Drawable> DrawButtonImageSimple(int size, float scale, const void* pathData, int pathDataSize,
                                                      juce::Colour colour, bool outline);

// DrawButtonImage without its background image.
std::unique_ptr<juce::Drawable> DrawButtonImageNoBackground(int width, int height, int offsetX, int offsetY,
                                                            float scale, float angle, const juce::Image& background,
                                                            const void* pathData, int pathDataSize,
                                                            juce::Colour iconColour, bool outline, bool fill,
                                                            juce::Colour highlightColour, const juce::String& text);
