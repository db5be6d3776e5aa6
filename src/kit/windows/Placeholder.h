#pragma once
// An empty stand-in for a panel, view or dialog that is not built yet: a
// thin frame and its name, at the size the real one would have. It may show
// a second line under the name that it asks for again while it is showing
// (what the real panel would have shown, in words).
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Placeholder : public juce::Component, private juce::Timer {
public:
    explicit Placeholder(const juce::String& name, int width = 0, int height = 0);
    ~Placeholder() override;

    // detail is asked for now and every periodMs while the stand-in shows
    // (message thread); a changed text is drawn at once. Empty: no line.
    void ShowDetail(std::function<juce::String()> detail, int periodMs = 250);
    juce::String GetDetail() const { return detailText; }
    // Asks for the detail now.
    void RefreshDetail();

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;

    std::function<juce::String()> detail;
    juce::String detailText;
};
