/*
 * Converts and stores the Jogging page's values. The jog step is kept and limited in millimetres
 * whatever unit is shown, so inches exist only at the field. Storing the potentiometer centre also
 * refreshes its two derived constants. Mode values share one range and are picked by a checked
 * mode index.
 */
#include "settings_ui/pages/rules/JoggingPageRules.h"

#include "dialogs/transform/rules/DisplayUnits.h"
#include "settings/SettingsIO.h"

#include <cmath>

namespace JoggingPageRules {

namespace {

constexpr double kStepMin = 0.001; // mm: the floor of a stored step
constexpr double kStepMax = 25.0;  // mm: the settings loader's ceiling
constexpr double kStepDefault = 0.1;

const FieldRange kStepMillimetres{kStepMin, kStepMax, 0.001, 1.0, kStepMax, kStepDefault};

} // namespace

const IOPageRules::WholeField kTimeout{"Timeout", {1000, 30000, 1, 1000, 30000, 5000}, &SettingsData::jogTimeout,
                                       "ms"};
const IOPageRules::WholeField kPotCenter{"PotCenter", {1, 1023, 1, 1, 1023, 167}, &SettingsData::jogPotCenter, ""};
const IOPageRules::WholeField kMpgPPR{"PPR", {0, 6000, 1, 1, 6000, 100}, &SettingsData::ioMPGPPR, ""};
const FieldRange kModeValueRange{0, 25, 0.001, 0.001, 25, 0};

FieldRange StepRange(bool inch)
{
    if (!inch)
        return kStepMillimetres;
    using DisplayUnits::ToDisplay;
    // Only the lengths are converted: 25 mm becomes about 0.984 in and the 0.1 mm default about
    // 0.0039 in. The 0.0001 in minimum is 0.00254 mm, above the stored floor.
    return {0.0001, ToDisplay(kStepMax, true), 0.0001, ToDisplay(1.0, true), ToDisplay(kStepMax, true),
            ToDisplay(kStepDefault, true)};
}

double ShownStep(double storedMillimetres, bool inch)
{
    const double millimetres = IOPageRules::ShownValue(kStepMillimetres, storedMillimetres);
    return DisplayUnits::ToDisplay(millimetres, inch);
}

std::optional<double> StoredStep(double shown, bool inch)
{
    // The clamp follows the conversion because its limits are millimetres: 1 in entered is 25.4 mm
    // and is stored as 25.
    return IOPageRules::StoredReal(kStepMillimetres, DisplayUnits::FromDisplay(shown, inch));
}

bool StorePotCenter(SettingsData& copy, double reported)
{
    if (!IOPageRules::Store(kPotCenter, copy, reported))
        return false;
    // The constants come from the centre as stored, not as reported: a report of 2000 is stored as
    // 1023, and they must match that.
    const JogPotConstants constants = DeriveJogPotConstants(copy.jogPotCenter);
    copy.jogPotCenterR0 = constants.r0;
    copy.jogPotCenterR1 = constants.r1;
    return true;
}

const char* ModeValueCaption(bool stepDistance)
{
    return stepDistance ? "Step Distance" : "Speed Factor";
}

double ShownModeValue(const SettingsData& copy, int mode)
{
    if (mode < 0 || mode >= kStepModes)
        return kModeValueRange.defaultValue;
    return IOPageRules::ShownValue(kModeValueRange, copy.ioMPGModeValue[mode]);
}

bool StoreModeValue(SettingsData& copy, int mode, double reported)
{
    // The mode is used directly as an array index, so it is checked before either access.
    if (mode < 0 || mode >= kStepModes)
        return false;
    const std::optional<double> value = IOPageRules::StoredReal(kModeValueRange, reported);
    if (value)
        copy.ioMPGModeValue[mode] = *value;
    return value.has_value();
}

} // namespace JoggingPageRules
