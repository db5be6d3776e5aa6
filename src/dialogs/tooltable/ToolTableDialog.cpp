/*
 * Shows a private ToolList in a list box with editors beside it, and hands the edited list to
 * SaveList on OK. Picking a row and typing a number both end in selectedRowsChanged, which loads
 * or clears the editors and decides which of Add, Update and Delete can be pressed. Those buttons
 * work on the private list, Add and Update with what Fields() reads back from the editors, and
 * then bring the list box in step. shownFields links a load to a later Update, so that values
 * merely viewed are not rewritten.
 */
#include "dialogs/tooltable/ToolTableDialog.h"

#include "dialogs/transform/rules/DialogText.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

namespace {

constexpr int kRowHeight = 18;

} // namespace

Form_ToolTable::Form_ToolTable(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "ToolTable")
{
    tools.LoadFrom(theInterp.setup.toolTable);

    AddTitle("DlgToolTable/Tool Table", 30, 560);
    AddSeparator(separators[0], 30, 33, 530);

    list.setModel(this);
    list.setRowHeight(kRowHeight);
    list.setMultipleSelectionEnabled(false);
    list.setBounds(30, 45, 120, 291);
    addAndMakeVisible(list);

    toolHeading.SetText(DialogText::Tr("DlgToolTable/Tool"));
    toolHeading.setBounds(160, 45, 430, 22);
    addAndMakeVisible(toolHeading);

    numberField.SetRange(0, 300, 1, 0, 0, 0);
    numberField.SetValue(0.0);
    AddNumberRow(numberField, DialogText::Caption("DlgToolTable/No"), {}, 210, 67, 100);
    diameterField.SetRange(0, 10000, 0.001, 0.1, 50, 0);
    diameterField.SetValue(0.0);
    AddNumberRow(diameterField, DialogText::Caption("DlgToolTable/Diameter"), {}, 410, 67, 140);

    nameField.captionLabel.setText(DialogText::Caption("DlgToolTable/Name"), juce::dontSendNotification);
    nameField.setInputRestrictions(63);
    nameField.listener = this;
    nameField.setBounds(210, 100, 340, 22);
    addAndMakeVisible(nameField);

    offsetHeading.SetText(DialogText::Tr("DlgToolTable/Offset"));
    offsetHeading.setBounds(160, 133, 430, 22);
    addAndMakeVisible(offsetHeading);
    // The caption at [r][i] belongs to axis 3 * r + i, the order in which ShowTool and Fields()
    // use offsets: B sits at r = 1, i = 1 and is offsets[4].
    static const char* const kCaptions[3][3] = {{"X:", "Y:", "Z:"}, {"A:", "B:", "C:"}, {"U:", "V:", "W:"}};
    for (int r = 0; r < 3; ++r) {
        MySlider3& row = offsetRows[r];
        row.Init(this);
        for (int i = 0; i < 3; ++i)
            row.Field(i).captionLabel.setText(kCaptions[r][i], juce::dontSendNotification);
        row.SetRange(-100000, 100000, 0.001, 0.1, 200, 0);
        row.SetValues(0, 0, 0);
        row.setBounds(160, 161 + 28 * r, 430, 22);
        addAndMakeVisible(row);
    }

    AddButton(addButton, DialogText::Tr("DlgToolTable/Add"), {190, 310, 70, 26});
    AddButton(updateButton, DialogText::Tr("DlgToolTable/Update"), {270, 310, 70, 26});
    AddButton(deleteButton, DialogText::Tr("DlgToolTable/Delete"), {350, 310, 70, 26});
    AddSeparator(separators[1], 30, 358, 530);
    AddButton(okButton, DialogText::Tr("OK"), {410, 370, 70, 26});
    AddButton(cancelButton, DialogText::Tr("Cancel"), {490, 370, 70, 26});
    AddChangeButton(okButton);
    // The number starts at 0, which is never listed and cannot be added, so all three edit buttons
    // start disabled until selectedRowsChanged decides otherwise.
    addButton.setEnabled(false);
    updateButton.setEnabled(false);
    deleteButton.setEnabled(false);
    // The last button row ends at 370 + 26 = 396; 11 more and the size from the settings follow
    // below it.
    setSize(590, 370 + 26 + 11 + theSettings.displayMenuDlgSize);
    RefreshBusyState();
}

Form_ToolTable::~Form_ToolTable()
{
    // The list box is a member and outlives this destructor body, so it must let go of the model
    // before the model is torn down.
    list.setModel(nullptr);
}

int Form_ToolTable::getNumRows()
{
    return tools.Count();
}

void Form_ToolTable::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected) {
        g.setColour(juce::Colour(0xff00bfffu));
        g.fillRect(2, 2, width - 4, height - 4);
    }
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(14.0f));
    g.drawFittedText(tools.RowText(row), 6, 0, width - 2, height, juce::Justification::centredLeft, 1);
}

