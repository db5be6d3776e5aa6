/*
 * Shows the warp points of theInterp.transformation and lets the user load, clear or switch them.
 * The table has no copy of its own: it paints straight from the interpreter's array, and edits
 * take effect there at once through Change. Cancel therefore works by putting back a copy taken on
 * opening. Two flags steer it: setChanged says whether there is anything to put back, and
 * reloadedSinceChange whether the preview was rebuilt since the last load or reset.
 */
#include "dialogs/transform/WarpDialog.h"

#include "dialogs/transform/PointTable.h"
#include "dialogs/transform/rules/DialogText.h"
#include "dialogs/transform/rules/MatrixEdit.h"
#include "dialogs/transform/rules/PointFiles.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <new>

Form_DlgWarp::Form_DlgWarp(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "Warp")
{
    // Both are taken before any control exists, so they describe the state from before this
    // dialog's first edit; RestoreOpeningSet returns to them.
    openingSet = theInterp.transformation.warpPoints;
    openingUndoSteps = theInterp.transformation.undoList.size();

    constexpr int x0 = 30;
    AddTitle("DlgWarp/Warp", x0, 330);
    AddSeparator(separators[0], x0, 33, 300);
    AddCaptionLabel(resolutionLabel, DialogText::Caption("DlgWarp/Resolution"), {x0, 39, 150, 22});
    resolutionField.SetRange(0, 100, 0.01, 0.01, 10, 1);
    resolutionField.SetValue(theSettings.transWarpRes);
    AddNumberRow(resolutionField, {}, {}, x0, 61);
    AddCaptionLabel(countLabel,
                    DialogText::Tr("DlgWarp/Count") + ": " + juce::String(theInterp.transformation.warpPoints.Count()),
                    {210, 59, 170, 32}, 16.0f, true);
    PointTable::SetUp(table, *this, {"X", "Y", "Z"});
    table.setBounds(x0, 103, 299, 200);
    addAndMakeVisible(table);
    AddSeparator(separators[1], x0, 314, 300);
    AddButton(loadButton, DialogText::Tr("DlgWarp/Load ..."), {x0, 326, 70, 24});
    AddButton(switchButton, SwitchButtonText("DlgWarp", theInterp.runtime.modal.warpEnabled == 1), {180, 326, 70, 24});
    AddButton(resetButton, DialogText::Tr("DlgWarp/Reset"), {260, 326, 70, 24});
    AddSeparator(separators[2], x0, 367, 300);
    AddButton(okButton, DialogText::Tr("OK"), {180, 379, 70, 26});
    AddButton(cancelButton, DialogText::Tr("Cancel"), {260, 379, 70, 26});
    for (juce::Component* change : {static_cast<juce::Component*>(&resolutionField), static_cast<juce::Component*>(&loadButton),
                                    static_cast<juce::Component*>(&switchButton), static_cast<juce::Component*>(&resetButton)})
        AddChangeButton(*change);
    SetDialogSize(360, 379);
    RefreshBusyState();
}

Form_DlgWarp::~Form_DlgWarp()
{
    // The dialog is its table's model; detaching it first keeps the table from calling a model
    // that is being destroyed.
    table.setModel(nullptr);
}

int Form_DlgWarp::getNumRows()
{
    return theInterp.transformation.warpPoints.Count();
}

void Form_DlgWarp::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    PointTable::PaintRowBackground(g, row, width, height, selected);
}

void Form_DlgWarp::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    const Interpreter::PointArray& points = theInterp.transformation.warpPoints;
    double value = 0.0;
    // Column ids count from 1 and axes from 0, so column 3 reads axis 2, which is Z. A cell
    // outside the list paints as 0.0000 and does not index the array.
    if (row >= 0 && row < points.Count() && columnId >= 1 && columnId <= kAxisCount)
        value = points[row].GetAxis(columnId - 1);
    PointTable::PaintCell(g, DialogText::Fixed(value, 4), width, height);
}

void Form_DlgWarp::mySliderValueChanged(MyBaseComp* sender)
{
    if (sender != &resolutionField)
        return;
    const double resolution = ShownValue(resolutionField);
    // The resolution is a setting, not part of the point set, so setChanged stays as it is.
    Change([resolution] {
        theSettings.transWarpRes = resolution;
        return TransformSteps::Outcome::Changed();
    });
}

