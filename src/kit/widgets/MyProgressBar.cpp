/*
 * Draws a progress bar through the look and feel and moves the shown value towards the set one.
 * SetValue and becoming visible both lead to Follow, which redraws at once and starts the frame
 * timer if ProgressRules asks for more frames. Each tick advances the shown value by the time
 * elapsed and stops the timer when nothing is left to draw. Accessibility clients read the set
 * value, not the one on its way.
 */
#include "kit/widgets/MyProgressBar.h"

#include "kit/widgets/rules/ProgressRules.h"

#include <cmath>

MyProgressBar::MyProgressBar()
{
    setOpaque(false);
    addChildComponent(look);
    look.setInterceptsMouseClicks(false, false);
}

MyProgressBar::~MyProgressBar()
{
    stopTimer();
}

void MyProgressBar::SetValue(double newValue)
{
    // NaN never equals itself; without the second test, setting NaN again would notify and repaint
    // each time.
    const bool same = newValue == value || (std::isnan(newValue) && std::isnan(value));
    if (same)
        return;
    value = newValue;
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
    Follow();
}

void MyProgressBar::setPercentageDisplay(bool shouldDisplayPercentage)
{
    if (percentage == shouldDisplayPercentage)
        return;
    percentage = shouldDisplayPercentage;
    repaint();
}

void MyProgressBar::setTextToDisplay(const juce::String& text)
{
    // As JUCE's bar: a text given, even an empty one, replaces the percentage.
    if (!percentage && message == text)
        return;
    percentage = false;
    message = text;
    repaint();
}

void MyProgressBar::Follow()
{
    // A lower value shows at once, a higher one is eased up to from now on
    // (not from a last frame long ago).
    shown = isVisible() ? ProgressRules::NextShown(shown, value, 0) : value;
    repaint();
    // A hidden bar needs no frames; visibilityChanged calls Follow again when it is shown.
    if (!isVisible() || !ProgressRules::KeepsDrawing(shown, value)) {
        stopTimer();
        return;
    }
    // A running timer keeps its last frame time, so a new value in mid-movement does not lose the
    // time since that frame.
    if (!isTimerRunning()) {
        lastFrameMs = juce::Time::getMillisecondCounter();
        startTimer(ProgressRules::kFrameMs);
    }
}

void MyProgressBar::timerCallback()
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    shown = ProgressRules::NextShown(shown, value, static_cast<int>(now - lastFrameMs));
    lastFrameMs = now;
    repaint();
    if (!ProgressRules::KeepsDrawing(shown, value))
        stopTimer();
}

void MyProgressBar::visibilityChanged()
{
    if (isVisible()) {
        Follow();
    } else {
        stopTimer();
        // Jumps to the value, so the bar does not resume an old movement when it is shown again.
        shown = value;
    }
}

juce::String MyProgressBar::TextShown() const
{
    if (!percentage)
        return message;
    // Values below 0, above 1 and NaN get no text; 0.426 gives 43%.
    if (shown >= 0.0 && shown <= 1.0)
        return juce::String(juce::roundToInt(shown * 100.0)) + "%";
    return {};
}

void MyProgressBar::paint(juce::Graphics& g)
{
    // look holds a reference to lookValue, so the bar handed over and the value argument agree.
    lookValue = shown;
    getLookAndFeel().drawProgressBar(g, look, getWidth(), getHeight(), shown, TextShown());
}

namespace {

class ProgressAccessibility : public juce::AccessibilityHandler {
public:
    explicit ProgressAccessibility(MyProgressBar& barToWrap)
        : juce::AccessibilityHandler(barToWrap, juce::AccessibilityRole::progressBar, juce::AccessibilityActions{},
                                     Interfaces{std::make_unique<Value>(barToWrap)}),
          bar(barToWrap)
    {
    }
    juce::String getHelp() const override { return bar.getTooltip(); }

private:
    class Value : public juce::AccessibilityRangedNumericValueInterface {
    public:
        explicit Value(MyProgressBar& barToRead) : bar(barToRead) {}
        bool isReadOnly() const override { return true; }
        void setValue(double) override {}
        double getCurrentValue() const override { return bar.GetValue(); }
        AccessibleValueRange getRange() const override { return {{0.0, 1.0}, 0.001}; }

    private:
        MyProgressBar& bar;
    };

    MyProgressBar& bar;
};

} // namespace

std::unique_ptr<juce::AccessibilityHandler> MyProgressBar::createAccessibilityHandler()
{
    return std::make_unique<ProgressAccessibility>(*this);
}
