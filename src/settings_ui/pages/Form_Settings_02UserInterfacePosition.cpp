/*
 * Builds the position panel's settings rows from the stored settings and writes each user change
 * straight back. The constructor fills the widgets and attaches the page as their listener; the
 * three callbacks then recognise the sender by its address. For the fields and button rows, the
 * rule object that set up a widget also stores its value, so both directions must use the same
 * rule. Axis rows differ, since a choice in one can empty others.
 */
#include "settings_ui/pages/Form_Settings_02UserInterfacePosition.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/UserInterfacePageRows.h"

namespace PosRules = PositionPageRules;

Form_Settings_02UserInterfacePosition::Form_Settings_02UserInterfacePosition(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    using UserInterfacePageRows::SetUpChoice;
    using UserInterfacePageRows::SetUpField;

    SetUpField(rowCount, PosRules::RowCountRow(), *settings, Caption(PosRules::RowCountRow().caption), this);
    addAndMakeVisible(rowCount);
    SetUpField(decimals, PosRules::DecimalsRow(), *settings, Caption(PosRules::DecimalsRow().caption), this);
    addAndMakeVisible(decimals);
    addAndMakeVisible(separator1);

    for (int row = 0; row < PosRules::kAxisRows; ++row) {
        MyComboBox& choice = axisRows[row];
        // Rows count from 0 in the code and from 1 on screen: axisRows[0] is captioned "Row 1:".
        choice.captionLabel.setText(Text("Row") + " " + juce::String(row + 1) + ":", juce::dontSendNotification);
        choice.width = UserInterfacePageRows::kFieldWidth;
        for (const PosRules::AxisItem& item : PosRules::AxisItems())
            choice.addItem(item.text, item.id);
        // The stored axis is not used as a list id directly; SelectedIdFor maps it to one of the
        // ids added above, so the items must be in the list first.
        choice.SetSelectedId(PosRules::SelectedIdFor(settings->displayAxisOrder[row]));
        choice.listener = this;
        addAndMakeVisible(choice);
    }
    addAndMakeVisible(separator2);

    workHeading.SetText(TranslateWithDefault("Wnd/Work"));
    addAndMakeVisible(workHeading);
    SetUpChoice(workButtons, PosRules::WorkButtonsRow(), *settings, Caption(PosRules::WorkButtonsRow().caption), this);
    addAndMakeVisible(workButtons);
    machineHeading.SetText(TranslateWithDefault("Wnd/Machine"));
    addAndMakeVisible(machineHeading);
    const UserInterfacePageRules::ChoiceRow& machineRule = PosRules::MachineButtonsRow();
    SetUpChoice(machineButtons, machineRule, *settings, Caption(machineRule.caption), this);
    addAndMakeVisible(machineButtons);
}

Form_Settings_02UserInterfacePosition::~Form_Settings_02UserInterfacePosition() = default;

void Form_Settings_02UserInterfacePosition::mySliderValueChanged(MyBaseComp* sender)
{
    if (sender == &rowCount)
        UserInterfacePageRules::Store(PosRules::RowCountRow(), *settings, rowCount.GetValue());
    else if (sender == &decimals)
        UserInterfacePageRules::Store(PosRules::DecimalsRow(), *settings, decimals.GetValue());
}

void Form_Settings_02UserInterfacePosition::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    if (sender == &workButtons)
        UserInterfacePageRules::Apply(PosRules::WorkButtonsRow(), *settings, index, state);
    else if (sender == &machineButtons)
        UserInterfacePageRules::Apply(PosRules::MachineButtonsRow(), *settings, index, state);
}

void Form_Settings_02UserInterfacePosition::myValueChanged(MyBaseComp* sender, int value)
{
    for (int row = 0; row < PosRules::kAxisRows; ++row)
        if (sender == &axisRows[row]) {
            // ChooseAxis answers with the rows that lose their axis to this choice, and their
            // boxes must follow. If row 0 takes the axis that row 4 shows, 4 comes back and that
            // box goes to kNoAxisId.
            for (int cleared : PosRules::ChooseAxis(*settings, row, value))
                axisRows[cleared].SetSelectedId(PosRules::kNoAxisId);
            return;
        }
}
