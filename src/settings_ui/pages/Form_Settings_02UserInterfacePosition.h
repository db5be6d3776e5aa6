#pragma once
// "Set/User Interface:Position": how many axis rows the position panel
// shows and with how many decimals, the axis of each of its nine rows (an
// axis in at most one row) and what the buttons of the work and machine
// position rows do. Rules in rules/PositionPageRules.h.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/PositionPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_02UserInterfacePosition : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/User Interface:Position";

    explicit Form_Settings_02UserInterfacePosition(Form_Settings* dialog);
    ~Form_Settings_02UserInterfacePosition() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;
    void myValueChanged(MyBaseComp* sender, int value) override;

    MySlider rowCount;
    MySlider decimals;
    MySeparatorH separator1;
    MyComboBox axisRows[PositionPageRules::kAxisRows];
    MySeparatorH separator2;
    MyLabel workHeading;
    MyRadioButton workButtons;
    MyLabel machineHeading;
    MyRadioButton machineButtons;
};
