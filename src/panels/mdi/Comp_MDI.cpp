/*
 * Takes typed machine commands in a text editor and runs them through MdiRules, with a pop-up list
 * of earlier entries. KeyDown sees each key before the editor does, settles the text and decides
 * whether the key runs the line, opens the history, leaves for the main window or goes on to the
 * editor. An entry chosen in the pop-up comes back through historyItemChosen, which fills the line
 * and keeps the entry in picked for the next Return. The two functions at the end carry the
 * history to and from the settings store.
 */
#include "panels/mdi/Comp_MDI.h"

#include "commands/dispatch/Command.h"
#include "settings/MySettings.h"

// ---- The history pop-up.

Comp_MDIHistory::Comp_MDIHistory(std::vector<MdiRules::Entry> entries, Listener* listener, const juce::Font& font)
    : entries(std::move(entries)), listener(listener), font(font)
{
    setName("MDI History");
    list.setModel(this);
    list.setRowHeight(22);
    list.setOutlineThickness(5);
    list.setMultipleSelectionEnabled(false);
    list.getViewport()->setSingleStepSizes(20, 22);
    list.addKeyListener(this);
    addAndMakeVisible(list);
    // The parameter of the same name has been moved from, so this-> is needed to reach the filled
    // member.
    if (!this->entries.empty())
        list.selectRow(0);
}

Comp_MDIHistory::~Comp_MDIHistory()
{
    list.removeKeyListener(this);
    list.setModel(nullptr);
    // The call-out box owns this component, so this call reaches the MDI line whichever way the
    // pop-up is closed.
    if (listener != nullptr)
        listener->historyClosed(this);
}

void Comp_MDIHistory::resized()
{
    list.setBounds(getLocalBounds());
}

juce::String Comp_MDIHistory::RowText(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= entries.size())
        return {};
    // Only the shown text is joined: "G0 X0" and "G1 Y2" on two lines read "G0 X0 | G1 Y2", while
    // choosing the row hands over the entry with its line break.
    return entries[static_cast<size_t>(row)].text.replace("\n", " | ");
}

void Comp_MDIHistory::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows())
        return;
    if (selected) {
        g.setColour(juce::Colour(0xff00bfff));
        g.fillRect(2, 2, width - 4, height - 4);
    }
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(RowText(row), 6, 0, width - 2, height, juce::Justification::centredLeft, false);
}

bool Comp_MDIHistory::ChooseSelected()
{
    const int row = list.getSelectedRow();
    // With no row selected the answer is still true, so Return is used up and goes no further.
    if (row < 0 || row >= getNumRows())
        return true;
    if (listener != nullptr)
        listener->historyItemChosen(entries[static_cast<size_t>(row)].text, entries[static_cast<size_t>(row)].commandId);
    return true;
}

bool Comp_MDIHistory::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Return with a modifier does not compare equal and is left alone.
    if (key != juce::KeyPress::returnKey)
        return false;
    return ChooseSelected();
}

bool Comp_MDIHistory::MyListbox::keyPressed(const juce::KeyPress& key)
{
    // Declined so that the list box's own Return handling does not run; choosing belongs to the
    // key listener set in the pop-up's constructor.
    if (key == juce::KeyPress::returnKey)
        return false;
    return juce::ListBox::keyPressed(key);
}

// ---- The MDI line.

Comp_MDI::Comp_MDI(MdiRules::Port& port)
    : port(port), font(juce::Font(juce::Font::getDefaultMonospacedFontName(), 20.0f, juce::Font::bold))
{
    setName({});
    setMultiLine(true, false);
    // Return is kept free for running the line; KeyDown inserts the line break itself on
    // Shift+Return.
    setReturnKeyStartsNewLine(false);
    setScrollbarsShown(false);
    setFont(font);
    setColour(backgroundColourId, juce::Colour(0xffffffff));
    setColour(textColourId, juce::Colour(0xff000000));
    setColour(highlightColourId, juce::Colour(0xff90ee90));
    setColour(highlightedTextColourId, juce::Colour(0xff000000));
    setColour(outlineColourId, juce::Colour(0x00ffffff));
    setColour(focusedOutlineColourId, juce::Colour(0xffadd8e6));
    setColour(shadowColourId, juce::Colour(0xff008000));
    addListener(this);
    // Key listeners are asked before the component's own keyPressed, which is how KeyDown can hold
    // a key back from the editor.
    addKeyListener(this);
}

