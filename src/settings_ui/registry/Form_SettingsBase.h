#pragma once
// The base of every settings page: the dialog's copy of the settings record,
// the page's title and separator, the default layout, and a line for a
// message about a value the page refused.
//
// The page contract: a page's constructor takes the dialog, calls this
// constructor with its tree path (the literal of its registration), builds
// its rows as members in row order (caption: the translation of tree path +
// "/" + English caption, followed by ":"; layout fields; value from the copy;
// the page as listener; added as a visible child), and writes every edit at
// once into the copy. Pages live only while shown, so all state lives in the
// copy and the dialog's lists. A page that lays itself out overrides
// resized().
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/registry/SettingsPageHost.h"
#include "settings_ui/registry/rules/PageLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

struct SettingsData;

class Form_SettingsBase : public juce::Component {
public:
    Form_SettingsBase(SettingsPageHost& host, const juce::String& treePath);
    ~Form_SettingsBase() override;

    // "in" when the copy's units is 1, else "mm".
    juce::String GetUnitsText() const;

    // The default page layout; sets the page's height.
    void resized() override;

    // Shows a message under the last row (empty: none) and lays out again.
    void ShowMessage(const juce::String& text);
    juce::String GetMessage() const { return messageLabel.getText(); }

    // A page that keeps edits of its own until it goes (the Kinematics page's
    // panel) hands them to the dialog's lists now; OK asks the page shown
    // before it passes the lists on.
    virtual void HandBackEdits() {}

    const juce::String& GetTreePath() const { return treePath; }
    juce::Label& GetTitleLabel() { return titleLabel; }

protected:
    // The caption of a row: the translation of tree path + "/" + English,
    // followed by ":" (nothing for an empty English text).
    juce::String Caption(const juce::String& english) const;
    // The translation of tree path + "/" + English, without ":".
    juce::String Text(const juce::String& english) const;
    // Shows text as the row's unit label, right of its value area.
    void SetUnitLabel(MyBaseComp& row, const juce::String& text);
    // The editor takes a text only when all of it fits the record's field of
    // maxUnits UTF-16 units; a longer input (typed or pasted) is refused and
    // the message names fieldName (never the text).
    void LimitTextField(juce::TextEditor& editor, int maxUnits, const juce::String& fieldName);
    // The children as the layout rules see them, and the placements applied.
    std::vector<SettingsPageLayout::Child> DescribeChildren() const;
    void ApplyLayout(const SettingsPageLayout::Result& layout);

    SettingsData* settings; // the dialog's copy; not owned
    juce::Label titleLabel;
    MySeparatorH separator;
    juce::Label messageLabel; // the default layout places it under the rows when it has text

private:
    class FieldFilter;
    const juce::String treePath;
    std::vector<std::unique_ptr<juce::TextEditor::InputFilter>> filters;
};

// The caption colour of the active colour set at alpha 230.
juce::Colour SettingsCaptionColour();
