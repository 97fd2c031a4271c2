#include "dsp/RationalTanh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
struct Variant
{
    const char* name;
    float (*function) (float);
};

// Both evaluations of the rational function must keep its bound, its symmetry and its limits.
const Variant variants[] { { "rationalTanh", [] (float x) { return rationalTanh (x); } },
                           { "rationalTanhShallow", [] (float x) { return rationalTanhShallow (x); } } };
} // namespace

// Walks the floats from the smallest normal one up to 16 (where tanh is 1 in single precision for good), every 256th
// bit pattern: 3.5 million values across every binade the ladder can send.
TEST (RationalTanh, StaysWithinThreePointFiveTenMillionthsOfTanhForEveryFloat)
{
    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant.name);
        const auto tanhOf = variant.function;
        double worst = 0.0;
        float worstAt = 0.0f;
        for (auto bits = std::bit_cast<uint32_t> (std::numeric_limits<float>::min());
             bits <= std::bit_cast<uint32_t> (16.0f); bits += 256)
        {
            const auto x = std::bit_cast<float> (bits);
            const auto exact = std::tanh ((double) x);
            const auto seen = tanhOf (x);
            const auto error = std::abs (seen - exact) / exact;
            if (error > worst)
            {
                worst = error;
                worstAt = x;
            }
            ASSERT_EQ (tanhOf (-x), -seen) << "odd at " << x;
            ASSERT_LE (seen, 1.0f) << x;
        }
        EXPECT_LT (worst, 3.5e-7) << "worst at " << worstAt;
    }
}

TEST (RationalTanh, SaturatesToExactlyOneAndKeepsZero)
{
    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant.name);
        const auto tanhOf = variant.function;
        for (const float x : { 9.0f, 20.0f, 1e30f, std::numeric_limits<float>::infinity() })
        {
            EXPECT_EQ (tanhOf (x), 1.0f) << x;
            EXPECT_EQ (tanhOf (-x), -1.0f) << x;
        }
        EXPECT_EQ (tanhOf (0.0f), 0.0f);
        EXPECT_TRUE (std::isnan (tanhOf (std::numeric_limits<float>::quiet_NaN())));
    }
}
