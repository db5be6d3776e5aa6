/*
 * Sets up a one-line value field under a title that joins an axis letter and a command name. Every
 * change of the text passes through the filter in textEditorTextChanged, which corrects it,
 * remembers it as accepted text and sizes the field to fit. Return sends a change message and
 * leaves closing to the listener, which calls DismissPanelEditor after reading the text. The
 * accepted text is static, so it is shared by all editors and outlives them.
 */
#include "panels/base/PanelEditor.h"

#include "commands/dispatch/Command.h"
#include "commands/table/CommandEntry.h"
#include "core/AxisVector.h"
#include "panels/base/PanelBase.h"
#include "panels/base/rules/EditorFilter.h"
#include "settings/SettingsData.h"

juce::String& Comp_Panel_Editor::LastAccepted()
{
    static juce::String text;
    return text;
}

Comp_Panel_Editor::Comp_Panel_Editor(int slot, int command, const juce::String& initialText)
    : axisSlot(slot), commandId(command)
{
    setName("edit");
    setSize(220, 76);
    juce::String text;
    // Both the slot and the axis read from it are range checked, since the first indexes
    // displayAxisOrder and the second picks a letter; slot -1 leaves the title without an axis.
    if (axisSlot >= 0 && axisSlot < 9) {
        const int axis = theSettings.displayAxisOrder[axisSlot];
        if (axis >= 0 && axis < 9)
            text = juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis)));
    }
    if (const Command* table = theCommand.load())
        if (const CommandEntry* entry = table->GetEntry(commandId))
            text << (text.isEmpty() ? "" : " - ") << entry->displayName;
    title.setText(text, juce::dontSendNotification);
    title.setFont(juce::Font(18.0f, juce::Font::bold));
    title.setBounds(3, 3, 214, 22);
    addAndMakeVisible(title);

    field.setFont(Panels::ValueFont(42.0f));
    const juce::Colour textColour = Panels::TextColour();
    field.setColour(juce::TextEditor::textColourId, textColour);
    field.setColour(juce::TextEditor::highlightedTextColourId, textColour);
    field.setColour(juce::TextEditor::highlightColourId, Panels::TabColour());
    for (auto id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                    juce::TextEditor::focusedOutlineColourId})
        field.setColour(id, juce::Colour(0x00ffffffu));
    field.setColour(juce::TextEditor::shadowColourId, juce::Colour(0xffff0000u));
    textArea = {3, 33, 214, 40};
    field.setBounds(textArea);
    field.addListener(this);
    field.addKeyListener(this);
    field.setText(initialText, true);
    addAndMakeVisible(field);
}

Comp_Panel_Editor::~Comp_Panel_Editor()
{
    field.removeListener(this);
    field.removeKeyListener(this);
}

void Comp_Panel_Editor::textEditorTextChanged(juce::TextEditor& editor)
{
    if (filtering)
        return; // our own correction below
    const juce::ScopedValueSetter<bool> guard(filtering, true);
    // The first change selects the whole text, so the next character typed replaces it.
    if (firstChange) {
        firstChange = false;
        editor.setCaretPosition(0);
        editor.setHighlightedRegion({0, editor.getTotalNumChars()});
    }
    const int caret = editor.getCaretPosition();
    const PanelRules::EditorText out =
        PanelRules::FilterEditorText(editor.getText(), caret, theSettings.displayDoEval != 0, LastAccepted());
    if (editor.getText() != out.text)
        editor.setText(out.text, false);
    if (out.caret >= 0)
        editor.setCaretPosition(out.caret);
    // A refused text must not become the last accepted one, and the field keeps its width.
    if (out.refused)
        return;
    LastAccepted() = out.text;
    const int w = static_cast<int>(std::ceil(editor.getFont().getStringWidthFloat(out.text))) + 11;
    // Keeps the text to the right: a width of 100 gives x = 214 - 100 = 114, while a width of 311
    // is held at x = 3 and cut to 214.
    const int x = std::max(textArea.getX(), textArea.getWidth() - w);
    editor.setBounds(x, editor.getY(), std::min(textArea.getRight() - x, w), editor.getHeight());
}

bool Comp_Panel_Editor::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Other keys return false, so the field handles them itself.
    if (key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers() == juce::ModifierKeys()) {
        sendChangeMessage();
        return true;
    }
    return false;
}

void LaunchPanelEditor(std::unique_ptr<Comp_Panel_Editor> editor, juce::Component& panel)
{
    juce::CallOutBox::launchAsynchronously(std::move(editor), panel.getScreenBounds(), nullptr);
}

void DismissPanelEditor(Comp_Panel_Editor& editor)
{
    if (auto* box = dynamic_cast<juce::CallOutBox*>(editor.getParentComponent()))
        box->dismiss();
}
