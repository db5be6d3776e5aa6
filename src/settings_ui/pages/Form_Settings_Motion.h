#pragma once
// "Set/Motion": the overall limits of programmed motion, the maximum speed
// (shown per minute, stored per second), acceleration and deceleration, in
// inches with units 1 (rules/AxisValueRules.h).
#include "kit/widgets/MySlider.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_Motion : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motion";

    explicit Form_Settings_Motion(Form_Settings* dialog);
    ~Form_Settings_Motion() override;

    void mySliderValueChanged(MyBaseComp* sender) override;

    MySlider speed;
    MySlider acceleration;
    MySlider deceleration;
};
