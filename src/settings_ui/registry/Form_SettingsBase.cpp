/*
 * Gives a settings page its title, separator, message line and default arrangement. For a layout
 * the children are turned into plain descriptions, SettingsPageLayout computes a placement for
 * each, and the placements are applied by child index before the page sets its own height.
 * ShowMessage changes the message and lays out again; the input filters installed by
 * LimitTextField use it to report a refused text. The settings copy is held by pointer, so the
 * host's record must outlive the page.
 */
#include "settings_ui/registry/Form_SettingsBase.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/registry/rules/PageOrder.h"
#include "settings_ui/registry/rules/TextFieldRules.h"

namespace {

constexpr juce::uint32 kMessageColour = 0xFFFF6347u; // a refused value stands out on every colour set
constexpr int kMessageHeight = 22;

SettingsPageLayout::Box BoxOf(juce::Rectangle<int> r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }
juce::Rectangle<int> RectOf(const SettingsPageLayout::Box& b) { return {b.x, b.y, b.width, b.height}; }

} // namespace

juce::Colour SettingsCaptionColour() { return KitTextColour(); }

// Refuses an insertion as a whole instead of cutting it to fit. The page owns its filters, so the
// reference back to it stays valid for their lifetime.
class Form_SettingsBase::FieldFilter : public juce::TextEditor::InputFilter {
public:
    FieldFilter(Form_SettingsBase& page, int maxUnits, const juce::String& fieldName)
        : owner(page), limit(maxUnits), name(fieldName)
    {
    }
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override
    {
        // The new input replaces the selection, so the selected range is part of the length check.
        const juce::Range<int> selection = editor.getHighlightedRegion();
        if (!TextFieldRules::FitsAfterInsert(editor.getText(), selection.getStart(), selection.getEnd(), newInput,
                                             limit)) {
            owner.ShowMessage(TextFieldRules::TooLongMessage(name, limit));
            return {};
        }
        // Accepted input clears whatever message is shown, including one this filter did not set.
        // Empty input leaves it in place.
        if (owner.GetMessage().isNotEmpty() && newInput.isNotEmpty())
            owner.ShowMessage({});
        return newInput;
    }

private:
    Form_SettingsBase& owner;
    const int limit;
    const juce::String name;
};

Form_SettingsBase::Form_SettingsBase(SettingsPageHost& host, const juce::String& path)
    : settings(&host.GetSettingsCopy()), treePath(path)
{
    titleLabel.setText(SettingsPageOrder::TitleText(TranslateWithDefault(treePath)), juce::dontSendNotification);
    titleLabel.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::bold));
    titleLabel.setJustificationType(juce::Justification::centredLeft);
    titleLabel.setColour(juce::Label::textColourId, SettingsCaptionColour());
    addAndMakeVisible(titleLabel);
    addAndMakeVisible(separator);

    messageLabel.setColour(juce::Label::textColourId, juce::Colour(kMessageColour));
    messageLabel.setJustificationType(juce::Justification::centredLeft);
    messageLabel.setFont(juce::Font(14.0f, juce::Font::bold));
    // Added without being made visible; ShowMessage shows it once there is a text.
    addChildComponent(messageLabel);
}

Form_SettingsBase::~Form_SettingsBase() = default;

juce::String Form_SettingsBase::GetUnitsText() const
{
    return settings->units == 1 ? "in" : "mm";
}

juce::String Form_SettingsBase::Text(const juce::String& english) const
{
    return TranslateWithDefault(treePath + "/" + english);
}

juce::String Form_SettingsBase::Caption(const juce::String& english) const
{
    return english.isEmpty() ? juce::String() : Text(english) + ":";
}

