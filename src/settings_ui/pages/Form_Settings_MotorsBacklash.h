#pragma once
// "Set/Motors:Backlash": each axis's backlash, the compensation mode and
// whether the simulated machine plays backlash. A backlash is kept within
// 32000 motor steps (the field then shows the limit), the mode is switched
// off while no axis has backlash (already on opening), and the simulator's
// offsets follow the edits (rules/BacklashRules.h).
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/MotorPageRows.h"
#include "settings_ui/pages/rules/AxisValueRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <array>

class Form_Settings;

class Form_Settings_MotorsBacklash : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motors:Backlash";

    explicit Form_Settings_MotorsBacklash(Form_Settings* dialog);
    ~Form_Settings_MotorsBacklash() override;

    void mySliderValueChanged(MyBaseComp* sender) override;
    void myRadioButtonChanged(MyBaseComp* sender, int index, bool on, int count) override;

    MySlider& Field(int axis) { return rows[static_cast<size_t>(axis)].Field(0); }
    MotorPageHeader header;
    std::array<MotorAxisRow, AxisValueRules::kAxisCount> rows;
    MySeparatorH separator2;
    MyLabel heading;
    MyRadioButton mode;
    MyRadioButton simulation;
};
