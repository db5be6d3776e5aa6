#pragma once
// "Set/User Interface:Shortcuts": the key, MDI alias and controller input of
// every listed command, edited on the dialog's shortcut rows (not the
// settings record). A key cell captures the next key pressed as its stored
// 64-bit code (every key, Escape and Tab included); a double click in it
// clears the row's key, text and pin. A binding another row already has is
// marked (the row turns light salmon), never refused; on OK only that
// binding of the row is left out of "Keys.txt". An MDI text that the file
// could not hold (a double quote, a line end) is refused with a message.
#include "kit/widgets/MyBaseComp.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Form_Settings;

class Form_Settings_UserInterfaceShortcuts : public Form_SettingsBase,
                                             public MyBaseComp::Listener,
                                             public juce::TableListBoxModel {
public:
    static constexpr const char* kTreePath = "Set/User Interface:Shortcuts";

    // The key and MDI cells' editor.
    class MyKeyCode : public juce::TextEditor, public juce::KeyListener {
    public:
        explicit MyKeyCode(Form_Settings_UserInterfaceShortcuts& page);
        ~MyKeyCode() override;
        void SetCell(int row, int columnId, bool keyMode);
        int GetRow() const { return row; }
        bool IsKeyMode() const { return keyMode; }

        bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
        using juce::TextEditor::keyPressed;
        void mouseDown(const juce::MouseEvent& e) override;
        void focusGained(FocusChangeType) override {}
        void focusLost(FocusChangeType cause) override;
        void paint(juce::Graphics& g) override;

    private:
        class MdiFilter;
        Form_Settings_UserInterfaceShortcuts& page;
        int row = -1;
        int columnId = 0;
        bool keyMode = false;
        std::unique_ptr<juce::TextEditor::InputFilter> filter;
    };

    // The pin cell's choice.
    class MyInputCombo : public juce::ComboBox, public juce::ComboBox::Listener {
    public:
        explicit MyInputCombo(Form_Settings_UserInterfaceShortcuts& page);
        ~MyInputCombo() override;
        // Refilled with the items of the row's command, showing its pin.
        void SetCell(int row, int columnId, int commandId, int pin);
        int GetRow() const { return row; }

        void comboBoxChanged(juce::ComboBox*) override;
        void paint(juce::Graphics& g) override;

    private:
        Form_Settings_UserInterfaceShortcuts& page;
        int row = -1;
        int columnId = 0;
    };

    explicit Form_Settings_UserInterfaceShortcuts(Form_Settings* dialog);
    ~Form_Settings_UserInterfaceShortcuts() override;

    juce::TableListBox& GetTable() { return table; }

    // The edits the cells make (rows outside the list and menu rows take none).
    void KeyCaptured(int row, const juce::KeyPress& key);
    void MdiTextEdited(int row, const juce::String& text);
    void PinChosen(int row, int itemId);
    void ClearRow(int row);

    // The stored code of a key event: key code low, modifier flags high.
    static int64_t StoredKeyOf(const juce::KeyPress& key);

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell(int rowNumber, int columnId, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;

    void resized() override;

private:
    void RowChanged(int row);

    Form_Settings* dialog;
    juce::TableListBox table;
};
