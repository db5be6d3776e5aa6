#pragma once
// "Set/Input//Output:I2C, TX, Enc, RC": the controller's auxiliary
// interfaces: the I2C frequency, the TX baud rate, the encoder's pulses per
// revolution and direction, the RC servo pulse limits, and the Ext frequency
// with the inversion of its SEL1 and SEL2 pins. Every value is a whole
// number. OK refuses an RC Servo Lo above RC Servo Hi (PageOkChecks).
#include "settings_ui/pages/IOPageBase.h"

class Form_Settings_IOExt : public IOPageBase {
public:
    static constexpr const char* kTreePath = "Set/Input//Output:I2C, TX, Enc, RC";

    explicit Form_Settings_IOExt(Form_Settings* dialog);
    ~Form_Settings_IOExt() override;

    void mySliderValueChanged(MyBaseComp* sender) override;
    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;

    MyLabel i2cHeading;
    MySlider i2cFreq;
    MySeparatorH i2cSeparator;
    MyLabel txHeading;
    MySlider baudRate;
    MySeparatorH txSeparator;
    MyLabel encoderHeading;
    MySlider encPpr;
    MyRadioButton encReverse;
    MySeparatorH encoderSeparator;
    MyLabel servoHeading;
    MySlider servoLo;
    MySlider servoHi;
    MySeparatorH servoSeparator;
    MyLabel extHeading;
    MySlider extFreq;
    MyRadioButton sel1Invert;
    MyRadioButton sel2Invert;
};