juce::MouseCursor Form_ToolTable::getMouseCursorForRow(int)
{
    return juce::MouseCursor::PointingHandCursor;
}

void Form_ToolTable::ShowTool(const Interpreter::ToolRecord& tool)
{
    const ToolTableEdit::ToolFields fields = ToolTableEdit::FieldsOf(tool, InchDisplay());
    numberField.SetValue(fields.number);
    nameField.setText(fields.name, false);
    diameterField.SetValue(fields.diameter);
    for (int r = 0; r < 3; ++r)
        offsetRows[r].SetValues(fields.offsets[3 * r], fields.offsets[3 * r + 1], fields.offsets[3 * r + 2]);
    // Read back only after every editor is set: the fields may round, and Update compares against
    // what they hold, not against the stored record.
    shownFields = Fields();
}

// Leaves the number alone, because a typed number without a tool leads here and is the one Add
// will use. Dropping shownFields makes a later Update take every field.
void Form_ToolTable::ClearEditors()
{
    shownFields.reset();
    nameField.setText({}, false);
    diameterField.SetValue(0.0);
    for (MySlider3& row : offsetRows)
        row.SetValues(0, 0, 0);
}

void Form_ToolTable::selectedRowsChanged(int row)
{
    if (const Interpreter::ToolRecord* tool = tools.At(row)) {
        ShowTool(*tool);
        updateButton.setEnabled(true);
        deleteButton.setEnabled(true);
        addButton.setEnabled(false);
        return;
    }
    ClearEditors();
    updateButton.setEnabled(false);
    deleteButton.setEnabled(false);
    // No tool is selected here, so Add depends on the number alone: 12 enables it, 0 does not.
    // Whether 12 is already listed is left for ToolList::Add to check.
    const double number = ShownValue(numberField);
    addButton.setEnabled(number > 0 && number < 301);
}

void Form_ToolTable::SelectTool(int row)
{
    list.selectRow(row);
    list.scrollToEnsureRowIsOnscreen(row);
}

// Only the number acts at once; the diameter and the offsets wait in their editors until Add or
// Update reads them. A number that is unlisted or unusable (ToolNumberOf gives -1) takes the path
// of an empty selection.
void Form_ToolTable::mySliderValueChanged(MyBaseComp* sender)
{
    if (sender != &numberField)
        return;
    const int number = ToolTableEdit::ToolNumberOf(ShownValue(numberField));
    const int row = tools.RowOf(number);
    if (number >= 1 && number <= Interpreter::kMaxToolNumber && row >= 0) {
        SelectTool(row);
        selectedRowsChanged(row); // also when the row was selected already
    } else {
        selectedRowsChanged(-1);
    }
}

ToolTableEdit::ToolFields Form_ToolTable::Fields() const
{
    ToolTableEdit::ToolFields fields;
    fields.number = ShownValue(numberField);
    fields.diameter = ShownValue(diameterField);
    fields.name = nameField.getText();
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i)
            fields.offsets[3 * r + i] = ShownValue(offsetRows[r].Field(i));
    return fields;
}

void Form_ToolTable::buttonClicked(juce::Button* button)
{
    if (button == &addButton) {
        const int row = tools.Add(Fields(), InchDisplay());
        // Refused when the rounded number is listed already or lies outside 1 to 300. The list is
        // unchanged then, and the button stays off until the next selection or number change.
        if (row < 0) {
            addButton.setEnabled(false);
            return;
        }
        // The list box ignores a selection beyond the row count it knows, so it must learn of the
        // new row first.
        list.updateContent();
        SelectTool(row);
    } else if (button == &updateButton) {
        const int row = tools.Update(Fields(), InchDisplay(), shownFields ? &*shownFields : nullptr);
        if (row < 0)
            return;
        list.repaintRow(row);
        SelectTool(row);
    } else if (button == &deleteButton) {
        const int row = list.getSelectedRow();
        tools.Remove(row);
        // After the removal the same row index stands for the next tool, so the selection is
        // dropped rather than kept. The number field still holds its number: after deleting tool
        // 7, Add is enabled and can enter a new tool 7.
        list.updateContent();
        list.deselectAllRows();
        selectedRowsChanged(-1);
    } else if (button == &okButton) {
        const auto outcome = Change([this] {
            juce::String error;
            if (!ToolTableEdit::SaveList(tools, theInterp.setup.toolTable, error))
                return TransformSteps::Outcome::Refuse(error);
            return TransformSteps::Outcome::Changed();
        });
        // A refused save keeps the dialog and its private list, so the edits are still there for
        // another OK.
        if (!outcome.Refused())
            Close(kOk);
    } else if (button == &cancelButton) {
        Close(kCancel);
    }
}
