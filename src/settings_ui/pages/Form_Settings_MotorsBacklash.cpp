/*
 * Edits the backlash of each axis together with the compensation mode and the simulation switch,
 * which depend on one another through BacklashRules. The page converts values and updates widgets,
 * while the rules change the settings and report back what the widgets must now show. A backlash
 * edit can therefore alter its own field, the selected mode and whether the mode can be chosen at
 * all.
 */
#include "settings_ui/pages/Form_Settings_MotorsBacklash.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/BacklashRules.h"

namespace {

constexpr int kBacklashUnitWidth = 50;
constexpr int kBacklashHeaderWidth = 190;
constexpr int kBacklashOptionWidth = 90;

} // namespace

Form_Settings_MotorsBacklash::Form_Settings_MotorsBacklash(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    header.Init({{0, kBacklashHeaderWidth, Text("Backlash")}});
    addAndMakeVisible(header);

    const juce::String motor = TranslateWithDefault("Set/Motors/Motor");
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        MotorAxisRow& row = rows[static_cast<size_t>(axis)];
        row.SetCaption(AxisValueRules::AxisRowCaption(motor, axis));
        const AxisValueRules::FieldRange range = AxisValueRules::AxisRange(AxisValueRules::Quantity::Backlash, axis, settings->units);
        MySlider& field =
            row.AddField(0, AxisValueRules::UnitText(AxisValueRules::Quantity::Backlash, axis, settings->units), kBacklashUnitWidth, this);
        field.SetRange(range.min, range.max, range.interval, range.step, range.span, range.defaultValue);
        field.SetValue(
            AxisValueRules::ShowAxisValue(AxisValueRules::Quantity::Backlash, settings->motorBacklash[axis], axis, settings->units));
        addAndMakeVisible(row);
    }

    addAndMakeVisible(separator2);
    heading.SetText(Text("Backlash"));
    addAndMakeVisible(heading);

    // Has to come before the mode options are added: it may switch the stored mode off when no
    // axis has backlash, and the options below read motorBacklashType to decide which one is lit.
    const bool modeEnabled = BacklashRules::OnOpen(*settings);
    mode.captionLabel.setText(Caption("Backlash"), juce::dontSendNotification);
    // The order of adding gives the index reported later, and it equals the stored type: 0
    // disabled, 1 external, 2 internal. A stored type outside these lights none of them.
    mode.AddOption(TranslateWithDefault("Disable"), settings->motorBacklashType == 0, true, kBacklashOptionWidth);
    mode.AddOption(Text("External"), settings->motorBacklashType == 1, true, kBacklashOptionWidth);
    mode.AddOption(Text("Internal"), settings->motorBacklashType == 2, true, kBacklashOptionWidth);
    mode.setEnabled(modeEnabled);
    mode.listener = this;
    addAndMakeVisible(mode);

    simulation.captionLabel.setText(Caption("Simulation"), juce::dontSendNotification);
    simulation.AddOption(TranslateWithDefault("Disable"), settings->simBacklashEnabled == 0, true, kBacklashOptionWidth);
    simulation.AddOption(TranslateWithDefault("Enable"), settings->simBacklashEnabled == 1, true, kBacklashOptionWidth);
    simulation.listener = this;
    addAndMakeVisible(simulation);
}

Form_Settings_MotorsBacklash::~Form_Settings_MotorsBacklash() = default;

// Finds the axis whose row holds the sender, converts the field's value to the stored unit and
// lets the rules store it. The widgets are brought into line afterwards from the returned edit.
void Form_Settings_MotorsBacklash::mySliderValueChanged(MyBaseComp* sender)
{
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        if (rows[static_cast<size_t>(axis)].FieldIndexOf(sender) < 0)
            continue;
        const auto backlash =
            AxisValueRules::StoreAxisValue(AxisValueRules::Quantity::Backlash, Field(axis).GetValue(), axis, settings->units);
        // Without a valid value the settings, the field and the mode all stay as they were.
        if (!backlash)
            return;
        const BacklashRules::BacklashEdit edit = BacklashRules::SetBacklash(*settings, axis, *backlash);
        // The stored backlash was cut to the limit, so the field must show that instead of what
        // was typed. The limit comes back in the stored unit and is converted for display first.
        if (edit.limited)
            Field(axis).SetValue(
                AxisValueRules::ShowAxisValue(AxisValueRules::Quantity::Backlash, edit.stored, axis, settings->units));
        // The rules have already switched the mode off in the settings; this moves the selection
        // to "Disable", option 0, to match.
        if (edit.modeForcedOff)
            mode.SetOptionState(0, true);
        // Runs after each accepted edit, so the mode can be unlocked by a first backlash as well
        // as locked when the last one goes.
        mode.setEnabled(edit.modeEnabled);
        return;
    }
}

void Form_Settings_MotorsBacklash::myRadioButtonChanged(MyBaseComp* sender, int index, bool on, int)
{
    // The on state is passed along with the index, leaving it to the rules what an option going
    // off means for the settings.
    if (sender == &mode)
        BacklashRules::OnModeReport(*settings, index, on);
    else if (sender == &simulation)
        BacklashRules::OnSimulationReport(*settings, index, on);
}
