#pragma once
// "Set/Motors:Limit Switches": for each axis the limit switch input (1 to 9,
// or none) of its negative and of its positive end.
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/MotorPageRows.h"
#include "settings_ui/pages/rules/AxisValueRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <array>

class Form_Settings;

class Form_Settings_31LimitLimitSwitches : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motors:Limit Switches";
    static constexpr int kNegative = 0;
    static constexpr int kPositive = 1;

    explicit Form_Settings_31LimitLimitSwitches(Form_Settings* dialog);
    ~Form_Settings_31LimitLimitSwitches() override;

    void myValueChanged(MyBaseComp* sender, int id) override;

    MyComboBox& Input(int axis, int end) { return rows[static_cast<size_t>(axis)].Choice(end); }
    MotorPageHeader header;
    std::array<MotorAxisRow, AxisValueRules::kAxisCount> rows;
};
