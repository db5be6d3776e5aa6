/*
 * Fills a numeric or choice widget from its row rule and the settings copy, taking range, value
 * and option states from the rules and attaching the listener last, after the value or options are
 * in place.
 */
#include "settings_ui/pages/UserInterfacePageRows.h"

namespace UserInterfacePageRows {

using namespace UserInterfacePageRules;

void ApplyRange(MySlider& field, const FieldRange& range)
{
    field.SetRange(range.min, range.max, range.interval, range.step, range.span, range.defaultValue);
}

void SetUpField(MySlider& field, const NumericRow& row, const SettingsData& copy, const juce::String& caption,
                MyBaseComp::Listener* listener)
{
    field.captionLabel.setText(caption, juce::dontSendNotification);
    field.width = kFieldWidth;
    ApplyRange(field, RangeOf(row, copy));
    field.SetValue(Shown(row, copy));
    field.listener = listener;
}

void SetUpChoice(MyRadioButton& choice, const ChoiceRow& row, const SettingsData& copy, const juce::String& caption,
                 MyBaseComp::Listener* listener)
{
    choice.captionLabel.setText(caption, juce::dontSendNotification);
    choice.width = row.preferredWidth;
    const bool exclusive = row.kind != ChoiceKind::Independent;
    // The option's position doubles as the index OptionOn uses to work out its state, so options
    // keep the order of the row.
    for (size_t i = 0; i < row.options.size(); ++i)
        choice.AddOption(OptionText(row.options[i]), OptionOn(row, copy, static_cast<int>(i)), exclusive,
                         row.columnWidth);
    choice.listener = listener;
}

} // namespace UserInterfacePageRows
