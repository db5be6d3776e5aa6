#pragma once
// "Set/Control:Jogging": the jog step (a length: inches in inch mode) and
// time-out, the jog potentiometer's centre (with the curve constants it
// gives), and the handwheel: used or not, pulses per revolution, direction,
// and seven step modes, each a step distance or a speed factor with its
// value (stored as entered, never converted).
#include "settings_ui/pages/IOPageBase.h"

class Form_Settings_Jogging : public IOPageBase {
public:
    static constexpr const char* kTreePath = "Set/Control:Jogging";

    // One step mode: its checkbox (on: the value is a step distance) at x 0
    // and its value field at x 150, captioned by the checkbox's state.
    class MyHandwheelComponent : public MyBaseComp, public juce::Component {
    public:
        MyHandwheelComponent();
        ~MyHandwheelComponent() override;
        void Init(Form_Settings_Jogging* page, int index, const juce::String& caption);
        // The value field's caption for the checkbox's state.
        void ShowValueCaption(Form_Settings_Jogging* page, bool stepDistance);

        MyRadioButton mode;
        MySlider value;
    };

    explicit Form_Settings_Jogging(Form_Settings* dialog);
    ~Form_Settings_Jogging() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;

    MySlider stepDistance;
    MySlider timeout;
    MySeparatorH timeoutSeparator;
    MyLabel keyboardHeading;
    MySlider potCenter;
    MySeparatorH potSeparator;
    MyLabel handwheelHeading;
    MyRadioButton handwheelEnable;
    MySlider ppr;
    MyRadioButton reverse;
    MySeparatorH handwheelSeparator;
    MyHandwheelComponent modes[7];

private:
    bool Inch() const;
};
