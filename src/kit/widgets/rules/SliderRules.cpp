/*
 * Turns typed text, wheel turns and drags into numbers for a field, and numbers back into text.
 * The functions keep no state of their own: ApplyRange fills a SliderRange that the caller owns
 * and passes to the others. Only Constrain snaps to the interval grid, so a number from ReadText
 * or DragValue can still lie between two grid points.
 */
#include "kit/widgets/rules/SliderRules.h"

#include "core/ExprEval.h"
#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace SliderRules {

namespace {

double FiniteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Unknown names read as 0 in the expression engine; a field must not take
// a typo for a number, so the resolver only notes that one was read.
bool NoteUnknownName(void* userData, const std::string&, double*)
{
    *static_cast<bool*>(userData) = true;
    return false;
}

// A digit, or a letter of a constant or function name: without either the
// engine would still read "." as 0.
bool MayHoldANumber(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isLetterOrDigit(*p))
            return true;
    return false;
}

std::optional<double> EvaluateFieldExpression(const juce::String& text)
{
    if (!MayHoldANumber(text))
        return std::nullopt;
    bool readUnknownName = false;
    ExprEval::ValueList values;
    ExprEval::FunctionList functions;
    ExprEval::Expression expression;
    try {
        values.AddDefaultValues();
        values.resolver = &NoteUnknownName;
        values.resolverUserData = &readUnknownName;
        functions.AddDefaultFunctions();
        expression.SetValueList(&values);
        expression.SetFunctionList(&functions);
        expression.Parse(text.toStdString());
        // A name noted during Parse ends the attempt before anything is evaluated; ReadText then
        // tries the leading number instead.
        if (readUnknownName)
            return std::nullopt;
        const double value = expression.Evaluate();
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    } catch (const ExprEval::Exception&) {
        return std::nullopt;
    }
}

std::optional<double> ReadLeadingNumber(const juce::String& text)
{
    juce::String rest = text.trimStart();
    while (rest.startsWithChar('+'))
        rest = rest.substring(1).trimStart();
    // "12,5 mm" leaves the run "12.5"; the blank ends it, so the unit is ignored.
    const juce::String run = rest.initialSectionContainingOnly("0123456789.,-").replaceCharacter(',', '.');
    // This copy has to outlive the conversion, because end points into its buffer and is compared
    // with its start below.
    const std::string bytes = run.toStdString();
    const char* end = nullptr;
    const double value = StrToDouble(bytes.c_str(), &end);
    if (end == bytes.c_str() || std::isnan(value))
        return std::nullopt;
    return value;
}

} // namespace

int DecimalsForInterval(double interval)
{
    if (!(interval != 0.0) || !std::isfinite(interval))
        return 7;
    // Rounding removes the binary noise of the interval before zeros are counted: 0.01 becomes
    // 100000, which has five trailing zeros, and 7 - 5 gives 2 decimals.
    double n = std::round(std::fabs(interval * 10000000.0));
    int zeros = 0;
    // Past 30 zeros the display is an integer either way.
    while (n >= 10.0 && zeros < 30 && std::fmod(n, 10.0) == 0.0) {
        n /= 10.0;
        ++zeros;
    }
    return 7 - zeros;
}

bool ApplyRange(SliderRange& range, double min, double max, double interval, double step, double span,
                double defaultValue)
{
    if (!std::isfinite(min) || !std::isfinite(max))
        return false;
    if (!std::isfinite(interval) || interval < 0.0)
        interval = 0.0;
    step = FiniteOrZero(step);
    span = FiniteOrZero(span);
    if (min == range.min && max == range.max && interval == range.interval && step == range.step
        && span == range.span)
        return false;

    // A min above max is stored as it is; Constrain then answers min for every number, and Movable
    // is false.
    range.min = min;
    range.max = max;
    range.interval = interval;
    // With min 0, max 10, interval 0.5 and both step and span given as 0, step becomes 0.5 and
    // span 10.
    range.step = step == 0.0 ? interval : step;
    range.span = span == 0.0 ? max - min : span;
    range.defaultValue = defaultValue;
    range.decimals = DecimalsForInterval(interval);
    return true;
}

