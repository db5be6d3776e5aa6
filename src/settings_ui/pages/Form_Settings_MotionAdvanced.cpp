#include "settings_ui/pages/Form_Settings_MotionAdvanced.h"

#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/MotionProgramPageRows.h"

Form_Settings_MotionAdvanced::Form_Settings_MotionAdvanced(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    using namespace MotionAdvancedPageRules;
    const bool inch = MotionProgramRows::IsInch(*settings);
    for (int row = 0; row < kRowCount; ++row) {
        if (row == kReadAhead)
            addAndMakeVisible(separator1);
        const MotionProgramRows::SliderRow& spec = RowSpec(row);
        SetUpSliderRow(Field(row), spec, Caption(spec.caption), *settings, this, kSliderWidth);
        addAndMakeVisible(Field(row));
        const juce::String unit = MotionProgramRows::UnitLabel(spec, inch);
        if (unit.isNotEmpty())
            SetUnitLabel(Field(row), unit);
    }
}

Form_Settings_MotionAdvanced::~Form_Settings_MotionAdvanced() = default;

void Form_Settings_MotionAdvanced::mySliderValueChanged(MyBaseComp* sender)
{
    for (int row = 0; row < MotionAdvancedPageRules::kRowCount; ++row)
        if (sender == fields[row])
            StoreSliderRow(*fields[row], MotionAdvancedPageRules::RowSpec(row), *settings);
}
