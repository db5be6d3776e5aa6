/*
 * Three independent tests, without state of their own, that tell when a 3D frame is due.
 */
#include "view3d/rules/RedrawRules.h"

#include <cmath>

namespace Scene {

RedrawDecision DecideRedraw(bool moving, int refreshPeriodMs, uint32_t now, uint32_t lastFrameStart)
{
    if (moving)
        return {RedrawDecision::Ignore, 0};
    // Unsigned subtraction survives the counter's wrap: now 20 and last 4294967290 give 26.
    const uint32_t elapsed = now - lastFrameStart;
    // With 30 ms elapsed the trailing frame is due in 70.
    if (refreshPeriodMs > static_cast<int>(kRedrawIntervalMs) && elapsed < kRedrawIntervalMs)
        return {RedrawDecision::Later, kRedrawIntervalMs - elapsed};
    return {RedrawDecision::Now, 0};
}

bool EngineMoves(int engineState, int interpolatorState)
{
    return (engineState == 2 || engineState == 3) && interpolatorState < 3;
}

bool PositionMoved(const double (&now)[9], const double (&last)[9])
{
    bool moved = false;
    for (int a = 0; a < 9; ++a) {
        if (std::isnan(now[a]))
            return false;
        // No early return: a NaN further on must still make the answer false.
        if (std::fabs(now[a] - last[a]) > 1e-11)
            moved = true;
    }
    return moved;
}

} // namespace Scene
