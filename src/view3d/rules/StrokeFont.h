#pragma once
// The 3D view's built-in stroke font: each character is a handful of straight
// segments on a lattice of 4 by 6 units (u = size / 6), centred on its
// origin, emitted as pairs of coloured vertices for one GL_LINES object.
// Characters outside the set (lower case included) are a small square.
#include "view3d/rules/SceneGeometry.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Scene {

// Appends the segments of character c (two vertices each).
void AddStrokeGlyph(juce::juce_wchar c, float size, const Vec3f& origin, uint32_t argb,
                    std::vector<ColouredVertex>& vertices);

// The vertices of a whole text centred on position (the first character's
// origin at position.x - (n - 1) x size / 2); empty for an empty text.
std::vector<ColouredVertex> StrokeTextVertices(const juce::String& text, const Vec3f& position, float size,
                                               uint32_t argb);

} // namespace Scene
