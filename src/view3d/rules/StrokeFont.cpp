/*
 * Turns text into vertex pairs for line drawing. StrokeTextVertices gives each character an origin
 * and calls AddStrokeGlyph, which finds the strokes through StrokesOf in the table held by Glyphs,
 * scales them by size / 6 and appends two coloured vertices per stroke. The plus sign bypasses the
 * table because one of its strokes has an offset that does not scale with size. Only constant
 * stroke data is kept between calls, and glyphs are appended without clearing, so one vector
 * collects the whole text.
 */
#include "view3d/rules/StrokeFont.h"

#include <cstring>

namespace Scene {

namespace {

// A segment in lattice units.
struct Stroke {
    signed char x0, y0, x1, y1;
};

// The strokes of every glyph but "+" (which has an absolute offset).
struct Glyph {
    char c;
    std::vector<Stroke> strokes;
};

// Built once, on the first call, and not changed afterwards, so the references StrokesOf hands out
// stay valid until the program ends. Coordinates run from -2 to 2 across and -3 to 3 up; with u =
// size / 6 a glyph of full height is exactly size tall.
const std::vector<Glyph>& Glyphs()
{
    static const std::vector<Glyph> glyphs = {
        {'0', {{-2, -2, -1, -3}, {-1, -3, 1, -3}, {1, -3, 2, -2}, {2, -2, 2, 2}, {2, 2, 1, 3}, {1, 3, -1, 3},
               {-1, 3, -2, 2}, {-2, 2, -2, -2}}},
        {'1', {{-1, 2, 0, 3}, {0, 3, 0, -3}, {-1, -3, 1, -3}}},
        {'2', {{-2, 2, -1, 3}, {-1, 3, 1, 3}, {1, 3, 2, 2}, {2, 2, 2, 1}, {2, 1, -2, -3}, {-2, -3, 2, -3}}},
        {'3', {{-2, 2, -1, 3}, {-1, 3, 1, 3}, {1, 3, 2, 2}, {2, 2, 2, 1}, {2, 1, 1, 0}, {1, 0, -1, 0},
               {1, 0, 2, -1}, {2, -1, 2, -2}, {2, -2, 1, -3}, {1, -3, -1, -3}, {-1, -3, -2, -2}}},
        {'4', {{1, -3, 1, 3}, {1, 3, -2, -1}, {-2, -1, 2, -1}}},
        {'5', {{2, 3, -2, 3}, {-2, 3, -2, 0}, {-2, 0, 1, 0}, {1, 0, 2, -1}, {2, -1, 2, -2}, {2, -2, 1, -3},
               {1, -3, -1, -3}, {-1, -3, -2, -2}}},
        {'6', {{2, 2, 1, 3}, {1, 3, -1, 3}, {-1, 3, -2, 2}, {-2, 2, -2, -2}, {-2, -2, -1, -3}, {-1, -3, 1, -3},
               {1, -3, 2, -2}, {2, -2, 2, -1}, {2, -1, 1, 0}, {1, 0, -2, 0}}},
        {'7', {{-2, 3, 2, 3}, {2, 3, 2, 2}, {2, 2, -1, -3}}},
        {'8', {{-1, 0, -2, 1}, {-2, 1, -2, 2}, {-2, 2, -1, 3}, {-1, 3, 1, 3}, {1, 3, 2, 2}, {2, 2, 2, 1},
               {2, 1, 1, 0}, {1, 0, -1, 0}, {-1, 0, -2, -1}, {-2, -1, -2, -2}, {-2, -2, -1, -3}, {-1, -3, 1, -3},
               {1, -3, 2, -2}, {2, -2, 2, -1}, {2, -1, 1, 0}}},
        {'9', {{-2, -2, -1, -3}, {-1, -3, 1, -3}, {1, -3, 2, -2}, {2, -2, 2, 2}, {2, 2, 1, 3}, {1, 3, -1, 3},
               {-1, 3, -2, 2}, {-2, 2, -2, 1}, {-2, 1, -1, 0}, {-1, 0, 2, 0}}},
        {'A', {{-2, -3, -2, 1}, {-2, 1, 0, 3}, {0, 3, 2, 1}, {2, 1, 2, -3}, {-2, 0, 2, 0}}},
        {'B', {{-2, -3, -2, 3}, {-2, 3, 1, 3}, {1, 3, 2, 2}, {2, 2, 2, 1}, {2, 1, 1, 0}, {-2, 0, 1, 0},
               {1, 0, 2, -1}, {2, -1, 2, -2}, {2, -2, 1, -3}, {1, -3, -2, -3}}},
        {'C', {{2, 2, 1, 3}, {1, 3, -1, 3}, {-1, 3, -2, 2}, {-2, 2, -2, -2}, {-2, -2, -1, -3}, {-1, -3, 1, -3},
               {1, -3, 2, -2}}},
        {'G', {{2, 2, 1, 3}, {1, 3, -1, 3}, {-1, 3, -2, 2}, {-2, 2, -2, -2}, {-2, -2, -1, -3}, {-1, -3, 1, -3},
               {1, -3, 2, -2}, {2, -2, 2, 0}, {2, 0, 0, 0}}},
        {'L', {{-2, 3, -2, -3}, {-2, -3, 2, -3}}},
        {'P', {{-2, -3, -2, 3}, {-2, 3, 1, 3}, {1, 3, 2, 2}, {2, 2, 2, 1}, {2, 1, 1, 0}, {1, 0, -2, 0}}},
        {'S', {{2, 2, 1, 3}, {1, 3, -1, 3}, {-1, 3, -2, 2}, {-2, 2, -2, 1}, {-2, 1, -1, 0}, {-1, 0, 1, 0},
               {1, 0, 2, -1}, {2, -1, 2, -2}, {2, -2, 1, -3}, {1, -3, -1, -3}, {-1, -3, -2, -2}}},
        {'T', {{0, 3, 0, -3}, {-2, 3, 2, 3}}},
        {'U', {{-2, 3, -2, -2}, {-2, -2, -1, -3}, {-1, -3, 1, -3}, {1, -3, 2, -2}, {2, -2, 2, 3}}},
        {'V', {{-2, 3, -2, 0}, {-2, 0, 0, -3}, {0, -3, 2, 0}, {2, 0, 2, 3}}},
        {'W', {{-2, 3, -2, 0}, {-2, 0, -1, -3}, {-1, -3, 0, 0}, {0, 0, 1, -3}, {1, -3, 2, 0}, {2, 0, 2, 3}}},
        {'X', {{-2, -3, 2, 3}, {2, -3, -2, 3}}},
        {'Y', {{0, -3, 0, 0}, {0, 0, -2, 2}, {-2, 2, -2, 3}, {0, 0, 2, 2}, {2, 2, 2, 3}}},
        {'Z', {{-2, 3, 2, 3}, {2, 3, 2, 2}, {2, 2, -2, -2}, {-2, -2, -2, -3}, {-2, -3, 2, -3}}},
        {'*', {{-1, -1, 1, 1}, {1, -1, -1, 1}}},
    };
    return glyphs;
}

const std::vector<Stroke> kDefaultGlyph = {{-1, -1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {-1, 1, -1, -1}};

// Searches the table in order for an exact match. A space, a minus or a lower-case letter finds
// nothing and gets the default square, 2 by 2 units around the origin.
const std::vector<Stroke>& StrokesOf(juce::juce_wchar c)
{
    for (const Glyph& glyph : Glyphs())
        if (static_cast<juce::juce_wchar>(glyph.c) == c)
            return glyph.strokes;
    return kDefaultGlyph;
}

} // namespace

void AddStrokeGlyph(juce::juce_wchar c, float size, const Vec3f& origin, uint32_t argb,
                    std::vector<ColouredVertex>& vertices)
{
    // With size 12, u is 2: the character 1 yields six vertices, and its first stroke (-1, 2) to
    // (0, 3) runs from origin + (-2, 4) to origin + (0, 6). z stays that of the origin.
    const float u = size / 6.0f;
    auto at = [&](float i, float j) { return MakeVertex({origin.x + i * u, origin.y + j * u, origin.z}, argb); };
    if (c == '+') {
        // The horizontal stroke lies a fixed 0.01 above the origin line.
        vertices.push_back(MakeVertex({origin.x - u, origin.y + 0.01f, origin.z}, argb));
        vertices.push_back(MakeVertex({origin.x + u, origin.y + 0.01f, origin.z}, argb));
        vertices.push_back(at(0, -1));
        vertices.push_back(at(0, 1));
        return;
    }
    for (const Stroke& s : StrokesOf(c)) {
        vertices.push_back(at(s.x0, s.y0));
        vertices.push_back(at(s.x1, s.y1));
    }
}

std::vector<ColouredVertex> StrokeTextVertices(const juce::String& text, const Vec3f& position, float size,
                                               uint32_t argb)
{
    std::vector<ColouredVertex> vertices;
    // Counts characters, not bytes, which matches the index in text[i].
    const int n = text.length();
    if (n == 0)
        return vertices;
    // Origins are size apart, which is 6 units, while a glyph is at most 4 wide, so at least 2
    // units stay free between neighbours. Three characters of size 6 around x = 0 get the origins
    // -6, 0 and 6; two get -3 and 3.
    Vec3f origin{position.x - static_cast<float>(n - 1) * size / 2.0f, position.y, position.z};
    for (int i = 0; i < n; ++i, origin.x += size)
        AddStrokeGlyph(text[i], size, origin, argb, vertices);
    return vertices;
}

} // namespace Scene
