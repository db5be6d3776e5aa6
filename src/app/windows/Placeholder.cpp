/*
 * Draws a faint frame with the component's name centred in it, and lets mouse clicks through to
 * whatever lies behind.
 */
#include "app/windows/Placeholder.h"

#include "app/look/MyLookAndFeel.h"

Placeholder::Placeholder(const juce::String& name, int width, int height) : juce::Component(name)
{
    setInterceptsMouseClicks(false, false);
    // If either side is 0 or less, no size is set here.
    if (width > 0 && height > 0)
        setSize(width, height);
}

void Placeholder::paint(juce::Graphics& g)
{
    g.setColour(PaletteColour(paletteShadow).withMultipliedAlpha(0.6f));
    g.drawRect(getLocalBounds());
    g.setColour(PaletteColour(paletteText).withMultipliedAlpha(0.35f));
    g.setFont(juce::Font(15.0f));
    g.drawText(getName(), getLocalBounds().reduced(4), juce::Justification::centred, true);
}