void Form_SettingsBase::LimitTextField(juce::TextEditor& editor, int maxUnits, const juce::String& fieldName)
{
    // The page keeps ownership, hence the false passed to the editor. Growing the vector moves the
    // unique_ptrs but not the filters, so earlier editors keep valid pointers. Editors that are
    // members of a derived page are destroyed before this base's filters.
    filters.push_back(std::make_unique<FieldFilter>(*this, maxUnits, fieldName));
    editor.setInputFilter(filters.back().get(), false);
}

void Form_SettingsBase::SetUnitLabel(MyBaseComp& row, const juce::String& text)
{
    // An attached label would follow its row by itself. Detached and made a child of the page, it
    // is placed by ApplyLayout, and DescribeChildren recognises it by that parent.
    row.extraLabel.attachToComponent(nullptr, false);
    row.extraLabel.setText(text, juce::dontSendNotification);
    addAndMakeVisible(row.extraLabel);
}

std::vector<SettingsPageLayout::Child> Form_SettingsBase::DescribeChildren() const
{
    using Child = SettingsPageLayout::Child;
    std::vector<Child> children;
    children.reserve(static_cast<size_t>(getNumChildComponents()));
    // Hidden children get an entry too, because ApplyLayout matches placements to children by
    // index.
    for (juce::Component* component : getChildren()) {
        Child child;
        child.visible = component->isVisible();
        child.current = BoxOf(component->getBounds());
        child.height = component->getHeight();
        if (const auto* kit = dynamic_cast<const MyBaseComp*>(component)) {
            child.kind = dynamic_cast<const MyLabel*>(component) != nullptr ? Child::Kind::KitLabel : Child::Kind::Kit;
            child.preferredWidth = kit->width;
            // A kit row's own height field replaces the component's current height set above.
            child.height = kit->height;
            child.leftOffset = kit->leftOffset;
            child.spaceAbove = kit->spaceAbove;
            child.hasUnitLabel = kit->extraLabel.getParentComponent() == this && kit->extraLabel.getText().isNotEmpty();
        } else if (dynamic_cast<const juce::Label*>(component) != nullptr) {
            child.kind = Child::Kind::PlainLabel;
        } else {
            child.kind = Child::Kind::Other;
        }
        children.push_back(child);
    }
    return children;
}

void Form_SettingsBase::ApplyLayout(const SettingsPageLayout::Result& layout)
{
    titleLabel.setBounds(RectOf(layout.title));
    for (int i = 0; i < getNumChildComponents(); ++i) {
        // Needs one placement per child in the same order, so no child may be added, removed or
        // reordered after DescribeChildren ran.
        const SettingsPageLayout::Placement& place = layout.children[static_cast<size_t>(i)];
        juce::Component* component = getChildComponent(i);
        if (!place.placed)
            continue;
        component->setBounds(RectOf(place.bounds));
        if (place.unitLabelPlaced)
            if (auto* kit = dynamic_cast<MyBaseComp*>(component))
                kit->extraLabel.setBounds(RectOf(place.unitLabel));
    }
}

void Form_SettingsBase::resized()
{
    const SettingsPageLayout::Result layout = SettingsPageLayout::LayOut(getWidth(), DescribeChildren());
    ApplyLayout(layout);
    int height = layout.pageHeight;
    // The message goes below the page height computed for the rows and adds its own height plus a
    // gap; without a text it takes no room.
    if (messageLabel.getText().isNotEmpty()) {
        messageLabel.setBounds(SettingsPageLayout::kAreaX, height, SettingsPageLayout::AreaWidth(getWidth()),
                               kMessageHeight);
        height += kMessageHeight + SettingsPageLayout::kRowGap;
    }
    // A changed height makes JUCE call resized again from here; the nesting ends once the computed
    // height equals the current one.
    setSize(getWidth(), height);
}

void Form_SettingsBase::ShowMessage(const juce::String& text)
{
    messageLabel.setText(text, juce::dontSendNotification);
    messageLabel.setVisible(text.isNotEmpty());
    // Called directly because a new text alone does not trigger a layout. The call is virtual, so
    // a page with its own resized has to place the message label itself.
    resized();
}
