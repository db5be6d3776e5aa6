#pragma once
// "Set/Program Options:Measure": the input pins of sensor 1 and 2, the
// probe's size and safe distances, the fixed sensor's position and the
// movable sensor's size Z (rules/MeasureOptionsPageRules.h).
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/MeasureOptionsPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"
#include "kit/rows/MySlider3.h"

class Form_Settings;

class Form_Settings_ProgramOptionsMeasure : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Program Options:Measure";

    using MySlider3 = ::MySlider3;

    explicit Form_Settings_ProgramOptionsMeasure(Form_Settings* dialog);
    ~Form_Settings_ProgramOptionsMeasure() override;

    void myValueChanged(MyBaseComp* sender, int value) override;
    void mySliderValueChanged(MyBaseComp* sender) override;

    // The field of a row of MeasureOptionsPageRules::Row.
    MySlider& Field(int row) { return *fields[row]; }

    MyLabel sensor1Heading;
    MyComboBox sensor1Pin;
    MyLabel sensor2Heading;
    MyComboBox sensor2Pin;
    MySeparatorH separator1;
    MyLabel probeHeading;
    MySlider probeSizeXY;
    MySlider safeZ;
    MySlider safeXY;
    MySeparatorH separator2;
    MyLabel fixedSensorHeading;
    MySlider3 sensorPosition;
    MySeparatorH separator3;
    MyLabel movableSensorHeading;
    MySlider sizeZ;

private:
    MySlider* const fields[MeasureOptionsPageRules::kRowCount] = {
        &probeSizeXY, &safeZ, &safeXY, &sensorPosition.Field(0), &sensorPosition.Field(1), &sensorPosition.Field(2),
        &sizeZ};
};
