#pragma once
// "Set/Motion:Blend": how the planner joins consecutive moves: the CAM
// tolerance, the treatment of backlash while blending, and per axis group
// (XYZ, ABC, UVW) the blend tolerance and the join and break angles
// (rules/MotionBlendPageRules.h).
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/MotionBlendPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_MotionBlend : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motion:Blend";

    // One group's angles on one line: the join field under the row's caption,
    // the break field with its own caption and the degree sign to its right.
    class MyBlendAngleComponent : public MyBaseComp, public juce::Component {
    public:
        static constexpr int kFieldWidth = 150;
        static constexpr int kBreakX = 240;
        static constexpr int kUnitX = 386;
        static constexpr int kUnitWidth = 50;

        MyBlendAngleComponent();
        ~MyBlendAngleComponent() override;

        // Fills the row for group g of the page's copy.
        void Init(Form_Settings_MotionBlend& page, int group);

        MySlider joinAngle;
        MySlider breakAngle;
    };

    explicit Form_Settings_MotionBlend(Form_Settings* dialog);
    ~Form_Settings_MotionBlend() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;

    MySlider camTolerance;
    MyRadioButton blendBacklash;
    MySeparatorH separator1;
    struct Group {
        MyLabel heading;
        MySlider blendTolerance;
        MyBlendAngleComponent angles;
        MySeparatorH separator;
    };
    Group groups[MotionBlendPageRules::kGroupCount];
};
