/*
 * Shows the dialog's shortcut rows as a table and edits them in place. The rows belong to the
 * dialog and are fetched anew for each use; cells keep just a row index. The cell components
 * report keys, MDI text and pins to the page, which changes the row through ShortcutRows and then
 * calls RowChanged. That makes the table ask refreshComponentForCell again, which loads the new
 * values into the cells. Menu rows and the action column have no component and are drawn by
 * paintCell.
 */
#include "settings_ui/pages/Form_Settings_UserInterfaceShortcuts.h"

#include "core/DisplayText.h"
#include "platform/KeyCodes.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/dialog/rules/ShortcutRows.h"
#include "settings_ui/pages/rules/ShortcutPageRules.h"

namespace {

constexpr int kTableX = 50;
constexpr int kTableY = 48;
constexpr int kTableWidth = 500;
// The sum of kTableY and kMessageHeight, 48 + 20. In a page 500 high the table runs from 48 to 480
// and the message from 480 to 500; change the three together.
constexpr int kTableBottomRoom = 68;
constexpr int kMessageHeight = 20;
constexpr float kCellFont = 13.5f;
constexpr float kTopMenuFont = 15.5f;

void PaintRightEdge(juce::Graphics& g, int width, int height)
{
    // A one pixel column line. The cells call this after their own painting so that it stays on
    // top.
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(width - 1, 0, 1, height);
}

const SettingsShortcutRow* RowAt(SettingsShortcutRows& rows, int index)
{
    // The result points into the vector, so it must not be kept across a change in the number of
    // rows. An index out of range gives null, which callers have to check.
    return index >= 0 && index < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(index)] : nullptr;
}

} // namespace

// ---- The key and MDI cells

class Form_Settings_UserInterfaceShortcuts::MyKeyCode::MdiFilter : public juce::TextEditor::InputFilter {
public:
    explicit MdiFilter(Form_Settings_UserInterfaceShortcuts& owner) : page(owner) {}
    juce::String filterNewText(juce::TextEditor&, const juce::String& newInput) override
    {
        // JUCE passes just the piece being typed or pasted, not the whole text. Returning an empty
        // string drops that piece and leaves the rest of the cell alone.
        const juce::String problem = ShortcutRows::MdiTextProblem(newInput);
        if (problem.isNotEmpty()) {
            page.ShowMessage(problem);
            return {};
        }
        return newInput;
    }

private:
    Form_Settings_UserInterfaceShortcuts& page;
};

Form_Settings_UserInterfaceShortcuts::MyKeyCode::MyKeyCode(Form_Settings_UserInterfaceShortcuts& owner)
    : page(owner), filter(std::make_unique<MdiFilter>(owner))
{
    setFont(juce::Font(kCellFont));
    // Clear backgrounds let the row's fill show through the cell. The highlight is clear too, so
    // highlighted text must stay black to be readable.
    const juce::Colour clear = juce::Colours::white.withAlpha(0.0f);
    setColour(juce::TextEditor::backgroundColourId, clear);
    setColour(juce::TextEditor::highlightColourId, clear);
    setColour(juce::TextEditor::outlineColourId, clear);
    setColour(juce::TextEditor::focusedOutlineColourId, clear);
    setColour(juce::TextEditor::textColourId, juce::Colours::black);
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    // JUCE asks key listeners before the component's own key handling, so a key cell can capture
    // keys that the text editor would otherwise use itself.
    addKeyListener(this);
}

Form_Settings_UserInterfaceShortcuts::MyKeyCode::~MyKeyCode()
{
    removeKeyListener(this);
}

void Form_Settings_UserInterfaceShortcuts::MyKeyCode::SetCell(int rowIndex, int column, bool keyCapture)
{
    // The table reuses cell components for other rows, and one editor can serve both the key and
    // the MDI column, so row, column and mode are set on each refresh.
    row = rowIndex;
    columnId = column;
    keyMode = keyCapture;
    setReadOnly(keyMode);
    // The false tells JUCE not to take ownership. The filter belongs to the unique_ptr and can be
    // taken off and put back as the mode changes.
    setInputFilter(keyMode ? nullptr : filter.get(), false);
}

