#pragma once
// Form_DlgCoord, the target coordinates dialog of the "To ..." commands:
// nine axis values in display units, a tick per axis and a "Copy From"
// choice. OK writes the eighteen named parameters of the machine
// interpreter (rules/CoordAnswer.h) and closes with 2; Cancel closes with 1
// and writes nothing. Message thread only.
#include "dialogs/machine/MachineDialog.h"
#include "dialogs/machine/rules/CoordAnswer.h"

#include <array>
#include <functional>

namespace Interpreter {
class InterpCls;
}

class Form_DlgCoord : public MachineDialog {
public:
    // Where the "Copy From" values come from, read when the dialog is made
    // (which items exist) and again when one is chosen.
    using InputsFn = std::function<CoordAnswer::Inputs()>;

    // title: the component name and the title shown, untranslated. interp
    // receives the answer and converts to work coordinates.
    Form_DlgCoord(const juce::String& title, Interpreter::InterpCls& interp, InputsFn inputs);
    ~Form_DlgCoord() override;

    // The opener's preset, in display units, without notification.
    void SetValues(const CoordAnswer::Values& values);
    CoordAnswer::Values GetValues() const;

    MySlider& Field(int axis) { return fields[static_cast<size_t>(axis)]; }
    MyRadioButton& Tick(int axis) { return ticks[static_cast<size_t>(axis)]; }
    MyComboBox& GetChoice() { return choice; }

    void mySliderValueChanged(MyBaseComp* sender) override;
    void myValueChanged(MyBaseComp* sender, int id) override;
    void buttonClicked(juce::Button* button) override;

private:
    static bool InchDisplay();

    Interpreter::InterpCls& interp;
    InputsFn inputs;
    MySeparatorH separator;
    std::array<MySlider, 9> fields;
    std::array<MyRadioButton, 9> ticks;
    MyComboBox choice;
    MySeparatorH separator2;
};
