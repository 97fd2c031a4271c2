#pragma once

#include "sequencer/Relaxed.h"

struct DrumStep
{
    // Levels above this count as accented; the drum panel writes 1.0 for an accent and 0.75 for a plain hit.
    static constexpr float accentThreshold = 0.875f;

    Relaxed<bool> active { false };
    Relaxed<float> level { 0.75f };  // 0..1
    Relaxed<float> tuning { 0.0f };  // semitones, -24..24
    Relaxed<float> decay { 0.5f };   // 0..1
};
