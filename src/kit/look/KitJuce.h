#pragma once
// The plain rectangles and transforms of the look and widget rules as JUCE's.
#include "kit/look/rules/ButtonImageRules.h"
#include "kit/look/rules/LookMetrics.h"

#include <juce_graphics/juce_graphics.h>

inline juce::Rectangle<int> ToJuceRect(const KitRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

inline juce::Rectangle<float> ToJuceRect(const KitRectF& r)
{
    return {r.x, r.y, r.w, r.h};
}

inline juce::AffineTransform ToJuceTransform(const ButtonImageRules::Affine& t)
{
    return {t.m00, t.m01, t.m02, t.m10, t.m11, t.m12};
}
