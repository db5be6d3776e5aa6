/*
 * Does the colour arithmetic on packed ARGB integers, without state. Darker and Lighter work
 * channel by channel and serve both the custom palette and the title buttons; PerceivedBrightness
 * decides the direction for Contrasting and TitleButtonColour. The truncation, rounding and shifts
 * are part of the result, since the values must match JUCE's to the bit.
 */
#include "kit/look/rules/ColourMaths.h"

#include <algorithm>
#include <cmath>

namespace ColourMaths {

namespace {

uint8_t DarkerChannel(uint8_t x, float inverse)
{
    return static_cast<uint8_t>(std::clamp(static_cast<float>(x) * inverse, 0.0f, 255.0f));
}

uint8_t LighterChannel(uint8_t x, float inverse)
{
    // Shrinks the distance to white: 83 with factor 1 / 1.12 gives 255 - 172 * 0.893 = 101.4,
    // stored as 101. White stays white.
    return static_cast<uint8_t>(std::clamp(255.0f - (255.0f - static_cast<float>(x)) * inverse, 0.0f, 255.0f));
}

float Square(float x)
{
    return x * x;
}

} // namespace

uint32_t Darker(uint32_t argb, float inverse)
{
    return Argb(Alpha(argb), DarkerChannel(Red(argb), inverse), DarkerChannel(Green(argb), inverse),
                DarkerChannel(Blue(argb), inverse));
}

uint32_t Lighter(uint32_t argb, float inverse)
{
    return Argb(Alpha(argb), LighterChannel(Red(argb), inverse), LighterChannel(Green(argb), inverse),
                LighterChannel(Blue(argb), inverse));
}

double TextBrightness(uint32_t argb)
{
    return 0.59 * Green(argb) + 0.30 * Red(argb) + 0.11 * Blue(argb);
}

uint32_t CustomTextColour(uint32_t base)
{
    return TextBrightness(base) > 128.0 ? 0xFF343434u : 0xFFC8C8C8u;
}

float PerceivedBrightness(uint32_t argb)
{
    const float r = static_cast<float>(Red(argb)) / 255.0f;
    const float g = static_cast<float>(Green(argb)) / 255.0f;
    const float b = static_cast<float>(Blue(argb)) / 255.0f;
    return std::sqrt(0.241f * Square(r) + 0.691f * Square(g) + 0.068f * Square(b));
}

uint32_t OverlaidWith(uint32_t dest, uint32_t src)
{
    const int destAlpha = Alpha(dest);
    // A fully transparent destination contributes nothing, so the source is returned with its own
    // alpha.
    if (destAlpha <= 0)
        return src;
    const int invA = 0xff - static_cast<int>(Alpha(src));
    const int resA = 0xff - (((0xff - destAlpha) * invA) >> 8);
    if (resA <= 0)
        return dest;
    // The destination's share of the mix, 0 to 255. Black at alpha 128 over opaque white gives
    // invA 127, resA 255 and da 127, and each channel becomes (255 * 127) >> 8 = 126.
    const int da = (invA * destAlpha) / resA;
    const auto mix = [da](int d, int s) { return static_cast<uint8_t>(s + (((d - s) * da) >> 8)); };
    return Argb(static_cast<uint8_t>(resA), mix(Red(dest), Red(src)), mix(Green(dest), Green(src)),
                mix(Blue(dest), Blue(src)));
}

uint8_t AlphaByte(float alpha)
{
    // Written as a negated comparison so that NaN also ends here and never reaches the cast.
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    // Halves to even, as JUCE's roundToInt.
    return static_cast<uint8_t>(std::nearbyint(alpha * 255.0f));
}

uint32_t Contrasting(uint32_t argb, float amount)
{
    const uint32_t overlay = PerceivedBrightness(argb) >= 0.5f ? 0xFF000000u : 0xFFFFFFFFu;
    return OverlaidWith(argb, WithAlpha(overlay, AlphaByte(amount)));
}

uint32_t WithMultipliedAlpha(uint32_t argb, float factor)
{
    const float scaled = std::isfinite(factor) ? std::max(0.0f, factor) * static_cast<float>(Alpha(argb)) : 0.0f;
    // Limited before the cast, because converting a float beyond the byte's range is undefined.
    // Alpha 255 times 0.5 is 127.5 and rounds to 128.
    return WithAlpha(argb, static_cast<uint8_t>(std::nearbyint(std::min(scaled, 255.0f))));
}

float TitleButtonLevel(bool enabled, bool mouseOver, bool pressed)
{
    // The order sets the priority: disabled wins over pressed, and pressed over the mouse.
    if (!enabled)
        return 0.1f;
    if (pressed)
        return 1.0f;
    return mouseOver ? 0.8f : 0.4f;
}

uint32_t TitleButtonColour(uint32_t buttonColour, uint32_t titleColour, float level)
{
    // The clamp keeps the divisor between 1 and 2. Level 0.4 gives f = 0.625, while level 1 gives
    // f = 1 and leaves the colour unchanged.
    const float f = 1.0f / (2.0f - std::clamp(level, 0.0f, 1.0f));
    if (PerceivedBrightness(titleColour) > 0.5f)
        return Lighter(buttonColour, f);
    return Darker(buttonColour, f);
}

} // namespace ColourMaths
