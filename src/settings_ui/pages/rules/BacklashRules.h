#pragma once
// What the backlash page does to the dialog's copy: each axis's backlash
// kept within 32000 motor steps, the compensation mode switched off while no
// axis has backlash, and the simulator's backlash offsets reset or moved
// when the modes or an axis's backlash change.
#include "settings/SettingsData.h"

namespace BacklashRules {

inline constexpr double kMaxSteps = 32000;
inline constexpr double kEngagedOffset = 1e-10; // a simulator offset above this is engaged

// A backlash not equal to 0 (NaN counts as backlash).
bool HasBacklash(double backlash);
bool AnyAxisHasBacklash(const SettingsData& copy);

// Opening the page: with no backlash on any axis the mode becomes 0 (so
// the copy changes merely by opening). Returns whether the mode choice is
// enabled (some axis has backlash).
bool OnOpen(SettingsData& copy);

// The backlash of an axis limited to the steps a motor may play back.
double StepLimited(double backlash, double stepsPerUnit);

struct BacklashEdit {
    double stored;     // the axis's backlash now in the copy
    bool limited;      // the step limit changed the value (the field shows it anew)
    bool modeEnabled;  // some axis has backlash
    bool modeForcedOff; // no axis has backlash any more: mode 0, "Disable" shown
};
// An edit of axis's field: stores the (already converted) backlash, limits
// it to the steps, forces the mode off when no axis has backlash, and moves
// an engaged simulator offset to the new backlash (else 0). A value that is
// not finite, or an axis outside 0..8, changes nothing.
BacklashEdit SetBacklash(SettingsData& copy, int axis, double backlash);

// A report of the mode choice (0 Disable, 1 External, 2 Internal) or of the
// simulation choice (0 Disable, 1 Enable): the option turned on is taken;
// after every report of either, all simulator offsets are 0.
void OnModeReport(SettingsData& copy, int index, bool on);
void OnSimulationReport(SettingsData& copy, int index, bool on);

} // namespace BacklashRules
