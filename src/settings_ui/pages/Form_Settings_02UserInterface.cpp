/*
 * Builds a page from rule tables and routes each edit back through the same tables. The
 * constructor walks Rows() once, in display order, and makes one widget per entry, filled from the
 * settings copy. A change arrives with its sender, whose position among the widgets picks the rule
 * that stores the value. No value is kept here apart from the widgets, so an edit is in the copy
 * at once.
 */
#include "settings_ui/pages/Form_Settings_02UserInterface.h"

#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/UserInterfacePageRows.h"
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

namespace UiRules = UserInterfacePageRules;

Form_Settings_02UserInterface::Form_Settings_02UserInterface(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    for (const UiRules::PageRow& row : UiRules::Rows()) {
        switch (row.kind) {
        case UiRules::PageRow::Kind::Numeric: {
            const UiRules::NumericRow& rule = UiRules::NumericRows()[static_cast<size_t>(row.index)];
            // Set-up finds the rule by row.index, but the change handlers use the widget's
            // position in fields. Rows() must therefore name the numeric rows in the order 0, 1, 2
            // and so on; otherwise an edit would be stored under another row's rule. The choices
            // depend on the same order.
            fields.push_back(std::make_unique<MySlider>());
            MySlider& field = *fields.back();
            UserInterfacePageRows::SetUpField(field, rule, *settings, Caption(rule.caption), this);
            addAndMakeVisible(field);
            if (const juce::String unit = UiRules::UnitOf(rule, *settings); unit.isNotEmpty())
                SetUnitLabel(field, unit);
            break;
        }
        case UiRules::PageRow::Kind::Choice: {
            const UiRules::ChoiceRow& rule = UiRules::ChoiceRows()[static_cast<size_t>(row.index)];
            choices.push_back(std::make_unique<MyRadioButton>());
            // Three cases: a caption through Caption(), one through Text(), or none, where an
            // empty key is not looked up at all.
            const juce::String caption = rule.colon ? Caption(rule.caption)
                                         : *rule.caption != '\0' ? Text(rule.caption)
                                                                 : juce::String();
            UserInterfacePageRows::SetUpChoice(*choices.back(), rule, *settings, caption, this);
            addAndMakeVisible(*choices.back());
            break;
        }
        case UiRules::PageRow::Kind::Separator:
            separators.push_back(std::make_unique<MySeparatorH>());
            addAndMakeVisible(*separators.back());
            break;
        }
    }
}

Form_Settings_02UserInterface::~Form_Settings_02UserInterface() = default;

void Form_Settings_02UserInterface::mySliderValueChanged(MyBaseComp* sender)
{
    // A sender that is not one of the fields falls through and stores nothing.
    for (size_t i = 0; i < fields.size(); ++i)
        if (sender == fields[i].get()) {
            UiRules::Store(UiRules::NumericRows()[i], *settings, fields[i]->GetValue());
            return;
        }
}

void Form_Settings_02UserInterface::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (sender == choices[i].get()) {
            UiRules::Apply(UiRules::ChoiceRows()[i], *settings, index, state);
            return;
        }
}
