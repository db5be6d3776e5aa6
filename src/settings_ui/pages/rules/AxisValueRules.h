#pragma once
// The numbers of the per-axis motor pages (steps per unit, speed,
// acceleration, backlash, the motor limits and the motion range) and of the
// Motion page: how a stored value is shown and how a shown one is stored,
// the field's range and its unit text.
//
// The record keeps millimetres (per millimetre for steps, per second for
// speeds) whatever the display unit; with units 1 a linear axis (X Y Z U V
// W) is shown in inches. The rotary axes A, B and C are degrees and never
// converted. Speeds are shown per minute. The ranges bound the shown value
// and are the same in both unit modes; the default a field offers is the
// record's default expressed in the unit the field shows.
#include "settings_ui/pages/rules/FieldRange.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace AxisValueRules {

inline constexpr double kMmPerInch = 25.4;
inline constexpr int kAxisCount = 9;

enum class Quantity {
    StepsPerUnit, // motorStepsPerUnit
    Speed,        // motorMaxSpeed, motionMaxSpeed
    Acceleration, // motorMaxAcceleration, motorMaxDeceleration, motionMaxAcceleration/Deceleration
    Backlash,     // motorBacklash
    Bound,        // motorLimitNeg/Pos, motionLimitNeg/Pos
};

using FieldRange = SettingsFieldRange;

// Axes 3, 4 and 5 (A, B, C).
bool IsRotaryAxis(int axis);
// Whether a value of the axis is converted: a linear axis with units 1.
bool InInches(int axis, int units);

// The record's default of the quantity (per second for speeds).
double StoredDefault(Quantity quantity);

// The bare conversions, inch or not.
double ShownFromStored(Quantity quantity, double stored, bool inch);
double StoredFromShown(Quantity quantity, double shown, bool inch);

// The field of a per-axis page for axis in the unit mode.
FieldRange AxisRange(Quantity quantity, int axis, int units);
// The fields of the Motion page (overall values, linear).
FieldRange MotionRange(Quantity quantity, int units);

// The shown value within range of a stored one: converted, a stored NaN
// shows the default, anything beyond the range its end.
double ShowValue(const FieldRange& range, Quantity quantity, double stored, bool inch);
// What an edited shown value stores: the shown value clamped into range,
// converted back; nothing for NaN.
std::optional<double> StoreValue(const FieldRange& range, Quantity quantity, double shown, bool inch);

// Convenience for axis fields.
double ShowAxisValue(Quantity quantity, double stored, int axis, int units);
std::optional<double> StoreAxisValue(Quantity quantity, double shown, int axis, int units);

// The unit text of a field: "st/mm", "st/in", "st/°"; "mm/min", "in/min",
// "°/min"; "mm/s²", "in/s²", "°/s²"; "mm", "in", "°".
juce::String UnitText(Quantity quantity, int axis, int units);
// The Motion page's unit texts (never degrees).
juce::String MotionUnitText(Quantity quantity, int units);

// "Set/Motors/Motor" style row caption: the translated key, a blank, the
// axis letter and ":".
juce::String AxisRowCaption(const juce::String& translatedKey, int axis);

} // namespace AxisValueRules
