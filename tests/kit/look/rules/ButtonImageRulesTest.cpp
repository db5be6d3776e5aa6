// Icon placement and text fitting of the command button images.
#include "kit/look/rules/ButtonImageRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ButtonImageRules::Affine;

// Runs the placement and text rules of the button images on plain numbers, without drawing an
// image. The placement tests build a transform with IconTransform and send points of the path's
// own box through it, comparing with hand-computed image pixels to within 1e-4. MapX and MapY both
// take x and y because a rotation mixes the two axes. The text tests replace real font measuring
// with a function of the string's length.
void ExpectMaps(const Affine& t, float x, float y, float ex, float ey, const char* what)
{
    EXPECT_NEAR(t.MapX(x, y), ex, 1e-4f) << what;
    EXPECT_NEAR(t.MapY(x, y), ey, 1e-4f) << what;
}

TEST(ButtonImageRules, TenByTenIconAtScale18CoversEighteenCentred)
{
    // The box may sit anywhere in the path's own coordinates.
    for (const auto& origin : {std::pair{0.0f, 0.0f}, std::pair{5.0f, -7.0f}, std::pair{-100.0f, 40.0f}}) {
        // Ten units at scale 1.8 are 18 pixels, and (64 - 18) / 2 = 23, so the box spans 23 to 41
        // whatever its origin. The origin has to be taken out before scaling, or the icon would
        // drift with the path's coordinates.
        const Affine t = ButtonImageRules::IconTransform(origin.first, origin.second, 10, 10, 64, 64, 0, 0, 1.8f, 0);
        ExpectMaps(t, origin.first, origin.second, 23, 23, "top left");
        ExpectMaps(t, origin.first + 10, origin.second + 10, 41, 41, "bottom right");
        ExpectMaps(t, origin.first + 5, origin.second + 5, 32, 32, "centre");
    }
}

TEST(ButtonImageRules, OffsetsShiftAndNonSquareImagesCentre)
{
    const Affine t = ButtonImageRules::IconTransform(0, 0, 20, 10, 100, 40, 3, -4, 2.0f, 0);
    // The 20 x 10 box becomes 40 x 20, giving 33 and 6. The offsets are image pixels: if they were
    // scaled too, 3 would shift the icon by 6.
    ExpectMaps(t, 0, 0, (100 - 40) / 2.0f + 3, (40 - 20) / 2.0f - 4, "top left");
    ExpectMaps(t, 10, 5, 53, 16, "centre");
}

TEST(ButtonImageRules, RotationKeepsTheCentre)
{
    const float quarter = static_cast<float>(M_PI / 2);
    const Affine t = ButtonImageRules::IconTransform(2, 4, 10, 20, 64, 64, 0, 0, 1.5f, quarter);
    ExpectMaps(t, 7, 14, 32, 32, "centre stays");
    // A quarter turn: the path's top edge centre goes to the right or left of the centre.
    const float x = t.MapX(7, 4);
    // The box spans 2 to 12 and 4 to 24, so this point lies 10 above its centre, which is 15
    // pixels at scale 1.5. The distance is compared without its sign, which leaves the turning
    // direction open.
    const float y = t.MapY(7, 4);
    EXPECT_NEAR(y, 32, 1e-4f);
    EXPECT_NEAR(std::fabs(x - 32), 15, 1e-4f);
    // With offsets the centre moves by them.
    const Affine shifted = ButtonImageRules::IconTransform(2, 4, 10, 20, 64, 64, 5, 6, 1.5f, quarter);
    // The offsets apply after the rotation: 32 + 5 and 32 + 6. Applied before it, the quarter turn
    // would swap their axes.
    ExpectMaps(shifted, 7, 14, 37, 38, "shifted centre");
}

TEST(ButtonImageRules, UnusableTransformsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Affine good = ButtonImageRules::IconTransform(0, 0, 10, 10, 64, 64, 0, 0, 1.8f, 0);
    EXPECT_TRUE(ButtonImageRules::IconTransformUsable(good, 0, 0, 10, 10));
    const Affine nanScale = ButtonImageRules::IconTransform(0, 0, 10, 10, 64, 64, 0, 0, nan, 0);
    EXPECT_FALSE(ButtonImageRules::IconTransformUsable(nanScale, 0, 0, 10, 10));
    // This transform's entries are still finite floats, so testing them for NaN and infinity alone
    // would let it pass.
    const Affine huge = ButtonImageRules::IconTransform(0, 0, 10, 10, 64, 64, 0, 0, 1e30f, 0);
    EXPECT_FALSE(ButtonImageRules::IconTransformUsable(huge, 0, 0, 10, 10));
    const Affine infBox = ButtonImageRules::IconTransform(0, 0, inf, 10, 64, 64, 0, 0, 1, 0);
    EXPECT_FALSE(ButtonImageRules::IconTransformUsable(infBox, 0, 0, inf, 10));
    const Affine nanAngle = ButtonImageRules::IconTransform(0, 0, 10, 10, 64, 64, 0, 0, 1, nan);
    EXPECT_FALSE(ButtonImageRules::IconTransformUsable(nanAngle, 0, 0, 10, 10));
}

TEST(ButtonImageRules, TextLosesCharactersFromItsEndUntilItFits)
{
    const auto tenPerCharacter = [](const juce::String& s) { return 10 * s.length(); };
    EXPECT_EQ(ButtonImageRules::FitButtonText("Spindle", 64, tenPerCharacter), "Spindl");
    EXPECT_EQ(ButtonImageRules::FitButtonText("Stop", 64, tenPerCharacter), "Stop");
    // Exactly the image width does not fit.
    EXPECT_EQ(ButtonImageRules::FitButtonText("ABCDEFGHIJ", 60, tenPerCharacter), "ABCDE");
    // The dots replace a text of which nothing fits. They are not measured themselves: here they
    // would be 30 wide in an 8-pixel image.
    EXPECT_EQ(ButtonImageRules::FitButtonText("W", 8, tenPerCharacter), "...");
    EXPECT_EQ(ButtonImageRules::FitButtonText("W", 0, tenPerCharacter), "...");
    EXPECT_EQ(ButtonImageRules::FitButtonText({}, 64, tenPerCharacter), "");
    EXPECT_EQ(ButtonImageRules::ButtonTextX(64, 40), 12);
    // A text wider than the image keeps its centre and overhangs equally: (64 - 80) / 2 = -8, with
    // no clamp at zero.
    EXPECT_EQ(ButtonImageRules::ButtonTextX(64, 80), -8);
    EXPECT_EQ(ButtonImageRules::ButtonTextBaseline(64), 38);
}

} // namespace
