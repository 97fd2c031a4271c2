#pragma once

#include "dsp/DrumSynthesis.h"

#include <algorithm>
#include <array>
#include <cstdint>

// White noise in [-1, 1). Seeded once, at construction: neither prepare nor reset restarts its sequence.
//
// The words are those of std::mt19937 with the same seed, in the same order, so the noise is exactly the standard
// generator's. They are twisted, tempered and scaled a piece at a time in plain loops the compiler vectorises,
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
        if (used == ready)
            makeMore();
        return values[used++];
    }

private:
    static constexpr std::uint32_t length = 624, shift = 397;

    // A whole round of 624 at once would cost one block in ten a burst of work; a piece at a time keeps every
    // block's share the same.
    static constexpr std::uint32_t piece = 48;
    static_assert (length % piece == 0);

    static std::uint32_t twisted (std::uint32_t word, std::uint32_t nextWord, std::uint32_t farWord)
    {
        const auto y = (word & 0x80000000u) | (nextWord & 0x7fffffffu);
        return farWord ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
    }

    void makeMore()
    {
        if (ready == length)
            ready = used = 0;

        // The words are twisted in place and in order, as in the generator itself, so taking them a piece at a
        // time changes none of them. Each takes the next old one and one 397 on: the first 227 still find that one
        // old, the rest find it already twisted.
        const auto begin = ready, end = ready + piece;
        std::uint32_t i = begin;
        for (; i < std::min (end, length - shift); ++i)
            state[i] = twisted (state[i], state[i + 1], state[i + shift]);
        for (; i < std::min (end, length - 1); ++i)
            state[i] = twisted (state[i], state[i + 1], state[i + shift - length]);
        if (i == length - 1)
            state[length - 1] = twisted (state[length - 1], state[0], state[shift - 1]);

        for (std::uint32_t k = begin; k < end; ++k)
        {
            auto y = state[k];
            y ^= y >> 11;
            y ^= (y << 7) & 0x9d2c5680u;
            y ^= (y << 15) & 0xefc60000u;
            y ^= y >> 18;
            values[k] = drumNoiseFromWord (y, -1.0f, 1.0f);
        }
        ready = end;
    }

    std::array<std::uint32_t, length> state {};
    std::array<float, length> values {};
    std::uint32_t used = length;  // the next value to hand out
    std::uint32_t ready = length; // values made so far in this round
};
