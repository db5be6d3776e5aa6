#pragma once
// Form_ToolTable: edits tools 1 to 300 of theInterp's tool table on a
// private list: number, diameter, name and the nine offsets (lengths in
// inches in inch display). OK writes the list into the table (the slots of
// deleted tools emptied) and saves "ToolTable.txt"; a table that cannot be
// saved is reported, left as it was, and the dialog stays open. Cancel and
// the window's close button discard every edit.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "dialogs/tooltable/rules/ToolList.h"
#include "dialogs/transform/frame/ProgramDialog.h"
#include "kit/rows/MySlider3.h"

#include <optional>

class Form_ToolTable : public ProgramDialog, public juce::ListBoxModel {
public:
    explicit Form_ToolTable(ProgramDialogHost& host);
    ~Form_ToolTable() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow(int row) override;

    void mySliderValueChanged(MyBaseComp* sender) override;
    void buttonClicked(juce::Button* button) override;

    // What the editors hold now.
    ToolTableEdit::ToolFields Fields() const;

    ToolTableEdit::ToolList tools;
    juce::ListBox list;
    MyLabel toolHeading, offsetHeading;
    MySlider numberField, diameterField;
    MyTextEditor nameField;
    MySlider3 offsetRows[3];
    juce::TextButton addButton, updateButton, deleteButton, okButton, cancelButton;

private:
    void ShowTool(const Interpreter::ToolRecord& tool);
    void ClearEditors();
    void SelectTool(int row);

    MySeparatorH separators[2];
    // What the editors showed of the tool last loaded into them, as read
    // back from them (none after they were cleared).
    std::optional<ToolTableEdit::ToolFields> shownFields;
};
