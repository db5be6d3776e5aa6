#pragma once
// The choices and whole numbers of the Motors, limit switches and motor
// drivers pages: the item ids their choice boxes use for stored values and
// back, and the step-width field's whole microseconds.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace MotorChoiceRules {

struct Item {
    juce::String text; // shown as written
    int id;
};

// Motors page, the axis driving a motor output: "---" (id 1) for none, the
// axis letters with ids 10 + axis index.
inline constexpr int kNoAxisId = 1;
inline constexpr int kFirstAxisId = 10;
std::vector<Item> OutputAxisItems();
// Negative: "---"; 0..8: that axis; above 8 no item (nothing shown).
int OutputAxisId(int32_t outputOrder);
int32_t OutputOrderFromId(int id);

// The Reverse and Invert toggles show on only for 1; the enable-pin options
// for anything but 0.
inline bool ToggleShownOn(int32_t value) { return value == 1; }
inline bool OptionShownOn(int32_t value) { return value != 0; }

// The step pulse width, whole microseconds 1 to 250.
inline constexpr int kStepWidthMin = 1;
inline constexpr int kStepWidthMax = 250;
inline constexpr int kStepWidthDefault = 12;
// The value shown for a stored width (clamped into 1..250).
double StepWidthShown(int32_t stored);
// The width stored for a shown value: nearest whole number (halves to even)
// within 1..250; nothing for NaN.
std::optional<int32_t> StepWidthFromValue(double value);

// Limit switches page: "---" (id 1) for none, "1".."9" with ids 1001..1009.
inline constexpr int kNoInputId = 1;
inline constexpr int kFirstInputId = 1000;
std::vector<Item> LimitInputItems();
// 0 or negative: "---"; 1..9: that input; above 9 no item.
int LimitInputId(int32_t pin);
int32_t LimitPinFromId(int id);

// Motor drivers page: the one model whose drivers the page sets, the
// microstepping items (ids 1..6 stored as they are) and the current field.
inline constexpr int kDriverModel = 52;
bool IsDriverModel(int32_t primaryDevice);
std::vector<Item> MicrosteppingItems();
inline constexpr double kCurrentMin = 0;
inline constexpr double kCurrentMax = 2.5;
inline constexpr double kCurrentDefault = 0.5;
// The current shown for a stored one: within 0..2.5, NaN the default.
double CurrentShown(double stored);
// The current stored for a shown value: within 0..2.5; nothing for NaN.
std::optional<double> CurrentFromValue(double value);

} // namespace MotorChoiceRules
