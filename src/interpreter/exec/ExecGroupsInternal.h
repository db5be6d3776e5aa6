#pragma once
// Small pieces the files of the modal-group execution share.
#include "core/AxisVector.h"

namespace Interpreter::ExecGroups {

inline constexpr const char* kCoordinateSystemMessage = "Coordinate system number is not valid";
inline constexpr double kUnset = kAxisUnset;
inline constexpr double kMmPerInch = 25.4;

inline bool IsLinearAxis(int axis)
{
    return axis < 3 || axis > 5;
}

inline AxisVector ZeroAxes()
{
    AxisVector v;
    v.Zero();
    return v;
}

inline Vec3 MakeVec3(double x, double y, double z)
{
    Vec3 v;
    v.Set(x, y, z);
    return v;
}

} // namespace Interpreter::ExecGroups
