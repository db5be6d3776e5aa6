#pragma once
// "Set/Motor Drivers": the microstepping and the current of the motor
// drivers of the one controller model that carries them (model code 52).
// Both fields show the stored values for every connection but can only be
// changed while the copy's primary controller is that model; the test is
// made when the page is built.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_Drivers : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motor Drivers";

    explicit Form_Settings_Drivers(Form_Settings* dialog);
    ~Form_Settings_Drivers() override;

    void myValueChanged(MyBaseComp* sender, int id) override;
    void mySliderValueChanged(MyBaseComp* sender) override;

    MyComboBox microstepping;
    MySlider current;
};
