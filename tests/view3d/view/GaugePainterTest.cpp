// The gauge strip painted by JUCE's software renderer into an image, read
// back pixel by pixel (no display, no GL): outlines, fills and marks where
// the layout puts them; the letters are text and are not compared.
#include "view3d/view/GaugePainter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Scene;

namespace {

constexpr uint32_t kGauges = 0xffa4a4a4u;

GaugeInputs Inputs(int mask, int height)
{
    GaugeInputs in;
    in.mask = mask;
    for (int a = 0; a < 9; ++a) {
        in.axisOrder[a] = a;
        in.limitNeg[a] = -100;
        in.limitPos[a] = 100;
    }
    in.height = height;
    return in;
}

juce::Image Paint(const GaugeInputs& in, float scale = 1.0f)
{
    juce::Image image;
    View3D::PaintGaugeStrip(image, LayoutGauges(in), GaugeColoursOf(kGauges), in.height, scale);
    return image;
}

uint32_t Pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

// The fill is alpha 127 over transparent: its colour unpremultiplied.
bool IsFill(const juce::Colour& c)
{
    return c.getAlpha() >= 126 && c.getAlpha() <= 128 && std::abs(c.getRed() - 0x5b) <= 1 && c.getRed() == c.getGreen();
}

} // namespace

TEST(GaugePainter, TheStripIs122WideAndAsHighAsTheView)
{
    const juce::Image image = Paint(Inputs(7, 300));
    EXPECT_EQ(image.getWidth(), kGaugeStripWidth);
    EXPECT_EQ(image.getHeight(), 300);
    EXPECT_EQ(image.getFormat(), juce::Image::ARGB);
    // Twice the size on a display of scale 2, the same layout inside.
    const juce::Image twice = Paint(Inputs(7, 300), 2.0f);
    EXPECT_EQ(twice.getWidth(), 2 * kGaugeStripWidth);
    EXPECT_EQ(twice.getHeight(), 600);
}

TEST(GaugePainter, OutlineFillAndMarkOfAGauge)
{
    GaugeInputs in = Inputs(1, 406); // bar x 5..15, y 13..403
    in.position[0] = 0;              // mark centre 403 - 195 = 208: rows 207, 208
    const juce::Image image = Paint(in);
    const uint32_t frame = 0xff6d6d6du;
    EXPECT_EQ(Pixel(image, 5, 100), frame);  // left edge of the outline
    EXPECT_EQ(Pixel(image, 14, 100), frame); // right edge
    EXPECT_EQ(Pixel(image, 10, 13), frame);  // top edge
    EXPECT_EQ(Pixel(image, 10, 402), frame); // bottom edge
    EXPECT_TRUE(IsFill(image.getPixelAt(10, 100))) << image.getPixelAt(10, 100).toString();
    EXPECT_EQ(Pixel(image, 10, 207), kGauges);
    EXPECT_EQ(Pixel(image, 10, 208), kGauges);
    EXPECT_TRUE(IsFill(image.getPixelAt(10, 206)));
    EXPECT_TRUE(IsFill(image.getPixelAt(10, 209)));
    // Beside the gauge and below the strip's gauges: transparent.
    EXPECT_EQ(Pixel(image, 2, 100), 0u);
    EXPECT_EQ(Pixel(image, 60, 100), 0u);
}

TEST(GaugePainter, MarksAtTheLimitsAndAnUnknownPositionAtTheTop)
{
    GaugeInputs in = Inputs(7, 406);
    in.position[0] = -100;          // bottom edge: rows 402, 403
    in.position[1] = 100;           // top edge: rows 12, 13
    in.position[2] = std::nan(""); // the very top: rows 0 (and -1)
    const juce::Image image = Paint(in);
    EXPECT_EQ(Pixel(image, 10, 402), kGauges);
    EXPECT_EQ(Pixel(image, 10, 403), kGauges);
    EXPECT_EQ(Pixel(image, 23, 12), kGauges);
    EXPECT_EQ(Pixel(image, 23, 13), kGauges);
    EXPECT_EQ(Pixel(image, 36, 0), kGauges);
    EXPECT_NE(Pixel(image, 36, 1), kGauges);
}

