#pragma once
// A colour swatch with a star button that opens a colour selector in a
// call-out box. The colour lives only in the swatch (its background colour).
// While the user drags in the selector every change is reported with the
// colour's ARGB value, alpha included.
#include "kit/widgets/MyWidgets.h"

#include <juce_gui_extra/juce_gui_extra.h>

class MyColorPicker : public MyBaseComp,
                      public juce::Component,
                      private juce::Button::Listener,
                      private juce::ChangeListener {
public:
    MyColorPicker();
    ~MyColorPicker() override;

    // No report.
    void SetColour(juce::uint32 argb);
    void SetColourAndRefresh(juce::Colour colour);
    juce::Colour GetColour() const;

    juce::DrawableButton& GetStarButton() { return star; }
    // The selector while its call-out box is open, else null.
    juce::ColourSelector* GetOpenSelector() const { return selector.getComponent(); }

    void resized() override;

private:
    void buttonClicked(juce::Button*) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    MyTextEditor swatch;
    juce::DrawableButton star;
    juce::Component::SafePointer<juce::ColourSelector> selector;
};