bool Form_Settings_UserInterfaceShortcuts::MyKeyCode::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Returning false lets an MDI cell treat the key as ordinary typing.
    if (!keyMode)
        return false;
    page.KeyCaptured(row, key);
    // The key counts as used even if the page refuses it, so it does nothing else in the cell.
    return true;
}

void Form_Settings_UserInterfaceShortcuts::MyKeyCode::mouseDown(const juce::MouseEvent& e)
{
    // The editor receives the click in place of the table, so it has to select the row itself.
    page.table.selectRowsBasedOnModifierKeys(row, e.mods, false);
    juce::TextEditor::mouseDown(e);
    // A double click on a key cell clears the row's bindings; in an MDI cell it keeps its usual
    // editing meaning.
    if (keyMode && e.getNumberOfClicks() > 1)
        page.ClearRow(row);
}

void Form_Settings_UserInterfaceShortcuts::MyKeyCode::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    // MDI text is handed over when the cell loses focus, not at each keystroke. Key cells have
    // already reported in keyPressed.
    if (!keyMode)
        page.MdiTextEdited(row, getText());
}

void Form_Settings_UserInterfaceShortcuts::MyKeyCode::paint(juce::Graphics& g)
{
    juce::TextEditor::paint(g);
    PaintRightEdge(g, getWidth(), getHeight());
}

// ---- The pin cell

Form_Settings_UserInterfaceShortcuts::MyInputCombo::MyInputCombo(Form_Settings_UserInterfaceShortcuts& owner)
    : page(owner)
{
    const juce::Colour clear = juce::Colours::white.withAlpha(0.0f);
    setColour(juce::ComboBox::backgroundColourId, clear);
    setColour(juce::ComboBox::outlineColourId, clear);
    setColour(juce::ComboBox::textColourId, juce::Colours::black);
    setColour(juce::ComboBox::arrowColourId, juce::Colour(0xFFD3D3D3u));
    setWantsKeyboardFocus(false);
    addListener(this);
}

Form_Settings_UserInterfaceShortcuts::MyInputCombo::~MyInputCombo()
{
    removeListener(this);
}

void Form_Settings_UserInterfaceShortcuts::MyInputCombo::SetCell(int rowIndex, int column, int commandId, int pin)
{
    row = rowIndex;
    columnId = column;
    // Clearing and selecting are silent. Otherwise comboBoxChanged would take the refill for a
    // user's choice and write it back to the row.
    clear(juce::dontSendNotification);
    // The offered pins depend on the command, so a reused box is filled again for its new row.
    for (const ShortcutPageRules::PinItem& item : ShortcutPageRules::PinItemsFor(commandId)) {
        if (item.IsSeparator())
            addSeparator();
        else
            addItem(item.text, item.id);
    }
    // Both 0 and -1 stand for no pin here. JUCE uses id 0 for no selection, so the box then shows
    // no item.
    setSelectedId(pin == 0 || pin == -1 ? 0 : pin, juce::dontSendNotification);
}

void Form_Settings_UserInterfaceShortcuts::MyInputCombo::comboBoxChanged(juce::ComboBox*)
{
    const int id = getSelectedId();
    // Id 0 is the lack of a selection, not a choice. Removing a pin comes in as kNoPinId, which
    // PinChosen turns into 0.
    if (id != 0)
        page.PinChosen(row, id);
}

void Form_Settings_UserInterfaceShortcuts::MyInputCombo::paint(juce::Graphics& g)
{
    juce::ComboBox::paint(g);
    PaintRightEdge(g, getWidth(), getHeight());
}

// ---- The page

