#pragma once
// The four dialogs that add one step to the program transformation:
// Form_DlgMirror (X, Y and/or Z), Form_DlgRotate (about Z, degrees),
// Form_DlgScale (X, Y, Z factors) and Form_DlgShift (X, Y, Z, with values
// copied from the program's extents, the machine position or the selected
// line). Each starts from its neutral values, not from the current
// transformation. Apply adds the step (also an unchanged one reloads the
// preview) and closes, or stays open with displayDialogOptionApply; Close
// never undoes a step.
#include "kit/widgets/MySlider.h"
#include "dialogs/transform/frame/ProgramDialog.h"

class Form_DlgMirror : public ProgramDialog {
public:
    explicit Form_DlgMirror(ProgramDialogHost& host);

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void buttonClicked(juce::Button* button) override;

    bool mirror[3] = {false, false, false};
    MyRadioButton axes[3];
    juce::TextButton applyButton, closeButton;

private:
    MySeparatorH separators[2];
};

class Form_DlgRotate : public ProgramDialog {
public:
    explicit Form_DlgRotate(ProgramDialogHost& host);

    void mySliderValueChanged(MyBaseComp* sender) override;
    void buttonClicked(juce::Button* button) override;

    double angle = 0; // degrees
    MySlider angleField;
    juce::TextButton applyButton, closeButton;

private:
    MySeparatorH separators[2];
};

class Form_DlgScale : public ProgramDialog {
public:
    explicit Form_DlgScale(ProgramDialogHost& host);

    void mySliderValueChanged(MyBaseComp* sender) override;
    void buttonClicked(juce::Button* button) override;

    double factor[3] = {1, 1, 1};
    MySlider factorFields[3];
    juce::TextButton applyButton, closeButton;

private:
    MySeparatorH separators[2];
};

class Form_DlgShift : public ProgramDialog {
public:
    explicit Form_DlgShift(ProgramDialogHost& host);

    void mySliderValueChanged(MyBaseComp* sender) override;
    void myValueChanged(MyBaseComp* sender, int value) override;
    void buttonClicked(juce::Button* button) override;

    double shift[3] = {0, 0, 0}; // millimetres
    MySlider shiftFields[3];
    MyComboBox copyFrom;
    juce::TextButton applyButton, closeButton;

private:
    void ShowShift();

    MySeparatorH separators[2];
};
