#pragma once
// Roundings of values the board driver sends as 32-bit integers. Values
// outside the int32 range (settings and program values can reach them) are
// held at the nearest end instead of wrapping; NaN gives 0.
#include "core/IntRange.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace BoardMath {

inline int32_t Saturate32(double rounded)
{
    return SaturateToInt32(rounded);
}

// Nearest integer, halves to even.
inline int32_t RoundHalfEven32(double value)
{
    const double whole = std::floor(value);
    const double fraction = value - whole;
    double rounded = whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        rounded = whole + 1.0;
    return Saturate32(rounded);
}

// Nearest integer, halves away from zero.
inline int32_t RoundHalfAway32(double value)
{
    return RoundSaturated(value);
}

} // namespace BoardMath
