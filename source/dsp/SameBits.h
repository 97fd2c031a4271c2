#pragma once

#include <bit>
#include <cstdint>

// Whether two floats are the same to the bit: a value that has not moved, where == would also take -0 for +0 and
// never take a NaN for itself.
inline bool sameBits (float a, float b) noexcept { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }
