#pragma once
// The vocabulary of "Settings.settings": one table row per record field (or
// per special key), giving the key, its type, where its value lives in
// SettingsData, its default and its range. LoadSettings, SaveSettings, the
// clamping and the tests are all driven by this one table.
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

enum class SettingType : uint8_t
{
    Integer,     // int32, limited to the range when it has one
    Flag,        // int32, stored as 1 when the value read is > 0, else 0
    Real,        // double, limited to the range when it has one
    Text,        // UTF-16 field, cut to textLimit code units
    Colour,      // ARGB int32, written "0x" + lower-case hex
    Kinematics,  // motionKinematics: the field holds the id, the key the kind's name
    RecentFiles, // fileRecentCount and fileRecent0..n-1: theRecentFiles, not the record
    SaveStamps,  // applicatonStart, applicatonEnd and version: written only
};

struct SettingKey
{
    const char* name;  // the key, or the stem of an array's keys
    SettingType type;
    uint32_t offset;   // byte offset of the field (its first element) in SettingsData
    uint16_t count;    // 0 for a single value, else the number of array elements
    uint16_t textLimit; // Text: the most UTF-16 units kept
    uint16_t textCapacity; // Text: units of the field, terminating zero included
    double defaultValue;
    const double* perIndexDefaults; // non-null where array elements differ in default
    bool hasRange;
    double minValue;
    double maxValue;
    bool writeOnly;    // derived fields: written to the file, never read from it
    uint8_t interleave; // consecutive rows with the same non-zero mark expand index by index

    double DefaultAt(int index) const
    {
        return perIndexDefaults != nullptr ? perIndexDefaults[index] : defaultValue;
    }
};

// One key of the file: a row and, for arrays, the element index.
struct SettingEntry
{
    juce::String key;
    const SettingKey* row;
    int index;   // element index, 0 for single values

    double Default() const { return row->DefaultAt(index); }
    void* Field(SettingsData& s) const;
    const void* Field(const SettingsData& s) const;
};

// Every row, in the order in which the keys are read and written.
const std::vector<SettingKey>& SettingKeys();

// The rows expanded into single keys (arrays become stem + index), in file order.
const std::vector<SettingEntry>& SettingEntries();

// The entry of a key, or null when the key has no record field.
const SettingEntry* FindSettingEntry(const juce::String& key);