void Form_DlgWarp::ShowCount()
{
    countLabel.setText("Count: " + juce::String(theInterp.transformation.warpPoints.Count()), juce::dontSendNotification);
    table.updateContent();
    // updateContent takes in the new row count; the repaint is for a new set of the same size,
    // where the rows stay but their numbers differ.
    table.repaint();
}

// Replaces the set in full or not at all: the file is read and copied into a local array first,
// and the interpreter's points are touched only when both have worked. An empty file means that
// nothing was chosen.
void Form_DlgWarp::LoadFile(const juce::File& file)
{
    if (file == juce::File())
        return;
    const PointFiles::WarpRead read = PointFiles::ReadWarpFile(file);
    if (read.error.isNotEmpty()) {
        ShowError("The warp points were not loaded from " + file.getFullPathName() + ":\n" + read.error
                  + "\nThe points loaded before are kept.");
        return;
    }
    Interpreter::PointArray loaded;
    try {
        for (const AxisVector& point : read.points)
            if (!loaded.Add(point))
                throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        ShowError("Not enough memory for the warp points; the points loaded before are kept.");
        return;
    }
    const auto outcome = Change([&loaded] {
        // loaded is captured by reference and emptied by the move, so the change has to run before
        // LoadFile returns, and only once.
        theInterp.transformation.ClearWarpPoints();
        theInterp.transformation.warpPoints = std::move(loaded);
        return TransformSteps::Outcome::Changed();
    });
    // The flags move only when the change took place; after a refused one Cancel must not count
    // the set as edited. The preview still shows the earlier points, hence the false.
    if (outcome.changed) {
        setChanged = true;
        reloadedSinceChange = false;
    }
    ShowCount();
}

// Puts back the points and the undo list as they were on opening, if this dialog changed the set.
void Form_DlgWarp::RestoreOpeningSet()
{
    if (!setChanged)
        return;
    const auto outcome = Change([this] {
        Interpreter::Transformation& t = theInterp.transformation;
        // Drops the steps added since opening: with 2 steps then and 3 now, one is removed.
        // Otherwise an undo could bring back a set that was cancelled.
        while (t.undoList.size() > openingUndoSteps)
            t.undoList.pop_back();
        t.warpPoints = openingSet;
        return TransformSteps::Outcome::Changed();
    });
    // Load followed by Cancel needs no reload, since the preview never saw the loaded points.
    // Load, switch, Cancel does, because the switch rebuilt the preview with them.
    if (outcome.changed && reloadedSinceChange)
        ReloadPreview();
}

void Form_DlgWarp::buttonClicked(juce::Button* button)
{
    if (button == &loadButton) {
        // Checked before the chooser opens, so the user does not pick a file in vain; LoadFile
        // still goes through Change, as the state may differ by the time the answer comes.
        if (host.IsInterpreterBusy()) {
            RefreshBusyState();
            return;
        }
        // The answer may come after the dialog has been closed and deleted; the safe pointer is
        // null then and the file is ignored.
        juce::Component::SafePointer<Form_DlgWarp> self(this);
        host.ChoosePointFile(false, [self](const juce::File& file) {
            if (self != nullptr)
                self->LoadFile(file);
        });
    } else if (button == &switchButton) {
        const auto outcome = Change([] {
            MatrixEdit::ToggleWarpSwitch(theInterp);
            return TransformSteps::Outcome::Changed();
        });
        // Read back from the interpreter and not assumed flipped, so the caption stays right when
        // the change was refused.
        switchButton.setButtonText(SwitchButtonText("DlgWarp", theInterp.runtime.modal.warpEnabled == 1));
        if (outcome.changed) {
            ReloadPreview();
            // Set after the reload: the preview now reflects the current points, which Cancel has
            // to know if they were loaded or reset here.
            reloadedSinceChange = true;
        }
    } else if (button == &resetButton) {
        const auto outcome = Change([] {
            theInterp.transformation.ClearWarpPoints();
            return TransformSteps::Outcome::Changed();
        });
        if (outcome.changed) {
            setChanged = true;
            reloadedSinceChange = false;
        }
        ShowCount();
    } else if (button == &okButton) {
        // The edits are already in the interpreter, so OK has nothing to store; it only rebuilds
        // the preview, which a load or reset alone does not do.
        ReloadPreview();
        Close(kOk);
    } else if (button == &cancelButton) {
        // Must come before Close, while the opening copy in this dialog still exists.
        RestoreOpeningSet();
        Close(kCancel);
    }
}
