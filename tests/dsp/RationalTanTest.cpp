#include "dsp/RationalTan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

// Every float of the ladder's prewarping range from 2^-13 up (the lowest cutoff at the highest rate sits above it)
// must give the correctly rounded tangent; below that, every 256th, within an ulp.
TEST (RationalTan, IsTheCorrectlyRoundedTangentOverThePrewarpingRange)
{
    const auto top = std::bit_cast<uint32_t> ((float) (0.45 * std::numbers::pi / 2.0));
    const auto exactFrom = std::bit_cast<uint32_t> (0x1.0p-13f);
    int64_t misses = 0;
    float firstMiss = 0.0f;
    for (uint32_t bits = exactFrom; bits <= top; ++bits)
    {
        const auto x = std::bit_cast<float> (bits);
        if (rationalTan (x) != static_cast<float> (std::tan ((double) x)) && misses++ == 0)
            firstMiss = x;
    }
    EXPECT_EQ (misses, 0) << "first at " << firstMiss;

    for (uint32_t bits = std::bit_cast<uint32_t> (0x1.0p-60f); bits < exactFrom; bits += 256)
    {
        const auto x = std::bit_cast<float> (bits);
        ASSERT_LE (std::abs (rationalTan (x) - std::tan ((double) x)), std::nextafter (x, 1.0f) - x) << x;
    }
    EXPECT_EQ (rationalTan (0.0f), 0.0f);
}
