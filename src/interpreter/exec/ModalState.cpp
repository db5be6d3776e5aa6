/*
 * Resets the modal record to its defaults in two passes, a wipe of the whole object and then field
 * by field, with units, feed, spindle speed and path tolerances read from the global settings.
 */
#include "interpreter/exec/ModalState.h"

#include "settings/SettingsData.h"

#include <algorithm>
#include <cstring>

namespace Interpreter {

namespace {

// Value-initialised, every component 0.0, rather than zeroed by a call: every
// call and return of a sub initialises a frame's saved state.
constexpr AxisVector ZeroVector()
{
    return AxisVector{};
}

} // namespace

void ModalState::Init()
{
    // Zero first so that padding and every field not named below are 0.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    const SettingsData& settings = theSettings;

    // Any non-zero setting counts as inch, so 2 or -1 is stored as 1.
    units = settings.units != 0 ? 1 : 0;
    plane = 0;
    distanceMode = 0;
    arcDistanceMode = 1;
    rotaryDistanceMode = 0;
    polarMode = 0;
    cycleReturnMode = 0;
    feedMode = 0;
    feedPerMinute = settings.speedFeed;
    feedInverseTime = 0.0;
    feedPerRevolution = 0.0;
    spindleMode = 0;
    spindleSpeed = settings.speedSpindle;
    surfaceSpeed = 0.0;
    // NaN means no limit; the 0 left by the wipe would read as a limit of 0.
    maxSpindleSpeed = kAxisUnset;
    selectedTool = 0;
    currentTool = 0;
    selectedToolDiameter = 0.0;
    selectedToolOffsets = ZeroVector();
    currentToolDiameter = 0.0;
    currentToolOffsets = ZeroVector();
    spindle = 0;
    mist = 0;
    flood = 0;
    outputs = 0;
    for (int i = 0; i < kOutputCount; ++i) {
        outputPinOn[i] = false;
        outputPwmFrequency[i] = 0.0;
        outputPwmDuty[i] = 0.0;
    }
    feedOverrideEnabled = 1;
    spindleOverrideEnabled = 1;
    pauseEnabled = 1;
    thcEnabled = 1;
    transformationEnabled = 1;
    warpEnabled = 1;
    customScriptsEnabled = 1;
    // Systems count from 1, so the wiped 0 would be out of range. The offsets and rotation below
    // are zeroed, not looked up for system 1.
    coordinateSystem = 1;
    coordinateSystemOffsets = ZeroVector();
    coordinateSystemRotation = 0.0;
    workOffsets = ZeroVector();
    toolOffsets = ZeroVector();
    latheDiameterMode = 0;
    axisOffsets = ZeroVector();
    scaleCentre.Zero();
    // Factors must be 1 for no scaling, as a 0 is a set value and not an unset one.
    scaleFactors.SetOne();
    rotationCentre.Zero();
    rotationAngle = 0.0;
    cutterCompensation = 0;
    cutterCompensationDiameter = 0.0;
    pathMode = 0;
    const double* blend = settings.motionBlendTolerance;
    // One tolerance serves all axes: 0.01, 0.05 and 0.02 give 0.05.
    blendTolerance = std::max(blend[0], std::max(blend[1], blend[2]));
    mergeTolerance = settings.motionCAMTolerance;
    home1 = ZeroVector();
    home2 = ZeroVector();
    // Needed after the wipe, since 0 is the code of G0.
    motionMode = kMotionModeNone;
}

} // namespace Interpreter
