#pragma once
// The run settings of a 3D view test: the defaults with every scene part
// that would draw over what the test looks at switched off (grid, limits,
// axes, extents, the gauge strip at the left edge, the trail).
#include "interpreter/Interp.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"

namespace korvtest {

inline SettingsData& PlainViewSettings()
{
    Interpreter::LoadRunSettings(juce::File());
    Interpreter::PrepareInterpreter(theInterp, juce::File());
    SettingsData& s = theSettings;
    s.displayGrid = s.displayLimits = s.displayAxesLines = s.displayAxesCenter = s.displayExtents = 0;
    s.displayGauges = 0;
    s.displayToolpathHistory = 0;
    return s;
}

} // namespace korvtest
