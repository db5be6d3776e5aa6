/*
 * Answers queries about group speeds, accelerations and motor backlash by reading the
 * interpolator's arrays, without changing its state.
 */
#include "motion/kin/MotionInterpKin.h"

#include "motion/interp/InterpGeometry.h"

#include <algorithm>

namespace {

double GroupMagnitude(const double* values, int group)
{
    // Group g covers entries 3g to 3g + 2, so group 1 reads 3 to 5; an index outside 0 to 2 yields
    // 0 without touching the array.
    return group >= 0 && group <= 2 ? InterpGeometry::Norm3(values + 3 * group) : 0.0;
}

} // namespace

double MotionInterpKin::GetVelocity(int group) { return GroupMagnitude(interpolator.axisVelocity, group); }

double MotionInterpKin::GetAcceleration(int group) { return GroupMagnitude(interpolator.axisAcceleration, group); }

double MotionInterpKin::GetAcceleration()
{
    const double* a = interpolator.axisAcceleration;
    // The largest group counts, not a norm over all: magnitudes 3, 4 and 0 give 4, not 5.
    return std::max({ GroupMagnitude(a, 0), GroupMagnitude(a, 1), GroupMagnitude(a, 2) });
}

double MotionInterpKin::GetBacklash(int motor)
{
    if (motor < 0 || motor > 8)
        return 0.0;
    const int type = interpolator.Settings().motorBacklashType;
    if (type == 1)
        return interpolator.backlashCur[motor];
    return type == 2 ? interpolator.backlashOffset[motor] : 0.0;
}

double MotionInterpKin::GetBacklashValue(int motor)
{
    // Unlike GetBacklash, type 1 also yields 0 here.
    if (motor < 0 || motor > 8 || interpolator.Settings().motorBacklashType != 2)
        return 0.0;
    return interpolator.backlashOffset[motor];
}
