/*
 * Works out where a button image puts its icon and its text, as free functions without state.
 * IconTransform chains the Affine helpers, where Rotated, Translated and Scaled act after the
 * transform passed in, and IconTransformUsable checks such a result before drawing. ButtonTextX
 * needs the width of the text FitButtonText left.
 */
#include "kit/look/rules/ButtonImageRules.h"

#include <cmath>

namespace ButtonImageRules {

namespace {

Affine Translation(float dx, float dy)
{
    Affine t;
    t.m02 = dx;
    t.m12 = dy;
    return t;
}

// t followed by a rotation about the origin.
Affine Rotated(const Affine& t, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Affine r;
    r.m00 = c * t.m00 - s * t.m10;
    r.m01 = c * t.m01 - s * t.m11;
    r.m02 = c * t.m02 - s * t.m12;
    r.m10 = s * t.m00 + c * t.m10;
    r.m11 = s * t.m01 + c * t.m11;
    r.m12 = s * t.m02 + c * t.m12;
    return r;
}

Affine Translated(Affine t, float dx, float dy)
{
    t.m02 += dx;
    t.m12 += dy;
    return t;
}

Affine Scaled(Affine t, float factor)
{
    t.m00 *= factor;
    t.m01 *= factor;
    t.m02 *= factor;
    t.m10 *= factor;
    t.m11 *= factor;
    t.m12 *= factor;
    return t;
}

bool Sane(float v)
{
    return std::isfinite(v) && std::fabs(v) <= 1.0e6f;
}

} // namespace

Affine IconTransform(float x0, float y0, float pw, float ph, int width, int height, int offsetX, int offsetY,
                     float scale, float angle)
{
    Affine t = Translation(-x0, -y0);
    // The turn happens with the box centre at the origin; adding half the size puts the centre
    // back at (pw / 2, ph / 2).
    if (angle != 0.0f)
        t = Translated(Rotated(Translation(-x0 - pw / 2.0f, -y0 - ph / 2.0f), angle), pw / 2.0f, ph / 2.0f);

    Affine placed = Scaled(t, scale);
    // Replaces the translation left by Scaled. With x0 5, pw 10, scale 2, width 50 and offsetX 3
    // it is 15 + 3 - 10 = 8, so the left edge lands on 2 * 5 + 8 = 18.
    placed.m02 = (static_cast<float>(width) - pw * scale) / 2.0f + static_cast<float>(offsetX) + t.m02 * scale;
    placed.m12 = (static_cast<float>(height) - ph * scale) / 2.0f + static_cast<float>(offsetY) + t.m12 * scale;
    return placed;
}

bool IconTransformUsable(const Affine& t, float x0, float y0, float pw, float ph)
{
    const float m[] = {t.m00, t.m01, t.m02, t.m10, t.m11, t.m12};
    for (float v : m)
        if (!std::isfinite(v))
            return false;
    const float xs[] = {x0, x0 + pw};
    const float ys[] = {y0, y0 + ph};
    // The corners are enough: an affine map keeps the rest of the box between them.
    for (float x : xs)
        for (float y : ys)
            if (!Sane(x) || !Sane(y) || !Sane(t.MapX(x, y)) || !Sane(t.MapY(x, y)))
                return false;
    return true;
}

juce::String FitButtonText(const juce::String& text, int imageWidth,
                           const std::function<int(const juce::String&)>& widthOf)
{
    juce::String shown = text;
    if (shown.isEmpty())
        return shown;
    while (widthOf(shown) >= imageWidth) {
        shown = shown.dropLastCharacters(1);
        if (shown.isEmpty())
            return "...";
    }
    return shown;
}

int ButtonTextX(int imageWidth, int textWidth)
{
    // Negative when the text is wider than the image, as "..." can be, since FitButtonText does
    // not measure it.
    return (imageWidth - textWidth) / 2;
}

int ButtonTextBaseline(int imageHeight)
{
    return imageHeight / 2 + 6;
}

} // namespace ButtonImageRules
