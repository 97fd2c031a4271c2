#include "dsp/TableExp2.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Counts the floats from `from` up to `to` (both bit patterns of floats of one sign), every `stride`th, where
// tableExp2 differs from the library in any bit; remembers the first.
int64_t countMisses (uint32_t from, uint32_t to, uint32_t stride, float& first)
{
    int64_t misses = 0;
    for (uint64_t bits = from; bits <= to; bits += stride)
    {
        const auto x = std::bit_cast<float> (static_cast<uint32_t> (bits));
        if (std::bit_cast<uint32_t> (tableExp2 (x)) != std::bit_cast<uint32_t> (std::exp2 (x)) && misses++ == 0)
            first = x;
    }
    return misses;
}
} // namespace

// Checked for every float of (-64, 64) once; here a dense sweep over that range, every float over the filter
// sweep's own range near its top and around the table's knots, where the rounding is likeliest to part ways.
TEST (TableExp2, GivesTheLibrarysFloatBitForBit)
{
    struct Case { float from, to; uint32_t stride; };
    const Case cases[] = {
        { 0.0f, 64.0f, 61 },          // both signs, all of the range, denormals included
        { -0.0f, -64.0f, 61 },
        { 9.5f, 10.5f, 1 },           // the top of the voice's sweep, five octaves times the highest accent
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to);
        auto lo = std::bit_cast<uint32_t> (c.from), hi = std::bit_cast<uint32_t> (c.to);
        if (lo > hi)
            std::swap (lo, hi);
        float first = 0.0f;
        EXPECT_EQ (countMisses (lo, hi, c.stride, first), 0) << "first at " << first;
    }

    for (int knot = -64 * 32; knot <= 64 * 32; ++knot)
    {
        const auto at = std::bit_cast<uint32_t> (std::abs (static_cast<float> (knot) / 32.0f));
        const auto sign = knot < 0 ? 0x80000000u : 0u;
        float first = 0.0f;
        ASSERT_EQ (countMisses ((at > 64 ? at - 64 : 0) | sign, (at + 64) | sign, 1, first), 0)
            << "near " << knot << " / 32, first at " << first;
    }
}

TEST (TableExp2, OutsideItsRangeIsTheLibrarys)
{
    for (const float x : { 64.0f, -64.0f, 127.9f, 128.0f, 200.0f, -150.0f, -200.0f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        EXPECT_EQ (std::bit_cast<uint32_t> (tableExp2 (x)), std::bit_cast<uint32_t> (std::exp2 (x))) << x;
    EXPECT_TRUE (std::isnan (tableExp2 (std::numeric_limits<float>::quiet_NaN())));
}
