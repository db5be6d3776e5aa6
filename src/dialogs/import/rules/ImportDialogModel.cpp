/*
 * Turns calls that describe controls into a flat table of rows, and decides whether the numbers
 * behind that table may be accepted. A LayoutBuilder appends to the DialogLayout it was given, and
 * Closing comes last because it adds the buttons, sets contentHeight and then narrows option rows
 * against all the others. Refusal later walks the same rows, reads each number field through the
 * model's GetNumber and passes it to RangeRefusal before asking for the record's own check.
 */
#include "dialogs/import/rules/ImportDialogModel.h"

#include <algorithm>

namespace ImportDialogs {

// The pointer leads into rows, so adding a row afterwards can leave it dangling. With a repeated
// id the first row wins.
const DialogRow* DialogLayout::Find(const juce::String& id) const
{
    // Headings, labels, lines and dividers carry an empty id, so an empty search would otherwise
    // return the first of them.
    if (id.isEmpty())
        return nullptr;
    for (const DialogRow& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

int DialogHeight(const DialogLayout& layout, int titleBarHeight)
{
    return layout.contentHeight + titleBarHeight + 11;
}

namespace {

constexpr int kRowHeight = 22;

DialogRow MakeRow(RowKind kind, const juce::String& id, const juce::String& caption, Bounds bounds)
{
    DialogRow row;
    row.kind = kind;
    row.id = id;
    row.caption = caption;
    row.bounds = bounds;
    return row;
}

} // namespace

void LayoutBuilder::Heading(const juce::String& text, Bounds bounds)
{
    layout.rows.push_back(MakeRow(RowKind::Heading, {}, text, bounds));
}

void LayoutBuilder::Label(const juce::String& text, Bounds bounds)
{
    layout.rows.push_back(MakeRow(RowKind::Label, {}, text, bounds));
}

void LayoutBuilder::Line(Bounds bounds)
{
    layout.rows.push_back(MakeRow(RowKind::Line, {}, {}, bounds));
}

void LayoutBuilder::Divider(int x, int top, int bottom)
{
    layout.rows.push_back(MakeRow(RowKind::Divider, {}, {}, {x, top, 8, bottom - top}));
}

void LayoutBuilder::Check(const juce::String& id, const juce::String& caption, juce::StringArray options,
                          int optionWidth, int x, int y)
{
    // The option count must be read here, before the list is moved into the row.
    DialogRow row = MakeRow(RowKind::Check, id, caption, {x, y, optionWidth * options.size(), kRowHeight});
    row.options = std::move(options);
    row.optionWidth = optionWidth;
    layout.rows.push_back(std::move(row));
}

void LayoutBuilder::Radio(const juce::String& id, const juce::String& caption, juce::StringArray options,
                          int optionWidth, int x, int y)
{
    Check(id, caption, std::move(options), optionWidth, x, y);
    // Check has just appended the row, so back() is that row and only its kind has to change.
    layout.rows.back().kind = RowKind::Radio;
}

void LayoutBuilder::Choice(const juce::String& id, const juce::String& caption, juce::StringArray options,
                           int optionWidth, int x, int y)
{
    Check(id, caption, std::move(options), optionWidth, x, y);
    layout.rows.back().drawnAsChoice = true;
}

void LayoutBuilder::Number(const juce::String& id, const juce::String& caption, NumberRange range, Bounds bounds,
                           const juce::String& name)
{
    DialogRow row = MakeRow(RowKind::Number, id, caption, bounds);
    row.range = range;
    // "Speed:" becomes "Speed"; a caption without a colon is taken whole.
    row.name = name.isNotEmpty() ? name : caption.upToLastOccurrenceOf(":", false, false).trim();
    layout.rows.push_back(std::move(row));
}

void LayoutBuilder::Extents(const juce::String& id, const juce::String& caption, int x, int y)
{
    DialogRow row = MakeRow(RowKind::Extents, id, caption, {x, y, 57, 48});
    row.optionWidth = 25;
    layout.rows.push_back(std::move(row));
}

void LayoutBuilder::Note(const juce::String& id, Bounds bounds)
{
    layout.rows.push_back(MakeRow(RowKind::Note, id, {}, bounds));
}

void LayoutBuilder::Closing(int lineX, int lineWidth, int columnsTop, int columnsBottom,
                            const std::vector<int>& dividerXs, int okX, int cancelX)
{
    for (int x : dividerXs)
        Divider(x, columnsTop, columnsBottom - 6);
    Line({lineX, columnsBottom, lineWidth, 6});
    // With columnsBottom 300 the line covers 300 to 306, the buttons start at 312 and
    // contentHeight becomes 338.
    const int buttonsY = columnsBottom + 6 + 6;
    Check("ScriptEnabled", {}, {"Enable Scripts"}, 150, 30, buttonsY);
    layout.rows.back().bounds.height = 26;
    layout.rows.push_back(MakeRow(RowKind::Button, "OK", "OK", {okX, buttonsY, 70, 26}));
    layout.rows.push_back(MakeRow(RowKind::Button, "Cancel", "Cancel", {cancelX, buttonsY, 70, 26}));
    layout.contentHeight = buttonsY + 26;
    // Must stay last: it measures against the dividers and buttons added above, so a row added
    // later would not be considered.
    KeepOptionRowsApart(layout);
}

void KeepOptionRowsApart(DialogLayout& layout)
{
    // The gap kept before the control that follows on the line.
    constexpr int kGap = 4;
    for (DialogRow& row : layout.rows) {
        if (row.kind != RowKind::Check && row.kind != RowKind::Radio)
            continue;
        Bounds& b = row.bounds;
        for (const DialogRow& other : layout.rows) {
            const Bounds& o = other.bounds;
            // Rows that only touch do not count: a row from 10 to 32 is not beside one that starts
            // at 32.
            const bool beside = o.y < b.y + b.height && b.y < o.y + o.height;
            if (&other == &row || other.kind == RowKind::Line || other.kind == RowKind::Heading || !beside
                || o.x <= b.x)
                continue;
            // A row at x 10, 160 wide, with a neighbour at x 150 shrinks to 136 and ends at 146.
            // Taking the minimum lets the nearest neighbour decide, whatever the row order.
            b.width = std::min(b.width, o.x - b.x - kGap);
        }
    }
}

juce::String RangeRefusal(const juce::String& name, double value, const NumberRange& range)
{
    // Comes before the range test because comparisons with NaN are false, so NaN would pass as in
    // range.
    if (!std::isfinite(value))
        return "\"" + name + "\" holds no number.";
    if (value < range.minimum || value > range.maximum)
        return "\"" + name + "\" is out of range: " + juce::String(value) + " (allowed " +
               juce::String(range.minimum) + " to " + juce::String(range.maximum) + ").";
    return {};
}

juce::String ImportDialogModel::Refusal() const
{
    for (const DialogRow& row : layout.rows) {
        if (row.kind != RowKind::Number)
            continue;
        // The first refused field in layout order is the one reported.
        const juce::String refusal = RangeRefusal(row.name, GetNumber(row.id), row.range);
        if (refusal.isNotEmpty())
            return refusal;
    }
    return RecordRefusal();
}

} // namespace ImportDialogs
