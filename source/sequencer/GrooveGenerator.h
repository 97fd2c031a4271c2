#pragma once

#include "sequencer/BassLineGenerator.h"
#include "sequencer/DrumGenerator.h"

#include <cstdint>

// A whole groove from nothing but a seed: the seed picks the key, the scale, the style and how busy both parts are,
// then makes the line and the beat, so a seed alone is enough to share a groove.
class GrooveGenerator
{
public:
    struct Choice
    {
        BassLineGenerator::Settings bass;
        DrumGenerator::Settings drums;
        uint32_t bassSeed = 0, drumSeed = 0;
    };

    static Choice choose (uint32_t seed) noexcept;

    // The line and the beat of the seed; lengths and transpose stay.
    static void generate (SynthPattern& line, DrumPattern& beat, uint32_t seed);
};
