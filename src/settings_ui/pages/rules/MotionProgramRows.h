#pragma once
// The numeric rows of the motion and program-option pages as plain data: the
// field of the settings record a row edits, the range its field takes (in
// the units it shows), how a stored value is shown (lengths in inches with
// units 1, angles kept in radians shown in degrees) and the floor a stored
// value is raised to. The pages build their sliders from these rows and
// store every edit through Store, so what a row shows and stores is decided
// here and tested without a display.
#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/FieldRange.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace MotionProgramRows {

using Range = SettingsFieldRange;

enum class Conversion {
    None,   // counts, times, speeds of rotary axes and the spindle, degrees
    Length, // millimetres stored; inches shown when units is 1
    Angle,  // radians stored; degrees shown
};

inline constexpr double kNoFloor = -std::numeric_limits<double>::infinity();

struct SliderRow {
    const char* caption; // English caption (the last part of its translation key); "" for none
    Range range;
    Conversion conversion;
    double floor = kNoFloor; // a stored value below it becomes it
    // The field: a double, or an int that takes the value with its fraction dropped.
    double& (*real)(SettingsData&) = nullptr;
    int32_t& (*integer)(SettingsData&) = nullptr;
    // The unit label: "in" or "mm" first when lengthUnitText, then unitText.
    bool lengthUnitText = false;
    const char* unitText = "";
};

// units 1 shows inches; anything else millimetres.
bool IsInch(const SettingsData& settings);

// The stored value as a double (an int field converted).
double StoredValue(const SliderRow& row, const SettingsData& settings);
// A stored value in the row's display units (unclamped).
double ToShown(const SliderRow& row, double stored, bool inch);
// What the row shows for the copy: the converted value limited to the
// range; a value that is no number shows the default (the minimum when the
// default is none).
double ShownValue(const SliderRow& row, const SettingsData& settings);
// A shown value limited to the row's range (NaN stays NaN).
double ClampShown(const SliderRow& row, double shown);
// Stores a shown value: limited to the range, converted back, raised to the
// floor, into the field (fraction dropped for an int). A value that is no
// number stores nothing: false.
bool Store(const SliderRow& row, SettingsData& settings, double shown);
// The least value the row's field itself takes: the range's minimum moved
// down onto the interval's grid from 0. The field snaps to its interval
// counted from its minimum, so a minimum off the grid (0.001 with an
// interval of 0.01) would turn every typed value into one off the grid
// (100 into 100.001); Store still limits to the range's minimum.
double FieldMinimum(const SliderRow& row);
// The default the field's tooltip gives, in the unit the row shows: a
// length's default (in millimetres) divided by 25.4 in inch mode.
double FieldDefault(const SliderRow& row, bool inch);
// The unit label of the row.
juce::String UnitLabel(const SliderRow& row, bool inch);
// "in" or "mm".
juce::String LengthUnitText(bool inch);

} // namespace MotionProgramRows