Form_Settings_UserInterfaceShortcuts::Form_Settings_UserInterfaceShortcuts(Form_Settings* owner)
    : Form_SettingsBase(*owner, kTreePath), dialog(owner)
{
    using namespace ShortcutPageRules;
    // These bounds are provisional; resized sets the real position and height.
    table.setBounds(kTableX, 0, kTableWidth, 300);
    table.setColour(juce::ListBox::outlineColourId, juce::Colour(0xFF808080u));
    table.setOutlineThickness(1);
    table.setMultipleSelectionEnabled(false);
    table.setModel(this);
    const int flags = juce::TableHeaderComponent::visible;
    const struct {
        int id;
        const char* key;
        int width;
    } columns[] = {{kActionColumn, "Action", kActionWidth},
                   {kCodeColumn, "Code", kCodeWidth},
                   {kMdiColumn, "MDI", kMdiWidth},
                   {kPinColumn, "Pin", kPinWidth}};
    // The width is passed as minimum and maximum as well, which fixes the column, and the flags
    // allow nothing beyond being visible, such as sorting or dragging.
    for (const auto& column : columns)
        table.getHeader().addColumn(Text(column.key), column.id, column.width, column.width, column.width, flags);
    addAndMakeVisible(table);
}

Form_Settings_UserInterfaceShortcuts::~Form_Settings_UserInterfaceShortcuts()
{
    // The page is the table's model, so the table lets go of it before the page's parts are
    // destroyed.
    table.setModel(nullptr);
}

int64_t Form_Settings_UserInterfaceShortcuts::StoredKeyOf(const juce::KeyPress& key)
{
    return StoredKeyFromJuceKey(key.getKeyCode(), key.getModifiers().getRawFlags());
}

void Form_Settings_UserInterfaceShortcuts::RowChanged(int row)
{
    // updateContent reloads the cell components; repaintRow redraws what the table paints itself.
    table.updateContent();
    table.repaintRow(row);
}

void Form_Settings_UserInterfaceShortcuts::KeyCaptured(int row, const juce::KeyPress& key)
{
    const int64_t code = StoredKeyOf(key);
    // 0 means that the key has no stored form. The row is left untouched and the user gets a
    // message.
    if (code == 0) {
        ShowMessage("That key cannot be bound; the binding stays as it was.");
        return;
    }
    ShortcutRows::SetKey(dialog->GetShortcutRows(), row, code);
    RowChanged(row);
}

void Form_Settings_UserInterfaceShortcuts::MdiTextEdited(int row, const juce::String& text)
{
    SettingsShortcutRows& rows = dialog->GetShortcutRows();
    const SettingsShortcutRow* current = RowAt(rows, row);
    // Losing focus calls this even when nothing was typed, so equal text ends here without
    // touching the row. A row that no longer exists ends here too.
    if (current == nullptr || current->mdiText == text)
        return;
    // The filter saw the pieces one by one; this checks the text as a whole before it is stored.
    const juce::String problem = ShortcutRows::MdiTextProblem(text);
    if (problem.isNotEmpty()) {
        ShowMessage(problem);
        RowChanged(row); // the cell shows the row's text again
        return;
    }
    ShortcutRows::SetMdiText(rows, row, text);
    RowChanged(row);
}

void Form_Settings_UserInterfaceShortcuts::PinChosen(int row, int itemId)
{
    ShortcutRows::SetPin(dialog->GetShortcutRows(), row, itemId == ShortcutPageRules::kNoPinId ? 0 : itemId);
    RowChanged(row);
}

void Form_Settings_UserInterfaceShortcuts::ClearRow(int row)
{
    ShortcutRows::ClearBindings(dialog->GetShortcutRows(), row);
    RowChanged(row);
}

int Form_Settings_UserInterfaceShortcuts::getNumRows()
{
    return static_cast<int>(dialog->GetShortcutRows().size());
}

