#pragma once
// The rows of the User Interface settings page and of its Position sub-page
// as data, with what a row shows of the settings copy and what an edit
// stores in it. The numeric and choice row types are shared by the other
// pages of the user interface (Position, Geometry, Colors).
//
// Shown values are clamped into the field's range (a non-finite stored value
// shows the default), so a copy with values out of range never puts a value
// outside the field; what an edit stores is clamped into the range, and an
// edit that is not a number stores nothing.
#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/FieldRange.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace UserInterfacePageRules {

using FieldRange = SettingsFieldRange;

// min <= value <= max; NaN gives the default (and a default outside the
// range the nearest bound).
double ClampShown(const FieldRange& range, double value);

enum class Conversion {
    Integer,   // an int key, shown as it is, stored rounded to the nearest integer
    Real,      // a double key, shown and stored as it is
    Length,    // a double key in millimetres, shown in the copy's display units
    Thousands, // an int key shown in thousands (whole division), stored x 1000
    MenuSize,  // as Integer; the dialogs' menu size follows it
};

struct NumericRow {
    const char* caption; // English text after the page's path ("Display Resolution")
    Conversion conversion;
    int32_t SettingsData::*intKey;  // Integer, Thousands, MenuSize
    double SettingsData::*realKey;  // Real, Length
    FieldRange range;               // Length: in millimetres
    FieldRange inchRange;           // Length only
    const char* unit;               // fixed unit text ("" none); Length: "mm" or "in"
};

bool InchUnits(const SettingsData& copy); // units == 1
const FieldRange& RangeOf(const NumericRow& row, const SettingsData& copy);
juce::String UnitOf(const NumericRow& row, const SettingsData& copy);
double Shown(const NumericRow& row, const SettingsData& copy);
// Writes an edited value; false (nothing written) when it is not finite.
bool Store(const NumericRow& row, SettingsData& copy, double shown);

// The dialogs' menu size derived from the menu size: 4 less, at most 32.
int32_t MenuDialogSize(int32_t menuSize);

// A choice row: one exclusive radio group, independent check boxes (one key
// per option) or a single check box.
enum class ChoiceKind { Exclusive, Independent, Single };

struct ChoiceOption {
    // Translation keys of the text; with a second one the text is both
    // translations joined by "/". Empty: no text.
    const char* key;
    const char* secondKey;
    int32_t SettingsData::*key1; // Independent: this option's own key
};

struct ChoiceRow {
    const char* caption; // English text after the page's path; "" none
    bool colon;          // ":" after the translated caption
    ChoiceKind kind;
    int columnWidth;
    int preferredWidth; // 0: the page's column
    int32_t SettingsData::*key; // Exclusive, Single
    std::vector<ChoiceOption> options;
};

juce::String OptionText(const ChoiceOption& option); // translated
bool OptionOn(const ChoiceRow& row, const SettingsData& copy, int index);
// Applies a report of option index switched to on; false when it changes
// nothing (an exclusive option switched off, an index that names no option).
bool Apply(const ChoiceRow& row, SettingsData& copy, int index, bool on);

// What the page lays out, in order: a numeric row, a choice row or a
// separator, each with its index in its own list.
struct PageRow {
    enum class Kind { Numeric, Choice, Separator } kind;
    int index;
};

const std::vector<NumericRow>& NumericRows();
const std::vector<ChoiceRow>& ChoiceRows();
const std::vector<PageRow>& Rows(); // the 40 rows of the page

} // namespace UserInterfacePageRules
