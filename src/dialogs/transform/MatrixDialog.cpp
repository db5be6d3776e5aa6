/*
 * Edits six matrix coefficients held in value, with the number fields as their display. A field
 * edit goes into value through mySliderValueChanged, while construction and Reset go the other way
 * through ShowValues. Apply and Copy take their numbers from value, and Apply and the switch reach
 * theInterp through Change.
 */
#include "dialogs/transform/MatrixDialog.h"

#include "dialogs/transform/rules/DialogText.h"
#include "interpreter/Interp.h"

#include <limits>

Form_DlgTrans::Form_DlgTrans(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "Trans")
{
    constexpr int x0 = 90;
    value = MatrixEdit::FromMatrix(theInterp.transformation.matrix);
    AddTitle("DlgTrans/Transformation", x0, 180);
    AddSeparator(separators[0], x0, 33, 150);
    static const char* const kCaptions[6] = {"A0:", "B0:", "C0:", "A1:", "B1:", "C1:"};
    for (int i = 0; i < 6; ++i) {
        fields[i].SetRange(-100000, 100000, 0.0001, 1, 100, std::numeric_limits<double>::quiet_NaN());
        AddNumberRow(fields[i], kCaptions[i], {}, x0, 39 + 33 * i);
    }
    ShowValues();
    AddSeparator(separators[1], x0, 237, 150);
    AddButton(copyButton, DialogText::Tr("DlgTrans/Copy"), {10, 249, 70, 24});
    AddButton(switchButton, SwitchButtonText("DlgTrans", theInterp.runtime.modal.transformationEnabled == 1),
              {90, 249, 70, 24});
    AddButton(resetButton, DialogText::Tr("DlgTrans/Reset"), {170, 249, 70, 24});
    AddSeparator(separators[2], x0, 290, 150);
    AddButton(applyButton, ApplyText(), {90, 302, 70, 26});
    AddButton(closeButton, CloseText(), {170, 302, 70, 26});
    AddChangeButton(applyButton);
    AddChangeButton(switchButton);
    SetDialogSize(270, 302);
    RefreshBusyState();
}

void Form_DlgTrans::ShowValues()
{
    for (int i = 0; i < 6; ++i)
        fields[i].SetValue(value[static_cast<std::size_t>(i)]);
}

void Form_DlgTrans::mySliderValueChanged(MyBaseComp* sender)
{
    // Copies the sender's coefficient alone; the other five stay as value holds them and are not
    // read again from their fields.
    for (int i = 0; i < 6; ++i)
        if (sender == &fields[i])
            value[static_cast<std::size_t>(i)] = ShownValue(fields[i]);
}

void Form_DlgTrans::buttonClicked(juce::Button* button)
{
    // Ends with kCancel even after an Apply; nothing applied or switched before is taken back
    // here.
    if (button == &closeButton) {
        Close(kCancel);
    } else if (button == &applyButton) {
        const auto outcome = Change([this] { return MatrixEdit::Apply(theInterp.transformation, value); });
        if (!outcome.Refused())
            FinishApply();
    } else if (button == &copyButton) {
        host.CopyTextToClipboard(MatrixEdit::G10L3Text(value));
    } else if (button == &switchButton) {
        const auto outcome = Change([] {
            MatrixEdit::ToggleTransformationSwitch(theInterp);
            return TransformSteps::Outcome::Changed();
        });
        // The caption is taken from the interpreter's state after the attempt, not flipped
        // blindly, so it is also right when the change was refused. The preview is reloaded only
        // for a real change.
        switchButton.setButtonText(SwitchButtonText("DlgTrans", theInterp.runtime.modal.transformationEnabled == 1));
        if (outcome.changed)
            ReloadPreview();
    } else if (button == &resetButton) {
        value = MatrixEdit::Identity();
        ShowValues();
    }
}
