/*
 * Carries values between a slider and the settings copy, with the rules for both directions left
 * to MotionProgramRows.
 */
#include "settings_ui/pages/MotionProgramPageRows.h"

void ShowSliderRow(MySlider& slider, const MotionProgramRows::SliderRow& row, const SettingsData& settings)
{
    const MotionProgramRows::Range& r = row.range;
    // The default depends on whether the settings are in inches, so a change of units means
    // showing the row again.
    slider.SetRange(MotionProgramRows::FieldMinimum(row), r.max, r.interval, r.step, r.span,
                    MotionProgramRows::FieldDefault(row, MotionProgramRows::IsInch(settings)));
    slider.SetValue(MotionProgramRows::ShownValue(row, settings));
}

void SetUpSliderRow(MySlider& slider, const MotionProgramRows::SliderRow& row, const juce::String& caption,
                    const SettingsData& settings, MyBaseComp::Listener* listener, int width)
{
    slider.captionLabel.setText(caption, juce::dontSendNotification);
    if (width > 0)
        slider.width = width;
    // Filled before the listener is attached, so set-up is not reported as an edit.
    ShowSliderRow(slider, row, settings);
    slider.listener = listener;
}

void StoreSliderRow(const MySlider& slider, const MotionProgramRows::SliderRow& row, SettingsData& settings)
{
    MotionProgramRows::Store(row, settings, slider.GetValue());
}