void Form_Settings_UserInterfaceShortcuts::paintRowBackground(juce::Graphics& g, int rowNumber, int, int,
                                                              bool rowIsSelected)
{
    const SettingsShortcutRow* row = RowAt(dialog->GetShortcutRows(), rowNumber);
    // A missing row counts as unmarked. A fill of 0 means that nothing is painted.
    const uint32_t fill = ShortcutPageRules::RowFill(row != nullptr && row->IsMarked(), rowIsSelected, rowNumber);
    if (fill != 0)
        g.fillAll(juce::Colour(fill));
}

void Form_Settings_UserInterfaceShortcuts::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width,
                                                     int height, bool)
{
    using namespace ShortcutPageRules;
    const SettingsShortcutRow* row = RowAt(dialog->GetShortcutRows(), rowNumber);
    if (row == nullptr)
        return;
    g.setColour(juce::Colours::black);
    juce::String text;
    int x = 2;
    juce::Font font(kCellFont);
    if (columnId == kActionColumn) {
        text = row->displayName;
        x = ActionTextX(row->depth);
        // Level 2 and above is drawn bold in the larger font, level 1 bold in the cell font, and
        // other rows plain.
        if (row->menuLevel >= 2)
            font = juce::Font(kTopMenuFont, juce::Font::bold);
        else if (row->menuLevel == 1)
            font = juce::Font(kCellFont, juce::Font::bold);
    } else if (columnId == kCodeColumn) {
        text = KeyPressToText(row->keyCode);
    } else if (columnId == kMdiColumn) {
        text = row->mdiText;
    }
    if (text.isNotEmpty()) {
        g.setFont(font);
        // In a column 100 wide with x = 2, the text gets 94 pixels and ends at 96, four short of
        // the edge. Longer text is cut with an ellipsis.
        g.drawText(text, x, 4, width - 4 - x, height - 4, juce::Justification::centredLeft, true);
    }
    PaintRightEdge(g, width, height);
}

juce::Component* Form_Settings_UserInterfaceShortcuts::refreshComponentForCell(int rowNumber, int columnId, bool,
                                                                              juce::Component* existing)
{
    using namespace ShortcutPageRules;
    const SettingsShortcutRow* row = RowAt(dialog->GetShortcutRows(), rowNumber);
    if (row == nullptr || row->IsMenu() || columnId == kActionColumn) {
        // JUCE hands over the existing component: it must be returned or deleted here, or it would
        // leak. Returning null makes the table paint the cell itself.
        delete existing;
        return nullptr;
    }
    if (columnId == kCodeColumn || columnId == kMdiColumn) {
        // The cast gives null for a missing component as well as for one of another type, such as
        // a pin box. Deleting null does nothing, so one branch covers both.
        auto* editor = dynamic_cast<MyKeyCode*>(existing);
        if (editor == nullptr) {
            delete existing;
            editor = new MyKeyCode(*this);
        }
        const bool keyMode = columnId == kCodeColumn;
        editor->SetCell(rowNumber, columnId, keyMode);
        // The row is the source of the text, so a refresh replaces anything typed but not yet
        // handed over. The false keeps the editor from sending a change message.
        editor->setText(keyMode ? KeyPressToText(row->keyCode) : row->mdiText, false);
        return editor;
    }
    if (columnId == kPinColumn) {
        auto* combo = dynamic_cast<MyInputCombo*>(existing);
        if (combo == nullptr) {
            delete existing;
            combo = new MyInputCombo(*this);
        }
        combo->SetCell(rowNumber, columnId, row->id, row->pin);
        return combo;
    }
    delete existing;
    return nullptr;
}

void Form_Settings_UserInterfaceShortcuts::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    titleLabel.setBounds(SettingsPageLayout::kAreaX, SettingsPageLayout::kAreaY, width - 170,
                         SettingsPageLayout::kTitleHeight);
    // The height is held at 0 or more, since a page lower than 68 would otherwise give a negative
    // one.
    table.setBounds(kTableX, kTableY, kTableWidth, std::max(0, height - kTableBottomRoom));
    messageLabel.setBounds(kTableX, height - kMessageHeight, kTableWidth, kMessageHeight);
}
