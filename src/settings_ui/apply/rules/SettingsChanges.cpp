/*
 * Compares two settings records field by field to tell how much has to be rebuilt, and derives the
 * window title from one record. SceneChanged stops at the first difference; a kinematics change is
 * reported separately, so a caller that rebuilds the scene for it must combine the two results.
 */
#include "settings_ui/apply/rules/SettingsChanges.h"

#include "core/Product.h"

namespace SettingsChanges {

namespace {

// N is deduced from both arrays, so two of different length do not compile.
template <typename T, size_t N>
bool Differs(const T (&a)[N], const T (&b)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (!(a[i] == b[i]))
            return true;
    return false;
}

} // namespace

bool SceneChanged(const SettingsData& a, const SettingsData& b)
{
    // Pointers to members let one loop read the same field from both records; a new int32_t
    // setting that the scene draws must be added here or its change goes unnoticed.
    const int32_t SettingsData::*colours[] = {
        &SettingsData::color3DBack,          &SettingsData::color3DAxes,        &SettingsData::color3DGrid,
        &SettingsData::color3DLimits,        &SettingsData::color3DExtents,     &SettingsData::color3DExtentsFeed,
        &SettingsData::color3DPositionPos,   &SettingsData::color3DPositionSim, &SettingsData::color3DPositionG28,
        &SettingsData::color3DPositionG30,   &SettingsData::color3DWire,        &SettingsData::color3DWireSkin,
        &SettingsData::color3DToolpathHistory, &SettingsData::displayNumberOfPosRows,
    };
    for (const auto field : colours)
        if (a.*field != b.*field)
            return true;
    const double SettingsData::*reals[] = {
        &SettingsData::displayCameraRotationX, &SettingsData::displayCameraRotationY,
        &SettingsData::displayCameraRotationZ, &SettingsData::displayCameraScaleX,
        &SettingsData::displayCameraScaleY,    &SettingsData::displayCameraScaleZ,
        &SettingsData::displayHandleSize,
    };
    // A NaN in either record counts as a change each time, even when both hold it, while 0.0 and
    // -0.0 count as the same.
    for (const auto field : reals)
        if (!(a.*field == b.*field))
            return true;
    return Differs(a.displayAxisOrder, b.displayAxisOrder) || Differs(a.displayAxisEnabled, b.displayAxisEnabled)
           || Differs(a.displayAxisOrigin, b.displayAxisOrigin)
           || Differs(a.displayAxisOrientation, b.displayAxisOrientation)
           || Differs(a.motionLimitNeg, b.motionLimitNeg) || Differs(a.motionLimitPos, b.motionLimitPos);
}

bool KinematicsChanged(const SettingsData& before, const SettingsData& after)
{
    return before.motionKinematics != after.motionKinematics;
}

juce::String WindowTitle(const SettingsData& settings)
{
    juce::String title = GetSettingText(settings.description);
    if (title.isEmpty())
        title = Product::kName;
    return title;
}

} // namespace SettingsChanges
