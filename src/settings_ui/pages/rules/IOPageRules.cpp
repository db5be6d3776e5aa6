/*
 * Converts between stored settings and what the control and input/output pages show. The Shown and
 * Store overloads reach a setting through the member pointer in its row and leave clamping, NaN
 * handling and rounding to the range functions. Pin choices are lists of ids offset by 10, which
 * leaves 0 free to mean no selection. Invert flags are reached through a checked pointer into the
 * group's array.
 */
#include "settings_ui/pages/rules/IOPageRules.h"

#include "kit/widgets/rules/SliderRules.h"

#include <algorithm>
#include <cmath>

namespace IOPageRules {

namespace {

double Clamped(const FieldRange& range, double value)
{
    // std::clamp is undefined when the upper bound lies below the lower, so a reversed range
    // collapses to its min. A NaN would pass through unchanged, which is why both callers test for
    // it first.
    return std::clamp(value, range.min, std::max(range.min, range.max));
}

std::vector<PinItem> PinItems(std::initializer_list<int> pins)
{
    std::vector<PinItem> items{{"---", kNoPinId}};
    for (int pin : pins)
        items.push_back({juce::String(pin), pin + kNoPinId});
    return items;
}

} // namespace

double ShownValue(const FieldRange& range, double stored)
{
    return std::isnan(stored) ? range.defaultValue : Clamped(range, stored);
}

std::optional<double> StoredReal(const FieldRange& range, double reported)
{
    if (std::isnan(reported))
        return std::nullopt;
    return Clamped(range, reported);
}

std::optional<int32_t> StoredWhole(const FieldRange& range, double reported)
{
    const std::optional<double> value = StoredReal(range, reported);
    if (!value)
        return std::nullopt;
    // The ranges of these fields lie well inside int32; the clamp keeps the
    // conversion defined whatever a table says.
    const double whole = std::clamp(std::nearbyint(*value), -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(whole);
}

juce::String DefaultTooltip(const FieldRange& range, const juce::String& unit)
{
    juce::String text = "Default: "
                        + SliderRules::FormatValue(range.defaultValue,
                                                   SliderRules::DecimalsForInterval(range.interval));
    return unit.isEmpty() ? text : text + " " + unit;
}

double Shown(const WholeField& row, const SettingsData& copy)
{
    return ShownValue(row.range, static_cast<double>(copy.*row.field));
}

double Shown(const RealField& row, const SettingsData& copy)
{
    return ShownValue(row.range, copy.*row.field);
}

bool Store(const WholeField& row, SettingsData& copy, double reported)
{
    const std::optional<int32_t> value = StoredWhole(row.range, reported);
    if (value)
        copy.*row.field = *value;
    return value.has_value();
}

bool Store(const RealField& row, SettingsData& copy, double reported)
{
    const std::optional<double> value = StoredReal(row.range, reported);
    if (value)
        copy.*row.field = *value;
    return value.has_value();
}

const std::vector<PinItem>& OutputPinItems()
{
    static const std::vector<PinItem> items = PinItems({1, 2, 3, 4, 5, 6, 7, 8});
    return items;
}

const std::vector<PinItem>& SpeedPinItems()
{
    static const std::vector<PinItem> items = PinItems({1, 2, 6});
    return items;
}

int PinChoiceId(const std::vector<PinItem>& items, int32_t storedPin)
{
    // Bounding the pin first keeps the addition below from overflowing on a damaged setting.
    if (storedPin < 0 || storedPin > 1000)
        return 0;
    // Stored pin 0 gives id 10, the "---" item. Pin 4 gives 14, which the output list has but the
    // speed list lacks, so there the answer is 0.
    const int id = storedPin + kNoPinId;
    for (const PinItem& item : items)
        if (item.id == id)
            return id;
    return 0;
}

const std::vector<LineGroupInfo>& LineGroups()
{
    // The counts must match the index limits in LineFlag, or rows at the end of a group would get
    // a null flag.
    static const std::vector<LineGroupInfo> groups{
        {LineGroup::Input, 8, "Input Pin"},
        {LineGroup::Output, 8, "Output Pin"},
        {LineGroup::Limit, 9, "Limit Pin"},
        {LineGroup::Jog, 11, "Jog Pin"},
    };
    return groups;
}

juce::String LineCaptionSuffix(LineGroup group, int index)
{
    // The last three jog rows are modifiers: index 8 takes entry 0, " SHIFT:", while index 7 still
    // reads " 8:".
    if (group == LineGroup::Jog && index >= 8) {
        static const char* const kModifiers[3] = {" SHIFT:", " ALT1:", " ALT2:"};
        return index < 11 ? kModifiers[index - 8] : "";
    }
    return " " + juce::String(index + 1) + ":";
}

const int32_t* LineFlag(const SettingsData& copy, LineGroup group, int index)
{
    switch (group) {
        case LineGroup::Input:
            return index >= 0 && index < 8 ? &copy.ioInputInvert[index] : nullptr;
        case LineGroup::Output:
            return index >= 0 && index < 8 ? &copy.ioOutputInvert[index] : nullptr;
        case LineGroup::Limit:
            return index >= 0 && index < 9 ? &copy.ioLimitInvert[index] : nullptr;
        case LineGroup::Jog:
            return index >= 0 && index < 11 ? &copy.ioJogInvert[index] : nullptr;
    }
    return nullptr;
}

int32_t* LineFlag(SettingsData& copy, LineGroup group, int index)
{
    // The cast to const selects the other overload; without it this function would call itself.
    // Removing const from the result is valid because the caller's copy is not const.
    return const_cast<int32_t*>(LineFlag(static_cast<const SettingsData&>(copy), group, index));
}

} // namespace IOPageRules
