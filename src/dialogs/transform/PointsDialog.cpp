/*
 * Collects pairs of source and destination points in a table and fits the program transformation
 * to them on OK. Points enter through CopyPoint from the chosen origins, through typing in a cell,
 * or from a file, and all end up in pairs, which the table reads back through CellText. Code that
 * changes pairs calls Refresh afterwards, since the table keeps its own row count and cell
 * editors. Nothing reaches theInterp until OK has both a fit without an error and a Change that is
 * not refused.
 */
#include "dialogs/transform/PointsDialog.h"

#include "dialogs/transform/PointTable.h"
#include "dialogs/transform/rules/DialogText.h"
#include "dialogs/transform/rules/PointPairFit.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <algorithm>

namespace {

// The setting is held to 0 to 10 before it is used for formatting: 12 gives 10, and -1 gives 0.
int Decimals()
{
    return std::clamp(static_cast<int>(theSettings.displayNumberOfDecimals), 0, 10);
}

// The ids follow the column order given to PointTable::SetUp. The pointer leads into the pair
// itself, so SetCellText can write through it; it must not be kept once pairs grows or shrinks.
double* ValueOf(PointFiles::PointPair& pair, int columnId)
{
    switch (columnId) {
    case 1: return &pair.sourceX;
    case 2: return &pair.sourceY;
    case 3: return &pair.destinationX;
    case 4: return &pair.destinationY;
    default: return nullptr;
    }
}

void FillOrigins(MyComboBox& choice)
{
    // The origin constants double as item ids, so the selected id can go to CopyPoint without a
    // lookup. The key of kNone is shown untranslated.
    for (const int origin : {PointPairFit::kNone, PointPairFit::kZero, PointPairFit::kLine, PointPairFit::kPosition,
                             PointPairFit::kCamera}) {
        const juce::String key = PointPairFit::OriginKey(origin);
        choice.addItem(origin == PointPairFit::kNone ? key : DialogText::Tr(key), origin);
    }
    choice.captionLabel.setText({}, juce::dontSendNotification);
    choice.SetSelectedId(PointPairFit::kNone);
}

} // namespace

// ------------------------------------------------- EditableTextCustomComponent

Form_DlgPoints::EditableTextCustomComponent::EditableTextCustomComponent(Form_DlgPoints& dialog) : owner(dialog)
{
    setJustificationType(juce::Justification::centred);
    // Editing starts on a double click, leaving a single click for selecting the row; losing the
    // focus keeps the typed text instead of discarding it.
    setEditable(false, true, false);
    setColour(juce::Label::textColourId, juce::Colours::black);
}

void Form_DlgPoints::EditableTextCustomComponent::mouseDown(const juce::MouseEvent& event)
{
    // The label covers its cell and receives the click in place of the table, so it has to select
    // the row itself.
    owner.table.selectRowsBasedOnModifierKeys(row, event.mods, false);
    juce::Label::mouseDown(event);
}

void Form_DlgPoints::EditableTextCustomComponent::textWasEdited()
{
    owner.SetCellText(row, columnId, getText());
}

// The table reuses these labels for other cells while scrolling, so position and text are renewed
// together; a stale row would send an edit to the wrong pair.
void Form_DlgPoints::EditableTextCustomComponent::SetCell(int newRow, int newColumnId)
{
    row = newRow;
    columnId = newColumnId;
    setText(owner.CellText(row, columnId), juce::dontSendNotification);
}

// ---------------------------------------------------------------- the dialog

