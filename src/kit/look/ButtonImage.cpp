/*
 * Renders one button picture into a fresh ARGB image and hands it back as a drawable.
 * DrawButtonImage does the work in a fixed back-to-front order: background, highlight fill, frame,
 * then either the icon or the text. The other two public functions only fill in or drop arguments
 * and forward to it. Nothing is kept between calls, so a changed colour or size needs a new
 * picture.
 */
#include "kit/look/ButtonImage.h"

#include "kit/look/KitJuce.h"
#include "kit/look/rules/ButtonImageRules.h"

#include <algorithm>

namespace ButtonImageDetail {

constexpr int kMaxImageSide = 4096;

// Leaves the picture as it is when the data yields no path or the transform is unusable. The text
// is no substitute in that case, because the caller has already chosen the icon by the mere
// presence of data.
void DrawIcon(juce::Graphics& g, int width, int height, int offsetX, int offsetY, float scale, float angle,
              const void* pathData, int pathDataSize, juce::Colour colour)
{
    juce::Path path;
    path.loadPathFromData(pathData, static_cast<size_t>(pathDataSize));
    if (path.isEmpty())
        return;
    const juce::Rectangle<float> box = path.getBounds();
    const ButtonImageRules::Affine t = ButtonImageRules::IconTransform(
        box.getX(), box.getY(), box.getWidth(), box.getHeight(), width, height, offsetX, offsetY, scale, angle);
    // Checked before filling, so that no coordinates that are not finite or far outside reach the
    // rasteriser.
    if (!ButtonImageRules::IconTransformUsable(t, box.getX(), box.getY(), box.getWidth(), box.getHeight()))
        return;
    g.setColour(colour);
    g.fillPath(path, ToJuceTransform(t));
}

void DrawText(juce::Graphics& g, int width, int height, const juce::String& text, juce::Colour colour)
{
    if (text.isEmpty())
        return;
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 22.0f, juce::Font::bold);
    // Fitting and centring measure with the same font that draws. The width is taken again from
    // the cut text below, so a shortened text is still centred.
    const juce::String shown =
        ButtonImageRules::FitButtonText(text, width, [&font](const juce::String& s) { return font.getStringWidth(s); });
    g.setColour(colour);
    g.setFont(font);
    g.drawSingleLineText(shown, ButtonImageRules::ButtonTextX(width, font.getStringWidth(shown)),
                         ButtonImageRules::ButtonTextBaseline(height), juce::Justification::left);
}

} // namespace ButtonImageDetail

std::unique_ptr<juce::Drawable> DrawButtonImage(int width, int height, int offsetX, int offsetY, float scale,
                                                float angle, const juce::Image& background, const void* pathData,
                                                int pathDataSize, juce::Colour iconColour, bool outline, bool fill,
                                                juce::Colour highlightColour, const juce::String& text)
{
    // A side of 0 or less would give no valid image. At the upper limit, 4096 x 4096 pixels of 4
    // bytes take 64 MiB.
    width = std::clamp(width, 1, ButtonImageDetail::kMaxImageSide);
    height = std::clamp(height, 1, ButtonImageDetail::kMaxImageSide);
    juce::Image image(juce::Image::ARGB, width, height, true, juce::NativeImageType());
    {
        // The inner block ends the graphics context before the image is used, so that all drawing
        // has reached the pixels.
        juce::Graphics g(image);
        if (background.isValid())
            g.drawImage(background, 3, 3, width - 6, height - 6, 0, 0, background.getWidth(),
                        background.getHeight());
        if (fill) {
            // The cast selects the 8-bit overload of withAlpha; 0x3F of 255 is about a quarter. It
            // replaces the colour's own alpha.
            g.setColour(highlightColour.withAlpha(static_cast<juce::uint8>(0x3F)));
            g.fillRoundedRectangle(2.0f, 2.0f, static_cast<float>(width - 4), static_cast<float>(height - 4), 3.0f);
        }
        if (outline) {
            g.setColour(highlightColour);
            // The 2-pixel stroke is centred on its rectangle: at width 32 that runs from 1 to 31
            // and the stroke covers 0 to 32. The fill, from 2 to 30, therefore meets the frame's
            // inner edge.
            g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(width - 2), static_cast<float>(height - 2), 3.0f,
                                   2.0f);
        }
        if (pathData != nullptr && pathDataSize > 0)
            ButtonImageDetail::DrawIcon(g, width, height, offsetX, offsetY, scale, angle, pathData, pathDataSize,
                                        iconColour);
        else
            ButtonImageDetail::DrawText(g, width, height, text, iconColour);
    }
    return std::make_unique<juce::DrawableImage>(image);
}

std::unique_ptr<juce::Drawable> DrawButtonImageSimple(int size, float scale, const void* pathData, int pathDataSize,
                                                      juce::Colour colour, bool outline)
{
    // The empty text means that without path data only the frame, if any, is drawn.
    return DrawButtonImage(size, size, 0, 0, scale, 0.0f, juce::Image(), pathData, pathDataSize, colour, outline,
                           false, colour, {});
}

std::unique_ptr<juce::Drawable> DrawButtonImageNoBackground(int width, int height, int offsetX, int offsetY,
                                                            float scale, float angle, const juce::Image&,
                                                            const void* pathData, int pathDataSize,
                                                            juce::Colour iconColour, bool outline, bool fill,
                                                            juce::Colour highlightColour, const juce::String& text)
{
    // The background parameter is ignored; an invalid image makes DrawButtonImage skip that step.
    return DrawButtonImage(width, height, offsetX, offsetY, scale, angle, juce::Image(), pathData, pathDataSize,
                           iconColour, outline, fill, highlightColour, text);
}
