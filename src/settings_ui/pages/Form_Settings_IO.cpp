/*
 * Builds one invert toggle for each digital line and stores clicks in that line's flag. The table
 * from LineGroups drives both the construction and the search for a clicked toggle, with Row
 * giving the widget and LineFlag the setting for the same group and index. The table's counts must
 * therefore fit the widget arrays.
 */
#include "settings_ui/pages/Form_Settings_IO.h"

#include "commands/table/CommandEntry.h"

using IOPageRules::LineGroup;

namespace {

constexpr int kLineToggleX = 20;
constexpr int kLineToggleWidth = 150;

} // namespace

Form_Settings_IO::LineRow::LineRow()
{
    AttachCaptionLeft(*this);
}

Form_Settings_IO::LineRow::~LineRow() = default;

// Shared by the four row classes, which differ only in the group they ask InitialState about. The
// page becomes the toggle's listener, so it must outlive the row; as the rows are its members, it
// does.
void Form_Settings_IO::LineRow::Init(Form_Settings_IO* page, const juce::String& caption, bool on)
{
    captionLabel.setText(caption, juce::dontSendNotification);
    extraLabel.setText({}, juce::dontSendNotification);
    // The key is built from the page's path, giving "Set/Input//Output/Invert" for every row.
    invert.AddOption(TranslateWithDefault(juce::String(kTreePath) + "/Invert"), on, true, kLineToggleWidth);
    invert.listener = page;
    invert.setBounds(kLineToggleX, 0, kLineToggleWidth, kDefaultHeight);
    addAndMakeVisible(invert);
}

void Form_Settings_IO::MyInputComponent::Init(Form_Settings_IO* page, int index, const juce::String& caption)
{
    LineRow::Init(page, caption, page->InitialState(LineGroup::Input, index));
}

void Form_Settings_IO::MyOutputComponent::Init(Form_Settings_IO* page, int index, const juce::String& caption)
{
    LineRow::Init(page, caption, page->InitialState(LineGroup::Output, index));
}

void Form_Settings_IO::MyLimitComponent::Init(Form_Settings_IO* page, int index, const juce::String& caption)
{
    LineRow::Init(page, caption, page->InitialState(LineGroup::Limit, index));
}

void Form_Settings_IO::MyJogComponent::Init(Form_Settings_IO* page, int index, const juce::String& caption)
{
    LineRow::Init(page, caption, page->InitialState(LineGroup::Jog, index));
}

Form_Settings_IO::Form_Settings_IO(Form_Settings* owner) : IOPageBase(owner, kTreePath)
{
    // Three separators serve four groups: one follows each of the first three, and the last group
    // ends the page without one.
    MySeparatorH* const separators[3] = {&inputSeparator, &outputSeparator, &limitSeparator};
    int group = 0;
    for (const IOPageRules::LineGroupInfo& info : IOPageRules::LineGroups()) {
        const juce::String caption = Text(info.caption); // translated once per group
        for (int i = 0; i < info.count; ++i) {
            const juce::String rowCaption = caption + IOPageRules::LineCaptionSuffix(info.group, i);
            switch (info.group) {
                case LineGroup::Input: inputs[i].Init(this, i, rowCaption); break;
                case LineGroup::Output: outputs[i].Init(this, i, rowCaption); break;
                case LineGroup::Limit: limits[i].Init(this, i, rowCaption); break;
                case LineGroup::Jog: jogs[i].Init(this, i, rowCaption); break;
            }
            // Row is null outside the arrays and is dereferenced here, so a larger count in the
            // table needs a larger array and a new bound in Row.
            addAndMakeVisible(Row(info.group, i));
        }
        if (group < 3)
            AddSeparator(*separators[group]);
        ++group;
    }
}

Form_Settings_IO::~Form_Settings_IO() = default;

// A line without a flag shows as off. OnWhen::One means a stored 2 shows as off too, unlike a test
// for any value but 0.
bool Form_Settings_IO::InitialState(LineGroup group, int index) const
{
    const int32_t* flag = IOPageRules::LineFlag(*settings, group, index);
    return flag != nullptr && IOPageRules::ToggleShown(*flag, IOPageRules::OnWhen::One);
}

// The bounds repeat the array sizes in the header and must change with them: for limits, index 8
// is the last row and 9 gives null.
Form_Settings_IO::LineRow* Form_Settings_IO::Row(LineGroup group, int index)
{
    switch (group) {
        case LineGroup::Input: return index >= 0 && index < 8 ? &inputs[index] : nullptr;
        case LineGroup::Output: return index >= 0 && index < 8 ? &outputs[index] : nullptr;
        case LineGroup::Limit: return index >= 0 && index < 9 ? &limits[index] : nullptr;
        case LineGroup::Jog: return index >= 0 && index < 11 ? &jogs[index] : nullptr;
    }
    return nullptr;
}

// Finds the line by comparing the sender with the address of each toggle, 36 at the array sizes.
// The option index is not needed, as each toggle has a single option.
void Form_Settings_IO::myRadioButtonChanged(MyBaseComp* sender, int, bool state, int)
{
    for (const IOPageRules::LineGroupInfo& info : IOPageRules::LineGroups())
        for (int i = 0; i < info.count; ++i)
            if (sender == &Row(info.group, i)->invert) {
                // A matched toggle whose line has no flag stores nothing, but the search still
                // ends.
                if (int32_t* flag = IOPageRules::LineFlag(*settings, info.group, i))
                    *flag = IOPageRules::ToggleStored(state);
                return;
            }
}