Form_DlgPoints::Form_DlgPoints(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "Points")
{
    constexpr int x0 = 30;
    AddTitle("DlgPoints/Points", x0, 430);
    AddSeparator(separators[0], x0, 33, 400);
    AddCaptionLabel(sourceLabel, DialogText::Tr("DlgPoints/Source"), {x0, 45, 100, 22});
    AddCaptionLabel(destinationLabel, DialogText::Tr("DlgPoints/Destination"), {216, 45, 100, 22});
    FillOrigins(sourceChoice);
    FillOrigins(destinationChoice);
    sourceChoice.setBounds(x0, 73, 150, 26);
    destinationChoice.setBounds(216, 73, 150, 26);
    addAndMakeVisible(sourceChoice);
    addAndMakeVisible(destinationChoice);
    AddButton(addButton, DialogText::Tr("DlgPoints/Add"), {x0, 113, 70, 26});
    AddButton(updateButton, DialogText::Tr("DlgPoints/Update"), {110, 113, 70, 26});
    AddButton(deleteButton, DialogText::Tr("DlgPoints/Delete"), {190, 113, 70, 26});
    PointTable::SetUp(table, *this, {"X", "Y", "X", "Y"});
    table.setBounds(x0, 161, 397, 200);
    addAndMakeVisible(table);
    AddSeparator(separators[1], x0, 372, 400);
    AddButton(saveButton, DialogText::Tr("DlgPoints/Save ..."), {x0, 384, 70, 26});
    AddButton(loadButton, DialogText::Tr("DlgPoints/Load ..."), {110, 384, 70, 26});
    AddButton(okButton, DialogText::Tr("OK"), {280, 384, 70, 26});
    AddButton(cancelButton, DialogText::Tr("Cancel"), {360, 384, 70, 26});
    AddChangeButton(okButton);
    SetDialogSize(460, 384);
    RefreshBusyState();
}

Form_DlgPoints::~Form_DlgPoints()
{
    // The table must drop this model before the dialog's members go.
    table.setModel(nullptr);
}

int Form_DlgPoints::getNumRows()
{
    return static_cast<int>(pairs.size());
}

void Form_DlgPoints::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    PointTable::PaintRowBackground(g, row, width, height, selected);
}

void Form_DlgPoints::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    PointTable::PaintCell(g, CellText(row, columnId), width, height);
}

juce::String Form_DlgPoints::CellText(int row, int columnId) const
{
    if (row < 0 || row >= static_cast<int>(pairs.size()))
        return {};
    // Works on a copy because ValueOf needs a pair it could modify, and this method is const.
    PointFiles::PointPair pair = pairs[static_cast<std::size_t>(row)];
    const double* value = ValueOf(pair, columnId);
    return value != nullptr ? DialogText::Fixed(*value, Decimals()) : juce::String();
}

// The table hands over the component it had for the cell and expects it back or deleted. The cast
// gives null for a missing component as well as for a foreign one, and deleting null does nothing.
juce::Component* Form_DlgPoints::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    auto* editor = dynamic_cast<EditableTextCustomComponent*>(existing);
    if (editor == nullptr) {
        delete existing;
        editor = new EditableTextCustomComponent(*this);
    }
    editor->SetCell(row, columnId);
    return editor;
}

void Form_DlgPoints::SetCellText(int row, int columnId, const juce::String& text)
{
    if (row < 0 || row >= static_cast<int>(pairs.size()))
        return;
    double* value = ValueOf(pairs[static_cast<std::size_t>(row)], columnId);
    if (value == nullptr)
        return;
    double typed = 0.0;
    // A decimal comma is accepted: " 12,5 " is trimmed and read as 12.5.
    const std::string number = text.trim().replaceCharacter(',', '.').toStdString();
    if (!DialogText::ReadWholeNumber(number, typed) || !std::isfinite(typed)) {
        ShowError("\"" + text + "\" is not a number; the point was left as it was.");
    } else {
        *value = typed;
    }
    // Needed after a refused text too: it puts the stored value back into the label. An accepted
    // value is shown again with the set number of decimals.
    Refresh();
}

// Hands over every position an origin might need, whichever two were chosen, and leaves the
// picking to PointPairFit. The line and machine positions are read at the moment of the click.
void Form_DlgPoints::CopyPoint(PointFiles::PointPair& pair, int sourceId, int destinationId)
{
    PointPairFit::Positions positions;
    positions.line = host.GetSelectedLinePosition();
    positions.hasLine = true;
    positions.machine = host.GetMachinePosition();
    positions.hasMachine = true;
    positions.cameraOffset1 = {theSettings.cameraOffset1[0], theSettings.cameraOffset1[1], theSettings.cameraOffset1[2]};
    positions.cameraOffset2 = {theSettings.cameraOffset2[0], theSettings.cameraOffset2[1], theSettings.cameraOffset2[2]};
    PointPairFit::CopyPoint(pair, sourceId, destinationId, positions, InchDisplay());
}

