/*
 * Answers speed, acceleration and backlash queries from the interpolator's current arrays without
 * changing them, with 0 for an index out of range.
 */
#include "motion/interp/MotionInterp.h"

#include "motion/interp/InterpGeometry.h"

#include <algorithm>

namespace {

double GroupMagnitude(const double* values, int group)
{
    if (group < 0 || group > 2)
        return 0.0;
    // Group g starts at element 3g, so group 1 covers elements 3 to 5.
    return InterpGeometry::Norm3(values + 3 * group);
}

double LargestGroup(const double* values)
{
    // The largest group, not a combined norm: magnitudes 3, 4 and 0 give 4, not 5.
    return std::max({ GroupMagnitude(values, 0), GroupMagnitude(values, 1), GroupMagnitude(values, 2) });
}

} // namespace

double MotionInterpTrivial::GetVelocity(int group) { return GroupMagnitude(interpolator.axisVelocity, group); }

double MotionInterpTrivial::GetVelocity() { return LargestGroup(interpolator.axisVelocity); }

double MotionInterpTrivial::GetAcceleration(int group)
{
    return GroupMagnitude(interpolator.axisAcceleration, group);
}

double MotionInterpTrivial::GetAcceleration() { return LargestGroup(interpolator.axisAcceleration); }

double MotionInterpTrivial::GetBacklash(int motor)
{
    if (motor < 0 || motor > 8)
        return 0.0;
    switch (interpolator.Settings().motorBacklashType) {
    case 1: return interpolator.backlashCur[motor];
    case 2: return interpolator.backlashOffset[motor];
    default: return 0.0;
    }
}

double MotionInterpTrivial::GetBacklashValue(int motor)
{
    // Type 1 yields 0 here although GetBacklash reports an amount for it; only type 2 has an
    // offset to add.
    if (motor < 0 || motor > 8 || interpolator.Settings().motorBacklashType != 2)
        return 0.0;
    return interpolator.backlashOffset[motor];
}
