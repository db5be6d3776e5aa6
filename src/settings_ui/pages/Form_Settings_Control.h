#pragma once
// "Set/Control": the controller's two safety inputs, the emergency stop and
// the error input, each with Enable and Invert as independent check boxes
// (on for any stored value but 0; a click stores 1 or 0).
#include "settings_ui/pages/IOPageBase.h"

class Form_Settings_Control : public IOPageBase {
public:
    static constexpr const char* kTreePath = "Set/Control";

    explicit Form_Settings_Control(Form_Settings* dialog);
    ~Form_Settings_Control() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;

    MyRadioButton eStop; // 0 Enable, 1 Invert
    MySeparatorH eStopSeparator;
    MyRadioButton error; // 0 Enable, 1 Invert
    MySeparatorH errorSeparator;

private:
    void AddPinRow(MyRadioButton& row, const char* caption, int32_t enabled, int32_t inverted);
};