Comp_MDI::~Comp_MDI()
{
    if (historyPopup != nullptr)
        historyPopup->dismiss();
    removeKeyListener(this);
    removeListener(this);
}

void Comp_MDI::paint(juce::Graphics& g)
{
    g.fillAll(hasKeyboardFocus(true) ? juce::Colour(0xffadd8e6) : juce::Colours::white);
    juce::TextEditor::paint(g);
}

void Comp_MDI::textEditorTextChanged(juce::TextEditor&)
{
    Normalise();
}

// The editor tells of changes asynchronously; keys normalise first so
// that they always see the settled text.
void Comp_MDI::Normalise()
{
    // The guard keeps the setText below from starting a second pass. The caret is read before the
    // text is replaced and then limited to the new length: 12 becomes 9 in a text of 9 characters.
    if (normalising)
        return;
    const juce::String text = getText();
    const juce::String normal = MdiRules::Normalise(text);
    const int lines = MdiRules::SplitLines(text).size();
    if (normal != text) {
        const juce::ScopedValueSetter<bool> guard(normalising, true);
        const int caret = getCaretPosition();
        setText(normal, false);
        setCaretPosition(juce::jmin(caret, normal.length()));
    }
    if (lines != lineCount) {
        lineCount = lines;
        if (linesChanged)
            linesChanged();
    }
}

void Comp_MDI::FocusMainWindow()
{
    if (focusMainWindow)
        focusMainWindow();
}

MdiRules::Outcome Comp_MDI::Execute(const juce::String& text)
{
    // Leaves the editor's text and picked untouched, but shares the history that Return uses.
    return MdiRules::Execute(text, port, history);
}

void Comp_MDI::ReturnPressed()
{
    // The pick is taken out first, so it serves one Return only. The line is emptied after its
    // text was handed over, however the run went, and with a change message so that Normalise
    // counts the lines again.
    const MdiRules::Entry pick = picked;
    picked = {};
    MdiRules::ReturnPressed(getText(), pick, port, history);
    setText({}, true);
    FocusMainWindow();
    if (refreshCommands)
        refreshCommands();
}

bool Comp_MDI::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return KeyDown(key);
}

bool Comp_MDI::KeyDown(const juce::KeyPress& key)
{
    // Also brings lineCount up to date for the tests below. Answering true uses the key up; false
    // lets the editor have it.
    Normalise();
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown()) {
        const int code = key.getKeyCode();
        // Copy, paste and cut stay with the editor; other Ctrl keys move the focus to the main
        // window first.
        if (code == 'C' || code == 'V' || code == 'X' || code == 'c' || code == 'v' || code == 'x')
            return false;
        FocusMainWindow();
        return false;
    }
    const MdiRules::Entry pick = picked;
    // A key that gets this far forgets the chosen entry, since the text may no longer be that
    // entry; a plain Return puts it back just before running.
    picked = {};
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey) {
        if (mods.isShiftDown() && !mods.isAltDown() && !mods.isCommandDown()) {
            // At 24 lines one more break goes in; at 25 the key is used up without one.
            if (lineCount < 25)
                insertTextAtCaret("\n");
            return true;
        }
        if (!mods.isAnyModifierKeyDown()) {
            picked = pick;
            ReturnPressed();
            return true;
        }
        return false;
    }
    if (code == juce::KeyPress::escapeKey) {
        // Leaving the line must not swallow the key that stops the machine.
        FocusMainWindow();
        if (passKeyToMainWindow)
            passKeyToMainWindow(key);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::tabKey) {
        const bool arrow = code != juce::KeyPress::tabKey;
        // In a text of several lines the arrows must still move the caret, so only Tab opens the
        // history there.
        if ((arrow && lineCount > 1) || history.Size() == 0 || historyPopup != nullptr)
            return false;
        ShowHistory();
        return true;
    }
    // Let through by name, because the test below uses up keys that produce no character.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::backspaceKey
        || code == juce::KeyPress::deleteKey)
        return false;
    return key.getTextCharacter() == 0;
}

