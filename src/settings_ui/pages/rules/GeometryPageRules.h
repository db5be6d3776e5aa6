#pragma once
// The Geometry settings page as data: the view's rotation (degrees shown,
// radians stored) and mirror about X, Y and Z, and for each axis group XYZ,
// ABC and UVW its axes drawn, its origin and its orientation (degrees shown,
// radians stored), the link between the groups, and the four presets that
// fill all of it at once.
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

#include <array>

namespace GeometryPageRules {

using UserInterfacePageRules::FieldRange;

inline constexpr int kGroups = 3; // XYZ, ABC, UVW: axes 3g, 3g + 1, 3g + 2

inline constexpr FieldRange kRotationRange{-360, 360, 1, 1, 180, 0};
inline constexpr FieldRange kOriginRange{-1000000, 1000000, 1, 10, 500, 0};
inline constexpr FieldRange kOrientationRange{-360, 360, 1, 1, 180, 0};

double ToDegrees(double radians);
double ToRadians(double degrees);

// The view's rotation and mirror about axis 0, 1 or 2 (X, Y, Z).
double ShownRotation(const SettingsData& copy, int axis);
bool StoreRotation(SettingsData& copy, int axis, double degrees); // false: not finite
bool Mirrored(const SettingsData& copy, int axis);                 // scale below 0
void StoreMirror(SettingsData& copy, int axis, bool on);          // scale -1 or 1

// Component k (X, Y, Z) of group g's origin and orientation.
double ShownOrigin(const SettingsData& copy, int group, int k);
bool StoreOrigin(SettingsData& copy, int group, int k, double value);
double ShownOrientation(const SettingsData& copy, int group, int k);
bool StoreOrientation(SettingsData& copy, int group, int k, double degrees);

bool AxisEnabled(const SettingsData& copy, int group, int k); // not 0
void StoreAxisEnabled(SettingsData& copy, int group, int k, bool on);
bool Linked(const SettingsData& copy);                          // displayAxisLink not 0

// Group heading and its axis letters.
const char* GroupName(int group);    // "XYZ", "ABC", "UVW"
juce::String AxisLetter(int group, int k);

struct Preset {
    const char* key; // translation key of its name
    int id;          // 1 to 4
    std::array<double, 3> rotationDegrees;
    std::array<bool, 3> mirror;
    int link;
    std::array<int, 9> enabled;
    std::array<double, 9> origin;
    std::array<double, 9> orientationDegrees;
};
const std::array<Preset, 4>& Presets();
// Null for an id that names no preset.
const Preset* PresetOf(int id);
// Writes every value of the preset into the copy (angles in radians).
void ApplyPreset(SettingsData& copy, const Preset& preset);

} // namespace GeometryPageRules
