/*
 * Translates stored motor settings into choice-box ids or field values and back. Axis and
 * limit-switch choices share one NumberChoice mapping, set up by two constants, while the step
 * width and driver current are clamped in both directions. The item lists are built separately, so
 * their ids and counts must agree with those constants.
 */
#include "settings_ui/pages/rules/MotorChoiceRules.h"

#include "core/AxisVector.h"

#include <algorithm>
#include <cmath>

namespace MotorChoiceRules {

namespace {

// A choice of "---" or one of the whole numbers lowest..highest, each with
// the id offset + value.
struct NumberChoice {
    int32_t lowest;
    int32_t highest;
    int offset;
    int noneId;
    // What is stored for "---": -1 for an axis, since 0 is a real axis, and 0 for a limit input.
    int32_t noneValue;

    int IdOf(int32_t value) const
    {
        if (value < lowest)
            return noneId;
        // 0 matches no item, so a value that is too high is not mistaken for "---".
        return value <= highest ? offset + value : 0;
    }
    int32_t ValueOf(int id) const
    {
        // Widened to 64 bits so that subtracting the offset from a very low id cannot overflow.
        const int64_t value = int64_t(id) - offset;
        // For the axis choice, id 12 gives 2, id 1 gives -9 and so -1, and id 30 is capped to 8.
        return value >= lowest ? static_cast<int32_t>(std::min<int64_t>(value, highest)) : noneValue;
    }
};

constexpr NumberChoice kOutputAxis{0, 8, kFirstAxisId, kNoAxisId, -1};
constexpr NumberChoice kLimitInput{1, 9, kFirstInputId, kNoInputId, 0};

} // namespace

std::vector<Item> OutputAxisItems()
{
    std::vector<Item> items{{"---", kNoAxisId}};
    // These nine axes must match the range 0 to 8 of kOutputAxis.
    for (int axis = 0; axis < 9; ++axis)
        items.push_back({juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis))),
                         kFirstAxisId + axis});
    return items;
}

int OutputAxisId(int32_t outputOrder)
{
    return kOutputAxis.IdOf(outputOrder);
}

int32_t OutputOrderFromId(int id)
{
    return kOutputAxis.ValueOf(id);
}

double StepWidthShown(int32_t stored)
{
    return std::clamp(stored, kStepWidthMin, kStepWidthMax);
}

std::optional<int32_t> StepWidthFromValue(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    // Clamping comes before the cast because converting an infinite or huge double to int32_t is
    // undefined.
    const double clamped = std::clamp(value, double(kStepWidthMin), double(kStepWidthMax));
    // With the default rounding mode 12.5 becomes 12 and 13.5 becomes 14.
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
    return kLimitInput.IdOf(pin);
}

int32_t LimitPinFromId(int id)
{
    return kLimitInput.ValueOf(id);
}

bool IsDriverModel(int32_t primaryDevice)
{
    // Only the low 16 bits name the model: 0x00010034 also matches, as 0x34 is 52. The unsigned
    // cast keeps the mask well defined for negative values.
    return (static_cast<uint32_t>(primaryDevice) & 0xFFFFu) == kDriverModel;
}

std::vector<Item> MicrosteppingItems()
{
    return {{"1/1", 1}, {"1/2", 2}, {"1/4", 3}, {"1/8", 4}, {"1/16", 5}, {"1/32", 6}};
}

double CurrentShown(double stored)
{
    // Clamping would let NaN through, so it is replaced first.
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
