// The palette's colour arithmetic against JUCE's own Colour operations.
#include "kit/look/rules/ColourMaths.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Returns 12 chosen colours, among them greys, primaries and nearly or fully transparent values,
// followed by 400 random ones. The random integers fill all 32 bits, so alpha varies too. The
// fixed seed gives each test the same 412 colours.
std::vector<uint32_t> SampleColours()
{
    std::vector<uint32_t> colours = {0xFF136C74, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF535353, 0xFFE6E6E6,
                                     0x00000000, 0x7F102030, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x01FFFFFF};
    juce::Random random(7);
    for (int i = 0; i < 400; ++i)
        colours.push_back(static_cast<uint32_t>(random.nextInt()));
    return colours;
}

TEST(ColourMathsAgainstJuce, PerceivedBrightness)
{
    // Compared exactly, without a tolerance, so the arithmetic has to give the same float as JUCE.
    for (uint32_t c : SampleColours())
        EXPECT_EQ(ColourMaths::PerceivedBrightness(c), juce::Colour(c).getPerceivedBrightness()) << std::hex << c;
}

TEST(ColourMathsAgainstJuce, OverlayContrastAndAlpha)
{
    const std::vector<uint32_t> colours = SampleColours();
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t a = colours[i];
        // Pairs each colour with another one. 7 shares no factor with 412, so each colour serves
        // as the overlay exactly once, and 6 * i + 3 is odd, so no index meets itself. For
        // example, i = 0 takes entry 3 and i = 59 wraps round to 416 - 412 = 4. Changing the
        // number of samples can break both properties.
        const uint32_t b = colours[(i * 7 + 3) % colours.size()];
        EXPECT_EQ(ColourMaths::OverlaidWith(a, b), juce::Colour(a).overlaidWith(juce::Colour(b)).getARGB())
            << std::hex << a << " " << b;
        for (float amount : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1.0f})
            EXPECT_EQ(ColourMaths::Contrasting(a, amount), juce::Colour(a).contrasting(amount).getARGB())
                << std::hex << a << " " << amount;
        // The factor 2 goes beyond the range of alpha: 0xFF would become 510 and has to be limited
        // as JUCE does it, while 0x7F becomes 254 and still fits.
        for (float factor : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f})
            EXPECT_EQ(ColourMaths::WithMultipliedAlpha(a, factor), juce::Colour(a).withMultipliedAlpha(factor).getARGB())
                << std::hex << a << " " << factor;
    }
}

// Multiplying every channel by 1/k scales the HSB brightness by 1/k with hue
// and saturation kept; JUCE rounds where the palette truncates.
TEST(ColourMathsAgainstJuce, ShadesAreBrightnessScaling)
{
    const struct { float inverse; } factors[] = {
        {ColourMaths::kInverse1_9}, {ColourMaths::kInverse1_5}, {ColourMaths::kInverse1_12}, {ColourMaths::kInverse1_15}};
    for (uint32_t c : SampleColours()) {
        const juce::Colour colour(c);
        for (const auto& f : factors) {
            const juce::Colour darker(ColourMaths::Darker(c, f.inverse));
            const juce::Colour juceDarker = colour.withMultipliedBrightness(f.inverse);
            // Truncating and rounding the same product differ by at most one step: 12.7 becomes 12
            // in the palette and 13 in JUCE.
            EXPECT_LE(std::abs(darker.getRed() - juceDarker.getRed()), 1) << std::hex << c;
            EXPECT_LE(std::abs(darker.getGreen() - juceDarker.getGreen()), 1) << std::hex << c;
            EXPECT_LE(std::abs(darker.getBlue() - juceDarker.getBlue()), 1) << std::hex << c;
            // Alpha takes no part in the scaling, so it must match exactly.
            EXPECT_EQ(darker.getAlpha(), colour.getAlpha());

            // Lighter is the darker shade of the inverted colour, inverted back.
            const juce::Colour lighter(ColourMaths::Lighter(c, f.inverse));
            // Only the inversion and the scaling happen here; the checks below invert back with
            // 255 - channel. With a factor of 0.5, a red of 200 becomes 55, then about 28, then
            // about 227. fromRGB makes the colour opaque, so alpha is not compared for the lighter
            // shade.
            const juce::Colour juceLighter =
                juce::Colour::fromRGB(static_cast<juce::uint8>(255 - colour.getRed()),
                                      static_cast<juce::uint8>(255 - colour.getGreen()),
                                      static_cast<juce::uint8>(255 - colour.getBlue()))
                    .withMultipliedBrightness(f.inverse);
            EXPECT_LE(std::abs(lighter.getRed() - (255 - juceLighter.getRed())), 1) << std::hex << c;
            EXPECT_LE(std::abs(lighter.getGreen() - (255 - juceLighter.getGreen())), 1) << std::hex << c;
            EXPECT_LE(std::abs(lighter.getBlue() - (255 - juceLighter.getBlue())), 1) << std::hex << c;
        }
    }
}

TEST(ColourMathsAgainstJuce, TitleButtonsFollowTheTitleBrightness)
{
    // A dark title darkens the close button's red until it is pressed; a
    // bright one lightens it.
    const uint32_t red = 0xFFDD1100;
    // At level 1 the colour comes back unchanged, even on a dark title.
    EXPECT_EQ(ColourMaths::TitleButtonColour(red, 0xFF535353, 1.0f), red);
    const juce::Colour onDark(ColourMaths::TitleButtonColour(red, 0xFF535353, 0.4f));
    EXPECT_LT(onDark.getRed(), 0xDD);
    // The divisor is 1 plus what the level lacks to 1: 1 + (1 - 0.4) = 1.6. So 0xDD, which is 221,
    // becomes 138.125 and is truncated to 138.
    EXPECT_EQ(onDark.getRed(), static_cast<int>(0xDD * (1.0f / 1.6f)));
    const juce::Colour onBright(ColourMaths::TitleButtonColour(red, 0xFFE6E6E6, 0.4f));
    // Green starts at only 0x11, so lightening has plenty of room to raise it.
    EXPECT_GT(onBright.getGreen(), 0x11);
    EXPECT_EQ(onBright.getAlpha(), 0xFF);
    // Confirms that the two title colours used above really lie on opposite sides of half
    // brightness.
    EXPECT_GT(juce::Colour(0xFFE6E6E6).getPerceivedBrightness(), 0.5f);
    EXPECT_LT(juce::Colour(0xFF535353).getPerceivedBrightness(), 0.5f);
    // With the first flag false the level is 0.1, although both other flags are set. With it true,
    // the level rises from 0.4 through 0.8 to 1 as the second and then the third flag are set. The
    // 0.4 and 1 passed to TitleButtonColour above are two of these levels.
    EXPECT_FLOAT_EQ(ColourMaths::TitleButtonLevel(false, true, true), 0.1f);
    EXPECT_FLOAT_EQ(ColourMaths::TitleButtonLevel(true, true, true), 1.0f);
    EXPECT_FLOAT_EQ(ColourMaths::TitleButtonLevel(true, true, false), 0.8f);
    EXPECT_FLOAT_EQ(ColourMaths::TitleButtonLevel(true, false, false), 0.4f);
}

} // namespace
