#pragma once
// The tool table dialog's private list of tools 1 to 300: filled from the
// interpreter's table, edited by Add, Update and Delete, written back on OK.
// Records keep millimetres (and degrees for A, B, C); the fields the
// operator edits show inches when the display is in inches.
#include "dialogs/transform/rules/DisplayUnits.h"
#include "interpreter/tables/ToolTable.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ToolTableEdit {

// What the editors hold, in display units.
struct ToolFields {
    double number = 0;      // rounded to the nearest integer when used
    double diameter = 0;
    double offsets[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    juce::String name;
};

// A record as the editors show it.
ToolFields FieldsOf(const Interpreter::ToolRecord& tool, bool inch);

// The number of a field value: nearest integer, halves away from zero; -1
// when it is not a number or out of any int's reach.
int ToolNumberOf(double value);

class ToolList {
public:
    // Every tool 1 to 300 of the table, in number order (tool 0 is never
    // listed); the list forgets earlier edits.
    void LoadFrom(const Interpreter::ToolTable& table);

    int Count() const { return static_cast<int>(tools.size()); }
    // Null for a row outside the list.
    const Interpreter::ToolRecord* At(int row) const;
    // The row of tool number, -1 when it is not listed.
    int RowOf(int number) const;
    // "5 : name"; "???" for a row outside the list.
    juce::String RowText(int row) const;

    // Whether Add would take this number: 1 to 300 and not listed.
    bool CanAdd(int number) const;
    // A new record from the fields (I, J, Q 0), the list kept in number
    // order; its row, or -1 when the number cannot be added.
    int Add(const ToolFields& fields, bool inch);
    // The listed tool of the fields' number takes their name, diameter and
    // offsets; its I, J and Q stay. shown, when given, is what the editors
    // showed of that tool when it was loaded: a field that still holds its
    // shown value keeps the stored value as it was (the fields round, to
    // 0.001 in inch display, and would otherwise rewrite what was only
    // viewed). Its row, or -1 when the number is not listed.
    int Update(const ToolFields& fields, bool inch, const ToolFields* shown = nullptr);
    // Removes a row; its tool's slot is emptied when the list is written.
    // False for a row outside the list.
    bool Remove(int row);

    // The table with the list written into it: every listed tool into its
    // slot, and the slots of removed tools that were not added again emptied.
    // Other slots stay as they are.
    void WriteInto(Interpreter::ToolTable& table) const;

private:
    void Fill(Interpreter::ToolRecord& record, const ToolFields& fields, bool inch,
              const ToolFields* shown = nullptr) const;

    std::vector<Interpreter::ToolRecord> tools; // ascending numbers
    std::vector<int> removed;                   // numbers removed since loading
};

// OK: the list written into a copy of the live table, the copy saved to the
// table's file, and only then copied into the live table. False with a
// message (the live table and its file unchanged) when it cannot be saved.
bool SaveList(const ToolList& list, Interpreter::ToolTable& live, juce::String& error);

} // namespace ToolTableEdit
