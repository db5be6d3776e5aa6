#pragma once
// Doubles taken as 32-bit integers without the undefined conversion of a
// value outside the range.
#include <cmath>
#include <cstdint>
#include <limits>

// The value, held at the ends of the int32 range; NaN gives 0.
inline int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The nearest integer (halves away from zero), held at the ends of the range.
inline int32_t RoundSaturated(double value)
{
    return SaturateToInt32(std::round(value));
}
