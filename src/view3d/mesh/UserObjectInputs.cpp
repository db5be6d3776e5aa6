/*
 * Copies the display switch and the profile folder out of the global settings into a value of its
 * own.
 */
#include "view3d/mesh/UserObjectInputs.h"

#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

namespace Mesh {

UserObjectInputs UserObjectInputs::FromSettings()
{
    UserObjectInputs in;
    in.show = theSettings.displayObjects != 0;
    // The two texts are joined as they stand, with no separator added.
    const juce::String folder = GetSettingText(theSettings.profilesFolder) + GetSettingText(theSettings.profileName);
    if (juce::File::isAbsolutePath(folder))
        in.profileFolder = folder.toStdString();
    return in;
}

} // namespace Mesh
