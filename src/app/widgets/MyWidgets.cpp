/*
 * Joins JUCE controls to MyBaseComp, so that a dialog hears of user changes through one listener.
 * The editor, combo box, option row and button subscribe to their own JUCE control when built,
 * pass its callbacks on if a listener is set, and unsubscribe when destroyed. Setters for values
 * and states work without notification, so the program's own changes are not reported back. The
 * separators and the label only draw.
 */
#include "app/widgets/MyWidgets.h"

#include "app/look/KitJuce.h"
#include "app/look/rules/ColorTables.h"
#include "app/widgets/rules/RadioRowRules.h"

#include <atomic>

namespace MyWidgetsDetail {

void PaintGroove(juce::Graphics& g, bool horizontal, int length)
{
    // One pixel stays free at each end, so a length of 2 leaves nothing to draw; a length of 100
    // gives lines of 98.
    if (length <= 2)
        return;
    g.setColour(juce::Colour(paletteShadow.Active()));
    if (horizontal)
        g.fillRect(1, 0, length - 2, 1);
    else
        g.fillRect(0, 1, 1, length - 2);
    g.setColour(juce::Colour(paletteLight.Active()));
    if (horizontal)
        g.fillRect(1, 1, length - 2, 1);
    else
        g.fillRect(1, 1, 1, length - 2);
}

// A group id no other row has.
int NewRadioGroupId()
{
    static std::atomic<int> next{0x4B560000};
    // Counts up from a high start and so stays clear of 0, which means no group to JUCE. The
    // atomic keeps ids distinct even across threads.
    return ++next;
}

} // namespace MyWidgetsDetail

MySeparatorH::MySeparatorH()
{
    height = 6;
}

void MySeparatorH::paint(juce::Graphics& g)
{
    MyWidgetsDetail::PaintGroove(g, true, getWidth());
}

MySeparatorV::MySeparatorV()
{
    width = 8;
}

void MySeparatorV::paint(juce::Graphics& g)
{
    MyWidgetsDetail::PaintGroove(g, false, getHeight());
}

MyLabel::MyLabel()
{
    AttachCaptionLeft(*this);
    setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::bold));
    setJustificationType(juce::Justification::centredLeft);
    setColour(juce::Label::textColourId, KitTextColour());
}

void MyLabel::SetText(const juce::String& text)
{
    setText(text, juce::dontSendNotification);
}

MyTextEditor::MyTextEditor()
{
    AttachCaptionLeft(*this);
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(kKitFieldBackground));
    addListener(this);
}

MyTextEditor::~MyTextEditor()
{
    removeListener(this);
}

void MyTextEditor::textEditorTextChanged(juce::TextEditor&)
{
    if (listener != nullptr)
        listener->myTextChanged(this, getText());
}

MyTextMulti::MyTextMulti()
{
    height = 88;
    setMultiLine(true, false);
    setReturnKeyStartsNewLine(true);
    setScrollbarsShown(true);
}

MyComboBox::MyComboBox()
{
    AttachCaptionLeft(*this);
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(kKitFieldBackground));
    addListener(this);
}

MyComboBox::~MyComboBox()
{
    removeListener(this);
}

void MyComboBox::SetSelectedId(int itemId)
{
    setSelectedId(itemId, juce::dontSendNotification);
}

void MyComboBox::comboBoxChanged(juce::ComboBox*)
{
    // The id is 0 when nothing is selected.
    if (listener != nullptr)
        listener->myValueChanged(this, getSelectedId());
}

MyRadioButton::MyRadioButton() : groupId(MyWidgetsDetail::NewRadioGroupId())
{
    AttachCaptionLeft(*this);
}

MyRadioButton::~MyRadioButton()
{
    while (!options.empty()) {
        // Unsubscribed before it is destroyed, so no option can call into a row that is being
        // taken down.
        options.back()->removeListener(this);
        options.pop_back();
    }
}

void MyRadioButton::AddOption(const juce::String& text, bool initialState, bool exclusive, int columnWidth)
{
    auto option = std::make_unique<juce::ToggleButton>(text);
    option->setColour(juce::ToggleButton::textColourId, juce::Colour(paletteText.Active()));
    // The new option is not in the list yet, so the count is its own index.
    option->setBounds(ToJuceRect(RadioRowRules::OptionBounds(GetOptionCount(), columnWidth, width)));
    // Set before the row listens and before a group is joined, so the initial state is neither
    // reported nor able to turn off another option here.
    option->setToggleState(initialState, juce::dontSendNotification);
    option->addListener(this);
    addAndMakeVisible(*option);
    options.push_back(std::move(option));

    const int group = RadioRowRules::GroupForRow(exclusive, GetOptionCount(), groupId);
    // Indexed: a click report from a group change may reach a listener that
    // adds options.
    for (size_t i = 0; i < options.size(); ++i) {
        options[i]->getProperties().set(LookMetrics::kCheckBoxProperty, !exclusive);
        // Joining a group while on makes JUCE turn off the other members. If A is on and B is
        // added on, A joins first, then B joins and turns A off, which is reported as index 0,
        // false. So the option added last wins.
        options[i]->setRadioGroupId(group, juce::sendNotification);
    }
}

void MyRadioButton::SetOptionState(int index, bool state)
{
    if (juce::ToggleButton* option = GetOption(index))
        option->setToggleState(state, juce::dontSendNotification);
}

void MyRadioButton::SetCheckBoxLook(bool checkBoxes)
{
    for (const auto& option : options) {
        // AddOption writes this property for the whole row again, so this look lasts only if it is
        // set after the last option is added.
        option->getProperties().set(LookMetrics::kCheckBoxProperty, checkBoxes);
        option->repaint();
    }
}

juce::ToggleButton* MyRadioButton::GetOption(int index) const
{
    return RadioRowRules::IsOptionIndex(index, GetOptionCount()) ? options[static_cast<size_t>(index)].get()
                                                                  : nullptr;
}

void MyRadioButton::buttonClicked(juce::Button* button)
{
    for (int i = 0; i < GetOptionCount(); ++i)
        if (options[static_cast<size_t>(i)].get() == button) {
            if (listener != nullptr)
                listener->myRadioButtonChanged(this, i, button->getToggleState(), GetOptionCount());
            // Leaves at once, because the listener may have changed the options during the report.
            return;
        }
}

MyButton::MyButton()
{
    AttachCaptionLeft(*this);
    button.setBounds(0, 0, kButtonWidth, kButtonHeight);
    button.addListener(this);
    addAndMakeVisible(button);
}

MyButton::~MyButton()
{
    button.removeListener(this);
}

void MyButton::SetButtonText(const juce::String& text)
{
    button.setButtonText(text);
}

void MyButton::buttonClicked(juce::Button*)
{
    // There is just one button, so the widget itself is reported as the sender.
    if (listener != nullptr)
        listener->myButtonClicked(this);
}
