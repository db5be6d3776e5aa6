/*
 * Builds the colour page from a list of rows and stores edits in the settings as they are made.
 * The constructor walks the rows in order and sets up one widget for each, then fills the custom
 * pickers and enables or disables them. Pickers and the set box share myValueChanged, which tells
 * them apart by address. Choosing a set or pressing the reset button also refreshes the custom
 * swatches.
 */
#include "settings_ui/pages/Form_Settings_UserInterfaceColors.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/UserInterfacePageRows.h"

namespace ColourRules = ColorsPageRules;

Form_Settings_UserInterfaceColors::Form_Settings_UserInterfaceColors(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    const std::vector<ColourRules::PageRow>& rows = ColourRules::Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ColourRules::PageRow& row = rows[i];
        switch (row.kind) {
        case ColourRules::PageRow::Kind::ColourSet:
            colourSet.captionLabel.setText(Caption(row.caption), juce::dontSendNotification);
            colourSet.width = UserInterfacePageRows::kFieldWidth;
            // The items go in before SetSelectedId, which has to find the id of the stored set
            // among them.
            for (const ColourRules::SetItem& item : ColourRules::SetItems())
                colourSet.addItem(TranslateWithDefault(item.key), item.id);
            colourSet.SetSelectedId(ColourRules::SelectedSetId(*settings));
            colourSet.listener = this;
            addAndMakeVisible(colourSet);
            break;
        case ColourRules::PageRow::Kind::Custom: {
            // row.index picks the slot in the array and must be below kCustomKeys. The picker gets
            // no colour here; ShowSwatches supplies it after the loop.
            MyColorPicker& picker = custom[row.index];
            picker.captionLabel.setText(Caption(row.caption), juce::dontSendNotification);
            picker.listener = this;
            addAndMakeVisible(picker);
            break;
        }
        case ColourRules::PageRow::Kind::ResetButton:
            reset.width = kResetWidth;
            reset.height = kResetHeight;
            reset.SetButtonText(Text("Reset"));
            reset.listener = this;
            addAndMakeVisible(reset);
            break;
        case ColourRules::PageRow::Kind::Separator:
            // Separators, headings and pickers are held by pointer, so a growing vector moves the
            // pointers and not the widgets that were already added to the page.
            separators.push_back(std::make_unique<MySeparatorH>());
            addAndMakeVisible(*separators.back());
            break;
        case ColourRules::PageRow::Kind::Heading:
            headings.push_back(std::make_unique<MyLabel>());
            headings.back()->SetText(Text(row.caption));
            addAndMakeVisible(*headings.back());
            break;
        case ColourRules::PageRow::Kind::Colour: {
            // The entry ties the picker to the settings member it edits and to its row index, by
            // which PickerOfRow finds it.
            pickers.push_back({std::make_unique<MyColorPicker>(), row.colourKey, static_cast<int>(i)});
            MyColorPicker& picker = *pickers.back().picker;
            picker.captionLabel.setText(Caption(row.caption), juce::dontSendNotification);
            // The setting is a signed 32-bit number, and the cast keeps its bits: a stored -1
            // becomes 0xFFFFFFFF, opaque white.
            picker.SetColour(static_cast<juce::uint32>(settings->*row.colourKey));
            picker.listener = this;
            addAndMakeVisible(picker);
            break;
        }
        case ColourRules::PageRow::Kind::Alpha:
            UserInterfacePageRows::SetUpField(alpha, ColourRules::AlphaRow(), *settings, Caption(row.caption), this);
            addAndMakeVisible(alpha);
            break;
        case ColourRules::PageRow::Kind::Thickness:
            UserInterfacePageRows::SetUpField(thickness, ColourRules::ThicknessRow(), *settings, Caption(row.caption),
                                              this);
            addAndMakeVisible(thickness);
            break;
        }
    }
    ColourRules::Swatches opening{};
    // If OpeningSwatches returns false, the custom pickers keep the colour they were created with.
    if (ColourRules::OpeningSwatches(*settings, opening))
        ShowSwatches(opening);
    EnableCustomPickers();
}

Form_Settings_UserInterfaceColors::~Form_Settings_UserInterfaceColors() = default;

MyColorPicker* Form_Settings_UserInterfaceColors::PickerOfRow(int row) const
{
    for (const ColourPicker& entry : pickers)
        if (entry.row == row)
            return entry.picker.get();
    return nullptr;
}

void Form_Settings_UserInterfaceColors::ShowSwatches(const ColourRules::Swatches& swatches)
{
    // Index k means the same colour in the swatches, in the custom array and in StoreCustom.
    for (int k = 0; k < ColourRules::kCustomKeys; ++k)
        custom[k].SetColourAndRefresh(juce::Colour(swatches[static_cast<size_t>(k)]));
}

void Form_Settings_UserInterfaceColors::EnableCustomPickers()
{
    // The answer is read from the settings, so this must run after the chosen set has been stored.
    for (MyColorPicker& picker : custom)
        picker.setEnabled(ColourRules::CustomPickersEnabled(*settings));
}

void Form_Settings_UserInterfaceColors::myValueChanged(MyBaseComp* sender, int value)
{
    if (sender == &colourSet) {
        // When ChooseSet returns false, the swatches and the enabled state stay as they are.
        if (ColourRules::ChooseSet(*settings, value)) {
            ShowSwatches(ColourRules::SwatchesOf(*settings));
            EnableCustomPickers();
        }
        return;
    }
    for (int k = 0; k < ColourRules::kCustomKeys; ++k)
        if (sender == &custom[k]) {
            // A custom colour is stored by its index through the rules, unlike the other pickers
            // below, which write straight to a settings member.
            ColourRules::StoreCustom(*settings, k, static_cast<uint32_t>(value));
            return;
        }
    for (const ColourPicker& entry : pickers)
        if (sender == entry.picker.get()) {
            // Writes through the member pointer kept with the picker; the value carries the
            // colour's bits as a signed number, the reverse of the cast in the constructor.
            settings->*entry.key = value;
            return;
        }
}

void Form_Settings_UserInterfaceColors::mySliderValueChanged(MyBaseComp* sender)
{
    if (sender == &alpha)
        UserInterfacePageRules::Store(ColourRules::AlphaRow(), *settings, alpha.GetValue());
    else if (sender == &thickness)
        UserInterfacePageRules::Store(ColourRules::ThicknessRow(), *settings, thickness.GetValue());
}

void Form_Settings_UserInterfaceColors::myButtonClicked(MyBaseComp* sender)
{
    // Reset works on the settings and returns the swatches, so the pickers show its result.
    if (sender == &reset)
        ShowSwatches(ColourRules::Reset(*settings));
}
