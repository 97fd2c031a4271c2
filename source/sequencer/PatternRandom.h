#pragma once

#include <cstdint>

// The generators' dice: a small permuted congruential generator written out in plain 64- and 32-bit integer
// arithmetic, so one seed gives the same patterns with any compiler and standard library (the standard
// distributions are free to differ between libraries).
class PatternRandom
{
public:
    explicit PatternRandom (uint32_t seed) noexcept
    {
        next();
        state += seed;
        next();
    }

    uint32_t next() noexcept
    {
        const auto old = state;
        state = old * 6364136223846793005ull + increment;
        const auto mixed = static_cast<uint32_t> (((old >> 18u) ^ old) >> 27u);
        const auto rotation = static_cast<uint32_t> (old >> 59u);
        return (mixed >> rotation) | (mixed << ((32u - rotation) & 31u));
    }

    // 0 .. n - 1, every value equally likely; 0 when n is 0 or less.
    int below (int n) noexcept
    {
        if (n <= 1)
            return 0;

        // Draws under the threshold would favour the small values; they are drawn again.
        const auto range = static_cast<uint32_t> (n);
        const auto threshold = (0u - range) % range;
        for (;;)
            if (const auto r = next(); r >= threshold)
                return static_cast<int> (r % range);
    }

    // True with the given chance in percent.
    bool chance (int percent) noexcept { return below (100) < percent; }

private:
    uint64_t state = 0;
    static constexpr uint64_t increment = 0x14057b7ef767814full; // any odd number; fixed, one stream for all
};
