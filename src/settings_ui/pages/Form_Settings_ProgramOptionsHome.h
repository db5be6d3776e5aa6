#pragma once
// "Set/Program Options:Home": per axis its place in the home order, its
// home direction and its home position, and the home switch hysteresis
// (rules/HomeOptionsPageRules.h). Each three-value row shows three axes.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/HomeOptionsPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"
#include "kit/rows/MySlider3.h"

class Form_Settings;

class Form_Settings_ProgramOptionsHome : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Program Options:Home";
    using MySlider3 = ::MySlider3;

    // Three order boxes: "---" and the places "1" .. "9", placed as the
    // fields of a three-value row.
    class MyCombo3 : public MyBaseComp, public juce::Component {
    public:
        MyCombo3();
        ~MyCombo3() override;
        void Init(MyBaseComp::Listener* page);
        // Selects each box's item for a stored place, silently.
        void SetValues(int a, int b, int c);
        MyComboBox boxes[3];
    };

    // Three pairs of independent toggles "-" and "+".
    class MyRadioPair3 : public MyBaseComp, public juce::Component {
    public:
        static constexpr int kColumn = 40;
        MyRadioPair3();
        ~MyRadioPair3() override;
        void Init(MyBaseComp::Listener* page);
        // Ticks "-" for -1 and "+" for 1 in each pair, silently.
        void SetValues(int a, int b, int c);
        MyRadioButton pairs[3];
    };

    explicit Form_Settings_ProgramOptionsHome(Form_Settings* dialog);
    ~Form_Settings_ProgramOptionsHome() override;

    void myValueChanged(MyBaseComp* sender, int value) override;
    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;

    // The widgets of axis 0..8.
    MyComboBox& OrderBox(int axis) { return order[axis / 3].boxes[axis % 3]; }
    MyRadioButton& DirectionPair(int axis) { return direction[axis / 3].pairs[axis % 3]; }
    MySlider& PositionField(int axis) { return position[axis / 3].Field(axis % 3); }

    MyCombo3 order[3];
    MySeparatorH separator1;
    MyRadioPair3 direction[3];
    MySeparatorH separator2;
    MySlider3 position[3];
    MySeparatorH separator3;
    MySlider hysteresis;
};
