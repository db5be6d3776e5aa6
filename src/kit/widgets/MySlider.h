#pragma once
// The kit's numeric field: a value box showing the number with a fixed count
// of decimals (typed input, optionally an expression), "+" and "-" buttons
// that step it, a vertical drag on those buttons, the mouse wheel (Shift ten
// steps, Ctrl a tenth, Alt one interval) and a right-click menu showing the
// default. The rules are in rules/SliderRules.h.
//
// A dialog builds a MySlider, sets its width, calls SetRange, sets the
// listener, places it and calls SetValue (SetRange and SetValue are silent),
// then reads GetValue when mySliderValueChanged reports a user edit.
//
// Typed text that holds no number keeps the value and marks the field
// (IsTextRejected, a red box) until the next edit: a typo in a coordinate
// must never move an axis to 0.
#include "kit/widgets/MyBaseComp.h"
#include "kit/widgets/rules/SliderRules.h"

#include <memory>

class MySliderBase : public juce::Component,
                     public juce::SettableTooltipClient,
                     private juce::AsyncUpdater,
                     private juce::Button::Listener,
                     private juce::Label::Listener,
                     private juce::Value::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void sliderValueChanged(MySliderBase* field) = 0;
        // Never called; kept for listeners written against them.
        virtual void sliderDragStarted(MySliderBase*) {}
        virtual void sliderDragEnded(MySliderBase*) {}
    };

    // The value box: a label whose wheel does nothing, so that the wheel over
    // the box neither changes the value nor scrolls the parent.
    class MySliderBaseLabelComp : public juce::Label {
    public:
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    };

    // SetValue's notification: none, at once, or later from the message loop
    // (any other value counts as later).
    static constexpr int kNotifyNone = 0;
    static constexpr int kNotifyNow = 2;
    static constexpr int kNotifyLater = 3;

    MySliderBase();
    ~MySliderBase() override;

    double GetValue() const;
    // Snaps and clamps the value into the range; a value equal to the last one
    // applied (or NaN) changes nothing and reports nothing.
    void SetValue(double value, int notification);
    // A new range; the value is snapped and clamped into it silently. Nothing
    // happens when min, max, interval, step and span are the ones set.
    void SetRange(double min, double max, double interval, double step, double span, double defaultValue);
    // The number in typed text, NaN when the text holds none.
    virtual double GetValueFromText(const juce::String& text);

    const SliderRange& GetRange() const { return range; }
    // The value object: an outside change of it is adopted silently.
    juce::Value& GetValueObject() { return currentValue; }

    void addListener(Listener* l) { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    void SetDefaultMenuEnabled(bool enabled) { defaultMenuEnabled = enabled; }
    // The right-click menu: "Default: " and the default, then a separator.
    // False (menu untouched) when there is no finite default.
    bool BuildDefaultMenu(juce::PopupMenu& menu) const;

    // The last typed text held no number.
    bool IsTextRejected() const { return textRejected; }
    bool AreButtonsSideBySide() const { return buttonsSideBySide; }
    bool ExpressionsEnabled() const { return expressionsEnabled; }

    juce::Label* GetValueBox() const { return valueBox.get(); }
    juce::TextButton* GetIncrementButton() const { return incrementButton.get(); }
    juce::TextButton* GetDecrementButton() const { return decrementButton.get(); }

    void setTooltip(const juce::String& newTooltip) override;

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void lookAndFeelChanged() override;
    void colourChanged() override;
    void enablementChanged() override;
    void focusOfChildComponentChanged(FocusChangeType) override;

private:
    void handleAsyncUpdate() override;
    void buttonClicked(juce::Button* button) override;
    void labelTextChanged(juce::Label* label) override;
    void valueChanged(juce::Value& value) override;

    // Builds a new value box and new buttons (on construction, on a change of
    // look-and-feel or colours).
    void RebuildParts();
    void ApplyEditableRule();
    void UpdateText();
    void CallListeners();
    void SetTextRejected(bool rejected);
    void ShowDefaultMenu();

    juce::Value currentValue;
    double lastValue = 0;
    SliderRange range;
    std::unique_ptr<MySliderBaseLabelComp> valueBox;
    std::unique_ptr<juce::TextButton> incrementButton;
    std::unique_ptr<juce::TextButton> decrementButton;
    bool buttonsSideBySide = false;

    // Drag bookkeeping, in the field's coordinates.
    bool mouseIsDown = false;
    bool dragging = false;
    bool popupPress = false; // the press was a right click: its button click steps nothing
    juce::Point<float> dragStart;
    juce::Point<float> lastMouse;
    double valueOnMouseDown = 0;
    double valueWhileDragging = 0;
    juce::Time lastWheelTime;

    bool defaultMenuEnabled = false;
    const bool expressionsEnabled;
    bool textRejected = false;
    juce::ListenerList<Listener> listeners;
};

class MySlider : public MyBaseComp, public MySliderBase, private MySliderBase::Listener {
public:
    // Range -100 .. 100, interval 0.1, no default; shows "0.0".
    MySlider();
    ~MySlider() override;

    using MySliderBase::SetValue;
    // Silent.
    void SetValue(double value);
    void SetRange(double min, double max, double interval, double step, double span, double defaultValue);

private:
    void sliderValueChanged(MySliderBase* field) override;
};
