/*
 * Formats a version string and a firmware number as dotted dates by cutting their digits at fixed
 * positions.
 */
#include "kit/windows/rules/SplashTexts.h"

namespace SplashTexts {

juce::String SoftwareLine(const juce::String& version)
{
    juce::StringArray parts;
    parts.addTokens(version, ".", {});
    // The cuts below rely on these lengths; parts after the third are ignored.
    if (parts.size() >= 3 && parts[1].length() == 2 && parts[2].length() == 4 && parts[1].containsOnly("0123456789")
        && parts[2].containsOnly("0123456789"))
        return "SW: 20" + parts[1] + "." + parts[2].substring(0, 2) + "." + parts[2].substring(2);
    return "SW: " + version;
}

juce::String HardwareLine(int controllerType, int firmwareVersion)
{
    if (controllerType < 2 || firmwareVersion < 1)
        return "HW: ---";
    const juce::String digits(firmwareVersion);
    // substring stops at the end of the text, so 201806 gives "HW: 2018.06.".
    return "HW: " + digits.substring(0, 4) + "." + digits.substring(4, 6) + "." + digits.substring(6, 8);
}

} // namespace SplashTexts
