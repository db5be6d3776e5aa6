/*
 * Converts axis and motion values between the settings record's units and the display unit, and
 * supplies the matching ranges and unit texts. On the way out a stored value is converted and then
 * clamped into the shown range; on the way back the shown value is clamped first and then
 * converted. Ranges are therefore in display units, and the same inch choice has to go into the
 * range and the conversion. The axis variants derive that choice from axis and units through
 * InInches, which keeps rotary axes unconverted.
 */
#include "settings_ui/pages/rules/AxisValueRules.h"

#include "core/AxisVector.h"

#include <algorithm>
#include <cmath>

namespace AxisValueRules {

namespace {

constexpr double kSecondsPerMinute = 60.0;

const juce::String& Degree()
{
    // Given as UTF-8 bytes through fromUTF8, because juce::String's plain char constructor expects
    // ASCII.
    static const juce::String text = juce::String::fromUTF8("\xc2\xb0");
    return text;
}

const juce::String& PerSecondSquared()
{
    static const juce::String text = juce::String::fromUTF8("/s\xc2\xb2");
    return text;
}

juce::String LengthText(int units)
{
    return units == 1 ? "in" : "mm";
}

juce::String UnitWith(Quantity quantity, const juce::String& length)
{
    switch (quantity) {
    case Quantity::StepsPerUnit:
        return "st/" + length;
    case Quantity::Speed:
        return length + "/min";
    case Quantity::Acceleration:
        return length + PerSecondSquared();
    case Quantity::Backlash:
    case Quantity::Bound:
        break;
    }
    return length;
}

// Range of the per-axis fields before the default is put in the shown unit.
FieldRange BaseAxisRange(Quantity quantity)
{
    // The last value, the default, is only a placeholder here; AxisRange overwrites it.
    switch (quantity) {
    case Quantity::StepsPerUnit:
        return {1e-5, 2e7, 1e-5, 1, 1000, 0};
    case Quantity::Speed:
        return {0, 1000000, 0.01, 1, 1000, 0};
    case Quantity::Acceleration:
        return {0, 1e8, 0.01, 1, 1000, 0};
    case Quantity::Backlash:
        return {0, 10, 0.00001, 0.01, 5, 0};
    case Quantity::Bound:
        break;
    }
    return {-1000000, 1000000, 0.0001, 1, 1000, 0};
}

} // namespace

bool IsRotaryAxis(int axis)
{
    return axis >= 3 && axis <= 5;
}

bool InInches(int axis, int units)
{
    return units == 1 && !IsRotaryAxis(axis);
}

double StoredDefault(Quantity quantity)
{
    switch (quantity) {
    case Quantity::StepsPerUnit:
        return 100;
    case Quantity::Speed:
        return 40;
    case Quantity::Acceleration:
        return 25;
    case Quantity::Backlash:
    case Quantity::Bound:
        break;
    }
    return 0;
}

double ShownFromStored(Quantity quantity, double stored, bool inch)
{
    switch (quantity) {
    case Quantity::StepsPerUnit:
        // Steps per unit is a count per length, so it converts the opposite way to a length: 100
        // steps per mm is 2540 steps per inch.
        return inch ? stored * kMmPerInch : stored;
    case Quantity::Speed:
        // A stored 40 mm per second shows as 2400 mm/min, or about 94.49 in/min.
        return inch ? (stored / kMmPerInch) * kSecondsPerMinute : stored * kSecondsPerMinute;
    case Quantity::Acceleration:
    case Quantity::Backlash:
    case Quantity::Bound:
        break;
    }
    return inch ? stored / kMmPerInch : stored;
}

double StoredFromShown(Quantity quantity, double shown, bool inch)
{
    switch (quantity) {
    case Quantity::StepsPerUnit:
        return inch ? shown / kMmPerInch : shown;
    case Quantity::Speed:
        return inch ? (shown * kMmPerInch) / kSecondsPerMinute : shown / kSecondsPerMinute;
    case Quantity::Acceleration:
    case Quantity::Backlash:
    case Quantity::Bound:
        break;
    }
    return inch ? shown * kMmPerInch : shown;
}

FieldRange AxisRange(Quantity quantity, int axis, int units)
{
    FieldRange range = BaseAxisRange(quantity);
    // With units 1 the steps default of 100 becomes 2540 for axis 0 but stays 100 for rotary axis
    // 3.
    range.defaultValue = ShownFromStored(quantity, StoredDefault(quantity), InInches(axis, units));
    return range;
}

FieldRange MotionRange(Quantity quantity, int units)
{
    // Differs from the per-axis ranges in its fifth value, 10000 instead of 1000; a quantity other
    // than Speed gets the acceleration limits.
    FieldRange range = quantity == Quantity::Speed ? FieldRange{0, 1000000, 0.01, 1, 10000, 0}
                                                   : FieldRange{0, 1e8, 0.01, 1, 10000, 0};
    range.defaultValue = ShownFromStored(quantity, StoredDefault(quantity), units == 1);
    return range;
}

double ShowValue(const FieldRange& range, Quantity quantity, double stored, bool inch)
{
    const double shown = ShownFromStored(quantity, stored, inch);
    // NaN is caught first, since std::clamp would hand it through unchanged; an infinity ends up
    // at a range end.
    if (std::isnan(shown))
        return std::clamp(range.defaultValue, range.min, range.max);
    return std::clamp(shown, range.min, range.max);
}

std::optional<double> StoreValue(const FieldRange& range, Quantity quantity, double shown, bool inch)
{
    if (std::isnan(shown))
        return std::nullopt;
    // Clamping has to precede conversion because the range is in shown units: a backlash of 20 in
    // is cut to 10 and stored as 254 mm.
    return StoredFromShown(quantity, std::clamp(shown, range.min, range.max), inch);
}

double ShowAxisValue(Quantity quantity, double stored, int axis, int units)
{
    return ShowValue(AxisRange(quantity, axis, units), quantity, stored, InInches(axis, units));
}

std::optional<double> StoreAxisValue(Quantity quantity, double shown, int axis, int units)
{
    return StoreValue(AxisRange(quantity, axis, units), quantity, shown, InInches(axis, units));
}

juce::String UnitText(Quantity quantity, int axis, int units)
{
    return UnitWith(quantity, IsRotaryAxis(axis) ? Degree() : LengthText(units));
}

juce::String MotionUnitText(Quantity quantity, int units)
{
    return UnitWith(quantity, LengthText(units));
}

juce::String AxisRowCaption(const juce::String& translatedKey, int axis)
{
    return translatedKey + " " + juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis))) + ":";
}

} // namespace AxisValueRules
