#pragma once
// The position panels' rules: display units, the limit colour of an axis,
// what a typed coordinate runs, and which panel each row of a tab shows.
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

namespace PanelRules {

// Kinds of position panel.
inline constexpr int kPositionWork = 1, kPositionMachine = 2, kPositionMotors = 3, kPositionGCode = 4;

inline constexpr uint32_t kLimitLowColour = 0xffff0000;  // at or below the negative limit
inline constexpr uint32_t kLimitHighColour = 0xffdc143c; // at or above the positive limit

// v in display units: divided by 25.4 with units 1 for X Y Z U V W, never
// for A B C.
double DisplayAxisValue(double millimetres, int axis, int units);
// The other way, for typed values.
double AxisValueFromDisplay(double shown, int axis, int units);

// The title colour of a panel whose marker value is p within n..x: red at or
// below n, crimson at or above x, else textColour; no limits when n == x.
uint32_t LimitColour(double p, double n, double x, uint32_t textColour);

struct AxisValueCommand {
    int32_t axis = 0;
    double value = 0.0; // millimetres or degrees
};

// A typed coordinate for axis: read (expression or leading number),
// converted to millimetres, cut to four decimals; nothing when the text
// does not evaluate.
std::optional<AxisValueCommand> PositionFromEditor(const juce::String& text, int axis, int units, bool withEval);

// The simulated position shown and its marker range are program positions:
// the preview's points carry the display origin, which is taken off here.
double ProgramPosition(float pointCoordinate, double displayOrigin);

struct PositionRow {
    int axis = -1; // -1: an empty row
};
// The rows a tab shows: the first rows entries of the axis order.
std::array<PositionRow, 9> PositionRows(int rows, const std::array<int, 9>& order);

// Whether the limit marker is drawn, and where (x of its left edge).
std::optional<float> MarkerX(double value, double minimum, double maximum, int width);

} // namespace PanelRules