TEST(GaugePainter, EqualLimitsSpanPlusMinus100)
{
    GaugeInputs in = Inputs(1, 406);
    in.limitNeg[0] = in.limitPos[0] = 5;
    in.position[0] = 100;
    EXPECT_EQ(Pixel(Paint(in), 10, 12), kGauges);
}

TEST(GaugePainter, AnEmptySlotTakesNoRoomAndNoMaskPaintsNothing)
{
    GaugeInputs in = Inputs(7, 406);
    in.axisOrder[0] = -1;
    const juce::Image two = Paint(in);
    EXPECT_EQ(Pixel(two, 5, 100), 0xff6d6d6du);  // the second slot's gauge moved to x = 5
    EXPECT_EQ(Pixel(two, 31, 100), 0u);          // and there is no third place
    const juce::Image none = Paint(Inputs(0, 406));
    for (int y = 0; y < none.getHeight(); y += 7)
        for (int x = 0; x < none.getWidth(); ++x)
            ASSERT_EQ(Pixel(none, x, y), 0u) << x << ", " << y;
}

TEST(GaugePainter, ANewHeightMakesTheImageAgainAndOldMarksGo)
{
    GaugeInputs in = Inputs(1, 406);
    in.position[0] = 0;
    juce::Image image;
    View3D::PaintGaugeStrip(image, LayoutGauges(in), GaugeColoursOf(kGauges), 406, 1.0f);
    in.position[0] = 100;
    View3D::PaintGaugeStrip(image, LayoutGauges(in), GaugeColoursOf(kGauges), 406, 1.0f);
    EXPECT_TRUE(IsFill(image.getPixelAt(10, 207))); // the previous mark is cleared
    in.height = 206;
    View3D::PaintGaugeStrip(image, LayoutGauges(in), GaugeColoursOf(kGauges), 206, 1.0f);
    EXPECT_EQ(image.getHeight(), 206);
    EXPECT_EQ(Pixel(image, 10, 12), kGauges);
}

// The render thread paints in a typeface of its own, never the one the
// message thread draws with (whose glyph tables grow as it draws, without a
// lock), and paints the same strip with it.
TEST(GaugePainter, TheRenderThreadsTypefaceIsItsOwnAndPaintsTheSameStrip)
{
    const juce::Typeface::Ptr own = View3D::MakeOwnTypeface();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own.get(), juce::Font(12.0f).getTypefacePtr().get());
    EXPECT_NE(own.get(), View3D::MakeOwnTypeface().get());

    const GaugeInputs in = Inputs(7, 300);
    const juce::Image shared = Paint(in);
    juce::Image separate;
    View3D::PaintGaugeStrip(separate, LayoutGauges(in), GaugeColoursOf(kGauges), in.height, 1.0f, own);
    ASSERT_EQ(separate.getBounds(), shared.getBounds());
    const std::vector<Gauge> gauges = LayoutGauges(in);
    const auto inLetter = [&gauges](int x, int y) {
        for (const Gauge& g : gauges)
            if (x >= g.letterBox.x - 1 && x <= g.letterBox.x + g.letterBox.w + 1 && y >= g.letterBox.y - 1 &&
                y <= g.letterBox.y + g.letterBox.h + 1)
                return true;
        return false;
    };
    int differing = 0, letterInk = 0;
    for (int y = 0; y < shared.getHeight(); ++y)
        for (int x = 0; x < shared.getWidth(); ++x) {
            differing += Pixel(shared, x, y) != Pixel(separate, x, y) ? 1 : 0;
            if (inLetter(x, y))
                letterInk += separate.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(letterInk, 3 * static_cast<int>(gauges.size()));
}
