/*
 * Converts between the values kept in the settings record and the numbers the sliders show.
 * Reading goes from StoredValue through ToShown to ClampShown; Store runs the other way, limiting
 * first, then converting back and applying the floor. Range limits therefore count in shown units
 * and floors in stored units, and NaN marks a value that is missing throughout.
 */
#include "settings_ui/pages/rules/MotionProgramRows.h"

#include "dialogs/transform/rules/DisplayUnits.h"

#include <algorithm>
#include <cmath>

namespace MotionProgramRows {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

bool IsInch(const SettingsData& settings)
{
    return settings.units == 1;
}

double StoredValue(const SliderRow& row, const SettingsData& settings)
{
    // The accessors take a mutable record because Store writes through them too; here the
    // reference they return is only read.
    SettingsData& fields = const_cast<SettingsData&>(settings); // the accessors only name the field
    if (row.real != nullptr)
        return row.real(fields);
    if (row.integer != nullptr)
        return static_cast<double>(row.integer(fields));
    // A row without a field yields NaN, which ShownValue turns into the default or the minimum.
    return std::numeric_limits<double>::quiet_NaN();
}

double ToShown(const SliderRow& row, double stored, bool inch)
{
    switch (row.conversion) {
    case Conversion::Length:
        return DisplayUnits::ToDisplay(stored, inch);
    case Conversion::Angle:
        return stored * 180.0 / kPi;
    case Conversion::None:
        break;
    }
    return stored;
}

double ClampShown(const SliderRow& row, double shown)
{
    // Returning NaN explicitly keeps the result independent of the argument order of min and max.
    if (std::isnan(shown))
        return shown;
    return std::min(std::max(shown, row.range.min), row.range.max);
}

double ShownValue(const SliderRow& row, const SettingsData& settings)
{
    const double shown = ToShown(row, StoredValue(row, settings), IsInch(settings));
    // NaN survives the conversion, so testing once here covers both a row without a field and a
    // stored NaN.
    if (std::isnan(shown))
        return std::isfinite(row.range.defaultValue) ? ClampShown(row, row.range.defaultValue) : row.range.min;
    return ClampShown(row, shown);
}

bool Store(const SliderRow& row, SettingsData& settings, double shown)
{
    if (std::isnan(shown))
        return false;
    // Limiting must precede the conversion: with a maximum of 100 in inch mode, 150 becomes 100 in
    // and is stored as 2540 mm.
    const double limited = ClampShown(row, shown);
    double stored = limited;
    switch (row.conversion) {
    case Conversion::Length:
        stored = DisplayUnits::FromDisplay(limited, IsInch(settings));
        break;
    case Conversion::Angle:
        stored = limited / 180.0 * kPi;
        break;
    case Conversion::None:
        break;
    }
    // Applied after the conversion because the floor is in the stored unit; kNoFloor is minus
    // infinity and changes nothing.
    stored = std::max(stored, row.floor);
    if (row.real != nullptr) {
        row.real(settings) = stored;
        return true;
    }
    if (row.integer != nullptr) {
        // The ranges of int rows lie well inside int32_t.
        row.integer(settings) = static_cast<int32_t>(std::trunc(stored));
        return true;
    }
    return false;
}

double FieldMinimum(const SliderRow& row)
{
    const double interval = row.range.interval;
    // Written as a negation so that a NaN interval is caught as well as zero and negative ones,
    // before the division.
    if (!(interval > 0))
        return row.range.min;
    const double steps = row.range.min / interval;
    const double nearest = std::round(steps);
    // Decimal intervals are not exact in binary, so a minimum on the grid can divide to just under
    // a whole number; floor would then move it a full step down.
    if (std::fabs(steps - nearest) < 1e-9)
        return row.range.min;
    // For 0.001 with interval 0.01, steps is 0.1 and the result 0. Floor also moves negatives
    // down: -0.015 gives -0.02.
    return std::floor(steps) * interval;
}

double FieldDefault(const SliderRow& row, bool inch)
{
    if (row.conversion != Conversion::Length)
        return row.range.defaultValue;
    return DisplayUnits::ToDisplay(row.range.defaultValue, inch);
}

juce::String LengthUnitText(bool inch)
{
    return inch ? "in" : "mm";
}

juce::String UnitLabel(const SliderRow& row, bool inch)
{
    // The two parts join without a space, as in "in" + "/min". The unit text is decoded as UTF-8
    // because the degree sign takes two bytes.
    return (row.lengthUnitText ? LengthUnitText(inch) : juce::String()) + juce::String::fromUTF8(row.unitText);
}

} // namespace MotionProgramRows
