/*
 * Offers two input choices per axis, one for each end of travel, and stores a pick at once in the
 * pin array of that end. The combo boxes work with item ids and the settings with pin values, so
 * MotorChoiceRules translates on the way in and on the way out.
 */
#include "settings_ui/pages/Form_Settings_MotorsLimitSwitches.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/MotorChoiceRules.h"

namespace {

constexpr int kSwitchesChoiceX[2] = {0, 80};
constexpr int kSwitchesChoiceWidth = 60;

} // namespace

Form_Settings_31LimitLimitSwitches::Form_Settings_31LimitLimitSwitches(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    const juce::String limit = Text("Limit");
    header.Init({{0, 100, limit + " -"}, {80, 50, limit + " +"}, {115, 50, {}}, {170, 100, {}}, {235, 100, {}}});
    addAndMakeVisible(header);

    const juce::String motor = TranslateWithDefault("Set/Motors/Motor");
    // Ordered by kNegative 0 and kPositive 1, like the choice positions.
    const int32_t* pins[2] = {settings->refLimitNegPin, settings->refLimitPosPin};
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        MotorAxisRow& row = rows[static_cast<size_t>(axis)];
        row.SetCaption(AxisValueRules::AxisRowCaption(motor, axis));
        // The negative end is added first, which makes its choice index 0; myValueChanged relies
        // on that to pick the array.
        for (int end : {kNegative, kPositive}) {
            MyComboBox& choice = row.AddChoice(kSwitchesChoiceX[end], kSwitchesChoiceWidth, this);
            for (const MotorChoiceRules::Item& item : MotorChoiceRules::LimitInputItems())
                choice.addItem(item.text, item.id);
            // Selected after the items are in, so that the id has an entry to match.
            choice.SetSelectedId(MotorChoiceRules::LimitInputId(pins[end][axis]));
        }
        addAndMakeVisible(row);
    }
}

Form_Settings_31LimitLimitSwitches::~Form_Settings_31LimitLimitSwitches() = default;

void Form_Settings_31LimitLimitSwitches::myValueChanged(MyBaseComp* sender, int id)
{
    // A choice writes its own axis and end only. Picking an input that is already used elsewhere
    // does not clear the other use.
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        const int end = rows[static_cast<size_t>(axis)].ChoiceIndexOf(sender);
        if (end < 0)
            continue;
        (end == kNegative ? settings->refLimitNegPin : settings->refLimitPosPin)[axis] =
            MotorChoiceRules::LimitPinFromId(id);
        return;
    }
}
