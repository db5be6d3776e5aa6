/*
 * Sets up one slider per row of MotionAdvancedPageRules and stores an edit through the rule of the
 * same row. The row number selects both the field and its rule, so the order of the fields array
 * must match the Row values.
 */
#include "settings_ui/pages/Form_Settings_MotionAdvanced.h"

#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/MotionProgramPageRows.h"

Form_Settings_MotionAdvanced::Form_Settings_MotionAdvanced(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    using namespace MotionAdvancedPageRules;
    const bool inch = MotionProgramRows::IsInch(*settings);
    for (int row = 0; row < kRowCount; ++row) {
        // The separator is no row of its own, so it is added just ahead of the read-ahead field.
        if (row == kReadAhead)
            addAndMakeVisible(separator1);
        const MotionProgramRows::SliderRow& rule = RowRule(row);
        SetUpSliderRow(Field(row), rule, Caption(rule.caption), *settings, this, kSliderWidth);
        addAndMakeVisible(Field(row));
        // A rule without a unit gives an empty text, and its field then gets no unit label.
        const juce::String unit = MotionProgramRows::UnitLabel(rule, inch);
        if (unit.isNotEmpty())
            SetUnitLabel(Field(row), unit);
    }
}

Form_Settings_MotionAdvanced::~Form_Settings_MotionAdvanced() = default;

void Form_Settings_MotionAdvanced::mySliderValueChanged(MyBaseComp* sender)
{
    for (int row = 0; row < MotionAdvancedPageRules::kRowCount; ++row)
        if (sender == fields[row])
            StoreSliderRow(*fields[row], MotionAdvancedPageRules::RowRule(row), *settings);
}
