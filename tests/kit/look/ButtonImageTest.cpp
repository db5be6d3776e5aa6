// Command button images rendered without a window.
#include "kit/look/ButtonImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Serialises a path into the byte form that DrawButtonImage takes as a data pointer and a size.
// The bytes come back in a block of their own, so they stay valid after the stream is gone.
juce::MemoryBlock PathData(const juce::Path& path)
{
    juce::MemoryOutputStream out;
    path.writePathToStream(out);
    return out.getMemoryBlock();
}

juce::MemoryBlock RectanglePath(float x, float y, float w, float h)
{
    juce::Path path;
    path.addRectangle(x, y, w, h);
    return PathData(path);
}

// Unwraps the rendered pixels. The cast gives null for a null drawable as well as for any other
// kind of Drawable, and both cases end as an invalid image of width 0, which the width checks in
// the tests would catch.
juce::Image ImageOf(const std::unique_ptr<juce::Drawable>& drawable)
{
    const auto* image = dynamic_cast<const juce::DrawableImage*>(drawable.get());
    return image != nullptr ? image->getImage() : juce::Image();
}

// The box of pixels at least half covered, as (x, y, right, bottom) exclusive.
juce::Rectangle<int> InkBox(const juce::Image& image)
{
    // The edges start inverted, left and top at the far side and right and bottom at 0, so the
    // first inked pixel sets all four. With no ink, right stays 0 and never exceeds left, which
    // gives the empty rectangle at the end.
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() >= 128) {
                left = std::min(left, x);
                top = std::min(top, y);
                // One past the pixel, so that right - left is a width: ink in columns 23 to 40
                // gives 41 - 23 = 18.
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return right > left ? juce::Rectangle<int>(left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

// Draws a square image with no offset, background or highlight, so a test varies only icon, size,
// scale, angle and text. The renderer gets a raw pointer into data, so the block must outlive the
// call. An empty block means no icon, which is how the text tests reach text mode.
std::unique_ptr<juce::Drawable> Icon(const juce::MemoryBlock& data, int size, float scale, float angle,
                                      const juce::String& text = {})
{
    return DrawButtonImage(size, size, 0, 0, scale, angle, juce::Image(), data.getData(),
                           static_cast<int>(data.getSize()), juce::Colours::white, false, false, juce::Colours::white,
                           text);
}

TEST(ButtonImage, TenByTenPathAtScale18Covers18x18Centred)
{
    const juce::MemoryBlock data = RectanglePath(0, 0, 10, 10);
    const juce::Image image = ImageOf(Icon(data, 64, 1.8f, 0.0f));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 64);
    EXPECT_EQ(image.getHeight(), 64);
    // 10 units at scale 1.8 make 18 pixels, and (64 - 18) / 2 = 23 is left free on each side.
    EXPECT_EQ(InkBox(image), juce::Rectangle<int>(23, 23, 18, 18));
    EXPECT_EQ(image.getPixelAt(32, 32), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);
    // The text is ignored while there is an icon.
    const juce::Image withText = ImageOf(Icon(data, 64, 1.8f, 0.0f, "Start"));
    EXPECT_EQ(InkBox(withText), InkBox(image));
}

TEST(ButtonImage, RotationTurnsTheIconAboutItsCentre)
{
    // A 10 x 4 bar at scale 2 stands upright after a quarter turn.
    const juce::MemoryBlock data = RectanglePath(3, 5, 10, 4);
    // The path starts at (3, 5), yet the box is centred on (32, 32): 20 x 8 pixels leave margins
    // of 22 and 28. The path's own origin must not shift the icon.
    EXPECT_EQ(InkBox(ImageOf(Icon(data, 64, 2.0f, 0.0f))), juce::Rectangle<int>(22, 28, 20, 8));
    // About the same centre the quarter turn swaps width with height and the two margins with each
    // other.
    EXPECT_EQ(InkBox(ImageOf(Icon(data, 64, 2.0f, static_cast<float>(M_PI / 2)))), juce::Rectangle<int>(28, 22, 8, 20));
}

TEST(ButtonImage, OffsetsShiftTheIcon)
{
    const juce::MemoryBlock data = RectanglePath(0, 0, 10, 10);
    const auto drawable = DrawButtonImage(64, 64, 5, -3, 1.0f, 0.0f, juce::Image(), data.getData(),
                                          static_cast<int>(data.getSize()), juce::Colours::white, false, false,
                                          juce::Colours::white, {});
    // Unshifted, the 10 pixel square would start at (64 - 10) / 2 = 27. The offsets 5 and -3 are
    // added in pixels, giving 32 and 24, so a negative y moves the icon up.
    EXPECT_EQ(InkBox(ImageOf(drawable)), juce::Rectangle<int>(32, 24, 10, 10));
}

// The exact glyph shapes depend on the font, so these checks use tolerances and bounds instead of
// an exact box.
TEST(ButtonImage, TextModeFitsTheText)
{
    const juce::Image start = ImageOf(Icon({}, 64, 1.0f, 0.0f, "Start"));
    const juce::Rectangle<int> ink = InkBox(start);
    ASSERT_FALSE(ink.isEmpty());
    // Centred around x = 32, baseline at 38.
    EXPECT_NEAR(ink.getCentreX(), 32, 3);
    // "Start" has no descenders, so its ink ends near the baseline; two rows are left for glyph
    // rounding.
    EXPECT_LE(ink.getBottom(), 40);

    const juce::Image longText = ImageOf(Icon({}, 64, 1.0f, 0.0f, "Home All Axes Now"));
    const juce::Rectangle<int> cut = InkBox(longText);
    // Text running past the image would leave ink in the outermost columns, giving a left edge of
    // 0 or a right edge of 64.
    EXPECT_GT(cut.getX(), 0) << "the text was cut to fit inside the image";
    EXPECT_LT(cut.getRight(), 64);

    EXPECT_TRUE(InkBox(ImageOf(Icon({}, 64, 1.0f, 0.0f, {}))).isEmpty());
    // Not even one character fits: "..." is drawn instead.
    EXPECT_EQ(ImageOf(Icon({}, 8, 1.0f, 0.0f, "W")).getWidth(), 8);
}

TEST(ButtonImage, HighlightFrameAndFill)
{
    const juce::Colour orange(0xFFFFA500u);
    // No icon data and no text are passed, so whatever is drawn comes from the highlight alone.
    const auto drawable = DrawButtonImage(64, 64, 0, 0, 1.0f, 0.0f, juce::Image(), nullptr, 0, juce::Colours::white,
                                          true, true, orange, {});
    const juce::Image image = ImageOf(drawable);
    const juce::Colour frame = image.getPixelAt(1, 32);
    EXPECT_GT(frame.getAlpha(), 200);
    EXPECT_EQ(frame.getRed(), 0xFF);
    const juce::Colour inside = image.getPixelAt(20, 20);
    // 0x3F is 63 of 255, about a quarter opaque. The slack of 2 allows for rounding in the blend.
    EXPECT_NEAR(inside.getAlpha(), 0x3F, 2);
    // Alpha is replaced by 255 on the sampled pixel, so only its red, green and blue are compared
    // with the highlight colour.
    EXPECT_EQ(inside.withAlpha(juce::uint8(255)), orange);
    // The simple form frames in the icon's own colour.
    const juce::MemoryBlock data = RectanglePath(0, 0, 10, 10);
    const juce::Image simple =
        ImageOf(DrawButtonImageSimple(48, 1.0f, data.getData(), static_cast<int>(data.getSize()), juce::Colours::green, true));
    EXPECT_EQ(simple.getWidth(), 48);
    EXPECT_EQ(simple.getPixelAt(1, 24).withAlpha(juce::uint8(255)), juce::Colours::green);
    // In a 48 pixel image the 10 pixel icon covers 19 to 28, so (10, 10) lies between frame and
    // icon, where a fill would show.
    EXPECT_EQ(simple.getPixelAt(10, 10).getAlpha(), 0) << "no fill";
}

TEST(ButtonImage, BackgroundPictureAndItsAbsence)
{
    juce::Image red(juce::Image::ARGB, 10, 10, true);
    red.clear(red.getBounds(), juce::Colours::red);
    const auto with = DrawButtonImage(64, 64, 0, 0, 1.0f, 0.0f, red, nullptr, 0, juce::Colours::white, false, false,
                                      juce::Colours::white, {});
    EXPECT_EQ(ImageOf(with).getPixelAt(32, 32), juce::Colours::red);
    // The transparent corner shows that the 10 x 10 picture is not stretched over the whole image.
    EXPECT_EQ(ImageOf(with).getPixelAt(1, 1).getAlpha(), 0);
    // The same picture is passed in again, so the transparent centre shows that this form ignores
    // it.
    const auto without = DrawButtonImageNoBackground(64, 64, 0, 0, 1.0f, 0.0f, red, nullptr, 0, juce::Colours::white,
                                                     false, false, juce::Colours::white, {});
    EXPECT_EQ(ImageOf(without).getPixelAt(32, 32).getAlpha(), 0);
}

TEST(ButtonImage, BadInputGivesAnImage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const juce::MemoryBlock data = RectanglePath(0, 0, 10, 10);
    // Sizes are kept within 1 .. 4096.
    EXPECT_EQ(ImageOf(Icon(data, 0, 1.0f, 0.0f)).getWidth(), 1);
    EXPECT_EQ(ImageOf(Icon(data, -50, 1.0f, 0.0f)).getHeight(), 1);
    // An icon that cannot be placed is left out.
    EXPECT_TRUE(InkBox(ImageOf(Icon(data, 64, nan, 0.0f))).isEmpty());
    EXPECT_TRUE(InkBox(ImageOf(Icon(data, 64, 1.0f, nan))).isEmpty());
    // 1e30 is a finite scale and 10 * 1e30 still fits a float, so a check for NaN and infinity
    // alone would let this icon through.
    EXPECT_TRUE(InkBox(ImageOf(Icon(data, 64, 1e30f, 0.0f))).isEmpty());
    // A path of infinite and NaN points, and bytes that are no path.
    juce::MemoryOutputStream broken;
    // Written by hand in the stream format of juce::Path: 'm' starts a sub-path and 'l' adds a
    // line, each followed by x and y. The last 'l' has only its x, so the data also ends in the
    // middle of a point.
    broken.writeByte('m');
    broken.writeFloat(nan);
    broken.writeFloat(1.0f);
    broken.writeByte('l');
    broken.writeFloat(std::numeric_limits<float>::infinity());
    broken.writeFloat(2.0f);
    broken.writeByte('l');
    broken.writeFloat(3.0f);
    EXPECT_TRUE(InkBox(ImageOf(Icon(broken.getMemoryBlock(), 64, 1.0f, 0.0f))).isEmpty());
    // The fixed seed repeats the same noise on each run, so a failure can be reproduced. Blocks
    // are 1 to 64 bytes long. Random bytes may happen to form a drawable path, so only the image
    // size is checked and not its ink.
    juce::Random random(124);
    for (int i = 0; i < 200; ++i) {
        juce::MemoryBlock noise(static_cast<size_t>(1 + random.nextInt(64)));
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        EXPECT_EQ(ImageOf(Icon(noise, 32, 1.0f + static_cast<float>(random.nextDouble()), 0.3f)).getWidth(), 32);
    }
}

} // namespace
