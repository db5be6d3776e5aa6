#pragma once
// "Set/Input//Output:Spindle": the output pins that switch the spindle, set
// its direction and carry its speed signal, the speed range, whether that
// signal is PWM (with its frequency) or an RC-servo signal (switching one on
// switches the other off), the start and stop times, and the spindle
// encoder. Speeds, times and frequencies are never converted. OK refuses a
// Min above Max (PageOkChecks).
#include "settings_ui/pages/IOPageBase.h"

class Form_Settings_IOSpindle : public IOPageBase {
public:
    static constexpr const char* kTreePath = "Set/Input//Output:Spindle";

    explicit Form_Settings_IOSpindle(Form_Settings* dialog);
    ~Form_Settings_IOSpindle() override;

    void myValueChanged(MyBaseComp* sender, int value) override;
    void mySliderValueChanged(MyBaseComp* sender) override;
    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;

    MyComboBox onOffPin;
    MyComboBox directionPin;
    MyComboBox speedPin;
    MySlider speedMin;
    MySlider speedMax;
    MyRadioButton usePwm;
    MySlider pwmFreq;
    MyRadioButton useRc;
    MySlider timeStart;
    MySlider timeStop;
    MySeparatorH encoderSeparator;
    MyLabel encoderHeading;
    MySlider ppr;
    MyRadioButton reverse;
    MySlider indexPpr;
    MyRadioButton indexInvert;
    MySlider debounce;
};
