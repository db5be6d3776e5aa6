/*
 * Holds the arithmetic behind the position panels, without touching any component or global state.
 * Values are converted on the way to the display and back from typed text, and limits are tested
 * with small tolerances. Row and marker helpers turn settings and ranges into layout figures.
 */
#include "panels/position/rules/PositionRules.h"

#include "panels/base/rules/EditorFilter.h"

#include <algorithm>
#include <cmath>

namespace PanelRules {

namespace {

bool IsLinear(int axis)
{
    return (axis >= 0 && axis <= 2) || (axis >= 6 && axis <= 8);
}

} // namespace

double DisplayAxisValue(double millimetres, int axis, int units)
{
    return units == 1 && IsLinear(axis) ? millimetres / 25.4 : millimetres;
}

double AxisValueFromDisplay(double shown, int axis, int units)
{
    return units == 1 && IsLinear(axis) ? shown * 25.4 : shown;
}

uint32_t LimitColour(double p, double n, double x, uint32_t textColour)
{
    // Equal limits mean none are set; without this test an axis at 0 with limits 0 and 0 would
    // turn red.
    if (n == x)
        return textColour;
    if (p <= n + 1e-11)
        return kLimitLowColour;
    if (p >= x - 1e-11)
        return kLimitHighColour;
    return textColour;
}

std::optional<AxisValueCommand> PositionFromEditor(const juce::String& text, int axis, int units, bool withEval)
{
    const std::optional<double> typed = ReadEditorValue(text, withEval);
    if (!typed)
        return std::nullopt;
    return AxisValueCommand{axis, CutToFourDecimals(AxisValueFromDisplay(*typed, axis, units))};
}

double ProgramPosition(float pointCoordinate, double displayOrigin)
{
    return static_cast<double>(pointCoordinate) - (std::isfinite(displayOrigin) ? displayOrigin : 0.0);
}

std::array<PositionRow, 9> PositionRows(int rows, const std::array<int, 9>& order)
{
    std::array<PositionRow, 9> result{};
    for (int i = 0; i < std::clamp(rows, 0, 9); ++i) {
        const int a = order[static_cast<size_t>(i)];
        // Entries outside 0..8 become empty rows.
        result[static_cast<size_t>(i)].axis = a >= 0 && a <= 8 ? a : -1;
    }
    return result;
}

std::optional<float> MarkerX(double value, double minimum, double maximum, int width)
{
    // Written as a negation so that NaN limits are rejected too.
    if (!(maximum > minimum + 0.0001) || !std::isfinite(value))
        return std::nullopt;
    // Value 50 in 0..100 at width 203 gives 100; values beyond the range are not clamped.
    const float p = static_cast<float>((value - minimum) / (maximum - minimum)) * static_cast<float>(width - 3);
    if (!std::isfinite(p))
        return std::nullopt;
    return p;
}

} // namespace PanelRules
