#pragma once
// The MDI line under the program listing: a text field that runs a typed
// G-code line or "/alias" on Return, keeps the lines it ran in a history of
// 50 and offers them in a pop-up on Up, Down or Tab. The rules (what the
// text becomes, what runs, the history) are MdiRules; this is the keys and
// the drawing. Message thread only. The port it runs through must outlive
// it.
#include "panels/mdi/rules/MdiRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Comp_MDIHistory final : public juce::Component, private juce::ListBoxModel, private juce::KeyListener {
public:
    // The key listener's keyPressed below does not hide the component's.
    using juce::Component::keyPressed;
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void historyItemChosen(const juce::String& text, int commandId) = 0;
        virtual void historyClosed(Comp_MDIHistory* history) = 0;
    };

    Comp_MDIHistory(std::vector<MdiRules::Entry> entries, Listener* listener, const juce::Font& font);
    ~Comp_MDIHistory() override;

    void resized() override;
    juce::ListBox& List() { return list; }
    // Return on the list: the selected entry is chosen.
    bool ChooseSelected();
    // What a row shows (its lines joined by " | "); also its accessible
    // title.
    juce::String RowText(int row) const;

private:
    class MyListbox final : public juce::ListBox {
    public:
        using juce::ListBox::ListBox;
        bool keyPressed(const juce::KeyPress& key) override;
    };

    int getNumRows() override { return static_cast<int>(entries.size()); }
    juce::String getNameForRow(int row) override { return RowText(row); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    std::vector<MdiRules::Entry> entries;
    Listener* listener;
    juce::Font font;
    MyListbox list;
};

class Comp_MDI final : public juce::TextEditor,
                       private juce::TextEditor::Listener,
                       private juce::KeyListener,
                       public Comp_MDIHistory::Listener {
public:
    // The key listener's keyPressed below does not hide the editor's.
    using juce::TextEditor::keyPressed;
    explicit Comp_MDI(MdiRules::Port& port);
    ~Comp_MDI() override;

    // Runs one line (Return, or the control socket's "mdi " command).
    MdiRules::Outcome Execute(const juce::String& text);
    void AddToHistory(const juce::String& text, int commandId) { history.Add(text, commandId); }
    void ClearHistory();
    void ShowHistory();
    bool IsHistoryOpen() const { return historyPopup != nullptr; }
    const MdiRules::History& GetHistory() const { return history; }
    void SetHistory(MdiRules::History loaded) { history = std::move(loaded); }
    int GetLineCount() const { return lineCount; }
    // A key press as the line sees it before the text editor does; true
    // when used.
    bool KeyDown(const juce::KeyPress& key);

    // Where the keyboard focus goes on Escape, Return and Ctrl keys (the
    // main window); nothing when unset.
    std::function<void()> focusMainWindow;
    // The main window's key handling: Escape, the emergency stop's key, goes
    // on to it after the line has given it the focus.
    std::function<void(const juce::KeyPress& key)> passKeyToMainWindow;
    // After every run: the command states and toolbar buttons refreshed.
    std::function<void()> refreshCommands;
    // The parent lays out again when the number of lines changed.
    std::function<void()> linesChanged;

    void historyItemChosen(const juce::String& text, int commandId) override;
    void historyClosed(Comp_MDIHistory* history) override;

    void paint(juce::Graphics& g) override;
    const juce::Font& HistoryFont() const { return font; }

private:
    void textEditorTextChanged(juce::TextEditor& editor) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void FocusMainWindow();
    void Normalise();
    void ReturnPressed();

    MdiRules::Port& port;
    juce::Font font;
    int lineCount = 1;
    MdiRules::History history;
    MdiRules::Entry picked;
    juce::Component::SafePointer<juce::CallOutBox> historyPopup;
    bool normalising = false;
};

// The history in the settings store: "mdiHistoryCount" and "mdiHistory" + i.
class MySettings;
void SaveMdiHistory(const MdiRules::History& history, MySettings& store);
MdiRules::History LoadMdiHistory(const MySettings& store);
