// Resizer bars, progress bars, linear sliders, toggle buttons and the file browser.
#include "app/look/MyLookAndFeel.h"

#include "app/look/KitJuce.h"
#include "app/look/rules/ColourMaths.h"
#include "app/look/rules/LookMetrics.h"

#include <algorithm>

namespace MyLookAndFeelWidgetsDetail {

// The bar of a bar-style slider: a flat rectangle with a shine in its middle.
void DrawShinyBar(juce::Graphics& g, float x, float y, float w, float h, juce::Colour base, float strokeWidth)
{
    // Skips a rectangle hardly larger than its own outline. This also catches the negative lengths
    // drawLinearSlider passes when the slider stands near its start.
    if (w <= strokeWidth * 1.1f || h <= strokeWidth * 1.1f)
        return;
    juce::Path outline;
    outline.addRectangle(x, y, w, h);
    juce::ColourGradient gradient(base, 0.0f, y, base.overlaidWith(juce::Colour(0x070000ffu)), 0.0f, y + h, false);
    // The two stops lie almost on top of each other, so the colour jumps from a white tint to a
    // faint blue one just below the middle. That hard edge is what looks like a shine.
    gradient.addColour(0.5, base.overlaidWith(juce::Colour(0x33ffffffu)));
    gradient.addColour(0.51, base.overlaidWith(juce::Colour(0x110000ffu)));
    g.setGradientFill(gradient);
    g.fillPath(outline);
    g.setColour(juce::Colour(0x80000000u));
    g.strokePath(outline, juce::PathStrokeType(strokeWidth));
}

bool IsBarStyle(juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

// The tick box colour: the button colour more saturated, overlaid while
// pressed or under the mouse with whichever of black and white contrasts.
juce::Colour TickBoxColour(juce::Colour button, bool enabled, bool over, bool down)
{
    // Disabled buttons keep their hue at half the opacity.
    juce::Colour base = button.withMultipliedAlpha(enabled ? 1.0f : 0.5f).withMultipliedSaturation(1.3f);
    if (!down && !over)
        return base;
    const juce::Colour overlay = base.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    // Pressed is tested before hovered, so a pressed button gets the stronger overlay, 0x33 (20
    // percent) against 0x19 (about 10). The cast selects the withAlpha overload that takes 0 to
    // 255 instead of a fraction.
    return base.overlaidWith(overlay.withAlpha(static_cast<juce::uint8>(down ? 0x33 : 0x19)));
}

} // namespace MyLookAndFeelWidgetsDetail

void MyLookAndFeel::drawStretchableLayoutResizerBar(juce::Graphics& g, int, int, bool, bool isMouseOver,
                                                    bool isMouseDragging)
{
    // At rest nothing is drawn and the parent's background shows through. The bar therefore has to
    // repaint when the mouse enters or leaves, which PanelManagerBar requests in its constructor.
    if (isMouseOver || isMouseDragging)
        g.fillAll(PaletteColour(paletteTab).contrasting(0.3f));
}

void MyLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                    const juce::String& textToShow)
{
    // Progress at or below 0, or NaN, leaves the component unpainted, background and text
    // included. Values between 0 and 1 give a growing bar, and 1 or more gives moving stripes.
    const LookMetrics::ProgressLook look = LookMetrics::ClassifyProgress(progress);
    if (look == LookMetrics::ProgressLook::Nothing)
        return;
    const juce::Colour title = PaletteColour(paletteTitle);
    const juce::Colour background = title.contrasting(0.2f);
    const juce::Colour foreground = title.contrasting(0.5f);
    g.fillAll(background);

    if (look == LookMetrics::ProgressLook::Bar) {
        // One pixel of background stays free around the lozenge. A width of 202 at progress 0.25
        // fills 50 of the 200 pixels inside.
        juce::LookAndFeel_V2::drawGlassLozenge(g, 1.0f, 1.0f, LookMetrics::ProgressBarFill(width, progress),
                                               static_cast<float>(height - 2), foreground, 0.5f, 0.0f, true, true,
                                               true, true);
    } else if (width > 2 && height > 2) {
        // The size test keeps the image and the lozenge inside it from having an empty or negative
        // size.
        juce::Path stripes;
        const float h = static_cast<float>(height);
        // The start positions depend on the clock, so the stripes move only as far as the bar is
        // repainted.
        for (int x : LookMetrics::ProgressStripeStarts(width, height, juce::Time::getMillisecondCounter())) {
            const float left = static_cast<float>(x);
            // A slanted stripe: the top edge runs from left to left + h, the bottom edge from left
            // - h to left. Starts lie 2h apart, so stripes and gaps are equally wide.
            stripes.addQuadrilateral(left, 0.0f, left + h, 0.0f, left, h, left - h, h);
        }
        // The full-width lozenge is drawn into a transparent image first, because the stripes have
        // to show pieces of one continuous lozenge rather than one lozenge per stripe.
        juce::Image lozenge(juce::Image::ARGB, width, height, true);
        {
            juce::Graphics lozengeGraphics(lozenge);
            juce::LookAndFeel_V2::drawGlassLozenge(lozengeGraphics, 1.0f, 1.0f, static_cast<float>(width - 2),
                                                   static_cast<float>(height - 2), foreground, 0.5f, 0.0f, true,
                                                   true, true, true);
        }
        // With the image as the fill, filling the stripe path cuts the lozenge to the stripes'
        // shape. The inner Graphics has ended by now, so the image is complete.
        g.setTiledImageFill(lozenge, 0, 0, 0.85f);
        g.fillPath(stripes);
    }

    if (textToShow.isNotEmpty()) {
        // The text can lie across both the filled and the empty part, so its colour is chosen to
        // contrast with both.
        g.setColour(juce::Colour::contrasting(background, foreground));
        g.setFont(static_cast<float>(height) * 0.6f);
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

juce::Slider::SliderLayout MyLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    // The base class places the other styles. Here the buttons take up to 40 pixels on the right
    // and the text box the rest: a width of 120 gives 80 and 40.
    if (slider.getSliderStyle() != juce::Slider::IncDecButtons)
        return juce::LookAndFeel_V2::getSliderLayout(slider);
    KitRect text, buttons;
    LookMetrics::SliderBoxLayout(slider.getWidth(), slider.getHeight(), text, buttons);
    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = ToJuceRect(text);
    layout.sliderBounds = ToJuceRect(buttons);
    return layout;
}

void MyLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                     juce::Slider& slider)
{
    g.fillAll(slider.findColour(juce::Slider::backgroundColourId));
    // Other styles get the usual track and thumb, through the two virtual methods below so that a
    // subclass can still replace either part.
    if (!MyLookAndFeelWidgetsDetail::IsBarStyle(style)) {
        drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }
    const bool enabled = slider.isEnabled();
    // A disabled slider does not light up under the mouse.
    const bool lit = slider.isMouseOverOrDragging() && enabled;
    const juce::Colour base =
        slider.findColour(juce::Slider::thumbColourId).withAlpha(static_cast<juce::uint8>(lit ? 230 : 191));
    // A light line directly below the given area and a shadow line on its last row make an
    // engraved edge. Both are inset by 2 pixels at either end, so a width of 4 or less has no room
    // for them.
    if (width - 4 > 0) {
        g.setColour(PaletteColour(paletteLight));
        g.fillRect(x + 2, y + height, width - 4, 1);
        g.setColour(PaletteColour(paletteShadow));
        g.fillRect(x + 2, y + height - 1, width - 4, 1);
    }
    const float outline = enabled ? 0.9f : 0.3f;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // The horizontal bar grows from the left edge to sliderPos, the vertical one from the bottom
    // up to it. With y 0, height 100 and sliderPos 30, the vertical bar starts at 31 and is 68
    // high, ending at 99.
    if (style == juce::Slider::LinearBar)
        MyLookAndFeelWidgetsDetail::DrawShinyBar(g, fx + 1.0f, fy + 1.0f, sliderPos - fx - 2.0f,
                                                 static_cast<float>(height - 2), base, outline);
    else
        MyLookAndFeelWidgetsDetail::DrawShinyBar(g, fx + 1.0f, sliderPos + 1.0f, static_cast<float>(width - 2),
                                                 fy + static_cast<float>(height) - sliderPos - 2.0f, base, outline);
}

void MyLookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::LookAndFeel_V2::drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                     style, slider);
}

void MyLookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos,
                                          const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::LookAndFeel_V2::drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
}

void MyLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool over, bool down)
{
    const LookMetrics::ToggleMetrics m = LookMetrics::MeasureToggle(button.getWidth(), button.getHeight());
    const bool enabled = button.isEnabled();

    // The disabled state wins over hovering and pressing.
    const float outline = !enabled ? 0.3f : ((over || down) ? 1.1f : 0.5f);
    const juce::Colour boxColour = MyLookAndFeelWidgetsDetail::TickBoxColour(
        button.findColour(juce::TextButton::buttonColourId), enabled, over, down);
    // A button without the property yields a void value, which counts as false, so the round look
    // is the default.
    if (button.getProperties()[LookMetrics::kCheckBoxProperty]) {
        // The box is smaller than the tick area, centred vertically but kept at its left edge. At
        // height 20 the tick area is 16.5, the side 13.2 and the shift 1.65.
        const float side = m.tickSize * 0.8f;
        const juce::Rectangle<float> box(m.tickBox.x, m.tickBox.y + (m.tickSize - side) * 0.5f, side, side);
        g.setColour(boxColour);
        g.fillRoundedRectangle(box, 2.0f);
        g.setColour(juce::Colours::black.withAlpha(enabled ? 0.7f : 0.3f));
        // Reducing by half a pixel keeps a one pixel outline inside the filled box. The minimum of
        // 1 means that only the hovered or pressed value, 1.1, changes the thickness.
        g.drawRoundedRectangle(box.reduced(0.5f), 2.0f, std::max(1.0f, outline));
    } else {
        const float sphere = m.tickSize * 0.7f;
        juce::LookAndFeel_V2::drawGlassSphere(g, m.tickBox.x, m.tickBox.y + (m.tickSize - sphere) * 0.5f, sphere,
                                              boxColour, outline);
    }
    if (button.getToggleState()) {
        // The tick is drawn in small units and scaled by a ninth of the tick size. At 16.5 the
        // factor is about 1.83, so the tick ends 11 pixels right of the tick area's left edge.
        juce::Path tick;
        tick.startNewSubPath(1.5f, 3.0f);
        tick.lineTo(3.0f, 6.0f);
        tick.lineTo(6.0f, 0.0f);
        g.setColour(enabled ? juce::Colours::black : juce::Colour(0xFF808080u));
        const float s = m.tickSize / 9.0f;
        g.strokePath(tick, juce::PathStrokeType(1.8f),
                     juce::AffineTransform::scale(s, s).translated(m.tickBox.x, m.tickBox.y));
    }

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(m.fontHeight);
    // Has to follow setColour, which would otherwise replace the reduced opacity.
    if (!enabled)
        g.setOpacity(0.5f);
    // Long labels may wrap onto as many as 10 lines before they are cut short.
    g.drawFittedText(button.getButtonText(), ToJuceRect(m.textArea), juce::Justification::centredLeft, 10);
}

juce::AttributedString MyLookAndFeel::createFileChooserHeaderText(const juce::String& title,
                                                                  const juce::String& instructions)
{
    const juce::Colour text = PaletteColour(paletteText);
    juce::AttributedString header;
    header.setJustification(juce::Justification::centred);
    header.setWordWrap(juce::AttributedString::byWord);
    // The two line breaks end the title's line and leave an empty one above the instructions.
    header.append(title + "\n\n", juce::Font(17.0f, juce::Font::bold), text);
    header.append(instructions, juce::Font(14.0f), text);
    return header;
}

void MyLookAndFeel::layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                               juce::DirectoryContentsDisplayComponent* list,
                                               juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                               juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    juce::LookAndFeel_V2::layoutFileBrowserComponent(browser, list, preview, currentPathBox, filenameBox, goUpButton);
}
