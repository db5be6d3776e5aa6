/*
 * Sets up the rows shared by the control and input/output pages. The helpers for fields, toggles
 * and pin choices fill the widget first and name the page as its listener afterwards, so filling
 * does not reach the page as an edit. The overloads that take a rule row look up its caption,
 * shown value and unit, then pass them to the general numeric set-up.
 */
#include "settings_ui/pages/IOPageBase.h"

#include "settings_ui/dialog/Form_Settings.h"

// owner must not be null: it is dereferenced here for the base.
IOPageBase::IOPageBase(Form_Settings* owner, const juce::String& treePath)
    : Form_SettingsBase(*owner, treePath), dialog(owner)
{
}

void IOPageBase::AddHeading(MyLabel& heading, const char* english)
{
    heading.captionLabel.setText({}, juce::dontSendNotification);
    heading.SetText(Text(english));
    addAndMakeVisible(heading);
}

void IOPageBase::AddSeparator(MySeparatorH& separator)
{
    addAndMakeVisible(separator);
}

void IOPageBase::AddField(MySlider& field, const juce::String& caption, int preferredWidth,
                          const IOPageRules::FieldRange& range, double value, const juce::String& unit)
{
    field.captionLabel.setText(caption, juce::dontSendNotification);
    field.width = preferredWidth;
    // The range goes in before the value, so the value is set against this row's limits rather
    // than earlier ones.
    field.SetRange(range.min, range.max, range.interval, range.step, range.span, range.defaultValue);
    field.setTooltip(IOPageRules::DefaultTooltip(range, unit));
    field.SetValue(value);
    field.listener = this;
    addAndMakeVisible(field);
    if (unit.isNotEmpty())
        SetUnitLabel(field, unit);
}

void IOPageBase::AddField(MySlider& field, const IOPageRules::WholeField& row, int preferredWidth)
{
    // The unit is read as UTF-8, since juce::String takes a plain char pointer as ASCII.
    AddField(field, Caption(row.caption), preferredWidth, row.range, IOPageRules::Shown(row, *settings),
             juce::CharPointer_UTF8(row.unit));
}

void IOPageBase::AddField(MySlider& field, const IOPageRules::RealField& row, int preferredWidth)
{
    AddField(field, Caption(row.caption), preferredWidth, row.range, IOPageRules::Shown(row, *settings),
             juce::CharPointer_UTF8(row.unit));
}

void IOPageBase::AddToggle(MyRadioButton& toggle, const juce::String& caption, int preferredWidth,
                           const juce::String& option, bool on, bool exclusive, int columnWidth)
{
    toggle.captionLabel.setText(caption, juce::dontSendNotification);
    toggle.width = preferredWidth; // before the option: its width follows the row's
    toggle.AddOption(option, on, exclusive, columnWidth);
    toggle.listener = this;
    addAndMakeVisible(toggle);
}

void IOPageBase::AddPinChoice(MyComboBox& choice, const juce::String& caption,
                              const std::vector<IOPageRules::PinItem>& items, int32_t storedPin)
{
    choice.captionLabel.setText(caption, juce::dontSendNotification);
    choice.width = 80;
    for (const IOPageRules::PinItem& item : items)
        choice.addItem(item.text, item.id);
    // The id is worked out from the same items just added, so it is set after them.
    choice.SetSelectedId(IOPageRules::PinChoiceId(items, storedPin));
    choice.listener = this;
    addAndMakeVisible(choice);
}

void IOPageBase::OnLineAbove(MyBaseComp& row, int leftOffset, int heightAbove)
{
    row.leftOffset = leftOffset;
    // With a row above 22 high this gives -(22 + 11) = -33, cancelling that row's height and the
    // gap under it.
    row.spaceAbove = -(heightAbove + kRowGap);
}
