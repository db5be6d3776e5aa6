#pragma once
// "Set/Motion:Advanced": the controller's cycle time, the motion engine's
// and the controller's buffers, the largest packet, the planner's
// read-ahead and the curve tolerance (rules/MotionAdvancedPageRules.h).
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/MotionAdvancedPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_MotionAdvanced : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Motion:Advanced";

    explicit Form_Settings_MotionAdvanced(Form_Settings* dialog);
    ~Form_Settings_MotionAdvanced() override;

    void mySliderValueChanged(MyBaseComp* sender) override;

    // The row's field (rows of MotionAdvancedPageRules::Row).
    MySlider& Field(int row) { return *fields[row]; }

    MySlider cycleTime;
    MySlider motionEngineBuffer;
    MySlider deviceBuffer;
    MySlider deviceMaxPacket;
    MySeparatorH separator1;
    MySlider readAhead;
    MySlider curveTolerance;

private:
    MySlider* const fields[MotionAdvancedPageRules::kRowCount] = {&cycleTime,       &motionEngineBuffer, &deviceBuffer,
                                                                  &deviceMaxPacket, &readAhead,          &curveTolerance};
};
