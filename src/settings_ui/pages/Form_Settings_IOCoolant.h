#pragma once
// "Set/Input//Output:Coolant": the output pins that switch the mist and the
// flood coolant ("---" for none). Both may name the same pin.
#include "settings_ui/pages/IOPageBase.h"

class Form_Settings_IOCoolant : public IOPageBase {
public:
    static constexpr const char* kTreePath = "Set/Input//Output:Coolant";

    explicit Form_Settings_IOCoolant(Form_Settings* dialog);
    ~Form_Settings_IOCoolant() override;

    void myValueChanged(MyBaseComp* sender, int value) override;

    MyLabel mistHeading;
    MyComboBox mistPin;
    MyLabel floodHeading;
    MyComboBox floodPin;
};
