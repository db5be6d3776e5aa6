#pragma once
// Where a command button image puts its icon and its text. The icon is a
// path placed by an affine transform (JUCE's AffineTransform layout: x' =
// m00 x + m01 y + m02, y' = m10 x + m11 y + m12); the text is cut from its
// end until it fits.
#include <juce_core/juce_core.h>

#include <functional>

namespace ButtonImageRules {

struct Affine {
    float m00 = 1, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 1, m12 = 0;

    float MapX(float x, float y) const { return m00 * x + m01 * y + m02; }
    float MapY(float x, float y) const { return m10 * x + m11 * y + m12; }
};

// The transform that scales an icon whose path box is (x0, y0, pw, ph) by
// scale, turns it by angle (radians) about its own centre and centres the
// scaled box in a width x height image, shifted by the offsets.
Affine IconTransform(float x0, float y0, float pw, float ph, int width, int height, int offsetX, int offsetY,
                     float scale, float angle);

// Whether the transform and the box it maps stay within sane pixel bounds
// (finite, inside +-1e6), so that the icon can be drawn at all.
bool IconTransformUsable(const Affine& t, float x0, float y0, float pw, float ph);

// The text shown on an image width pixels wide: characters removed from its
// end while its width (rounded) is at least the image width; "..." when no
// character is left. An empty text stays empty.
juce::String FitButtonText(const juce::String& text, int imageWidth,
                           const std::function<int(const juce::String&)>& widthOf);

// Left end and baseline of the text line.
int ButtonTextX(int imageWidth, int textWidth);
int ButtonTextBaseline(int imageHeight);

} // namespace ButtonImageRules
