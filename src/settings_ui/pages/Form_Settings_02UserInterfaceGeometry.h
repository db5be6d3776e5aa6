#pragma once
// "Set/User Interface:Geometry": how the 3D view arranges the machine's
// axes: a rotation and a mirror of the view about X, Y and Z, and for each
// axis group XYZ, ABC and UVW the axes drawn, the group's origin and its
// orientation, plus a link between the groups. A preset fills all of it;
// changing a rotation or a mirror by hand empties the preset box. Rules in
// rules/GeometryPageRules.h.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/GeometryPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"
#include "kit/rows/MySlider3.h"

class Form_Settings;

class Form_Settings_02UserInterfaceGeometry : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/User Interface:Geometry";

    // The rotate-and-mirror row: for X, Y and Z a rotation field (degrees)
    // followed by its mirror check box.
    class MySliderWithRadioButton3 : public MyBaseComp, public juce::Component {
    public:
        static constexpr int kFieldX[3] = {24, 158, 292};
        static constexpr int kFieldWidth = 90;
        static constexpr int kMirrorWidth = 25;

        MySliderWithRadioButton3();
        ~MySliderWithRadioButton3() override;
        // Places the children once, showing the page's copy.
        void Init(Form_Settings_02UserInterfaceGeometry& page);

        MyRadioButton& Mirror(int axis) { return axes[axis].mirror; }
        MySlider& Rotation(int axis) { return axes[axis].rotation; }
        // 0, 1 or 2 for one of the row's widgets, else -1.
        int MirrorIndexOf(const MyBaseComp* sender) const;
        int RotationIndexOf(const MyBaseComp* sender) const;

    private:
        struct Axis {
            MyRadioButton mirror;
            MySlider rotation;
        };
        Axis axes[3];
    };

    explicit Form_Settings_02UserInterfaceGeometry(Form_Settings* dialog);
    ~Form_Settings_02UserInterfaceGeometry() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;
    void myValueChanged(MyBaseComp* sender, int value) override;

    struct Group {
        MySeparatorH separator;
        MyLabel heading;
        MyRadioButton axes;
        MySlider3 origin;
        MySlider3 orientation;
    };

    MyComboBox preset;
    MySliderWithRadioButton3 rotateAndMirror;
    MySeparatorH linkSeparator;
    MyRadioButton axisSystem;
    Group groups[GeometryPageRules::kGroups];
    MyLabel trailing;

private:
    // Shows the copy in every widget but the preset box, silently.
    void ShowCopy();
};
