#pragma once
// An empty stand-in for a panel, view or dialog that is not built yet: a
// thin frame and its name, at the size the real one would have.
#include <juce_gui_basics/juce_gui_basics.h>

class Placeholder : public juce::Component {
public:
    explicit Placeholder(const juce::String& name, int width = 0, int height = 0);
    void paint(juce::Graphics& g) override;
};
