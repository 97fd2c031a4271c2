#pragma once

#include "dsp/DrumSynthesis.h"

#include <random>

// White noise in [-1, 1). Seeded once, at construction: neither prepare nor reset restarts its sequence.
class DrumNoise
{
public:
    explicit DrumNoise (std::uint32_t seed) : generator (seed) {}

    float next() { return drawDrumNoise (generator, minimum, maximum); }

private:
    std::mt19937 generator;
    float minimum = -1.0f;
    float maximum = 1.0f;
};
