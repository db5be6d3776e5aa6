/*
 * Pure arithmetic for the override and speed panels; both ways to a slider value end in Stepped,
 * which keeps it finite, in range and on the 0.1 step.
 */
#include "panels/base/rules/OverrideRules.h"

#include <algorithm>
#include <cmath>

namespace PanelRules {

namespace {

double Stepped(double percent)
{
    // NaN passes through clamp unchanged, so it is caught first and becomes 100.
    if (!std::isfinite(percent))
        return 100.0;
    const double limited = std::clamp(percent, kOverrideMinPercent, kOverrideMaxPercent);
    return std::round(limited * 10.0) / 10.0;
}

} // namespace

double OverrideAfterClick(OverrideButton button, double sliderPercent)
{
    switch (button) {
        case OverrideButton::Decrease:
            return Stepped(sliderPercent - 10.0);
        case OverrideButton::Increase:
            // From the minimum, 1 goes to 10 and not 11, so further clicks give 20 and 30.
            return Stepped(sliderPercent <= kOverrideMinPercent ? 10.0 : sliderPercent + 10.0);
        case OverrideButton::Reset:
            break;
    }
    return 100.0;
}

double SliderPercentFor(double factor)
{
    return Stepped(factor * 100.0);
}

bool OverrideControlsShownFor(double factor)
{
    // A factor of 0.996 rounds to 100 and gives false, as does a non-finite one.
    return std::isfinite(factor) && std::lround(factor * 100.0) != 100;
}

double FeedPanelValue(double speedPerSecond, int units)
{
    return units == 1 ? speedPerSecond * 60.0 / 25.4 : speedPerSecond * 60.0;
}

double SpindlePanelValue(int mode, double indexRpm, double direction, double measuredRpm, double commanded)
{
    if (mode == 1)
        return indexRpm;
    if (mode == 2)
        return direction * measuredRpm;
    return commanded;
}

} // namespace PanelRules
