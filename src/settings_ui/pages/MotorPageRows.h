#pragma once
// The rows of the motor and motion pages: a column header of plain cells
// above the rows, and a row of one motor output or axis whose caption sits
// in the page's caption column and whose fields (numeric fields with their
// unit text, check boxes, choice boxes) sit at fixed places inside it.
//
// The row owns its fields; the page is their listener and tells them apart
// by address. Both are kit widgets of automatic width, so the default page
// layout gives them the full width of the layout area.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"

#include <memory>
#include <vector>

class MotorPageHeader : public MyBaseComp, public juce::Component {
public:
    static constexpr int kHeight = 16;

    struct Cell {
        int x;
        int width;
        juce::String text;
    };

    MotorPageHeader();
    // Cells 16 high, text left-aligned in the caption colour.
    void Init(const std::vector<Cell>& cells);
    int GetCellCount() const { return static_cast<int>(labels.size()); }
    juce::Label& GetCell(int index) { return *labels[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<juce::Label>> labels;
};

class MotorAxisRow : public MyBaseComp, public juce::Component {
public:
    static constexpr int kFieldWidth = 150;
    static constexpr int kUnitOffset = 146; // the unit text starts this far right of its field

    MotorAxisRow();
    ~MotorAxisRow() override;

    void SetCaption(const juce::String& caption);
    // A numeric field 150 x 22 at x with an empty caption; its unit text (the
    // field's unit label) at x + 146, unitWidth wide.
    MySlider& AddField(int x, const juce::String& unit, int unitWidth, MyBaseComp::Listener* owner);
    // A single check box at x, width wide, with one option of the text.
    MyRadioButton& AddCheck(int x, int width, const juce::String& text, int columnWidth, bool on,
                            MyBaseComp::Listener* owner);
    // A choice box at x, width wide, with the items (text, id).
    MyComboBox& AddChoice(int x, int width, MyBaseComp::Listener* owner);

    MySlider& Field(int index) { return *fields[static_cast<size_t>(index)]; }
    MyRadioButton& Check(int index) { return *checks[static_cast<size_t>(index)]; }
    MyComboBox& Choice(int index) { return *choices[static_cast<size_t>(index)]; }
    int FieldIndexOf(const MyBaseComp* sender) const;
    int CheckIndexOf(const MyBaseComp* sender) const;
    int ChoiceIndexOf(const MyBaseComp* sender) const;

private:
    std::vector<std::unique_ptr<MySlider>> fields;
    std::vector<std::unique_ptr<MyRadioButton>> checks;
    std::vector<std::unique_ptr<MyComboBox>> choices;
};
