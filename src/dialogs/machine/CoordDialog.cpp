/*
 * Asks for nine axis targets and hands them to the machine interpreter as named parameters. The
 * constructor lays out a field and a tick per axis and fills the copy list with the sources on
 * offer at that moment. Choosing a source reads the inputs again and overwrites the nine fields,
 * while a change reported by a field clears the choice. OK collects fields and ticks, writes them
 * through CoordAnswer::Write and then closes.
 */
#include "dialogs/machine/CoordDialog.h"

#include "dialogs/transform/frame/ProgramDialog.h"
#include "dialogs/transform/rules/DialogText.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <limits>

namespace {

constexpr int kFieldX = 80;
constexpr int kFirstRowY = 39;
constexpr int kRowPitch = 33;

} // namespace

Form_DlgCoord::Form_DlgCoord(const juce::String& titleText, Interpreter::InterpCls& interpreter, InputsFn sources)
    : interp(interpreter), inputs(std::move(sources))
{
    setName(titleText);
    setComponentID("DlgCoord");
    AddTitle(titleText, 80, 190);
    AddSeparator(separator, {80, 33, 160, 6});
    static const char* const kCaptions[] = {"X:", "Y:", "Z:", "A:", "B:", "C:", "U:", "V:", "W:"};
    for (int axis = 0; axis < 9; ++axis) {
        MySlider& field = Field(axis);
        // Axis 0 sits at y 39 and axis 8 at 39 + 33 * 8 = 303, so the last field ends at 325,
        // above the copy list at 347.
        const int y = kFirstRowY + kRowPitch * axis;
        field.width = 150;
        field.captionLabel.setText(kCaptions[axis], juce::dontSendNotification);
        field.SetRange(-100000, 100000, 0.0001, 1, 100, std::numeric_limits<double>::quiet_NaN());
        // The value goes in before the listener is attached, so this setup cannot reach
        // mySliderValueChanged.
        field.SetValue(0.0);
        field.listener = this;
        field.setBounds(kFieldX, y, 150, 22);
        addAndMakeVisible(field);
        MyRadioButton& tick = Tick(axis);
        tick.AddOption({}, false, true, 25);
        tick.setBounds(233, y, 25, 25);
        addAndMakeVisible(tick);
    }
    choice.captionLabel.setText(DialogText::Caption("DlgCoord/Copy From"), juce::dontSendNotification);
    const CoordAnswer::Inputs now = inputs ? inputs() : CoordAnswer::Inputs{};
    for (int id = CoordAnswer::kFirstSource; id <= CoordAnswer::kLastSource; ++id) {
        const juce::String text = DialogText::Tr(CoordAnswer::SourceKey(id));
        // The source number doubles as the item id, so myValueChanged can pass the id straight to
        // ValuesOf.
        if (text.isNotEmpty() && CoordAnswer::IsOffered(id, now))
            choice.addItem(text, id);
    }
    choice.SetSelectedId(0);
    choice.listener = this;
    choice.setBounds(kFieldX, 347, 150, 26);
    addAndMakeVisible(choice);
    AddSeparator(separator2, {80, 384, 160, 6});
    AddButtons(90, 396);
    SetDialogSize(270, 396);
}

Form_DlgCoord::~Form_DlgCoord() = default;

bool Form_DlgCoord::InchDisplay()
{
    return theSettings.units == 1;
}

void Form_DlgCoord::SetValues(const CoordAnswer::Values& values)
{
    for (int axis = 0; axis < 9; ++axis)
        Field(axis).SetValue(values[static_cast<size_t>(axis)]);
}

CoordAnswer::Values Form_DlgCoord::GetValues() const
{
    CoordAnswer::Values values{};
    for (size_t axis = 0; axis < 9; ++axis)
        values[axis] = ShownValue(fields[axis]);
    return values;
}

void Form_DlgCoord::mySliderValueChanged(MyBaseComp*)
{
    choice.SetSelectedId(0); // choosing the same source again applies it again
}

void Form_DlgCoord::myValueChanged(MyBaseComp* sender, int id)
{
    if (sender != &choice || !inputs)
        return;
    // An empty result, as for id 0 or a source with an unset axis, leaves the fields as they were.
    if (const auto values = CoordAnswer::ValuesOf(id, inputs(), interp.utils, InchDisplay()))
        SetValues(*values);
}

void Form_DlgCoord::buttonClicked(juce::Button* button)
{
    if (button == &GetOkButton()) {
        CoordAnswer::Ticks on{};
        for (int axis = 0; axis < 9; ++axis) {
            const juce::ToggleButton* option = Tick(axis).GetOption(0);
            on[static_cast<size_t>(axis)] = option != nullptr && option->getToggleState();
        }
        // This has to come before Close, which deletes the dialog and its fields along with the
        // window.
        CoordAnswer::Write(interp.runtime.systemParams, GetValues(), on, InchDisplay());
        Close(kOk);
    } else if (button == &GetCancelButton()) {
        Close(kCancel);
    }
}
