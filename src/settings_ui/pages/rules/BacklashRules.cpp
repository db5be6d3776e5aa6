/*
 * Keeps backlash, compensation mode and simulator offsets in one settings copy consistent with
 * each other. OnOpen and SetBacklash rescan the axes and set the mode to 0 once none has backlash,
 * while SetBacklash also carries an engaged simulator offset along. The two report handlers take a
 * valid option that was switched on and then clear the offsets.
 */
#include "settings_ui/pages/rules/BacklashRules.h"

#include <cmath>

namespace BacklashRules {

namespace {

void ClearSimulatorOffsets(SettingsData& copy)
{
    for (double& offset : copy.simBacklash)
        offset = 0;
}

} // namespace

bool HasBacklash(double backlash)
{
    return !(backlash == 0);
}

bool AnyAxisHasBacklash(const SettingsData& copy)
{
    for (double backlash : copy.motorBacklash)
        if (HasBacklash(backlash))
            return true;
    return false;
}

bool OnOpen(SettingsData& copy)
{
    const bool any = AnyAxisHasBacklash(copy);
    if (!any)
        copy.motorBacklashType = 0;
    return any;
}

double StepLimited(double backlash, double stepsPerUnit)
{
    // At 400 steps per unit a backlash of 100 would need 40000 steps, so it becomes 80. Zero steps
    // per unit with a finite backlash stays under the limit and never reaches the division.
    if (stepsPerUnit * backlash > kMaxSteps)
        return kMaxSteps / stepsPerUnit;
    return backlash;
}

BacklashEdit SetBacklash(SettingsData& copy, int axis, double backlash)
{
    BacklashEdit edit{};
    if (axis < 0 || axis > 8 || !std::isfinite(backlash)) {
        edit.stored = axis >= 0 && axis <= 8 ? copy.motorBacklash[axis] : 0;
        edit.modeEnabled = AnyAxisHasBacklash(copy);
        return edit;
    }
    const double limited = StepLimited(backlash, copy.motorStepsPerUnit[axis]);
    edit.limited = limited != backlash;
    copy.motorBacklash[axis] = limited;
    edit.stored = limited;
    // Scans after the new value is stored, so clearing the last axis with backlash switches the
    // mode off in the same edit.
    edit.modeEnabled = AnyAxisHasBacklash(copy);
    if (!edit.modeEnabled) {
        copy.motorBacklashType = 0;
        edit.modeForcedOff = true;
    }
    copy.simBacklash[axis] = copy.simBacklash[axis] > kEngagedOffset ? limited : 0;
    return edit;
}

void OnModeReport(SettingsData& copy, int index, bool on)
{
    if (on && index >= 0 && index <= 2)
        copy.motorBacklashType = index;
    ClearSimulatorOffsets(copy);
}

void OnSimulationReport(SettingsData& copy, int index, bool on)
{
    if (on && (index == 0 || index == 1))
        copy.simBacklashEnabled = index;
    ClearSimulatorOffsets(copy);
}

} // namespace BacklashRules
