#pragma once
// How the motion and program-option pages fill a numeric row from its plain
// rule (rules/MotionProgramRows.h) and store an edit of it.
#include "kit/widgets/MySlider.h"
#include "settings_ui/pages/rules/MotionProgramRows.h"

// Caption, preferred width, range, the copy's value (silently) and the
// listener of a slider from its row; width 0 keeps the kit's default.
void SetUpSliderRow(MySlider& slider, const MotionProgramRows::SliderRow& row, const juce::String& caption,
                    const SettingsData& settings, MyBaseComp::Listener* listener, int width);
// The range and the copy's value only (for the fields of a three-value row).
void ShowSliderRow(MySlider& slider, const MotionProgramRows::SliderRow& row, const SettingsData& settings);
// The slider's value into the row's field of the copy.
void StoreSliderRow(const MySlider& slider, const MotionProgramRows::SliderRow& row, SettingsData& settings);