void Comp_MDI::ShowHistory()
{
    if (historyPopup != nullptr)
        return;
    // The pop-up works on a copy, so history may change while it is open.
    std::vector<MdiRules::Entry> entries = history.Entries();
    const MdiRules::Size size = MdiRules::PopupSize(getWidth(), static_cast<int>(entries.size()));
    auto content = std::make_unique<Comp_MDIHistory>(std::move(entries), this, font);
    content->setSize(size.width, size.height);
    // Taken before content is moved into the call-out box, which then keeps the component alive;
    // content itself is empty after the move.
    juce::ListBox& list = content->List();
    historyPopup = &juce::CallOutBox::launchAsynchronously(std::move(content), getScreenBounds(), nullptr);
    list.grabKeyboardFocus();
}

void Comp_MDI::ClearHistory()
{
    // The open pop-up would go on showing its own copy of the cleared entries.
    if (historyPopup != nullptr)
        historyPopup->dismiss();
    history.Clear();
}

void Comp_MDI::historyItemChosen(const juce::String& text, int commandId)
{
    if (text.isNotEmpty()) {
        setText(text, true);
        setCaretPosition(getText().length());
    }
    // Copied before the pop-up is dismissed, because text refers to an entry that the pop-up owns.
    // An entry with empty text leaves the line as it was but is still picked.
    picked = MdiRules::Entry{text, commandId};
    if (historyPopup != nullptr)
        historyPopup->dismiss();
    grabKeyboardFocus();
}

void Comp_MDI::historyClosed(Comp_MDIHistory*)
{
    // Until this runs, ShowHistory opens no second pop-up.
    historyPopup = nullptr;
}

// ---- Storage.

void SaveMdiHistory(const MdiRules::History& history, MySettings& store)
{
    // The earlier value is put back at the end, so a caller that had already set doNotSave keeps
    // it set.
    const bool wasSuspended = store.doNotSave;
    store.doNotSave = true;
    store.Set("mdiHistoryCount", juce::String(history.Size()));
    // Three entries go to mdiHistory0 to mdiHistory2. Higher numbers left by a longer history are
    // not removed, but loading stops at the count.
    for (int i = 0; i < history.Size(); ++i)
        store.Set("mdiHistory" + juce::String(i), MdiRules::StoredForm(history.Entries()[static_cast<size_t>(i)]));
    store.doNotSave = wasSuspended;
}

MdiRules::History LoadMdiHistory(const MySettings& store)
{
    // A negative count reads as 0, and the loop below stops at 10000 values whatever the count
    // says.
    const int count = juce::jmax(0, static_cast<int>(store.ReadInt("mdiHistoryCount", 0)));
    juce::StringArray values;
    for (int i = 0; i < count && i < 10000; ++i)
        values.add(store.ReadText("mdiHistory" + juce::String(i)));
    // An id resolves only while theCommand is set and knows it, and the name is the command's
    // present one.
    return MdiRules::Load(values, [](int id, juce::String& name) {
        const Command* command = theCommand.load();
        const CommandEntry* entry = command != nullptr ? command->GetEntry(id) : nullptr;
        if (entry == nullptr)
            return false;
        name = entry->displayName;
        return true;
    });
}
