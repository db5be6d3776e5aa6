#pragma once
// The rules of the numeric value field: its range with snapping and
// clamping, the decimals its interval shows, the text of a value, reading
// typed text, and what the wheel, a drag and the layout do. Plain C++ so
// that all of it is tested without a display.
#include "kit/look/rules/LookMetrics.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

struct SliderRange {
    double min = 0;
    double max = 10;
    double interval = 0; // snapping grid from min; 0 = none
    double step = 1;     // one button click or wheel notch
    double span = 0;     // value change of a full drag of kSliderDragPixels
    double defaultValue = std::numeric_limits<double>::quiet_NaN(); // NaN = none
    int decimals = 7;    // digits after the point; 0 or less shows an integer

    // Dragging and the wheel act only on a range with max above min.
    bool Movable() const { return max > min; }
};

inline constexpr int kSliderDragPixels = 250;

namespace SliderRules {

// Sets a new range; false (and the default not taken either) when min, max,
// interval, step and span all equal the stored ones. A step of 0 takes the
// interval, a span of 0 the width of the range. A min or max that is not
// finite leaves the range as it was (false); an interval that is negative
// or not finite counts as 0, a step or span that is not finite as 0.
bool ApplyRange(SliderRange& range, double min, double max, double interval, double step, double span,
                double defaultValue);

// 7 for no interval; else 7 less the trailing decimal zeros of the interval
// times 10^7 rounded (1 gives 0, 0.5 gives 1, 0.01 gives 2, 10 gives -1).
int DecimalsForInterval(double interval);

// Snapped to the interval grid from min, then clamped: at or below min, or
// in a range with min >= max, min; else at most max. NaN stays NaN (callers
// ignore it).
double Constrain(const SliderRange& range, double value);

// Fixed notation with exactly decimals digits after a '.' point, whatever
// the locale; decimals <= 0 gives the value rounded to an integer (halves to
// even). A text that shows only zeros carries no minus sign.
juce::String FormatValue(double value, int decimals);

// The number in typed text; nothing when the text holds none.
//  - With expressions: ',' read as '.', then evaluated with E, PI and the
//    built-in functions. An expression without a digit or a name, one that
//    reads a name nobody defined, or one whose value is not finite does not
//    count and falls through.
//  - Otherwise: leading blanks and '+' signs skipped, then the first run of
//    "0123456789.,-" read as a decimal number (',' as '.'); the text must
//    begin with such a number.
std::optional<double> ReadText(const juce::String& text, bool expressions);

// The wheel's increment: Shift 10 steps, else Ctrl a tenth of a step, else
// Alt one interval, else one step.
double WheelIncrement(const SliderRange& range, bool shift, bool ctrl, bool alt);
// -1, 0 or 1 from a wheel event: the larger of the horizontal (leftward is
// up) and vertical movement, turned round for a reversed wheel.
int WheelDirection(float deltaX, float deltaY, bool reversed);

// The value a vertical drag of deltaUp pixels (upward positive) gives from
// the value at mouse-down, clamped to the range.
double DragValue(const SliderRange& range, double valueOnMouseDown, float deltaUp);
// Whether a press at startY has become a drag at y (more than 4 pixels, and
// the framework saw the mouse move while pressed).
bool DragStarted(float startY, float y, bool movedSincePress);

// The field's own layout: the value box, and the "+" and "-" buttons in a
// column of min(w, 40) at the right, stacked, or side by side ("-" left)
// when the field is too low for that.
struct FieldLayout {
    KitRect box, plus, minus;
    bool sideBySide = false;
};
FieldLayout Layout(int w, int h);

} // namespace SliderRules
