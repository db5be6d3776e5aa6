#pragma once
// "Set/Input//Output": whether the signal of each digital line of the
// controller is inverted: 8 general inputs, 8 general outputs, 9 limit
// inputs and 11 jog inputs (jog keys 1 to 8, SHIFT, ALT1, ALT2), in four
// groups under separators. A toggle shows on only for a stored 1; a click
// stores 1 or 0.
#include "settings_ui/pages/IOPageBase.h"

class Form_Settings_IO : public IOPageBase {
public:
    static constexpr const char* kTreePath = "Set/Input//Output";

    // One line's row: its caption on the left, the Invert toggle at x 20.
    class LineRow : public MyBaseComp, public juce::Component {
    public:
        LineRow();
        ~LineRow() override;
        MyRadioButton invert;

    protected:
        void Init(Form_Settings_IO* page, const juce::String& caption, bool on);
    };
    class MyInputComponent : public LineRow {
    public:
        void Init(Form_Settings_IO* page, int index, const juce::String& caption);
    };
    class MyOutputComponent : public LineRow {
    public:
        void Init(Form_Settings_IO* page, int index, const juce::String& caption);
    };
    class MyLimitComponent : public LineRow {
    public:
        void Init(Form_Settings_IO* page, int index, const juce::String& caption);
    };
    class MyJogComponent : public LineRow {
    public:
        void Init(Form_Settings_IO* page, int index, const juce::String& caption);
    };

    explicit Form_Settings_IO(Form_Settings* dialog);
    ~Form_Settings_IO() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;

    // The row of line index of a group (null outside it).
    LineRow* Row(IOPageRules::LineGroup group, int index);

    MyInputComponent inputs[8];
    MySeparatorH inputSeparator;
    MyOutputComponent outputs[8];
    MySeparatorH outputSeparator;
    MyLimitComponent limits[9];
    MySeparatorH limitSeparator;
    MyJogComponent jogs[11];

private:
    bool InitialState(IOPageRules::LineGroup group, int index) const;
};
