#pragma once
// Form_DlgTrans: the planar part of the program transformation as six
// numbers, read once when the dialog is built. Apply replaces the matrix
// with them and empties the undo list (a matrix without an inverse is
// refused with a message before anything changes); Copy puts the G10 L3
// line of the numbers on the clipboard; Enable/Disable flips the switch
// M55 at once; Reset shows the identity without applying it.
#include "kit/widgets/MySlider.h"
#include "dialogs/transform/frame/ProgramDialog.h"
#include "dialogs/transform/rules/MatrixEdit.h"

class Form_DlgTrans : public ProgramDialog {
public:
    explicit Form_DlgTrans(ProgramDialogHost& host);

    void mySliderValueChanged(MyBaseComp* sender) override;
    void buttonClicked(juce::Button* button) override;

    MatrixEdit::PlanarValues value{};
    MySlider fields[6];
    juce::TextButton copyButton, switchButton, resetButton, applyButton, closeButton;

private:
    void ShowValues();

    MySeparatorH separators[3];
};
