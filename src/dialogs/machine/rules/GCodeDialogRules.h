#pragma once
// The G-code user dialog without its window: its layout, what each field
// shows first, what OK hands back, and the ends of the shared wait record.
//
// The wait record (GCodeDialogSession) is shared between the interpreter's
// thread, which waits on it, and the message thread, which shows the dialog.
// Either side may let go first: the dialog keeps its reference until its
// window has gone, so the waiting side can stop waiting at any time (its
// thread asked to exit) without freeing what the dialog still writes. The
// dialog writes only into the record (never into the interpreter), and the
// waiting side takes the values after the record's event.
#include "interpreter/reader/DialogRequest.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace GCodeDialogRules {

struct Layout {
    int width = 310;
    int firstColumnRows = 0; // R: the items in the left column
    bool twoColumns = false;
    int separatorY = 39;     // the second separator
    int buttonY = 51;        // the OK and Cancel row
};

// The layout for n items.
Layout LayoutFor(int itemCount);
// The top-left corner of item i's field.
struct Position {
    int x = 0, y = 0;
    bool operator==(const Position& other) const { return x == other.x && y == other.y; }
};
Position FieldPosition(const Layout& layout, int index);

// The field's range: the item's minimum and maximum, interval 1/10^decimals
// (decimals taken into 0 .. 7).
struct FieldRange {
    double minimum = 0, maximum = 0, interval = 1, step = 1, span = 1;
};
FieldRange RangeOf(const GCodeDialogField& field);

// The value the field shows first, before the field snaps and clamps it:
// the parameter's current value in the program's units (a length divided by
// 25.4 in inch mode, steps per length multiplied by it), else the default.
double InitialValue(const GCodeDialogField& field, bool inchUnits);
// The value that goes back into the parameter for a shown value: in
// millimetres for the unit class the parameter has (the inverse of the
// conversion above), so that an untouched OK writes back what was there.
double StoredValue(const GCodeDialogField& field, double shown, bool inchUnits);

// OK: every field's value (shown values, in field order) converted by
// StoredValue into the record, accepted set, the wait released. Does
// nothing but release when the record has no request.
void Accept(GCodeDialogSession& session, const std::vector<double>& shown);
// Cancel, the close button or a window that went away: the wait released,
// nothing written.
void Release(GCodeDialogSession& session);

} // namespace GCodeDialogRules
