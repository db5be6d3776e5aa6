#pragma once
// Roundings of values the board driver sends as 32-bit integers. Values
// outside the int32 range (settings and program values can reach them) are
// held at the nearest end instead of wrapping; NaN gives 0.
#include <cmath>
#include <cstdint>
#include <limits>

namespace BoardMath {

inline int32_t Saturate32(double rounded)
{
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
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
    return Saturate32(std::round(value));
}

} // namespace BoardMath
