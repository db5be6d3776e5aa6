/*
 * Builds four small dialogs that each collect a few numbers or ticks and add them to
 * theInterp.transformation as one step. The controls write into plain members through the listener
 * methods, and Apply reads those members, not the controls. The step runs inside Change, and a
 * refused outcome leaves the dialog open with its values for another try. The shift dialog also
 * converts between shown units and millimetres, and can fill its values from the machine or the
 * program.
 */
#include "dialogs/transform/StepDialogs.h"

#include "dialogs/transform/rules/DialogText.h"
#include "dialogs/transform/rules/DisplayUnits.h"
#include "dialogs/transform/rules/ShiftSources.h"
#include "interpreter/Interp.h"

#include <limits>

namespace {

// NaN compares unequal to every number, itself included, so no real field value can be mistaken
// for it; a test for it needs std::isnan, not ==.
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();

juce::Rectangle<int> ApplyBounds(int x0, int y)
{
    return {x0, y, 70, 26};
}

// Starts 80 to the right, the 70 of Apply plus a gap of 10. With x0 = 40 the pair spans 40 to 190,
// the same width as the 150 wide separators.
juce::Rectangle<int> CloseBounds(int x0, int y)
{
    return {x0 + 80, y, 70, 26};
}

} // namespace

// ---------------------------------------------------------------- Mirror

Form_DlgMirror::Form_DlgMirror(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "Mirror")
{
    constexpr int x0 = 40;
    AddTitle("DlgMirror/Mirror", x0, 180);
    AddSeparator(separators[0], x0, 33, 150);
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    // Rows are 30 apart and 22 high: they start at 39, 69 and 99, and the last ends at 121, above
    // the separator at 129.
    for (int i = 0; i < 3; ++i) {
        MyRadioButton& row = axes[i];
        row.width = 80;
        row.captionLabel.setText({}, juce::dontSendNotification);
        // Each axis on its own: check boxes, not one choice of three.
        row.AddOption(kAxes[i], false, false, 110);
        row.listener = this;
        row.setBounds(x0, 39 + 30 * i, 110, 22);
        addAndMakeVisible(row);
    }
    AddSeparator(separators[1], x0, 129, 150);
    AddButton(applyButton, ApplyText(), ApplyBounds(x0, 141));
    AddButton(closeButton, CloseText(), CloseBounds(x0, 141));
    AddChangeButton(applyButton);
    // The second number is the top of the button row, not its bottom; the other dialogs here pass
    // theirs the same way, so moving the buttons means changing both.
    SetDialogSize(220, 141);
    RefreshBusyState();
}

void Form_DlgMirror::myRadioButtonChanged(MyBaseComp* sender, int, bool state, int)
{
    // All three rows report here, so the sender tells which axis changed; the other two keep their
    // state and any mix of axes can be set.
    for (int i = 0; i < 3; ++i)
        if (sender == &axes[i])
            mirror[i] = state;
}

void Form_DlgMirror::buttonClicked(juce::Button* button)
{
    if (button == &closeButton) {
        Close(kCancel);
    } else if (button == &applyButton) {
        const auto outcome = Change([this] {
            return TransformSteps::Mirror(theInterp.transformation, mirror[0], mirror[1], mirror[2]);
        });
        // Tests for a refusal, not for a change, so a step that altered nothing still goes on to
        // FinishApply.
        if (!outcome.Refused())
            FinishApply();
    }
}

// ---------------------------------------------------------------- Rotate

Form_DlgRotate::Form_DlgRotate(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "Rotate")
{
    constexpr int x0 = 80;
    AddTitle("DlgRotate/Rotate", x0, 180);
    AddSeparator(separators[0], x0, 33, 150);
    angleField.SetRange(-360, 360, 0.01, 1, 180, kNoDefault);
    // Has to agree with the starting value of angle: Apply uses the member, so a different number
    // here could be shown but not applied.
    angleField.SetValue(0.0);
    AddNumberRow(angleField, DialogText::Caption("DlgRotate/XY Plane"), juce::String(juce::CharPointer_UTF8("\xc2\xb0")),
                 x0, 39);
    AddSeparator(separators[1], x0, 72, 150);
    AddButton(applyButton, ApplyText(), ApplyBounds(x0, 84));
    AddButton(closeButton, CloseText(), CloseBounds(x0, 84));
    AddChangeButton(applyButton);
    SetDialogSize(260, 84);
    RefreshBusyState();
}

void Form_DlgRotate::mySliderValueChanged(MyBaseComp* sender)
{
    // Kept in degrees as shown; unlike a shift, an angle needs no unit conversion.
    if (sender == &angleField)
        angle = ShownValue(angleField);
}

void Form_DlgRotate::buttonClicked(juce::Button* button)
{
    if (button == &closeButton) {
        Close(kCancel);
    } else if (button == &applyButton) {
        const auto outcome = Change([this] { return TransformSteps::Rotate(theInterp.transformation, angle); });
        if (!outcome.Refused())
            FinishApply();
    }
}

// ---------------------------------------------------------------- Scale

