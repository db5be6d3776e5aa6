/*
 * Builds the column header and the axis rows of the motor pages out of widgets placed at fixed
 * positions. A row's Add methods create a widget, attach the page as listener, keep ownership in
 * one vector per kind and return a reference for further set-up. When a widget reports a change,
 * the index methods search those vectors by address, so an index is the order of adding within one
 * kind.
 */
#include "settings_ui/pages/MotorPageRows.h"

#include "settings_ui/registry/Form_SettingsBase.h"

namespace {

// The sender's place in the list, or -1 if it is not there, which lets a page try fields, checks
// and choices in turn.
template <typename T>
int IndexIn(const std::vector<std::unique_ptr<T>>& widgets, const MyBaseComp* sender)
{
    for (size_t i = 0; i < widgets.size(); ++i)
        if (static_cast<const MyBaseComp*>(widgets[i].get()) == sender)
            return static_cast<int>(i);
    return -1;
}

} // namespace

MotorPageHeader::MotorPageHeader()
{
    height = kHeight;
}

void MotorPageHeader::Init(const std::vector<Cell>& cells)
{
    for (const Cell& cell : cells) {
        auto label = std::make_unique<juce::Label>();
        label->setText(cell.text, juce::dontSendNotification);
        label->setJustificationType(juce::Justification::centredLeft);
        label->setColour(juce::Label::textColourId, SettingsCaptionColour());
        label->setBorderSize({0, 0, 0, 0});
        label->setBounds(cell.x, 0, cell.width, kHeight);
        addAndMakeVisible(*label);
        labels.push_back(std::move(label));
    }
}

MotorAxisRow::MotorAxisRow()
{
    AttachCaptionLeft(*this);
}

MotorAxisRow::~MotorAxisRow() = default;

void MotorAxisRow::SetCaption(const juce::String& caption)
{
    captionLabel.setText(caption, juce::dontSendNotification);
}

MySlider& MotorAxisRow::AddField(int x, const juce::String& unit, int unitWidth, MyBaseComp::Listener* owner)
{
    auto field = std::make_unique<MySlider>();
    field->captionLabel.setText({}, juce::dontSendNotification);
    // Detached from the field, the label keeps the bounds given below; an attached juce::Label is
    // repositioned whenever its component moves.
    field->extraLabel.attachToComponent(nullptr, false);
    field->extraLabel.setText(unit, juce::dontSendNotification);
    field->extraLabel.setBounds(x + kUnitOffset, 0, unitWidth, kDefaultHeight);
    field->listener = owner;
    field->setBounds(x, 0, kFieldWidth, kDefaultHeight);
    addAndMakeVisible(*field);
    // Added after the field, so the unit is drawn over it: at x = 0 the field ends at 150 and the
    // text starts at 146.
    addAndMakeVisible(field->extraLabel);
    fields.push_back(std::move(field));
    // The reference stays valid as the vector grows, because only the owning pointer moves, not
    // the widget.
    return *fields.back();
}

MyRadioButton& MotorAxisRow::AddCheck(int x, int width, const juce::String& text, int columnWidth, bool on,
                                      MyBaseComp::Listener* owner)
{
    auto check = std::make_unique<MyRadioButton>();
    check->captionLabel.setText({}, juce::dontSendNotification);
    check->AddOption(text, on, true, columnWidth);
    check->listener = owner;
    check->setBounds(x, 0, width, kDefaultHeight);
    addAndMakeVisible(*check);
    checks.push_back(std::move(check));
    return *checks.back();
}

// The box comes back empty; its items are for the caller to add.
MyComboBox& MotorAxisRow::AddChoice(int x, int width, MyBaseComp::Listener* owner)
{
    auto choice = std::make_unique<MyComboBox>();
    choice->captionLabel.setText({}, juce::dontSendNotification);
    choice->listener = owner;
    choice->setBounds(x, 0, width, kDefaultHeight);
    addAndMakeVisible(*choice);
    choices.push_back(std::move(choice));
    return *choices.back();
}

int MotorAxisRow::FieldIndexOf(const MyBaseComp* sender) const
{
    return IndexIn(fields, sender);
}

int MotorAxisRow::CheckIndexOf(const MyBaseComp* sender) const
{
    return IndexIn(checks, sender);
}

int MotorAxisRow::ChoiceIndexOf(const MyBaseComp* sender) const
{
    return IndexIn(choices, sender);
}
