/*
 * One table-driven page serves steps per unit, speed and acceleration; the derived classes at the
 * end supply just a path and their columns. A column names a settings array through a member
 * pointer and a quantity, and that quantity selects the range, unit text and conversion for an
 * axis. The constructor converts stored values for display, and mySliderValueChanged takes the
 * same route backwards, so both must use the same quantity, axis and units.
 */
#include "settings_ui/pages/Form_Settings_MotorsAxisValues.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"

// The columns are moved into the member before the body runs, leaving pageColumns empty, so the
// body must read columns.
Form_Settings_MotorsAxisValues::Form_Settings_MotorsAxisValues(Form_Settings* dialog, const char* treePath,
                                                               std::vector<Column> pageColumns)
    : Form_SettingsBase(*dialog, treePath), columns(std::move(pageColumns))
{
    std::vector<MotorPageHeader::Cell> cells;
    for (const Column& column : columns)
        cells.push_back({column.x, column.headerWidth, Text(column.header)});
    header.Init(cells);
    addAndMakeVisible(header);

    const juce::String motor = TranslateWithDefault("Set/Motors/Motor");
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        MotorAxisRow& row = rows[static_cast<size_t>(axis)];
        row.SetCaption(AxisValueRules::AxisRowCaption(motor, axis));
        // Fields are added in column order because mySliderValueChanged uses the field's index in
        // its row as the index into columns.
        for (const Column& column : columns) {
            const AxisValueRules::FieldRange range = AxisValueRules::AxisRange(column.quantity, axis, settings->units);
            MySlider& field = row.AddField(column.x, AxisValueRules::UnitText(column.quantity, axis, settings->units),
                                           column.unitWidth, this);
            field.SetRange(range.min, range.max, range.interval, range.step, range.span, range.defaultValue);
            // The parentheses are needed: [] binds tighter than ->*, and the member pointer has to
            // yield the nine-element array before the axis picks from it.
            field.SetValue(AxisValueRules::ShowAxisValue(column.quantity, (settings->*column.key)[axis], axis,
                                                         settings->units));
        }
        addAndMakeVisible(row);
    }
}

Form_Settings_MotorsAxisValues::~Form_Settings_MotorsAxisValues() = default;

void Form_Settings_MotorsAxisValues::mySliderValueChanged(MyBaseComp* sender)
{
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        const int index = rows[static_cast<size_t>(axis)].FieldIndexOf(sender);
        if (index < 0)
            continue;
        const Column& column = columns[static_cast<size_t>(index)];
        // When the rules give no value the setting keeps its old one, and the field is not
        // rewritten.
        if (const auto stored =
                AxisValueRules::StoreAxisValue(column.quantity, Field(axis, index).GetValue(), axis, settings->units))
            (settings->*column.key)[axis] = *stored;
        return;
    }
}

Form_Settings_MotorsSPU::Form_Settings_MotorsSPU(Form_Settings* dialog)
    : Form_Settings_MotorsAxisValues(dialog, kTreePath,
                                     {{&SettingsData::motorStepsPerUnit, AxisValueRules::Quantity::StepsPerUnit, 0, 50,
                                       "StepsPerUnit", 190}})
{
}

Form_Settings_MotorsSpeed::Form_Settings_MotorsSpeed(Form_Settings* dialog)
    : Form_Settings_MotorsAxisValues(dialog, kTreePath,
                                     {{&SettingsData::motorMaxSpeed, AxisValueRules::Quantity::Speed, 0, 100, "Max Speed", 150}})
{
}

// Both columns use the same quantity, so an axis has equal range, unit and conversion in each;
// they differ in the array they write. A change in the field at 200 has index 1 and goes to
// motorMaxDeceleration.
Form_Settings_MotorsAcceleration::Form_Settings_MotorsAcceleration(Form_Settings* dialog)
    : Form_Settings_MotorsAxisValues(
        dialog, kTreePath,
        {{&SettingsData::motorMaxAcceleration, AxisValueRules::Quantity::Acceleration, 0, 100, "Max Acceleration", 150},
         {&SettingsData::motorMaxDeceleration, AxisValueRules::Quantity::Acceleration, 200, 100, "Max Deceleration", 150}})
{
}
