#pragma once
// The simple widgets of the kit: separators, a value label, text editors, a
// combo box, a row of toggle options and a push button. See MyBaseComp.h for
// how a dialog uses them.
#include "app/widgets/MyBaseComp.h"

#include <memory>
#include <vector>

// An engraved groove at the top of its 6-pixel row.
class MySeparatorH : public MyBaseComp, public juce::Component {
public:
    MySeparatorH();
    void paint(juce::Graphics& g) override;
};

// The same groove standing up, at the left of its 8 x 22 cell.
class MySeparatorV : public MyBaseComp, public juce::Component {
public:
    MySeparatorV();
    void paint(juce::Graphics& g) override;
};

// A value shown in bold; reports nothing.
class MyLabel : public MyBaseComp, public juce::Label {
public:
    MyLabel();
    void SetText(const juce::String& text);
};

// A single-line editor; every change it signals (typing, pasting, cutting,
// a text set with notification) is reported with the new text.
class MyTextEditor : public MyBaseComp, public juce::TextEditor, private juce::TextEditor::Listener {
public:
    MyTextEditor();
    ~MyTextEditor() override;

private:
    void textEditorTextChanged(juce::TextEditor&) override;
};

// As MyTextEditor, multi-line without word wrap, Return inserting a new line,
// with scroll bars; 88 pixels high.
class MyTextMulti : public MyTextEditor {
public:
    MyTextMulti();
};

// A combo box reporting the selected item id on every change it signals.
class MyComboBox : public MyBaseComp, public juce::ComboBox, private juce::ComboBox::Listener {
public:
    MyComboBox();
    ~MyComboBox() override;
    // Selects without a report.
    void SetSelectedId(int itemId);

private:
    void comboBoxChanged(juce::ComboBox*) override;
};

// A row of toggle options, each a column wide. The exclusive flag of the
// option added last decides for the whole row: exclusive (one of them on,
// once there are two or more; drawn as round choices) or independent check
// boxes (drawn as square boxes). Every click
// message of an option is reported: in an exclusive row a click on another
// option reports first the option that turns off, then the clicked one.
class MyRadioButton : public MyBaseComp, public juce::Component, private juce::Button::Listener {
public:
    MyRadioButton();
    ~MyRadioButton() override;

    void AddOption(const juce::String& text, bool initialState, bool exclusive, int columnWidth);
    // Ignored for an index that names no option; no report.
    void SetOptionState(int index, bool state);
    // Draws the options added so far as check boxes or as choices, whatever
    // the row's exclusive flag (a row of independent options that its owner
    // keeps to one choice is drawn as choices).
    void SetCheckBoxLook(bool checkBoxes);

    int GetOptionCount() const { return static_cast<int>(options.size()); }
    // Null for an index that names no option.
    juce::ToggleButton* GetOption(int index) const;
    int GetGroupId() const { return groupId; }

private:
    void buttonClicked(juce::Button*) override;

    std::vector<std::unique_ptr<juce::ToggleButton>> options;
    const int groupId;
};

// A push button 80 x 25 at the widget's top-left, whatever the widget's size.
class MyButton : public MyBaseComp, public juce::Component, private juce::Button::Listener {
public:
    static constexpr int kButtonWidth = 80;
    static constexpr int kButtonHeight = 25;

    MyButton();
    ~MyButton() override;
    void SetButtonText(const juce::String& text);
    juce::TextButton& GetButton() { return button; }

private:
    void buttonClicked(juce::Button*) override;

    juce::TextButton button;
};
