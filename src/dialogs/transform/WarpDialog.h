#pragma once
// Form_DlgWarp: the warp point set of the program transformation as a
// table, replaced from a warp point file, emptied, switched on and off
// (M56), and the warp's segment length transWarpRes.
//
// Load reads the file into a new set and puts it in place of the old one
// only when the whole file was read; a file that cannot be read keeps the
// old set and says why. Cancel puts back the set (and the undo list) as it
// was when the dialog opened; OK keeps the changes and rebuilds the
// preview; the window's own close button keeps them without a rebuild.
#include "kit/widgets/MySlider.h"
#include "dialogs/transform/frame/ProgramDialog.h"
#include "interpreter/exec/Transformation.h"

class Form_DlgWarp : public ProgramDialog, public juce::TableListBoxModel {
public:
    explicit Form_DlgWarp(ProgramDialogHost& host);
    ~Form_DlgWarp() override;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;

    void mySliderValueChanged(MyBaseComp* sender) override;
    void buttonClicked(juce::Button* button) override;

    // Load with a chosen file (what the file chooser's answer leads to).
    void LoadFile(const juce::File& file);

    MySlider resolutionField;
    juce::Label resolutionLabel, countLabel;
    juce::TableListBox table;
    juce::TextButton loadButton, switchButton, resetButton, okButton, cancelButton;

private:
    void ShowCount();
    void RestoreOpeningSet();

    Interpreter::PointArray openingSet; // the set when the dialog opened
    std::size_t openingUndoSteps = 0;
    bool setChanged = false;
    bool reloadedSinceChange = false;
    MySeparatorH separators[3];
};
