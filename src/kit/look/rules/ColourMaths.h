#pragma once
// Colour arithmetic of the palette and the look-and-feel on plain ARGB
// values (alpha in the top byte). Where a function does what a JUCE Colour
// operation does, it gives the same result to the bit, so that the rules can
// be tested without the graphics module.
#include <cstdint>

namespace ColourMaths {

constexpr uint8_t Alpha(uint32_t argb) { return static_cast<uint8_t>(argb >> 24); }
constexpr uint8_t Red(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
constexpr uint8_t Green(uint32_t argb) { return static_cast<uint8_t>(argb >> 8); }
constexpr uint8_t Blue(uint32_t argb) { return static_cast<uint8_t>(argb); }

constexpr uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | uint32_t{b};
}

constexpr uint32_t WithAlpha(uint32_t argb, uint8_t alpha) { return (argb & 0x00ffffffu) | (uint32_t{alpha} << 24); }

// The single-precision factors of the custom palette's shades.
inline constexpr float kInverse1_9 = 1.0f / 1.9f;   // 0.5263158
inline constexpr float kInverse1_5 = 1.0f / 1.5f;   // 0.6666667
inline constexpr float kInverse1_12 = 1.0f / 1.12f; // 0.89285713
inline constexpr float kInverse1_15 = 1.0f / 1.15f; // 0.8695652

// Each colour channel x becomes x * inverse, truncated toward zero; alpha kept.
uint32_t Darker(uint32_t argb, float inverse);
// Each colour channel x becomes 255 - (255 - x) * inverse, truncated; alpha kept.
uint32_t Lighter(uint32_t argb, float inverse);

// 0.59 green + 0.30 red + 0.11 blue, channels 0..255, in double precision.
double TextBrightness(uint32_t argb);
// The custom palette's text colour for a base colour: the dark text of set 2
// on a bright base (TextBrightness above 128), else the light text of set 0.
uint32_t CustomTextColour(uint32_t base);

// sqrt(0.241 r^2 + 0.691 g^2 + 0.068 b^2) with channels 0..1, in single
// precision (Colour::getPerceivedBrightness).
float PerceivedBrightness(uint32_t argb);

// src painted over dest (Colour::overlaidWith).
uint32_t OverlaidWith(uint32_t dest, uint32_t src);
// Overlaid with black at that alpha when perceived brightness is at least
// 0.5, else with white (Colour::contrasting(float)). Amount outside 0..1 is
// limited to it.
uint32_t Contrasting(uint32_t argb, float amount);
// A float alpha 0..1 as a byte: rounded (halves to even), limited to 0..255.
uint8_t AlphaByte(float alpha);
// Alpha multiplied by a factor, rounded (halves to even), at most 255
// (Colour::withMultipliedAlpha).
uint32_t WithMultipliedAlpha(uint32_t argb, float factor);

// The brightness level of a title-bar button: 0.1 when disabled, 1.0 while
// pressed, 0.8 under the mouse, 0.4 otherwise.
float TitleButtonLevel(bool enabled, bool mouseOver, bool pressed);
// The button's own colour moved toward the title bar's: with f = 1 / (2 -
// level), on a bright title (perceived brightness above 0.5) each channel x
// becomes 255 - (255 - x) * f, on a dark one x * f, truncated; alpha kept.
uint32_t TitleButtonColour(uint32_t buttonColour, uint32_t titleColour, float level);

} // namespace ColourMaths
