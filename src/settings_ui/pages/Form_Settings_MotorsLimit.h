#pragma once
// The two pages of per-axis bounds, each bound with its on/off flag as a
// check box right of it: the motor limits ("Set/Motors:Limits") and the
// programmed axes' motion range ("Set/Motion:Range"). Bounds are shown in
// inches for linear axes with units 1, degrees for A, B, C. A lower bound
// above its upper bound is taken while editing; OK refuses it while both
// flags are on (rules/BoundPairRules.h); the page names such a pair under
// its rows as long as it stands.
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/MotorPageRows.h"
#include "settings_ui/pages/rules/AxisValueRules.h"
#include "settings_ui/pages/rules/BoundPairRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <array>

class Form_Settings;

class Form_Settings_AxisBounds : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr int kLower = 0;
    static constexpr int kUpper = 1;

    Form_Settings_AxisBounds(Form_Settings* dialog, const BoundPairRules::BoundKeys& keys);
    ~Form_Settings_AxisBounds() override;

    void mySliderValueChanged(MyBaseComp* sender) override;
    void myRadioButtonChanged(MyBaseComp* sender, int index, bool on, int count) override;

    MySlider& Bound(int axis, int which) { return rows[static_cast<size_t>(axis)].Field(which); }
    MyRadioButton& Flag(int axis, int which) { return rows[static_cast<size_t>(axis)].Check(which); }
    MotorPageHeader header;
    std::array<MotorAxisRow, AxisValueRules::kAxisCount> rows;

private:
    void ShowInvertedBounds();

    const BoundPairRules::BoundKeys& keys;
};

class Form_Settings_MotorsLimit : public Form_Settings_AxisBounds {
public:
    static constexpr const char* kTreePath = "Set/Motors:Limits";
    explicit Form_Settings_MotorsLimit(Form_Settings* dialog);
};

class Form_Settings_MotionRange : public Form_Settings_AxisBounds {
public:
    static constexpr const char* kTreePath = "Set/Motion:Range";
    explicit Form_Settings_MotionRange(Form_Settings* dialog);
};
