/*
 * Paints two things with juce::Graphics: the gauge strip into an image that the caller keeps
 * between frames, and the message box into whatever graphics context it is handed. Coordinates are
 * unscaled view units; the strip sets its scaling transform here, while the message box relies on
 * its caller for one. Both get their font from FontIn, which turns a null typeface into the
 * default font.
 */
#include "view3d/view/GaugePainter.h"

namespace View3D {

namespace {

juce::Rectangle<float> RectOf(const Scene::GaugeRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

juce::Font FontIn(const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font(height, juce::Font::plain);
    return juce::Font(typeface).withHeight(height);
}

} // namespace

juce::Typeface::Ptr MakeOwnTypeface()
{
    // The default typeface made anew, not taken from the framework's cache
    // of typefaces (the look and feel keeps the framework's choice).
    return juce::Font::getDefaultTypefaceForFont(juce::Font(12.0f, juce::Font::plain));
}

void PaintViewMessage(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text,
                      const juce::Typeface::Ptr& typeface)
{
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(box.toFloat(), 6.0f);
    g.setColour(juce::Colours::white);
    g.setFont(FontIn(typeface, 15.0f));
    g.drawFittedText(text, box.reduced(8), juce::Justification::centred, 2);
}

juce::Rectangle<int> ViewMessageBox(int width, int height)
{
    // A small view shrinks the box: 800 x 400 gives 520 x 60 at (140, 170), while 300 x 40 gives
    // the whole view.
    return juce::Rectangle<int>(0, 0, width, height).withSizeKeepingCentre(std::min(width, 520), std::min(height, 60));
}

void PaintGaugeStrip(juce::Image& image, const std::vector<Scene::Gauge>& gauges, const Scene::GaugeColours& colours,
                     int height, float scale, const juce::Typeface::Ptr& typeface)
{
    // A scale that is zero, negative or not finite counts as 1, which keeps the image size and the
    // transform usable.
    const float s = scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
    const int width = juce::jmax(1, juce::roundToInt(static_cast<float>(Scene::kGaugeStripWidth) * s));
    const int high = juce::jmax(1, juce::roundToInt(static_cast<float>(juce::jmax(height, 1)) * s));
    // A kept image still holds the last strip and must be cleared; a new one starts transparent.
    // Height 200 at scale 1.5 needs 300 rows.
    if (!image.isValid() || image.getWidth() != width || image.getHeight() != high)
        image = juce::Image(juce::Image::ARGB, width, high, true, juce::SoftwareImageType());
    else
        image.clear(image.getBounds());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(s));
    g.setFont(FontIn(typeface, 12.0f));
    const juce::Colour full(colours.full), frame(colours.frame), fill(colours.fill);
    for (const Scene::Gauge& gauge : gauges) {
        g.setColour(frame);
        g.drawText(juce::String::charToString(static_cast<juce::juce_wchar>(gauge.letter)), RectOf(gauge.letterBox),
                   juce::Justification::centredTop, false);
        g.drawRect(RectOf(gauge.bar), 1.0f);
        g.setColour(fill);
        g.fillRect(RectOf(gauge.fill));
        // The mark goes on last so that the fill cannot cover it.
        g.setColour(full);
        g.fillRect(RectOf(gauge.mark));
    }
}

} // namespace View3D
