#pragma once

#include "dsp/DrumSynthesis.h"

#include <array>
#include <cstdint>

// White noise in [-1, 1). Seeded once, at construction: neither prepare nor reset restarts its sequence.
//
// The words are those of std::mt19937 with the same seed, in the same order, so the noise is exactly the standard
// generator's. They are made 624 at a time, twisted, tempered and scaled in plain loops the compiler vectorises,
// instead of one call with its own bookkeeping per sample.
class DrumNoise
{
public:
    explicit DrumNoise (std::uint32_t seed)
    {
        state[0] = seed;
        for (std::uint32_t i = 1; i < length; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    }

    float next()
    {
        if (used == length)
            refill();
        return values[used++];
    }

private:
    static constexpr std::uint32_t length = 624, shift = 397;

    static std::uint32_t twisted (std::uint32_t word, std::uint32_t nextWord, std::uint32_t farWord)
    {
        const auto y = (word & 0x80000000u) | (nextWord & 0x7fffffffu);
        return farWord ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
    }

    void refill()
    {
        // Each word takes the next old one and one 397 on: the first 227 still find that one old, the rest find
        // it already twisted, as in the generator's own order.
        std::uint32_t i = 0;
        for (; i < length - shift; ++i)
            state[i] = twisted (state[i], state[i + 1], state[i + shift]);
        for (; i < length - 1; ++i)
            state[i] = twisted (state[i], state[i + 1], state[i + shift - length]);
        state[length - 1] = twisted (state[length - 1], state[0], state[shift - 1]);

        for (std::uint32_t k = 0; k < length; ++k)
        {
            auto y = state[k];
            y ^= y >> 11;
            y ^= (y << 7) & 0x9d2c5680u;
            y ^= (y << 15) & 0xefc60000u;
            y ^= y >> 18;
            values[k] = drumNoiseFromWord (y, -1.0f, 1.0f);
        }
        used = 0;
    }

    std::array<std::uint32_t, length> state {};
    std::array<float, length> values {};
    std::uint32_t used = length;
};