double Constrain(const SliderRange& range, double value)
{
    if (std::isnan(value))
        return value;
    if (range.interval > 0.0) {
        // The grid starts at min, not at 0, and a tie goes upward. With min -100 and interval 0.5,
        // the value 3.3 lies 206.6 intervals above min, rounds to 207 and gives 3.5.
        const double snapped = range.min + range.interval * std::floor((value - range.min) / range.interval + 0.5);
        if (!std::isnan(snapped))
            value = snapped;
    }
    if (value <= range.min || range.min >= range.max)
        return range.min;
    // Clamping has to follow snapping, since the nearest grid point can lie beyond max: from 0 to
    // 1 by 0.625, the value 1 snaps to 1.25 and is brought back to 1.
    return std::min(value, range.max);
}

juce::String FormatValue(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    char buffer[kNumberTextSize + 16];
    std::to_chars_result written;
    if (decimals <= 0)
        written = std::to_chars(buffer, buffer + sizeof buffer, std::nearbyint(value), std::chars_format::fixed, 0);
    else
        written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                std::min(decimals, 17));
    if (written.ec != std::errc())
        return {};
    juce::String text(buffer, static_cast<size_t>(written.ptr - buffer));
    // The sign is judged on the finished text because rounding decides whether only zeros remain:
    // -0.04 with one decimal prints as "-0.0" and becomes "0.0".
    if (text.startsWithChar('-') && text.substring(1).containsOnly("0."))
        text = text.substring(1);
    return text;
}

std::optional<double> ReadText(const juce::String& text, bool expressions)
{
    if (expressions) {
        if (const std::optional<double> value = EvaluateFieldExpression(text.replaceCharacter(',', '.')))
            return value;
    }
    return ReadLeadingNumber(text);
}

double WheelIncrement(const SliderRange& range, bool shift, bool ctrl, bool alt)
{
    if (shift)
        return range.step * 10.0;
    if (ctrl)
        return range.step / 10.0;
    if (alt)
        return range.interval;
    return range.step;
}

int WheelDirection(float deltaX, float deltaY, bool reversed)
{
    // Movement of equal size on both axes counts as vertical. Deltas of -3 across and 1 up give an
    // amount of 3, so the direction is 1, or -1 for a reversed wheel.
    const float amount = (reversed ? -1.0f : 1.0f) * (std::fabs(deltaX) > std::fabs(deltaY) ? -deltaX : deltaY);
    if (amount > 0.0f)
        return 1;
    if (amount < 0.0f)
        return -1;
    return 0;
}

double DragValue(const SliderRange& range, double valueOnMouseDown, float deltaUp)
{
    // The change is measured from the value at mouse-down, so rounding does not add up over a
    // drag. With a span of 10, 50 pixels upward are a fifth of the full drag and add 2.
    const double value = valueOnMouseDown + static_cast<double>(deltaUp) / kSliderDragPixels * range.span;
    if (std::isnan(value))
        return range.min;
    // std::clamp needs a lower bound that is not above the upper one, so a range with max below
    // min is narrowed to min alone.
    return std::clamp(value, range.min, std::max(range.min, range.max));
}

bool DragStarted(float startY, float y, bool movedSincePress)
{
    return std::fabs(startY - y) > 4.0f && movedSincePress;
}

FieldLayout Layout(int w, int h)
{
    FieldLayout out;
    w = std::max(w, 0);
    h = std::max(h, 0);
    const int b = std::min(w, 40);
    out.box = {0, 0, w - b, h};
    const int x = w - b + 2;
    const int width = std::max(0, b - 4);
    // At the full column of 40 pixels the buttons go side by side below a height of 36. A field of
    // 100 by 20 gets a box 60 wide, "-" at x 62 and "+" at x 80, each 18 wide.
    out.sideBySide = h < b - 4;
    if (out.sideBySide) {
        // The second button takes the remainder, so an odd width leaves no uncovered pixel; the
        // stacked case does the same with the height.
        const int half = width / 2;
        out.minus = {x, 0, half, h};
        out.plus = {x + half, 0, width - half, h};
    } else {
        const int half = h / 2;
        out.plus = {x, 0, width, half};
        out.minus = {x, half, width, h - half};
    }
    return out;
}

} // namespace SliderRules
