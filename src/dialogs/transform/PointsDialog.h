#pragma once
// Form_DlgPoints: pairs of a source point (where a feature is in the
// program) and a destination point (where it is on the machine), collected
// from the listing, the machine position or the camera, typed into the
// table, saved and loaded as a point pair file. OK fits the planar map of
// the sources onto the destinations (in millimetres, also in inch display)
// and composes it as one step; a fit that is not determined says why and
// keeps the dialog and its pairs. Never modal: the machine may be jogged
// while it is open.
#include "kit/widgets/MyWidgets.h"
#include "dialogs/transform/frame/ProgramDialog.h"
#include "dialogs/transform/rules/PointFiles.h"

#include <vector>

class Form_DlgPoints : public ProgramDialog, public juce::TableListBoxModel {
public:
    // The editor of one cell: a double click edits, the edit is read when
    // it ends.
    class EditableTextCustomComponent : public juce::Label {
    public:
        explicit EditableTextCustomComponent(Form_DlgPoints& owner);
        void mouseDown(const juce::MouseEvent& event) override;
        void textWasEdited() override;
        void SetCell(int row, int columnId);

        int row = -1;
        int columnId = 0;

    private:
        Form_DlgPoints& owner;
    };

    explicit Form_DlgPoints(ProgramDialogHost& host);
    ~Form_DlgPoints() override;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected,
                                             juce::Component* existing) override;

    void buttonClicked(juce::Button* button) override;

    // Fills a pair from the chosen origins (PointPairFit::CopyPoint).
    void CopyPoint(PointFiles::PointPair& pair, int sourceId, int destinationId);
    // A typed cell value; text that is no number is refused with a message.
    void SetCellText(int row, int columnId, const juce::String& text);
    // The text a cell shows: displayNumberOfDecimals decimals; empty
    // outside the list.
    juce::String CellText(int row, int columnId) const;
    // What the file chooser's answers lead to.
    void SaveFile(const juce::File& file);
    void LoadFile(const juce::File& file);

    std::vector<PointFiles::PointPair> pairs;
    juce::Label sourceLabel, destinationLabel;
    MyComboBox sourceChoice, destinationChoice;
    juce::TextButton addButton, updateButton, deleteButton;
    juce::TableListBox table;
    juce::TextButton saveButton, loadButton, okButton, cancelButton;

private:
    void Refresh();
    void SelectRow(int row);

    MySeparatorH separators[2];
};