Form_DlgScale::Form_DlgScale(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "Scale")
{
    constexpr int x0 = 40;
    AddTitle("DlgScale/Scale", x0, 180);
    AddSeparator(separators[0], x0, 33, 150);
    static const char* const kCaptions[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i) {
        MySlider& field = factorFields[i];
        // The range starts above zero, so it offers neither a factor of 0, which would flatten an
        // axis, nor a negative one, which would mirror it.
        field.SetRange(0.0001, 1000, 0.0001, 0.1, 10, kNoDefault);
        field.SetValue(1.0);
        // A pitch of 33 puts the rows at 39, 72 and 105; a fourth would start at 138, where the
        // separator is.
        AddNumberRow(field, kCaptions[i], "x", x0, 39 + 33 * i);
    }
    AddSeparator(separators[1], x0, 138, 150);
    AddButton(applyButton, ApplyText(), ApplyBounds(x0, 150));
    AddButton(closeButton, CloseText(), CloseBounds(x0, 150));
    AddChangeButton(applyButton);
    SetDialogSize(220, 150);
    RefreshBusyState();
}

void Form_DlgScale::mySliderValueChanged(MyBaseComp* sender)
{
    // Only the axis whose field reported is read again; the other factors stay as they were, 1
    // until edited.
    for (int i = 0; i < 3; ++i)
        if (sender == &factorFields[i])
            factor[i] = ShownValue(factorFields[i]);
}

void Form_DlgScale::buttonClicked(juce::Button* button)
{
    if (button == &closeButton) {
        Close(kCancel);
    } else if (button == &applyButton) {
        const auto outcome = Change([this] {
            return TransformSteps::Scale(theInterp.transformation, factor[0], factor[1], factor[2]);
        });
        if (!outcome.Refused())
            FinishApply();
    }
}

// ---------------------------------------------------------------- Shift

Form_DlgShift::Form_DlgShift(ProgramDialogHost& dialogHost) : ProgramDialog(dialogHost, "Shift")
{
    constexpr int x0 = 80;
    AddTitle("DlgShift/Shift", x0, 180);
    AddSeparator(separators[0], x0, 33, 150);
    static const char* const kCaptions[3] = {"X:", "Y:", "Z:"};
    const juce::String unit = InchDisplay() ? "in" : "mm";
    for (int i = 0; i < 3; ++i) {
        MySlider& field = shiftFields[i];
        // The limits apply to the number as shown and are the same in both units, so inch display
        // reaches 25.4 times as far.
        field.SetRange(-100000, 100000, 0.0001, 1, 100, kNoDefault);
        AddNumberRow(field, kCaptions[i], unit, x0, 39 + 33 * i);
    }
    ShowShift();
    copyFrom.captionLabel.setText(DialogText::Caption("DlgShift/Copy From"), juce::dontSendNotification);
    for (int id = ShiftSources::kFirstChoice; id <= ShiftSources::kLastChoice; ++id)
        copyFrom.addItem(DialogText::Tr(ShiftSources::ItemKey(id)), id);
    // Id 0 stands for no choice: the shift starts at zero and comes from none of the listed
    // sources.
    copyFrom.SetSelectedId(0);
    copyFrom.listener = this;
    copyFrom.setBounds(x0, 149, 150, 26);
    addAndMakeVisible(copyFrom);
    AddSeparator(separators[1], x0, 186, 150);
    AddButton(applyButton, ApplyText(), ApplyBounds(x0, 198));
    AddButton(closeButton, CloseText(), CloseBounds(x0, 198));
    AddChangeButton(applyButton);
    SetDialogSize(260, 198);
    RefreshBusyState();
}

// Writes the millimetre values into the fields in the display unit: a shift of 25.4 shows as 1 in
// inch display. The members are not touched, so showing them again adds no rounding.
void Form_DlgShift::ShowShift()
{
    for (int i = 0; i < 3; ++i)
        shiftFields[i].SetValue(DisplayUnits::ToDisplay(shift[i], InchDisplay()));
}

void Form_DlgShift::mySliderValueChanged(MyBaseComp* sender)
{
    for (int i = 0; i < 3; ++i)
        if (sender == &shiftFields[i]) {
            // An edited value no longer matches the source it was copied from, so the choice is
            // emptied. The shift itself stays, with only this axis replaced.
            copyFrom.SetSelectedId(0);
            shift[i] = DisplayUnits::FromDisplay(ShownValue(shiftFields[i]), InchDisplay());
        }
}

// Replaces all three shifts with those of the chosen source. The inputs are gathered anew on each
// choice, so the values are those of that moment and do not follow the machine afterwards.
void Form_DlgShift::myValueChanged(MyBaseComp* sender, int id)
{
    if (sender != &copyFrom)
        return;
    ShiftSources::Inputs machine;
    // The flag carries the host's answer on, so that extents it could not supply are not taken for
    // real ones.
    machine.hasExtents = host.GetFeedExtents(machine.extentMin, machine.extentMax);
    machine.position = host.GetMachinePosition();
    machine.hasPosition = true;
    machine.line = host.GetSelectedLinePosition();
    machine.hasLine = true;
    machine.workZero = ShiftSources::WorkZero(theInterp.utils);
    const auto chosen = ShiftSources::ShiftFor(id, machine);
    // A source that yields no shift leaves the members and the fields as they were.
    if (!chosen)
        return;
    shift[0] = chosen->x;
    shift[1] = chosen->y;
    shift[2] = chosen->z;
    // The copied values went into the members unconverted, in millimetres, so the fields must be
    // refreshed from them to show the same shift.
    ShowShift();
}

void Form_DlgShift::buttonClicked(juce::Button* button)
{
    if (button == &closeButton) {
        Close(kCancel);
    } else if (button == &applyButton) {
        // Passes millimetres whatever the display unit, since the conversion was done when the
        // field was edited.
        const auto outcome = Change([this] {
            return TransformSteps::Shift(theInterp.transformation, shift[0], shift[1], shift[2]);
        });
        if (!outcome.Refused())
            FinishApply();
    }
}
