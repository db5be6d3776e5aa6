#pragma once
// The texts of the splash screen and the program's name and version.
#include <juce_core/juce_core.h>

namespace SplashTexts {

inline constexpr const char* kApplicationName = "Korvander";
inline constexpr const char* kApplicationVersion = "3001.18.0917.1";

// "SW: " and the build date of a version "major.yy.mmdd.build":
// "3001.18.0917.1" gives "SW: 2018.09.17"; a version of another form gives
// "SW: " and the version itself.
juce::String SoftwareLine(const juce::String& version);

// "HW: ---" for a controller type below 2 (none, the simulator) or a firmware
// version below 1; otherwise "HW: " and the version's digits as a date,
// characters 0 to 3, ".", 4 and 5, ".", 6 and 7 (20180612 gives
// "HW: 2018.06.12"; a version of fewer digits shows what it has).
juce::String HardwareLine(int controllerType, int firmwareVersion);

// Where the product name splits between the splash's two colours.
inline constexpr int kNameSplit = 4; // "Korv" and "ander"

} // namespace SplashTexts
