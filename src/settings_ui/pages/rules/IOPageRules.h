#pragma once
// What the control and input/output pages (Input/Output, Control, Jogging,
// Spindle, Coolant, I2C/TX/Enc/RC) do with their values, apart from pixels:
// the ranges of their numeric fields, what a field shows for a stored value
// and what is stored for a value it reports, the toggles, and the output pin
// choices. The pages only move values between these rules and their widgets.
//
// A stored value the field cannot show (beyond its range, NaN, infinite) is
// shown clamped, NaN as the field's default; it stays in the copy until the
// field is edited. What a field reports is stored clamped to the field's
// range, into an int field as the nearest integer (halves to the even
// neighbour); a NaN is never stored.
#include "settings/SettingsData.h"
#include "settings_ui/pages/rules/FieldRange.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace IOPageRules {

using FieldRange = SettingsFieldRange;

// Stored -> shown: clamped into the range; NaN gives the default.
double ShownValue(const FieldRange& range, double stored);
// Reported -> stored: clamped into the range (nothing for NaN).
std::optional<double> StoredReal(const FieldRange& range, double reported);
// As StoredReal, then the nearest integer, halves to the even neighbour.
std::optional<int32_t> StoredWhole(const FieldRange& range, double reported);

// The field's tooltip: "Default: " and the default with the decimals its
// interval shows, then a blank and the unit when there is one.
juce::String DefaultTooltip(const FieldRange& range, const juce::String& unit);

// A numeric field bound to one int or one double of the record.
struct WholeField {
    const char* caption; // English, after the page's tree path
    FieldRange range;
    int32_t SettingsData::*field;
    const char* unit; // shown as written; empty for none
};
struct RealField {
    const char* caption;
    FieldRange range;
    double SettingsData::*field;
    const char* unit;
};

double Shown(const WholeField& row, const SettingsData& copy);
double Shown(const RealField& row, const SettingsData& copy);
// Stores what the field reported; false (nothing changed) for NaN.
bool Store(const WholeField& row, SettingsData& copy, double reported);
bool Store(const RealField& row, SettingsData& copy, double reported);

// How a toggle reads its stored value: on only for exactly 1, or for
// anything but 0.
enum class OnWhen { One, NotZero };
constexpr bool ToggleShown(int32_t stored, OnWhen rule)
{
    return rule == OnWhen::One ? stored == 1 : stored != 0;
}
constexpr int32_t ToggleStored(bool on) { return on ? 1 : 0; }

// The items of an output pin choice: "---" with id 10, then each pin p as
// its number with id p + 10.
struct PinItem {
    juce::String text; // shown as written
    int id;
};
inline constexpr int kNoPinId = 10;
// "---", "1" .. "8".
const std::vector<PinItem>& OutputPinItems();
// "---", "1", "2", "6": the outputs that can carry the spindle speed signal.
const std::vector<PinItem>& SpeedPinItems();
// The id a choice selects for a stored pin: pin + 10 when an item has it,
// else 0 (no item selected).
int PinChoiceId(const std::vector<PinItem>& items, int32_t storedPin);
// The pin stored for a chosen id: id - 10, 0 for "---" (10) and below.
constexpr int32_t PinFromChoice(int id) { return id <= kNoPinId ? 0 : id - kNoPinId; }

// ---- Input/Output: the Invert flag of every digital line ----

enum class LineGroup { Input, Output, Limit, Jog };
struct LineGroupInfo {
    LineGroup group;
    int count;
    const char* caption; // English, after "Set/Input//Output/"
};
// Inputs (8), outputs (8), limit inputs (9), jog inputs (11), in page order.
const std::vector<LineGroupInfo>& LineGroups();
// The row caption after the translated group caption: " 1:" .. " 8:" for
// jog rows 0 to 7, " SHIFT:", " ALT1:", " ALT2:" for 8 to 10, and the row
// number for the other groups.
juce::String LineCaptionSuffix(LineGroup group, int index);
// The group's flag array in the record (null for an index outside it).
int32_t* LineFlag(SettingsData& copy, LineGroup group, int index);
const int32_t* LineFlag(const SettingsData& copy, LineGroup group, int index);

} // namespace IOPageRules
