/*
 * Moves the Geometry page's values between the settings copy and the fields that show them.
 * Reading converts stored radians to degrees and then clamps; writing refuses a bad index or a
 * non-finite number, clamps in degrees and then converts back. Origins take the same path without
 * the conversion. Presets come from a fixed table and overwrite the same fields in one go. The
 * per-axis arrays hold nine entries, three for each group.
 */
#include "settings_ui/pages/rules/GeometryPageRules.h"

#include <cmath>

namespace GeometryPageRules {

namespace {

constexpr double kPi = 3.141592653589793;

// Both for the copy and for a const copy.
template <typename Settings>
auto& RotationKey(Settings& copy, int axis)
{
    // An axis other than 0 or 1 lands on Z, so the index has to be checked before the call.
    return axis == 0 ? copy.displayCameraRotationX : axis == 1 ? copy.displayCameraRotationY
                                                               : copy.displayCameraRotationZ;
}

template <typename Settings>
auto& ScaleKey(Settings& copy, int axis)
{
    return axis == 0 ? copy.displayCameraScaleX : axis == 1 ? copy.displayCameraScaleY : copy.displayCameraScaleZ;
}

bool IsComponent(int index) { return index >= 0 && index < 3; }
// Group and component are tested separately because the combined index can hide a mistake: group 0
// with k 5 gives 3 * 0 + 5 = 5, a valid slot that belongs to group 1.
bool IsGroupComponent(int group, int k) { return IsComponent(group) && IsComponent(k); }

} // namespace

double ToDegrees(double radians) { return radians * 180 / kPi; }
double ToRadians(double degrees) { return degrees / 180 * kPi; }

double ShownRotation(const SettingsData& copy, int axis)
{
    if (!IsComponent(axis))
        return 0;
    // The range is in degrees, so the conversion comes before the clamp. The copy keeps its stored
    // angle.
    return UserInterfacePageRules::ClampShown(kRotationRange, ToDegrees(RotationKey(copy, axis)));
}

bool StoreRotation(SettingsData& copy, int axis, double degrees)
{
    if (!IsComponent(axis) || !std::isfinite(degrees))
        return false;
    RotationKey(copy, axis) = ToRadians(UserInterfacePageRules::ClampShown(kRotationRange, degrees));
    return true;
}

bool Mirrored(const SettingsData& copy, int axis)
{
    return IsComponent(axis) && ScaleKey(copy, axis) < 0;
}

void StoreMirror(SettingsData& copy, int axis, bool on)
{
    // Only the sign carries the mirror, and the size of the old scale is lost: a stored -2.5
    // becomes -1 when on and 1 when off.
    if (IsComponent(axis))
        ScaleKey(copy, axis) = on ? -1 : 1;
}

double ShownOrigin(const SettingsData& copy, int group, int k)
{
    if (!IsGroupComponent(group, k))
        return 0;
    return UserInterfacePageRules::ClampShown(kOriginRange, copy.displayAxisOrigin[3 * group + k]);
}

bool StoreOrigin(SettingsData& copy, int group, int k, double value)
{
    if (!IsGroupComponent(group, k) || !std::isfinite(value))
        return false;
    copy.displayAxisOrigin[3 * group + k] = UserInterfacePageRules::ClampShown(kOriginRange, value);
    return true;
}

double ShownOrientation(const SettingsData& copy, int group, int k)
{
    if (!IsGroupComponent(group, k))
        return 0;
    return UserInterfacePageRules::ClampShown(kOrientationRange,
                                              ToDegrees(copy.displayAxisOrientation[3 * group + k]));
}

bool StoreOrientation(SettingsData& copy, int group, int k, double degrees)
{
    if (!IsGroupComponent(group, k) || !std::isfinite(degrees))
        return false;
    copy.displayAxisOrientation[3 * group + k] =
        ToRadians(UserInterfacePageRules::ClampShown(kOrientationRange, degrees));
    return true;
}

bool AxisEnabled(const SettingsData& copy, int group, int k)
{
    return IsGroupComponent(group, k) && copy.displayAxisEnabled[3 * group + k] != 0;
}

void StoreAxisEnabled(SettingsData& copy, int group, int k, bool on)
{
    if (IsGroupComponent(group, k))
        copy.displayAxisEnabled[3 * group + k] = on ? 1 : 0;
}

bool Linked(const SettingsData& copy) { return copy.displayAxisLink != 0; }

const char* GroupName(int group)
{
    static const char* const names[kGroups] = {"XYZ", "ABC", "UVW"};
    return IsComponent(group) ? names[group] : "";
}

juce::String AxisLetter(int group, int k)
{
    static const char* const letters[kGroups] = {"XYZ", "ABC", "UVW"};
    return IsGroupComponent(group, k) ? juce::String::charToString(letters[group][k]) : juce::String();
}

const std::array<Preset, 4>& Presets()
{
    // The nine-value lists run XYZ, ABC, UVW, and an empty list means nine zeros. In the last
    // preset the origin's 300 at index 2 is the Z of group XYZ, the -300 at index 8 is the Z of
    // group UVW, and the orientation's 180 at index 7 is the Y of group UVW.
    static const std::array<Preset, 4> presets = {{
        {"Set/User Interface:Geometry/Normal", 1, {0, 0, 0}, {false, false, false}, 0,
         {1, 1, 1, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"Set/User Interface:Geometry/Mirror", 2, {0, 0, 0}, {true, true, false}, 0,
         {1, 1, 1, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"Set/User Interface:Geometry/Lathe", 3, {90, 180, 90}, {false, false, false}, 0,
         {1, 0, 1, 0, 0, 0, 0, 0, 0}, {}, {0, 90, 0, 0, 0, 0, 0, 0, 0}},
        {"Set/User Interface:Geometry/Foam Cutter", 4, {0, 0, 0}, {false, false, false}, 1,
         {1, 1, 0, 0, 0, 0, 1, 1, 0}, {0, 0, 300, 0, 0, 0, 0, 0, -300}, {0, 0, 0, 0, 0, 0, 0, 180, 0}},
    }};
    return presets;
}

const Preset* PresetOf(int id)
{
    for (const Preset& preset : Presets())
        if (preset.id == id)
            return &preset;
    return nullptr;
}

void ApplyPreset(SettingsData& copy, const Preset& preset)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Preset angles are written without a clamp, so table entries must stay within the field
        // ranges. Lathe's 90, 180, 90 is stored as about 1.571, 3.142, 1.571.
        RotationKey(copy, axis) = ToRadians(preset.rotationDegrees[static_cast<size_t>(axis)]);
        StoreMirror(copy, axis, preset.mirror[static_cast<size_t>(axis)]);
    }
    copy.displayAxisLink = preset.link;
    for (size_t i = 0; i < 9; ++i) {
        copy.displayAxisEnabled[i] = preset.enabled[i];
        copy.displayAxisOrigin[i] = preset.origin[i];
        copy.displayAxisOrientation[i] = ToRadians(preset.orientationDegrees[i]);
    }
}

} // namespace GeometryPageRules
