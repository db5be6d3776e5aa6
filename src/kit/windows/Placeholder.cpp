/*
 * Draws a framed name with an optional text below it that is polled from a callback. RefreshDetail
 * caches the callback's answer and repaints only when it changed; paint reads the cache, so
 * drawing never runs the callback.
 */
#include "kit/windows/Placeholder.h"

#include "kit/look/MyLookAndFeel.h"

Placeholder::Placeholder(const juce::String& name, int width, int height) : juce::Component(name)
{
    setInterceptsMouseClicks(false, false);
    if (width > 0 && height > 0)
        setSize(width, height);
}

Placeholder::~Placeholder()
{
    stopTimer();
}

void Placeholder::ShowDetail(std::function<juce::String()> function, int periodMs)
{
    detail = std::move(function);
    RefreshDetail();
    if (detail)
        startTimer(periodMs);
    else
        stopTimer();
}

void Placeholder::RefreshDetail()
{
    // Without a function the text becomes empty, so ShowDetail with an empty one also clears a
    // line shown earlier.
    const juce::String text = detail ? detail() : juce::String();
    if (text != detailText) {
        detailText = text;
        repaint();
    }
}

void Placeholder::timerCallback()
{
    if (isShowing())
        RefreshDetail();
}

void Placeholder::paint(juce::Graphics& g)
{
    g.setColour(PaletteColour(paletteShadow).withMultipliedAlpha(0.6f));
    g.drawRect(getLocalBounds());
    g.setColour(PaletteColour(paletteText).withMultipliedAlpha(0.35f));
    g.setFont(juce::Font(15.0f));
    const juce::Rectangle<int> area = getLocalBounds().reduced(4);
    if (detailText.isEmpty()) {
        g.drawText(getName(), area, juce::Justification::centred, true);
        return;
    }
    // The two texts meet at the middle with 4 pixels between them; the detail gets a strip 40 high
    // for at most two lines.
    const int middle = area.getCentreY();
    g.drawText(getName(), area.withBottom(middle - 2), juce::Justification::centredBottom, true);
    g.setColour(PaletteColour(paletteText).withMultipliedAlpha(0.6f));
    g.setFont(juce::Font(13.0f));
    g.drawFittedText(detailText, area.withTop(middle + 2).withHeight(40), juce::Justification::centredTop, 2);
}
