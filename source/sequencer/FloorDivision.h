#pragma once

#include <cstdint>

// Division and remainder rounded towards minus infinity: a host position before the origin gives negative ticks and
// steps, and step -1 must still be the last step of bar -1.
inline int64_t floorDiv (int64_t value, int64_t divisor) noexcept
{
    const auto quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

inline int64_t floorMod (int64_t value, int64_t divisor) noexcept { return ((value % divisor) + divisor) % divisor; }
