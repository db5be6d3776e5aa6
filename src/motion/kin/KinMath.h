#pragma once
// Small helpers shared by the parts of the kinematic interpolator and its
// motor queue.
#include "motion/interp/InterpGeometry.h"

#include <cmath>

namespace KinMath {

// Every comparison with zero of the planner and the queue.
constexpr double kTol = InterpGeometry::kTiny;
constexpr int kAxes = 9;

inline bool AllFinite(const double* v)
{
    for (int i = 0; i < kAxes; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

using InterpGeometry::SamePos;

} // namespace KinMath
