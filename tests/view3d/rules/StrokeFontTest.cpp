// The stroke font: glyph vertices on the lattice and text centring.
#include "view3d/rules/StrokeFont.h"

#include <gtest/gtest.h>

using namespace Scene;

TEST(StrokeFont, XAtSizeSixIsTwoDiagonals)
{
    // At size 6 the glyph reaches a third of the size sideways and half of it up and down, hence
    // corners at 2 and 3. Vertices pair up into strokes: 0 with 1, 2 with 3.
    const std::vector<ColouredVertex> v = StrokeTextVertices("X", {0, 0, 0}, 6, 0xff00ff00u);
    ASSERT_EQ(v.size(), 4u);
    const float expected[4][2] = {{-2, -3}, {2, 3}, {2, -3}, {-2, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].x, expected[i][0]);
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].y, expected[i][1]);
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].z, 0.0f);
        EXPECT_EQ(v[static_cast<size_t>(i)].g, 0xff);
    }
}

TEST(StrokeFont, TwelveIsCentredOnItsPosition)
{
    std::vector<ColouredVertex> one, two;
    // Characters advance by the full size, so two of them span 12 and their centres fall at -3 and
    // 3.
    AddStrokeGlyph('1', 6, {-3, 0, 0}, 0xffffffffu, one);
    AddStrokeGlyph('2', 6, {3, 0, 0}, 0xffffffffu, two);
    std::vector<ColouredVertex> expected = one;
    expected.insert(expected.end(), two.begin(), two.end());
    const std::vector<ColouredVertex> text = StrokeTextVertices("12", {0, 0, 0}, 6, 0xffffffffu);
    // Stops the test on a mismatch, as the loop indexes both lists by the same count.
    ASSERT_EQ(text.size(), expected.size());
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_FLOAT_EQ(text[i].x, expected[i].x);
    // "1" is centred at -3: its stem is at x = -3.
    EXPECT_FLOAT_EQ(text[2].x, -3.0f);
    // A single character is centred on the position.
    const std::vector<ColouredVertex> single = StrokeTextVertices("T", {10, 5, 1}, 6, 0xffffffffu);
    EXPECT_FLOAT_EQ(single[0].x, 10.0f);
}

TEST(StrokeFont, LowerCaseAndUnknownCharactersAreTheSquare)
{
    const std::vector<ColouredVertex> x = StrokeTextVertices("x", {0, 0, 0}, 6, 0xffffffffu);
    // Four sides with two vertices each; a capital X has only four vertices.
    ASSERT_EQ(x.size(), 8u);
    EXPECT_FLOAT_EQ(x[0].x, -1.0f);
    EXPECT_FLOAT_EQ(x[0].y, -1.0f);
    EXPECT_EQ(StrokeTextVertices("?", {0, 0, 0}, 6, 0xffffffffu).size(), 8u);
    // Empty text yields nothing, not even the fallback square.
    EXPECT_TRUE(StrokeTextVertices("", {0, 0, 0}, 6, 0xffffffffu).empty());
}

TEST(StrokeFont, PlusKeepsItsBarJustAboveTheOrigin)
{
    const std::vector<ColouredVertex> v = StrokeTextVertices("+", {0, 0, 0}, 600, 0xffffffffu);
    ASSERT_EQ(v.size(), 4u);
    // The bar's pair comes first, then the upright's, which reaches a sixth of 600 either way.
    EXPECT_FLOAT_EQ(v[0].y, 0.01f);
    EXPECT_FLOAT_EQ(v[1].y, 0.01f);
    EXPECT_FLOAT_EQ(v[2].y, -100.0f);
    EXPECT_FLOAT_EQ(v[3].y, 100.0f);
}

TEST(StrokeFont, EveryGlyphStaysInsideItsBox)
{
    const juce::String set = "*+0123456789ABCGLPSTUVWXYZ";
    for (int i = 0; i < set.length(); ++i) {
        std::vector<ColouredVertex> v;
        AddStrokeGlyph(set[i], 6, {0, 0, 0}, 0xffffffffu, v);
        ASSERT_FALSE(v.empty()) << set[i];
        // An odd count would leave a stroke without its end point.
        ASSERT_EQ(v.size() % 2, 0u);
        for (const ColouredVertex& p : v) {
            // The limits are inclusive, since X touches them at its corners.
            EXPECT_LE(std::abs(p.x), 2.0f) << set[i];
            EXPECT_LE(std::abs(p.y), 3.0f) << set[i];
        }
        // None of them is the fallback square.
        std::vector<ColouredVertex> square;
        AddStrokeGlyph('?', 6, {0, 0, 0}, 0xffffffffu, square);
        // Starting from the size comparison keeps the loop from reading past the end of the square
        // when the counts differ.
        bool same = v.size() == square.size();
        for (size_t k = 0; same && k < v.size(); ++k)
            same = v[k].x == square[k].x && v[k].y == square[k].y;
        EXPECT_FALSE(same) << juce::String::charToString(set[i]);
    }
}
