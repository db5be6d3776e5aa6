#pragma once
// "Set/Motors": the step pulse width, the four options of the motor enable
// output, and for each of the nine motor outputs the axis that drives it
// and whether its direction is reversed and its signal inverted.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/MotorPageRows.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <array>

class Form_Settings;

class Form_Settings_03Motors : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motors";
    static constexpr int kOutputCount = 9;
    static constexpr int kReverse = 0;
    static constexpr int kInvert = 1;

    explicit Form_Settings_03Motors(Form_Settings* dialog);
    ~Form_Settings_03Motors() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool on, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;
    void myValueChanged(MyBaseComp* sender, int id) override;

    MyComboBox& Axis(int output) { return outputs[static_cast<size_t>(output)].Choice(0); }
    MyRadioButton& Toggle(int output, int which) { return outputs[static_cast<size_t>(output)].Check(which); }

    MySlider stepWidth;
    MyRadioButton enablePin;
    MySeparatorH separator2;
    MotorPageHeader header;
    std::array<MotorAxisRow, kOutputCount> outputs;
};
