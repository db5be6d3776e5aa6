#pragma once
// What the import option dialogs are, without pixels: the layout of every
// control (a table of rows with their bounds, captions, options and number
// ranges) and the model behind it, which edits one option record in place,
// keeps its dependent choices consistent and says which options are shown
// on and which controls are enabled. The dialog component only builds the
// widgets from the layout, hands every user edit to the model and shows the
// model's state again (ImportDialog.h).
//
// Controls are named by an id ("FeedSpeed", "Plane", "Extents"); a check or
// radio row holds one or more options, counted from 0. Message thread only.
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ImportDialogs {

enum class RowKind {
    Heading,  // the bold title at the top
    Label,    // a group label (plain, 16 px)
    Line,     // a horizontal line, 6 px high
    Divider,  // a vertical column divider
    Check,    // independent checks, one per option
    Radio,    // options of which one is on
    Number,   // a number field
    Extents,  // the five-point extents chooser: options 0 .. 4 stand for Extents 1 .. 5
    Note,     // a text the model gives (ImportDialogModel::Note)
    Button,   // "OK" (id "OK") or "Cancel" (id "Cancel")
};

// A control's place in the dialog, in pixels.
struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
    int Bottom() const { return y + height; }
    bool operator==(const Bounds& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

struct NumberRange {
    double minimum = 0, maximum = 0, interval = 1, step = 1, span = 1;
    double defaultValue = std::numeric_limits<double>::quiet_NaN(); // NaN: none
};

struct DialogRow {
    RowKind kind = RowKind::Line;
    juce::String id;            // the control's name; empty for lines and labels
    juce::String caption;       // shown left of the control; the text of labels, headings and buttons
    juce::StringArray options;  // Check, Radio: the option texts
    int optionWidth = 0;        // Check, Radio: the width of each option
    // Check: the model keeps its options to one choice (with the rows
    // around it), so they are drawn as choices, not as check boxes.
    bool drawnAsChoice = false;
    Bounds bounds;
    NumberRange range;          // Number
    juce::String name;          // Number: how a refusal names the field
};

struct DialogLayout {
    int width = 0;
    int contentHeight = 0; // the bottom of the button row; the dialog adds the title bar and 11
    std::vector<DialogRow> rows;

    // The row of a control; null when there is none.
    const DialogRow* Find(const juce::String& id) const;
};

// The dialog's height: the bottom of the button row, the title-bar height of
// dialog windows and 11.
int DialogHeight(const DialogLayout& layout, int titleBarHeight);

// Stacks rows down a column: each row starts where the previous one ended
// plus its gap.
class ColumnStack {
public:
    explicit ColumnStack(int top) : y(top) {}
    // The top of a row of this height; the next row starts gapAfter below it.
    int Place(int height, int gapAfter)
    {
        const int top = y;
        y += height + gapAfter;
        return top;
    }
    void Skip(int pixels) { y += pixels; }
    int Bottom() const { return y; }

private:
    int y;
};

// Builds a layout row by row.
class LayoutBuilder {
public:
    explicit LayoutBuilder(DialogLayout& target) : layout(target) {}

    void Heading(const juce::String& text, Bounds bounds);
    void Label(const juce::String& text, Bounds bounds);
    void Line(Bounds bounds);
    void Divider(int x, int top, int bottom);
    // Width: options x optionWidth.
    void Check(const juce::String& id, const juce::String& caption, juce::StringArray options, int optionWidth,
               int x, int y);
    void Radio(const juce::String& id, const juce::String& caption, juce::StringArray options, int optionWidth,
               int x, int y);
    // A check row whose options the model keeps to one choice: drawn as
    // choices (DialogRow::drawnAsChoice).
    void Choice(const juce::String& id, const juce::String& caption, juce::StringArray options, int optionWidth,
                int x, int y);
    // name: how a refusal names the field (empty: the caption without its ':').
    void Number(const juce::String& id, const juce::String& caption, NumberRange range, Bounds bounds,
                const juce::String& name = {});
    void Extents(const juce::String& id, const juce::String& caption, int x, int y);
    void Note(const juce::String& id, Bounds bounds);
    // The closing line, the "Enable Scripts" check and the OK and Cancel
    // buttons below the longest column (columnsBottom), and the dividers
    // from columnsTop to 6 px above it; last, the option rows are kept
    // apart (KeepOptionRowsApart).
    void Closing(int lineX, int lineWidth, int columnsTop, int columnsBottom, const std::vector<int>& dividerXs,
                 int okX, int cancelX);

private:
    DialogLayout& layout;
};

// Narrows every check and radio row so that it ends a few pixels before the
// next control or divider on its line: an option row wider than its place
// would lie under the control beside it (added later, that one takes the
// clicks meant for the option).
void KeepOptionRowsApart(DialogLayout& layout);

// The model behind one dialog: the option record it edits and the state of
// its controls.
class ImportDialogModel {
public:
    virtual ~ImportDialogModel() = default;

    const DialogLayout& Layout() const { return layout; }

    // The option shown on.
    virtual bool IsOn(const juce::String& id, int option) const = 0;
    // Whether the control takes input.
    virtual bool IsEnabled(const juce::String& id) const { return true; }
    // The value a number field shows (the record's).
    virtual double GetNumber(const juce::String& id) const = 0;
    // A user edit: an option clicked (state: on after the click) or a number
    // changed. Edits of controls the model does not know are ignored.
    virtual void OptionChanged(const juce::String& id, int option, bool state) = 0;
    virtual void NumberChanged(const juce::String& id, double value) = 0;
    // The text of a Note row; empty: nothing shown.
    virtual juce::String Note(const juce::String& id) const { return {}; }

    // Why OK is refused, naming the field: a number outside its field's
    // range or not finite, or a record value its settings cannot hold.
    // Empty when OK may close the dialog.
    juce::String Refusal() const;

protected:
    // The record's own check (settings ranges); empty when it passes.
    virtual juce::String RecordRefusal() const = 0;

    DialogLayout layout;
};

// The refusal text for a field value outside its range.
juce::String RangeRefusal(const juce::String& name, double value, const NumberRange& range);

} // namespace ImportDialogs
