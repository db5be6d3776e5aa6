/*
 * Copies all nine values unchanged in both directions, so neither conversion can fail, and enters
 * this mapping in the kinematics store through a function-local static that a namespace-level
 * constant triggers at load.
 */
#include "settings/kinematics/Kinematics_Trivial.h"

#include "settings/kinematics/KinematicsItem.h"

#include <algorithm>

bool Kinematics_Trivial::Forward(const double motor[9], double axis[9])
{
    std::copy(motor, motor + 9, axis);
    return true;
}

bool Kinematics_Trivial::Inverse(const double axis[9], double motor[9])
{
    std::copy(axis, axis + 9, motor);
    return true;
}

void RegisterKinematicsTrivial()
{
    static KinematicsItemStore<Kinematics_Trivial> entry(Kinematics_Trivial::kId, "Trivial",
                                                         "Direct axis to motor mapping");
}

namespace {
// Registered at load, like every kind.
[[maybe_unused]] const bool registeredAtLoad = (RegisterKinematicsTrivial(), true);
} // namespace
