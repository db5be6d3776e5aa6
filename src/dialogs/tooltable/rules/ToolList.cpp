/*
 * Keeps the edited tools as whole records sorted by number, and converts between their stored
 * units and the display units of ToolFields. LoadFrom fills the list, and Add, Update and Remove
 * change it without touching the interpreter's table. Remove also notes the number, because a tool
 * missing from the list would otherwise leave its old slot filled when WriteInto runs. SaveList
 * joins the two sides through a scratch table.
 */
#include "dialogs/tooltable/rules/ToolList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace ToolTableEdit {

using DisplayUnits::FromDisplay;
using DisplayUnits::IsLinearAxis;
using DisplayUnits::ToDisplay;

ToolFields FieldsOf(const Interpreter::ToolRecord& tool, bool inch)
{
    ToolFields fields;
    fields.number = tool.number;
    fields.diameter = ToDisplay(tool.D, inch);
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const double value = tool.offsets.GetAxis(axis);
        fields.offsets[axis] = IsLinearAxis(axis) ? ToDisplay(value, inch) : value;
    }
    fields.name = tool.GetComment();
    return fields;
}

int ToolNumberOf(double value)
{
    const double n = std::round(value);
    // Written as a negated range test so that NaN, which fails both comparisons, also returns -1
    // instead of reaching the cast.
    if (!(n >= INT_MIN && n <= INT_MAX))
        return -1;
    return static_cast<int>(n);
}

void ToolList::LoadFrom(const Interpreter::ToolTable& table)
{
    tools.clear();
    removed.clear();
    // A slot without a positive number counts as empty. Walking the slots upwards gives the
    // ascending order Add's search needs, provided that each slot holds its own number.
    for (int n = 1; n <= Interpreter::kMaxToolNumber; ++n)
        if (table.tools[n].number > 0)
            tools.push_back(table.tools[n]);
}

const Interpreter::ToolRecord* ToolList::At(int row) const
{
    return (row >= 0 && row < Count()) ? &tools[static_cast<std::size_t>(row)] : nullptr;
}

int ToolList::RowOf(int number) const
{
    for (int row = 0; row < Count(); ++row)
        if (tools[static_cast<std::size_t>(row)].number == number)
            return row;
    return -1;
}

juce::String ToolList::RowText(int row) const
{
    const Interpreter::ToolRecord* tool = At(row);
    if (tool == nullptr)
        return "???";
    return juce::String(tool->number) + " : " + tool->GetComment();
}

bool ToolList::CanAdd(int number) const
{
    return number >= 1 && number <= Interpreter::kMaxToolNumber && RowOf(number) < 0;
}

// Writes a field only when it differs from shown, or all of them without shown. A 10 mm diameter
// appears as 0.394 in inch display; converting that back would store 10.0076 mm although nobody
// edited it.
void ToolList::Fill(Interpreter::ToolRecord& record, const ToolFields& fields, bool inch, const ToolFields* shown) const
{
    if (shown == nullptr || fields.name != shown->name)
        record.SetComment(fields.name);
    if (shown == nullptr || fields.diameter != shown->diameter)
        record.D = FromDisplay(fields.diameter, inch);
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const double value = fields.offsets[axis];
        if (shown == nullptr || value != shown->offsets[axis])
            *record.offsets.AxisPtr(axis) = IsLinearAxis(axis) ? FromDisplay(value, inch) : value;
    }
}

int ToolList::Add(const ToolFields& fields, bool inch)
{
    const int number = ToolNumberOf(fields.number);
    if (!CanAdd(number))
        return -1;
    Interpreter::ToolRecord record;
    record.Clear();
    record.number = number;
    Fill(record, fields, inch);
    // Finds the first tool with a larger number, as CanAdd has ruled out an equal one: 4 goes
    // between 3 and 7.
    const auto at = std::lower_bound(tools.begin(), tools.end(), number,
                                     [](const Interpreter::ToolRecord& t, int n) { return t.number < n; });
    tools.insert(at, record);
    return RowOf(number);
}

int ToolList::Update(const ToolFields& fields, bool inch, const ToolFields* shown)
{
    const int number = ToolNumberOf(fields.number);
    const int row = RowOf(number);
    if (row < 0 || number < 1)
        return -1;
    // Shown values count only for the tool they came from. If tool 5 was loaded but the fields now
    // say 6, a match with 5's values says nothing about 6, so every field is written.
    const bool shownIsThisTool = shown != nullptr && ToolNumberOf(shown->number) == number;
    Fill(tools[static_cast<std::size_t>(row)], fields, inch, shownIsThisTool ? shown : nullptr);
    return row;
}

bool ToolList::Remove(int row)
{
    if (At(row) == nullptr)
        return false;
    removed.push_back(tools[static_cast<std::size_t>(row)].number);
    tools.erase(tools.begin() + row);
    return true;
}

void ToolList::WriteInto(Interpreter::ToolTable& table) const
{
    // A number that was removed and then added again is still in removed; the RowOf test leaves
    // its slot to the loop below.
    for (const int number : removed)
        if (RowOf(number) < 0)
            if (Interpreter::ToolRecord* slot = table.Get(number))
                slot->Clear();
    for (const Interpreter::ToolRecord& tool : tools)
        if (Interpreter::ToolRecord* slot = table.Get(tool.number))
            *slot = tool;
}

bool SaveList(const ToolList& list, Interpreter::ToolTable& live, juce::String& error)
{
    auto edited = std::make_unique<Interpreter::ToolTable>();
    // Starting from the live table carries over the slots the list says nothing about, such as
    // tool 0, before the list is laid over them.
    edited->CopyFrom(live);
    list.WriteInto(*edited);
    if (edited->GetPath().isEmpty()) {
        error = "The tool table has no file to be saved to; nothing was changed.";
        return false;
    }
    if (!edited->Save()) {
        error = "The tool table could not be written to " + edited->GetPath()
                + "; the table and its file were left as they were.";
        return false;
    }
    live.CopyFrom(*edited);
    return true;
}

} // namespace ToolTableEdit
