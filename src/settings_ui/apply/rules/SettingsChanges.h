#pragma once
// Which parts of the running program a new settings record touches: the 3D
// scene (its colours, camera rotation and scale, handle size, position rows
// and the axes' display and limits) and the kinematics.
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

namespace SettingsChanges {

// Reals compare exactly; a NaN never equals anything.
bool SceneChanged(const SettingsData& before, const SettingsData& after);
bool KinematicsChanged(const SettingsData& before, const SettingsData& after);

// The main window's title: the description, or "Korvander" without one.
// While the settings are not saved (a profile opened for this run only) the
// title bar itself adds "(R)" to the window's name (MyLookAndFeel).
juce::String WindowTitle(const SettingsData& settings);

} // namespace SettingsChanges
