#pragma once
// A progress bar that draws only while it has something to show: it eases
// up to a higher value and draws a busy or indeterminate value moving, on a
// frame timer that runs only while it does (rules/ProgressRules.h); a bar
// standing at its value is not drawn again until its value or its text
// changes. (JUCE's own bar looks at its value every 30 ms for as long as it
// is visible, waking an idle program for nothing.) It is drawn through the
// look and feel's drawProgressBar, as JUCE's is. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MyProgressBar : public juce::Component, public juce::SettableTooltipClient, private juce::Timer {
public:
    MyProgressBar();
    ~MyProgressBar() override;
    MyProgressBar(const MyProgressBar&) = delete;
    MyProgressBar& operator=(const MyProgressBar&) = delete;

    // The value: 0 to 1 fills the bar part of the way, 1 or more is busy,
    // below 0 is a bar without a value.
    void SetValue(double newValue);
    double GetValue() const { return value; }
    // What the bar shows now (on its way up to the value).
    double GetShownValue() const { return shown; }

    // The percentage of the value as its text (the default), or the text
    // given (when not empty) instead.
    void setPercentageDisplay(bool shouldDisplayPercentage);
    void setTextToDisplay(const juce::String& text);

    // Whether its frame timer runs: the bar moves or is on its way up.
    bool IsDrawing() const { return isTimerRunning(); }

    void paint(juce::Graphics& g) override;
    void visibilityChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void timerCallback() override;
    // Draws the bar again and runs the frame timer for as long as it must.
    void Follow();
    juce::String TextShown() const;

    double value = 0.0;
    double shown = 0.0;
    bool percentage = true;
    juce::String message;
    juce::uint32 lastFrameMs = 0;
    // The bar the look and feel's drawProgressBar is handed: never visible
    // (so its own timer never runs), a child so that it shares this bar's
    // look and colours.
    double lookValue = 0.0;
    juce::ProgressBar look{lookValue};
};
