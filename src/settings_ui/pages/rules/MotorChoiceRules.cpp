#include "settings_ui/pages/rules/MotorChoiceRules.h"

#include "core/AxisVector.h"

#include <algorithm>
#include <cmath>

namespace MotorChoiceRules {

std::vector<Item> OutputAxisItems()
{
    std::vector<Item> items{{"---", kNoAxisId}};
    for (int axis = 0; axis < 9; ++axis)
        items.push_back({juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis))),
                         kFirstAxisId + axis});
    return items;
}

int OutputAxisId(int32_t outputOrder)
{
    if (outputOrder < 0)
        return kNoAxisId;
    return outputOrder <= 8 ? kFirstAxisId + outputOrder : 0;
}

int32_t OutputOrderFromId(int id)
{
    if (id < kFirstAxisId)
        return -1;
    return std::min(id - kFirstAxisId, 8);
}

double StepWidthShown(int32_t stored)
{
    return std::clamp(stored, kStepWidthMin, kStepWidthMax);
}

std::optional<int32_t> StepWidthFromValue(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    const double clamped = std::clamp(value, double(kStepWidthMin), double(kStepWidthMax));
    return static_cast<int32_t>(std::nearbyint(clamped));
}

std::vector<Item> LimitInputItems()
{
    std::vector<Item> items{{"---", kNoInputId}};
    for (int input = 1; input <= 9; ++input)
        items.push_back({juce::String(input), kFirstInputId + input});
    return items;
}

int LimitInputId(int32_t pin)
{
    if (pin < 1)
        return kNoInputId;
    return pin <= 9 ? kFirstInputId + pin : 0;
}

int32_t LimitPinFromId(int id)
{
    return id > kFirstInputId ? std::min(id - kFirstInputId, 9) : 0;
}

bool IsDriverModel(int32_t primaryDevice)
{
    return (static_cast<uint32_t>(primaryDevice) & 0xFFFFu) == kDriverModel;
}

std::vector<Item> MicrosteppingItems()
{
    return {{"1/1", 1}, {"1/2", 2}, {"1/4", 3}, {"1/8", 4}, {"1/16", 5}, {"1/32", 6}};
}

double CurrentShown(double stored)
{
    if (std::isnan(stored))
        return kCurrentDefault;
    return std::clamp(stored, kCurrentMin, kCurrentMax);
}

std::optional<double> CurrentFromValue(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    return std::clamp(value, kCurrentMin, kCurrentMax);
}

} // namespace MotorChoiceRules
