#pragma once
// The per-axis motor pages of one shape: a column header and nine axis rows
// of one or two numeric fields. "Set/Motors:StepsPerUnit" (steps per
// millimetre or degree), "Set/Motors:Speed" (shown per minute, stored per
// second) and "Set/Motors:Acceleration" (acceleration and deceleration).
// Linear axes are shown in inches with units 1; A, B and C never convert.
// The conversions are in rules/AxisValueRules.h.
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/MotorPageRows.h"
#include "settings_ui/pages/rules/AxisValueRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <array>

class Form_Settings;

class Form_Settings_MotorsAxisValues : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    // One column of the page: a field per axis row.
    struct Column {
        double (SettingsData::*key)[9];
        AxisValueRules::Quantity quantity;
        int x;              // of the field in its row
        int unitWidth;      // of its unit text
        const char* header; // English header text under the page's path
        int headerWidth;
    };

    Form_Settings_MotorsAxisValues(Form_Settings* dialog, const char* treePath, std::vector<Column> columns);
    ~Form_Settings_MotorsAxisValues() override;

    void mySliderValueChanged(MyBaseComp* sender) override;

    MySlider& Field(int axis, int column) { return rows[static_cast<size_t>(axis)].Field(column); }
    MotorPageHeader header;
    std::array<MotorAxisRow, AxisValueRules::kAxisCount> rows;

private:
    const std::vector<Column> columns;
};

class Form_Settings_MotorsSPU : public Form_Settings_MotorsAxisValues {
public:
    static constexpr const char* kTreePath = "Set/Motors:StepsPerUnit";
    explicit Form_Settings_MotorsSPU(Form_Settings* dialog);
};

class Form_Settings_MotorsSpeed : public Form_Settings_MotorsAxisValues {
public:
    static constexpr const char* kTreePath = "Set/Motors:Speed";
    explicit Form_Settings_MotorsSpeed(Form_Settings* dialog);
};

class Form_Settings_MotorsAcceleration : public Form_Settings_MotorsAxisValues {
public:
    static constexpr const char* kTreePath = "Set/Motors:Acceleration";
    explicit Form_Settings_MotorsAcceleration(Form_Settings* dialog);
};
