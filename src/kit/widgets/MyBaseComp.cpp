/*
 * Gives a widget its two labels, already coloured and justified, and lets the widget's constructor
 * hang them on its left side.
 */
#include "kit/widgets/MyBaseComp.h"

#include "kit/look/rules/ColorTables.h"

juce::Colour KitTextColour()
{
    // The cast picks the overload that takes 0 to 255; as a float, 230 would be read on a scale of
    // 0 to 1.
    return juce::Colour(paletteText.Active()).withAlpha(static_cast<juce::uint8>(230));
}

MyBaseComp::MyBaseComp()
{
    const juce::Colour text = KitTextColour();
    captionLabel.setJustificationType(juce::Justification::centredRight);
    captionLabel.setColour(juce::Label::textColourId, text);
    extraLabel.setFont(juce::Font(12.0f));
    extraLabel.setJustificationType(juce::Justification::centredLeft);
    extraLabel.setColour(juce::Label::textColourId, text);
}

void MyBaseComp::AttachCaptionLeft(juce::Component& widget, bool extraToo)
{
    captionLabel.attachToComponent(&widget, true);
    if (extraToo)
        extraLabel.attachToComponent(&widget, true);
}
