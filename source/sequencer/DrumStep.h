#pragma once

#include "sequencer/Relaxed.h"

#include <cstdint>

struct DrumStep
{
    // Levels above this count as accented; the drum panel writes 1.0 for an accent and 0.75 for a plain hit.
    static constexpr float accentThreshold = 0.875f;

    Relaxed<bool> active { false };
    Relaxed<float> level { 0.75f };  // 0..1
    Relaxed<float> tuning { 0.0f };  // semitones, -24..24
    Relaxed<float> decay { 0.5f };   // 0..1

    // Hits in the step, evenly spaced over it: 1 plays the step once, 2 to 4 make a roll.
    static constexpr int maxRatchet = 4;
    Relaxed<int32_t> ratchet { 1 };
};
