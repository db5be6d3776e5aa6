#pragma once
// The pop-up in which the user types a new value for a panel (the jog speed,
// an axis position). The owner listens for its change message (Return),
// reads the text and dismisses the call-out box, which owns the editor.
#include <juce_gui_basics/juce_gui_basics.h>

class Comp_Panel_Editor : public juce::Component,
                          public juce::ChangeBroadcaster,
                          public juce::TextEditor::Listener,
                          public juce::KeyListener {
public:
    class PanelTextEditor : public juce::TextEditor {};

    // axisSlot: the row in the axis order that names the title's axis, -1 none.
    Comp_Panel_Editor(int axisSlot, int commandId, const juce::String& initialText);
    ~Comp_Panel_Editor() override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed; // the component's own, not hidden by the listener's
    void resized() override {}

    juce::String GetText() const { return field.getText(); }
    int GetCommandId() const { return commandId; }
    juce::String GetTitle() const { return title.getText(); }
    PanelTextEditor& GetField() { return field; }

    // The text accepted last, by any editor.
    static juce::String& LastAccepted();

private:
    int axisSlot;
    int commandId;
    juce::Label title;
    PanelTextEditor field;
    juce::Rectangle<int> textArea;
    bool firstChange = true;
    bool filtering = false;
};

// Shows the editor in a call-out box pointing at the panel, without a parent.
void LaunchPanelEditor(std::unique_ptr<Comp_Panel_Editor> editor, juce::Component& panel);
// Dismisses the call-out box that holds the editor, if any.
void DismissPanelEditor(Comp_Panel_Editor& editor);
