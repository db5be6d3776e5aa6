#pragma once
// The General page's fixed choices and limits.
#include <juce_core/juce_core.h>

#include <vector>

namespace GeneralPageRules {

struct MachineType {
    const char* text; // shown as written
    int id;           // stored in machineType
};
const std::vector<MachineType>& MachineTypes();

// Field limits: the record's lengths less the terminator.
inline constexpr int kDescriptionMax = 259;
inline constexpr int kNotesMax = 1039;
inline constexpr int kPasswordMax = 31;

// U+2022, what the password field shows for every character.
inline constexpr juce::juce_wchar kPasswordBullet = 0x2022;

} // namespace GeneralPageRules