// updateContent picks up a changed row count, and repaint covers values that changed while the
// count stayed the same.
void Form_DlgPoints::Refresh()
{
    table.updateContent();
    table.repaint();
}

// A negative row means no selection, which is how Delete reports an emptied table.
void Form_DlgPoints::SelectRow(int row)
{
    if (row < 0) {
        table.deselectAllRows();
        return;
    }
    table.selectRow(row);
    table.scrollToEnsureRowIsOnscreen(row);
}

void Form_DlgPoints::SaveFile(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    const juce::File file = PointFiles::WithDefaultExtension(chosen, ".txt");
    juce::String error;
    if (!PointFiles::WritePairsFile(file, pairs, error))
        ShowError(error);
}

void Form_DlgPoints::LoadFile(const juce::File& file)
{
    if (file == juce::File())
        return;
    // Read into a separate result first, so that a file with an error cannot leave the table half
    // replaced.
    PointFiles::PairsRead read = PointFiles::ReadPairsFile(file);
    if (read.error.isNotEmpty()) {
        ShowError("The point pairs were not loaded from " + file.getFullPathName() + ":\n" + read.error
                  + "\nThe pairs in the table are kept.");
        return;
    }
    pairs = std::move(read.pairs);
    // The selected row index belonged to the old pairs and would point at an unrelated one now.
    table.deselectAllRows();
    Refresh();
}

void Form_DlgPoints::buttonClicked(juce::Button* button)
{
    const int selected = table.getSelectedRow();
    const bool rowExists = selected >= 0 && selected < static_cast<int>(pairs.size());
    // The file choice may be answered after this dialog is gone; the pointer is null by then, and
    // the callbacks do nothing.
    juce::Component::SafePointer<Form_DlgPoints> self(this);
    if (button == &addButton) {
        PointFiles::PointPair pair;
        CopyPoint(pair, sourceChoice.getSelectedId(), destinationChoice.getSelectedId());
        pairs.push_back(pair);
        // The table must know the new row before SelectRow can select it.
        Refresh();
        SelectRow(static_cast<int>(pairs.size()) - 1);
    } else if (button == &updateButton) {
        if (!rowExists)
            return;
        CopyPoint(pairs[static_cast<std::size_t>(selected)], sourceChoice.getSelectedId(),
                  destinationChoice.getSelectedId());
        Refresh();
    } else if (button == &deleteButton) {
        if (!rowExists)
            return;
        pairs.erase(pairs.begin() + selected);
        Refresh();
        // Selects the pair that moved up into the gap, or the new last one. With five pairs,
        // deleting row 2 keeps 2 selected, while deleting row 4 selects min(4, 3) = 3.
        SelectRow(pairs.empty() ? -1 : std::min(selected, static_cast<int>(pairs.size()) - 1));
    } else if (button == &saveButton) {
        host.ChoosePointFile(true, [self](const juce::File& file) {
            if (self != nullptr)
                self->SaveFile(file);
        });
    } else if (button == &loadButton) {
        host.ChoosePointFile(false, [self](const juce::File& file) {
            if (self != nullptr)
                self->LoadFile(file);
        });
    } else if (button == &okButton) {
        // The fit is worked out before Change is called, so pairs that cannot be fitted end here
        // with a message and the dialog stays open.
        const PointPairFit::Fit fit = PointPairFit::FitPairs(pairs, InchDisplay());
        if (fit.error.isNotEmpty()) {
            ShowError(fit.error + "\nNothing was changed; the point pairs are kept.");
            return;
        }
        const auto outcome = Change([&fit] { return PointPairFit::ApplyFit(theInterp.transformation, fit); });
        if (outcome.Refused())
            return;
        ReloadPreview();
        Close(kOk);
    } else if (button == &cancelButton) {
        Close(kCancel);
    }
}
